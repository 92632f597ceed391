// trelvio-cli convert: load files as the application does, apply the
// options, and run one conversion job per file with progress on the terminal.
#include "cli/Commands.h"

#include "Convert/ConversionJournal.h"
#include "Convert/ConvertOperation.h"
#include "Convert/CropDetector.h"
#include "Convert/VideoRateControl.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMediaLoader.h"
#include "Media/MediaListStore.h"
#include "Platform/OperationQueue.h"
#include "Platform/UnixSignalWatcher.h"
#include "Platform/UserDefaults.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/FileHelper.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Printed as is for --help. It lists the options parseOptions accepts and the exit statuses
// runConvertCommand and runJobs return: 0, 1, 2 and 128 plus the signal number.
const char* const kUsage = "Usage: trelvio-cli convert [OPTIONS] FILE...\n"
                           "\n"
                           "Loads each file as the application does (whole file, default profile from\n"
                           "the settings, same quality as the source), applies the options and converts\n"
                           "the files, at most --jobs at once.\n"
                           "\n"
                           "Profile and video:\n"
                           "  --profile TITLE            output profile (see 'trelvio-cli profiles')\n"
                           "  --video-codec NAME         video codec, readable name or encoder name;\n"
                           "                             'copy' keeps the source's video as it is\n"
                           "  --video-bitrate KBPS       video bit rate (turns off --same-quality)\n"
                           "  --same-quality             keep the source's video bit rate (default)\n"
                           "  --no-same-quality          use the profile's video bit rate\n"
                           "  --quality N                constant quality on the video encoder's own\n"
                           "                             scale (x264/x265 and VP8/VP9/AV1 rate factor,\n"
                           "                             MPEG qscale: lower is better; Theora 0..10:\n"
                           "                             higher is better); 'default' for the codec's\n"
                           "                             default quality\n"
                           "  --target-size MB           aim at an output of this many megabytes\n"
                           "                             (1 MB = 1,000,000 bytes; two passes where\n"
                           "                             the encoder can)\n"
                           "  --fps N|source             output frame rate ('source': the source's)\n"
                           "  --resolution W*H|source    output frame size ('source': the source's)\n"
                           "  --no-enlarge               the frame size is the largest: a smaller source\n"
                           "                             keeps its size (default: settings)\n"
                           "  --deinterlace auto|on|off  deinterlace interlaced sources (auto, default),\n"
                           "                             every source, or none\n"
                           "  --aspect 0..3              0 source, 1 output size, 2 16:9, 3 4:3\n"
                           "  --copy-fitting             copy the video and audio streams whose codec,\n"
                           "                             size, frame rate and bit rate already fit the\n"
                           "                             output settings (default: settings)\n"
                           "  --no-copy-fitting          encode every stream again\n"
                           "Audio:\n"
                           "  --audio-codec NAME         audio codec, readable name or encoder name;\n"
                           "                             'copy' keeps the source's audio as it is\n"
                           "  --audio-bitrate KBPS       audio bit rate\n"
                           "  --sample-rate HZ           audio sample rate\n"
                           "Tracks (numbered from 1 in each kind, as 'trelvio-cli probe' lists them):\n"
                           "  --audio-tracks all|N[,N]   audio tracks to keep (default all); an output\n"
                           "                             that holds one keeps the first given, or the\n"
                           "                             source's default track\n"
                           "  --subtitles all|none|N[,N] subtitle tracks to keep (default all)\n"
                           "Editing:\n"
                           "  --trim START,LENGTH        part to convert, seconds from the first frame (0: the beginning)\n"
                           "                             (LENGTH more than 1 second)\n"
                           "  --crop X,Y,W,H             crop rectangle in source pixels, origin top-left\n"
                           "  --crop auto                crop away black bars (letterbox, pillarbox) found\n"
                           "                             in frames sampled over the part converted\n"
                           "  --watermark-text TEXT      text watermark\n"
                           "  --watermark-image FILE     picture watermark\n"
                           "  --watermark-position 0..4  0 top left, 1 top right, 2 centre,\n"
                           "                             3 bottom left, 4 bottom right\n"
                           "  --watermark-opacity 0..1   watermark opacity (default 0.8)\n"
                           "  --watermark-size PT        text size in points (default 60)\n"
                           "Output and running:\n"
                           "  --video-dir DIR            folder of video results (default: settings)\n"
                           "  --audio-dir DIR            folder of audio results (default: settings)\n"
                           "  --jobs N                   conversions at once (default: settings, 2)\n"
                           "  --dry-run                  print each job's ffmpeg arguments, one per line,\n"
                           "                             a blank line between jobs, and run nothing\n"
                           "                             (a two-pass job: its first pass, a line '--',\n"
                           "                             then its second pass)\n"
                           "  --help                     show this help\n"
                           "\n"
                           "Ctrl-C cancels every job and removes partial results. The exit status is 0\n"
                           "when every file was converted, 1 when some failed, 2 for bad options and\n"
                           "128 plus the signal number when interrupted.\n";

// Thrown by option parsing and by the per-file checks. runConvertCommand catches it, prints the
// message, and exits with status 2 before any conversion starts.
struct UsageError {
    QString message;
};

// An unset optional means the option was not given, and the item keeps what its profile and
// loading chose. The plain flags and strings use false or empty for "not given"; an empty folder
// means "take it from the settings". When an option is repeated, the last value wins.
struct Options {
    std::optional<QString> profile;
    std::optional<QString> videoCodec;
    std::optional<double> videoBitrate;
    std::optional<bool> sameQuality;
    std::optional<double> quality;
    std::optional<double> targetSize;
    std::optional<bool> copyFitting;
    std::optional<double> fps;
    std::optional<std::pair<int, int>> resolution;
    std::optional<int> aspect;
    bool fpsFromSource = false;
    bool resolutionFromSource = false;
    bool noEnlarge = false;
    std::optional<int> deinterlace;
    std::optional<QString> audioCodec;
    std::optional<double> audioBitrate;
    std::optional<double> sampleRate;
    std::optional<QList<int>> audioTracks;    // empty: all
    std::optional<QList<int>> subtitleTracks; // empty: all
    bool noSubtitles = false;
    std::optional<std::pair<double, double>> trim;
    std::optional<QRectF> crop;
    bool cropAuto = false;
    std::optional<QString> watermarkText;
    std::optional<QString> watermarkImagePath;
    // The picture is read while parsing, so an unreadable file is a usage error before any media
    // file is opened.
    QImage watermarkImage;
    std::optional<int> watermarkPosition;
    std::optional<double> watermarkOpacity;
    std::optional<int> watermarkSize;
    QString videoDir;
    QString audioDir;
    std::optional<int> jobs;
    bool dryRun = false;
    bool help = false;
    QStringList files;
};

void printErr(const QString& text)
{
    // The text is converted with the local 8-bit encoding before it is written, so non-ASCII file
    // names come out as the terminal expects.
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

void printOut(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// Surrounding spaces are ignored. A value that is not a number, is infinite or NaN, or is above
// max is refused. When minInclusive is false, min itself is also refused: for --video-bitrate, 0
// fails but 0.5 passes.
double parseNumber(const QString& option, const QString& value, double min, double max, bool minInclusive = true)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v > max || (minInclusive ? v < min : v <= min))
        throw UsageError { QStringLiteral("%1: '%2' is not a number in the accepted range").arg(option, value) };
    return v;
}

int parseInteger(const QString& option, const QString& value, int min, int max)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        throw UsageError {
            QStringLiteral("%1: '%2' is not a whole number from %3 to %4").arg(option, value).arg(min).arg(max)
        };
    return v;
}

// The count must match exactly, so "--trim 1,2,3" fails. Every part goes through parseNumber with
// the range 0 to 1e9, so negative coordinates and starts are refused.
QList<double> parseNumberList(const QString& option, const QString& value, int count)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != count)
        throw UsageError {
            QStringLiteral("%1: expected %2 numbers separated by commas, got '%3'").arg(option).arg(count).arg(value)
        };
    QList<double> out;
    for (const QString& p : parts)
        out << parseNumber(option, p, 0, 1e9);
    return out;
}

// "all", or track numbers from 1 separated by commas.
QList<int> parseTrackList(const QString& option, const QString& value)
{
    // "all" yields the empty list, which Options reads as every track. Otherwise each number must
    // be 1 to 9999 and is kept in the given order, duplicates included. Whether the file has such
    // a track is checked later, in applyOptions.
    if (value.trimmed() == QLatin1String("all"))
        return {};
    QList<int> out;
    for (const QString& part : value.split(QLatin1Char(',')))
        out << parseInteger(option, part, 1, 9999);
    return out;
}

Options parseOptions(const QStringList& args)
{
    Options o;
    bool filesOnly = false;
    // The index can also advance inside value(), when an option takes its value from the next
    // argument.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Any argument not starting with "--" is a file. A single-dash word such as "-x" is
        // refused, but a lone "-" (size 1) is taken as a file name. After "--", every argument is
        // a file.
        if (filesOnly || !arg.startsWith(QLatin1String("--"))) {
            if (!filesOnly && arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                throw UsageError {
                    QStringLiteral("unknown option '%1' (put '--' before file names that begin with '-')").arg(arg)
                };
            o.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            filesOnly = true;
            continue;
        }
        QString name = arg;
        std::optional<QString> inlineValue;
        // The "--name=value" form is split at the first '=': "--jobs=4" gives "--jobs" and "4",
        // and "--watermark-text=a=b" keeps "a=b". The condition eq > 0 means an argument starting
        // with '=' is never split.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        // Used by the switch options, so that "--dry-run=yes" is refused instead of silently
        // ignored.
        auto flag = [&]() {
            if (inlineValue)
                throw UsageError { QStringLiteral("%1 takes no value").arg(name) };
        };
        // An inline value wins. Otherwise the next argument is consumed whatever it looks like, so
        // "--profile --help" takes "--help" as the profile title.
        auto value = [&]() -> QString {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError { QStringLiteral("%1 needs a value").arg(name) };
            return args.at(++i);
        };

        if (name == QLatin1String("--help")) {
            flag();
            o.help = true;
        } else if (name == QLatin1String("--dry-run")) {
            flag();
            o.dryRun = true;
        } else if (name == QLatin1String("--same-quality")) {
            flag();
            o.sameQuality = true;
        } else if (name == QLatin1String("--no-same-quality")) {
            flag();
            o.sameQuality = false;
        } else if (name == QLatin1String("--copy-fitting")) {
            flag();
            o.copyFitting = true;
        } else if (name == QLatin1String("--no-copy-fitting")) {
            flag();
            o.copyFitting = false;
        } else if (name == QLatin1String("--profile")) {
            o.profile = value();
        } else if (name == QLatin1String("--video-codec")) {
            o.videoCodec = value();
            if (o.videoCodec->trimmed().isEmpty())
                throw UsageError { QStringLiteral("--video-codec needs a name") };
        } else if (name == QLatin1String("--video-bitrate")) {
            o.videoBitrate = parseNumber(name, value(), 0, 1e6, false);
        } else if (name == QLatin1String("--quality")) {
            const QString v = value();
            // "default": the encoder's own default quality.
            o.quality = v.trimmed() == QLatin1String("default") ? -1.0 : parseNumber(name, v, 0, 63);
        } else if (name == QLatin1String("--target-size")) {
            o.targetSize = parseNumber(name, value(), 0, 1e7, false);
        } else if (name == QLatin1String("--fps")) {
            const QString v = value();
            // "source" clears a number given by an earlier --fps. A number leaves fpsFromSource
            // false again, so the last --fps decides.
            o.fpsFromSource = v.trimmed() == QLatin1String("source");
            if (o.fpsFromSource)
                o.fps.reset();
            else
                o.fps = parseNumber(name, v, 0, 1000, false);
        } else if (name == QLatin1String("--no-enlarge")) {
            flag();
            o.noEnlarge = true;
        } else if (name == QLatin1String("--deinterlace")) {
            const QString v = value().trimmed();
            if (v == QLatin1String("auto"))
                o.deinterlace = DeinterlaceAutomatic;
            else if (v == QLatin1String("on"))
                o.deinterlace = DeinterlaceAlways;
            else if (v == QLatin1String("off"))
                o.deinterlace = DeinterlaceNever;
            else
                throw UsageError { QStringLiteral("--deinterlace: expected auto, on or off, got '%1'").arg(v) };
        } else if (name == QLatin1String("--resolution")) {
            const QString v = value();
            o.resolutionFromSource = v.trimmed() == QLatin1String("source");
            // The old size is cleared first, so a later "--resolution source" drops an earlier
            // W*H.
            o.resolution.reset();
            const QStringList parts = v.split(QLatin1Char('*'));
            // "640*480" splits into two parts, each a whole number from 2 to 16384. "640x480" is a
            // single part and is refused.
            if (!o.resolutionFromSource && parts.size() != 2)
                throw UsageError { QStringLiteral("--resolution: expected W*H, for example 640*480, got '%1'").arg(v) };
            if (!o.resolutionFromSource)
                o.resolution = std::make_pair(
                    parseInteger(name, parts.at(0), 2, 16384), parseInteger(name, parts.at(1), 2, 16384));
        } else if (name == QLatin1String("--aspect")) {
            o.aspect = parseInteger(name, value(), 0, 3);
        } else if (name == QLatin1String("--audio-codec")) {
            o.audioCodec = value();
            if (o.audioCodec->trimmed().isEmpty())
                throw UsageError { QStringLiteral("--audio-codec needs a name") };
        } else if (name == QLatin1String("--audio-bitrate")) {
            o.audioBitrate = parseNumber(name, value(), 0, 1e5, false);
        } else if (name == QLatin1String("--sample-rate")) {
            o.sampleRate = parseNumber(name, value(), 1000, 768000);
        } else if (name == QLatin1String("--audio-tracks")) {
            o.audioTracks = parseTrackList(name, value());
        } else if (name == QLatin1String("--subtitles")) {
            const QString v = value();
            o.noSubtitles = v.trimmed() == QLatin1String("none");
            // "none" also stores an empty list, which otherwise means "all", so only noSubtitles
            // tells the two apart.
            o.subtitleTracks = o.noSubtitles ? QList<int> {} : parseTrackList(name, v);
        } else if (name == QLatin1String("--trim")) {
            const QList<double> v = parseNumberList(name, value(), 2);
            // "--trim 10,1" is refused and "--trim 10,1.5" accepted. The start is not checked
            // against the file until applyOptions.
            if (v.at(1) <= 1.0)
                throw UsageError { QStringLiteral(
                    "--trim: the length must be more than 1 second (a shorter trim converts the whole file)") };
            o.trim = std::make_pair(v.at(0), v.at(1));
        } else if (name == QLatin1String("--crop")) {
            const QString given = value();
            if (given.trimmed() == QLatin1String("auto")) {
                o.cropAuto = true;
                o.crop.reset();
                // "auto" cancels an earlier rectangle, and a rectangle given later sets cropAuto
                // back to false, so the last --crop decides.
                continue;
            }
            o.cropAuto = false;
            const QList<double> v = parseNumberList(name, given, 4);
            // The position is already at least 0 from parseNumberList; only the size needs the
            // one-pixel minimum.
            if (v.at(2) < 1 || v.at(3) < 1)
                throw UsageError { QStringLiteral("--crop: the width and height must be at least 1 pixel") };
            o.crop = QRectF(v.at(0), v.at(1), v.at(2), v.at(3));
        } else if (name == QLatin1String("--watermark-text")) {
            o.watermarkText = value();
            if (o.watermarkText->isEmpty())
                throw UsageError { QStringLiteral("--watermark-text needs a text") };
        } else if (name == QLatin1String("--watermark-image")) {
            o.watermarkImagePath = value();
            o.watermarkImage = QImage(*o.watermarkImagePath);
            if (o.watermarkImage.isNull())
                throw UsageError {
                    QStringLiteral("--watermark-image: cannot read a picture from '%1'").arg(*o.watermarkImagePath)
                };
        } else if (name == QLatin1String("--watermark-position")) {
            o.watermarkPosition = parseInteger(name, value(), 0, 4);
        } else if (name == QLatin1String("--watermark-opacity")) {
            o.watermarkOpacity = parseNumber(name, value(), 0, 1);
        } else if (name == QLatin1String("--watermark-size")) {
            o.watermarkSize = parseInteger(name, value(), 1, 2000);
        } else if (name == QLatin1String("--video-dir")) {
            o.videoDir = value();
            if (o.videoDir.isEmpty())
                throw UsageError { QStringLiteral("--video-dir needs a folder") };
        } else if (name == QLatin1String("--audio-dir")) {
            o.audioDir = value();
            if (o.audioDir.isEmpty())
                throw UsageError { QStringLiteral("--audio-dir needs a folder") };
        } else if (name == QLatin1String("--jobs")) {
            o.jobs = parseInteger(name, value(), 1, 64);
        } else {
            throw UsageError { QStringLiteral("unknown option '%1'").arg(name) };
        }
    }
    // Help is returned before the cross-checks and the file check, so "--help" with conflicting
    // options or no files still prints the usage.
    if (o.help)
        return o;
    // This pair gets its own message first. The general check below would also catch it.
    if (o.videoBitrate && o.sameQuality.value_or(false))
        throw UsageError { QStringLiteral("--video-bitrate and --same-quality exclude each other") };
    {
        // One way to choose the video rate.
        QStringList rateOptions;
        if (o.videoBitrate)
            rateOptions << QStringLiteral("--video-bitrate");
        if (o.sameQuality.value_or(false))
            rateOptions << QStringLiteral("--same-quality");
        if (o.quality)
            rateOptions << QStringLiteral("--quality");
        if (o.targetSize)
            rateOptions << QStringLiteral("--target-size");
        // For example, "--quality 23 --target-size 50" fails with "--quality and --target-size
        // exclude each other". --no-same-quality does not count, because only a true value is
        // listed.
        if (rateOptions.size() > 1)
            throw UsageError { QStringLiteral("%1 exclude each other").arg(rateOptions.join(QStringLiteral(" and "))) };
    }
    if (o.watermarkText && o.watermarkImagePath)
        throw UsageError { QStringLiteral("--watermark-text and --watermark-image exclude each other") };
    if (o.files.isEmpty())
        throw UsageError { QStringLiteral("no files given") };
    return o;
}

// A readable codec name goes through the catalogue's codec map; anything
// else is taken as the encoder's own name.
void applyCodec(const QString& given, QString& readable, QString& encoder)
{
    // The lookup is exact and case-sensitive against the map's keys, the readable names. Text that
    // is not a key is taken as an encoder name. Its readable name is a key that maps to it, or the
    // text itself when no key does, as with "copy" when it is not in the map.
    const QString name = given.trimmed();
    const QMap<QString, QString>& map = FormatUtils::sharedInstance().dicCodecMap();
    if (const auto it = map.constFind(name); it != map.constEnd()) {
        readable = name;
        encoder = it.value();
        return;
    }
    encoder = name;
    readable = map.key(name, name);
}

// The source-following size and frame rate and the deinterlacing choice. An
// automatic choice for a file that does not say how its fields are ordered
// looks at its pictures, as the application's loading does.
void applyPictureOptions(const Options& o, LSMedia& m)
{
    // The flags change only when the option was given. followSource runs after both are set, so it
    // sees the final choice together with any size or rate applyOptions already stored.
    if (o.resolutionFromSource)
        m.bSameSizeAsSource = true;
    else if (o.resolution)
        m.bSameSizeAsSource = false;
    if (o.fpsFromSource)
        m.bSameFpsAsSource = true;
    else if (o.fps)
        m.bSameFpsAsSource = false;
    m.followSource();
    if (o.deinterlace)
        m.eumDeinterlace = ::eumDeinterlace(*o.deinterlace);
    // Fields are looked at only when video is really encoded: the source has a picture, the output
    // is not an audio format, and the codec is not "copy". An explicit "--deinterlace on" or "off"
    // never triggers the look either.
    const bool encodesVideo = !m.isAudioOnly() && m.eumDestFmtType != DestFmtTypeAudio
        && m.vOVCodecName.trimmed() != QLatin1String("copy");
    if (encodesVideo && m.eumDeinterlace == DeinterlaceAutomatic)
        LSMediaLoader::lookAtFields(m);
}

// --quality and --target-size: the item's video rate mode and its value.
void applyRateMode(const Options& o, LSMedia& m, const QString& file)
{
    if (o.quality) {
        // A codec without a quality scale makes --quality a usage error; an empty codec name is
        // shown as "(none)".
        const auto scale = VideoRateControl::qualityScaleFor(m.vOVCodecName);
        if (!scale)
            throw UsageError {
                QStringLiteral("%1: --quality: the video codec %2 has no quality scale; use --video-bitrate or "
                               "--target-size")
                    .arg(file, m.vOVCodecName.isEmpty() ? QStringLiteral("(none)") : m.vOVCodecName)
            };
        // A negative value (the "default" choice) skips the range check. With a 0 to 51 scale,
        // --quality 60 fails, and the message names 0 as the better end when lowerIsBetter is set.
        if (*o.quality >= 0 && (*o.quality < scale->minimum || *o.quality > scale->maximum))
            throw UsageError { QStringLiteral("%1: --quality: %2 takes %3 to %4 (%5 is the better picture)")
                                   .arg(file, m.vOVCodecName)
                                   .arg(scale->minimum)
                                   .arg(scale->maximum)
                                   .arg(scale->lowerIsBetter ? scale->minimum : scale->maximum) };
        m.eumVRateMode = VRateModeQuality;
        m.dVQuality = *o.quality;
    }
    // parseOptions forbids --quality with --target-size, so at most one of the two blocks sets the
    // mode.
    if (o.targetSize) {
        m.eumVRateMode = VRateModeSize;
        m.dVTargetSize = *o.targetSize;
    }
}

// Applies the options to one loaded item; a value that does not fit this
// file is a usage error.
void applyOptions(const Options& o, LSMedia& m)
{
    const QString file = QFileInfo(m.filePath).fileName();
    // The profile is refilled only when a profile, --no-same-quality or --video-bitrate was given;
    // without --profile the item's current profile is refilled. Same quality stays on unless a bit
    // rate or --no-same-quality was given, so "--profile X" alone keeps the source's quality.
    if (o.profile || (o.sameQuality && !*o.sameQuality) || o.videoBitrate) {
        m.bSampeQuality = !(o.videoBitrate || (o.sameQuality && !*o.sameQuality));
        FormatUtils::sharedInstance().fillMedia(&m, o.profile.value_or(m.strFmtName));
    }
    // An empty output extension after loading and filling is taken to mean the profile was not in
    // the catalogue.
    if (m.strOutFileExt.isEmpty())
        throw UsageError {
            QStringLiteral("%1: no output profile (the profile '%2' is not in the catalogue)").arg(file, m.strFmtName)
        };

    if (o.videoCodec)
        applyCodec(*o.videoCodec, m.readableVOCodecName, m.vOVCodecName);
    // A copied picture keeps the source's size and rate unless others are asked for (which the job refuses).
    if (m.vOVCodecName == QLatin1String("copy")) {
        m.iOWidth = m.pixWidth;
        m.iOHeight = m.pixHeight;
        m.strOResolution = QStringLiteral("%1*%2").arg(m.pixWidth).arg(m.pixHeight);
        m.vOFps = m.videoFps;
    }
    if (o.videoBitrate)
        m.dVOBitrate = *o.videoBitrate;
    else if (o.sameQuality && *o.sameQuality)
        m.dVOBitrate = double(m.videoBitrate) / 1000.0;
    // This comes after the profile fill and the codec choice, because the quality scale depends on
    // the final video codec name.
    applyRateMode(o, m, file);
    if (o.fps)
        m.vOFps = *o.fps;
    if (o.resolution) {
        m.iOWidth = o.resolution->first;
        m.iOHeight = o.resolution->second;
        m.strOResolution = QStringLiteral("%1*%2").arg(m.iOWidth).arg(m.iOHeight);
    }
    if (o.aspect)
        m.aspectOption = *o.aspect;
    // This runs after the codec, size and rate are set, so its "encodes video" test and
    // followSource both see the final values.
    applyPictureOptions(o, m);
    if (o.audioCodec)
        applyCodec(*o.audioCodec, m.readableAOCodecName, m.vOACodecName);
    if (o.audioBitrate)
        m.dAOBitrate = *o.audioBitrate;
    if (o.sampleRate)
        m.dAOSamplerate = *o.sampleRate;

    // Only the upper bound is checked here; parseTrackList already refused numbers below 1. For a
    // file with 2 audio tracks, "--audio-tracks 3" fails with "there is no track 3; the file has 2
    // audio tracks".
    auto checkTracks = [&](const char* option, const QList<int>& numbers, qsizetype count, const char* kind) {
        for (const int n : numbers)
            if (n > count)
                throw UsageError { QStringLiteral("%1: %2: there is no track %3; the file has %4 %5 tracks")
                                       .arg(file, QLatin1String(option))
                                       .arg(n)
                                       .arg(count)
                                       .arg(QLatin1String(kind)) };
    };
    if (o.audioTracks) {
        checkTracks("--audio-tracks", *o.audioTracks, m.audioStreams.size(), "audio");
        m.aryAudioTracks = *o.audioTracks;
    }
    if (o.subtitleTracks) {
        checkTracks("--subtitles", *o.subtitleTracks, m.subtitleStreams.size(), "subtitle");
        m.arySubtitleTracks = *o.subtitleTracks;
        // bNoSubtitles is touched only when --subtitles was given, so an item's own choice stands
        // otherwise.
        m.bNoSubtitles = o.noSubtitles;
    }

    if (o.trim) {
        // START counts from the first frame of the file (0 is its
        // beginning), as ffmpeg's -ss does; the item keeps file times.
        const double start = o.trim->first;
        double length = o.trim->second;
        const double end = m.duration;
        // The start must lie in [0, duration): for a 60 s file, 60 is refused and 59.9 accepted.
        if (start < 0 || start >= end)
            throw UsageError { QStringLiteral("%1: --trim start %2 is outside the file (0 to %3 s)")
                                   .arg(file)
                                   .arg(start)
                                   .arg(end) };
        // Probed lengths are not exact; a little past the end means "to the end".
        if (start + length > end + 0.5)
            throw UsageError { QStringLiteral("%1: --trim ends at %2 s, after the end of the file (%3 s)")
                                   .arg(file)
                                   .arg(start + length)
                                   .arg(end) };
        length = std::min(length, end - start);
        // The stored start is in file time: with a stream start of 1.4 s, "--trim 10,5" stores
        // 11.4.
        m.dTrimStart = m.startTime + start;
        m.dTrimLength = length;
    }

    const bool hasPicture = !m.isAudioOnly() && m.pixWidth > 0 && m.pixHeight > 0;
    // Without a picture there is nothing to crop or mark; the file is still
    // converted, so that one option can serve a mixed list.
    if ((o.crop || o.cropAuto || o.watermarkText || o.watermarkImagePath) && !hasPicture)
        printErr(QStringLiteral("trelvio-cli: %1 has no picture; its crop and watermark are ignored\n").arg(file));
    if (o.crop && hasPicture) {
        const QRectF frame(0, 0, m.pixWidth, m.pixHeight);
        // The whole rectangle must lie inside the frame. On 1920x1080, "0,140,1920,800" passes and
        // "100,0,1920,1080" fails because it reaches x 2020.
        if (!frame.contains(*o.crop))
            throw UsageError { QStringLiteral("%1: --crop %2,%3,%4,%5 is not inside the %6x%7 picture")
                                   .arg(file)
                                   .arg(o.crop->x())
                                   .arg(o.crop->y())
                                   .arg(o.crop->width())
                                   .arg(o.crop->height())
                                   .arg(m.pixWidth)
                                   .arg(m.pixHeight) };
        m.rcCroped = *o.crop;
        m.eumCropType = CropTypeFree;
    }
    if (o.watermarkText) {
        m.waterMarkType = WaterMarkTypeText;
        m.waterMartText = *o.watermarkText;
    } else if (o.watermarkImagePath) {
        m.waterMarkType = WaterMarkTypeImage;
        m.waterMarkImage = o.watermarkImage;
    }
    // The cast is within the enum's range only because parsing limited the position to 0 to 4.
    if (o.watermarkPosition)
        m.wmItemPosition = static_cast<::wmItemPosition>(*o.watermarkPosition);
    if (o.watermarkOpacity)
        m.wmTransValue = *o.watermarkOpacity;
    if (o.watermarkSize)
        m.wmTextFontSize = *o.watermarkSize;
    // The overlay is composed by the job from these fields.
    m.resultWaterMarkImg = QImage();
}

// --crop auto: the picture inside the black bars becomes the item's crop;
// false when the bars could not be looked for (the file is left out).
bool cropAway(const QString& file, LSMedia& m)
{
    // An item without a picture counts as a success with nothing to crop, so it is still
    // converted.
    if (m.isAudioOnly() || m.pixWidth <= 0 || m.pixHeight <= 0)
        return true;
    const CropDetector::Result result = CropDetector::detect(m);
    switch (result.kind) {
    case CropDetector::Result::Kind::Found:
        m.rcCroped = QRectF(result.crop);
        m.eumCropType = CropTypeFree;
        printErr(QStringLiteral("trelvio-cli: %1: black bars cropped away, keeping %2x%3 at %4,%5\n")
                     .arg(file)
                     .arg(result.crop.width())
                     .arg(result.crop.height())
                     .arg(result.crop.x())
                     .arg(result.crop.y()));
        return true;
    case CropDetector::Result::Kind::NoBars:
        printErr(QStringLiteral("trelvio-cli: %1: no black bars found (%2); not cropped\n").arg(file, result.reason));
        return true;
    case CropDetector::Result::Kind::Failed:
        // A failed detection leaves the switch for the message below and returns false.
        // runConvertCommand then counts a load failure and skips the file.
        break;
    }
    printErr(QStringLiteral("trelvio-cli: %1: black bars could not be detected: %2\n").arg(file, result.reason));
    return false;
}

QString checkedFolder(const QString& given, const QString& key)
{
    // With no folder given, the settings key supplies one. A relative path resolves against the
    // current directory. The folder is created if needed and must be writable; otherwise this is a
    // usage error and the command exits with 2.
    QString folder = given;
    if (folder.isEmpty())
        folder = UserDefaults::standardUserDefaults().stringForKey(key);
    folder = QFileInfo(folder).absoluteFilePath();
    if (!GlobalFun::MakeSureFolderExsist(folder) || !QFileInfo(folder).isWritable())
        throw UsageError { QStringLiteral("the output folder '%1' cannot be written").arg(folder) };
    return folder;
}

QString stateText(const ConvertOperation& op)
{
    // The text comes from the item's state; the time left is read atomically, since the conversion
    // updates it from another thread.
    const LSMedia& m = *op.mediaToConvert();
    switch (m.cvtState()) {
    case CvtStateWaiting:
        return QStringLiteral("Waiting");
    case CvtStateConverting:
        // No guess is shown before the first measured estimate.
        if (!op.hasTimeLeftEstimate())
            return QStringLiteral("Converting");
        return QStringLiteral("Converting - ") + GlobalFun::getEstimateStrBySecond(m.dLeftTime.load());
    case CvtStateSyncing:
        return QStringLiteral("Syncing to iTunes");
    case CvtStatePaused:
        return QStringLiteral("Paused");
    case CvtStateCanceled:
        return QStringLiteral("Canceled");
    case CvtStateFinished:
        return QStringLiteral("Finished");
    case CvtStateFailed:
        return QStringLiteral("Failed");
    }
    // Returned only for a state value outside the ones listed.
    return {};
}

// One per file that loaded and passed its checks. The operation is created in runJobs, and done is
// set once, by the first completion that reaches the main thread.
struct Job {
    QString file; // as given on the command line
    std::shared_ptr<LSMedia> media;
    std::shared_ptr<ConvertOperation> operation;
    bool done = false;
    QString lastPlain; // the last plain progress line printed
};

// Per-file progress: bars redrawn in place on a terminal, plain lines when
// the output goes elsewhere.
class ProgressDisplay {
public:
    // The name column is as wide as the longest file name, at least 4 and at most 30 characters.
    explicit ProgressDisplay(std::vector<Job>& jobs)
        : m_jobs(jobs)
        , m_tty(::isatty(STDOUT_FILENO) == 1)
    {
        for (const Job& job : m_jobs)
            m_nameWidth = std::max(m_nameWidth, int(QFileInfo(job.file).fileName().size()));
        m_nameWidth = std::min(m_nameWidth, 30);
    }

    bool isTerminal() const { return m_tty; }

    // Called by the timer and once more with final set after every job has ended. On a terminal
    // the bars are redrawn and each finished job's output path is listed below them; elsewhere
    // changed plain lines are printed.
    void update(bool final = false)
    {
        if (m_tty) {
            drawBars();
            if (final) {
                for (const Job& job : m_jobs) {
                    if (job.media->cvtState() == CvtStateFinished)
                        printOut(QStringLiteral("%1 -> %2\n").arg(job.file, job.operation->outputPath()));
                }
            }
        } else
            printPlain(final);
        std::fflush(stdout);
    }

private:
    int terminalWidth() const
    {
        struct winsize ws { };
        // Reads the terminal's column count. A failed query, or a width of 20 columns or less,
        // falls back to 80.
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20)
            return ws.ws_col;
        return 80;
    }

    // A short name is padded to the width, and a long one keeps its end: at width 10,
    // "holiday_video.mp4" becomes "...deo.mp4".
    static QString elided(const QString& text, int width)
    {
        if (width <= 0)
            return {};
        if (text.size() <= width)
            return text.leftJustified(width);
        return QStringLiteral("...") + text.right(width - 3);
    }

    void drawBars()
    {
        const int width = terminalWidth();
        QString out;
        // The cursor moves up over the block drawn last time (ESC [ n A), so the bars are
        // overwritten in place. The first call has drawn nothing and starts where the cursor is.
        if (m_drawn > 0)
            out += QStringLiteral("\x1b[%1A").arg(m_drawn);
        for (const Job& job : m_jobs) {
            const double p = std::clamp(double(job.media->dProgress.load()), 0.0, 100.0);
            const QString state = stateText(*job.operation);
            const int barWidth = 20;
            // At 37.5% the bar holds 37.5 / 100 × 20 = 7.5 cells, which rounds to 8 '#' and 12
            // '.'.
            const int filled = int(std::lround(p / 100.0 * barWidth));
            const QString bar = QStringLiteral("[") + QString(filled, QLatin1Char('#'))
                + QString(barWidth - filled, QLatin1Char('.')) + QStringLiteral("]");
            const QString tail = QStringLiteral(" %1 %2%  %3").arg(bar).arg(p, 5, 'f', 1).arg(state);
            QString line = elided(QFileInfo(job.file).fileName(), m_nameWidth) + tail;
            // A line is cut to one less than the width, so it never wraps. A wrapped line would
            // take two rows and break the cursor-up count above.
            if (line.size() >= width)
                line.truncate(width - 1);
            // Each row is cleared (ESC [ 2K) before it is written, so a shorter new line leaves no
            // old characters behind.
            out += QStringLiteral("\x1b[2K") + line + QLatin1Char('\n');
        }
        m_drawn = int(m_jobs.size());
        printOut(out);
    }

    void printPlain(bool final)
    {
        for (Job& job : m_jobs) {
            const int p = int(std::clamp(double(job.media->dProgress.load()), 0.0, 100.0));
            QString line = QStringLiteral("%1: %2% %3").arg(job.file).arg(p).arg(stateText(*job.operation));
            if (final && job.media->cvtState() == CvtStateFinished)
                line += QStringLiteral(" -> ") + job.operation->outputPath();
            // Only what changed, so that a log stays short.
            if (line == job.lastPlain)
                continue;
            // The unchanged-line check runs first. A job still waiting prints nothing until it
            // starts, except in the final report.
            if (!final && job.media->cvtState() == CvtStateWaiting)
                continue;
            job.lastPlain = line;
            printOut(line + QLatin1Char('\n'));
        }
    }

    std::vector<Job>& m_jobs;
    bool m_tty;
    int m_drawn = 0;
    int m_nameWidth = 4;
};

int runJobs(std::vector<Job>& jobs, const Options& o, const QString& videoDir, const QString& audioDir)
{
    OperationQueue queue;
    // --jobs decides; otherwise the settings value is used, raised to at least 1.
    queue.setMaxConcurrentOperationCount(o.jobs.value_or(
        int(std::max<qint64>(1, UserDefaults::standardUserDefaults().integerForKey(AppMaxConvertNumKey)))));

    QEventLoop loop;
    size_t remaining = jobs.size();
    int interruptedBy = 0;

    // An earlier run that was killed left its outputs half-written: they go.
    // This run keeps its own record, so that a kill of it is cleaned up the
    // same way by the next one.
    const QString journalFolder = MediaListStore::defaultFolder();
    QStringList leftovers;
    // Leftovers of an earlier interrupted run are removed before this run opens its own journal.
    // The scope guard closes the journal on every way out of this function.
    ConversionJournal::recover(journalFolder, QStringLiteral("trelvio-cli"), &leftovers);
    for (const QString& path : std::as_const(leftovers))
        printErr(QStringLiteral("trelvio-cli: removed %1, left unfinished by an earlier run that was ended\n").arg(path));
    ConversionJournal::shared().open(journalFolder, QStringLiteral("trelvio-cli"));
    const auto closeJournal = qScopeGuard([] { ConversionJournal::shared().close(); });

    UnixSignalWatcher signalWatcher({ SIGINT, SIGTERM });
    // Only the first signal's number is kept for the exit status. Every operation is cancelled,
    // and the loop keeps running until each cancelled job's completion arrives.
    QObject::connect(&signalWatcher, &UnixSignalWatcher::unixSignal, &loop, [&](int sig) {
        if (!interruptedBy)
            interruptedBy = sig;
        for (Job& job : jobs)
            job.operation->cancel();
    });

    ProgressDisplay display(jobs);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { display.update(); });
    // A terminal is redrawn four times a second; a log gets at most one round of plain lines per
    // second.
    timer.start(display.isTerminal() ? 250 : 1000);

    QCoreApplication* app = QCoreApplication::instance();
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        job.operation = std::make_shared<ConvertOperation>(job.media);
        if (o.noEnlarge)
            job.operation->setNeverEnlarge(true);
        job.operation->setOutputFolders(videoDir, audioDir);
        if (o.copyFitting)
            job.operation->setCopyFittingStreams(*o.copyFitting);
        // The completion reaches this thread after any music-library
        // hand-over the job queued, so those run before the program ends.
        job.operation->completionBlock = [app, &jobs, &remaining, &loop, i] {
            QMetaObject::invokeMethod(
                app,
                [&jobs, &remaining, &loop, i] {
                    if (jobs[i].done)
                        return;
                    jobs[i].done = true;
                    if (--remaining == 0)
                        loop.quit();
                },
                Qt::QueuedConnection);
        };
    }
    // The first picture is drawn before the queue starts, so every job appears at once, in the
    // order given.
    display.update();
    for (Job& job : jobs)
        queue.addOperation(job.operation);
    // Only an empty list would skip the loop; runConvertCommand never calls this with one.
    if (remaining > 0)
        loop.exec();
    timer.stop();
    // The loop may quit on the last completion while operations are still winding down; waiting
    // here makes the final report see their end states.
    queue.waitUntilAllOperationsAreFinished();
    display.update(true);

    bool allFinished = true;
    for (const Job& job : jobs) {
        const eumCvtState s = job.media->cvtState();
        // A finished job counts as a success. Its track note and any warning go to stderr without
        // changing the exit status.
        if (s == CvtStateFinished) {
            if (!job.media->strTrackNote.isEmpty())
                printErr(QStringLiteral("trelvio-cli: %1: %2\n").arg(job.file, job.media->strTrackNote));
            // A result clearly shorter than the range converted.
            if (const QString warning = job.operation->warningMessage(); !warning.isEmpty())
                printErr(QStringLiteral("trelvio-cli: warning: %1: %2\n").arg(job.file, warning));
            continue;
        }
        allFinished = false;
        // After an interrupt, failures are not detailed, since cancelled jobs may report failure
        // too.
        if (s == CvtStateFailed && !interruptedBy) {
            const QStringList lines = job.operation->lastOutputLines();
            const QString reason = job.operation->failureMessage();
            // A job refused before ffmpeg ran has no exit status; its reason
            // is its one line.
            if (job.operation->iExitCode == 0) {
                printErr(QStringLiteral("trelvio-cli: converting %1 failed: %2\n")
                             .arg(job.file,
                                 !reason.isEmpty() ? reason
                                     : lines.isEmpty() ? QStringLiteral("unknown reason")
                                                       : lines.last()));
                continue;
            }
            printErr(QStringLiteral("trelvio-cli: converting %1 failed: %2 (ffmpeg exit status %3)\n")
                         .arg(job.file, reason.isEmpty() ? QStringLiteral("unknown reason") : reason)
                         .arg(job.operation->iExitCode));
            if (!lines.isEmpty()) {
                printErr(QStringLiteral("last lines of ffmpeg's output:\n"));
                for (const QString& line : lines)
                    printErr(QStringLiteral("  ") + line + QLatin1Char('\n'));
            }
        }
    }
    if (interruptedBy) {
        printErr(QStringLiteral("trelvio-cli: interrupted; the unfinished conversions were cancelled\n"));
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
        return 128 + interruptedBy;
    }
    return allFinished ? 0 : 1;
}

} // namespace

int runConvertCommand(const QStringList& args)
{
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        printErr(QStringLiteral("trelvio-cli convert: %1\nTry 'trelvio-cli convert --help'.\n").arg(e.message));
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The profile name is checked before anything is loaded, so a misspelt title costs no probing.
    if (options.profile && !FormatUtils::sharedInstance().fmtDictionaryWitName(*options.profile)) {
        printErr(
            QStringLiteral("trelvio-cli convert: --profile: no profile is called '%1' (see 'trelvio-cli profiles')\n")
                .arg(*options.profile));
        return 2;
    }

    GlobalResources::prepareGlobalRes();

    // Load every file first, as the application's loader does, so that a
    // value that does not fit a file stops everything before anything runs.
    std::vector<Job> jobs;
    std::vector<std::shared_ptr<LSMedia>> loaded;
    bool loadFailed = false;
    try {
        for (const QString& file : options.files) {
            const QString path = QFileInfo(file).absoluteFilePath();
            auto media = LSMedia::mediaWithPath(path);
            // The name is chosen against the items loaded so far; a file that fails to load never
            // enters that list.
            media->strOutFileName = LSMediaLoader::uniqueOutFileName(path, loaded);
            QString error;
            // A file that cannot be opened is reported and skipped. The others still load, and the
            // exit status becomes 1.
            if (!LSMediaLoader::prepareMedia(*media, &error, false)) {
                printErr(QStringLiteral("trelvio-cli: cannot open %1: %2\n").arg(file, error));
                loadFailed = true;
                continue;
            }
            // A UsageError here, or from the checks below, stops the whole command with status 2
            // before anything is converted.
            applyOptions(options, *media);
            // This runs after applyOptions, so the item already holds its trim; the usage text
            // says bars are searched for in the part converted.
            if (options.cropAuto && !cropAway(file, *media)) {
                loadFailed = true;
                continue;
            }
            // Throwaway operations check the settings that cannot work, such as a copied stream
            // with a changed size, or an unreachable target size. Either makes the command a usage
            // error.
            if (const std::optional<QString> problem = ConvertOperation(media).copyProblem())
                throw UsageError { QStringLiteral("%1: %2").arg(file, *problem) };
            if (const std::optional<QString> problem = ConvertOperation(media).targetSizeProblem())
                throw UsageError { QStringLiteral("%1: %2").arg(file, *problem) };
            loaded.push_back(media);
            // No operation exists yet; runJobs creates one per job.
            jobs.push_back(Job { file, media, nullptr, false, QString() });
        }
    } catch (const UsageError& e) {
        printErr(QStringLiteral("trelvio-cli convert: %1\n").arg(e.message));
        return 2;
    }

    QString videoDir, audioDir;
    try {
        bool needVideo = false, needAudio = false;
        for (const Job& job : jobs)
            (job.media->eumDestFmtType == DestFmtTypeAudio ? needAudio : needVideo) = true;
        if (needVideo)
            videoDir = checkedFolder(options.videoDir, AppVideoOutputFolderKey);
        if (needAudio)
            audioDir = checkedFolder(options.audioDir, AppAudioOutputFolderKey);
    } catch (const UsageError& e) {
        printErr(QStringLiteral("trelvio-cli convert: %1\n").arg(e.message));
        return 2;
    }

    if (options.dryRun) {
        bool first = true;
        for (Job& job : jobs) {
            // A separate operation gets the same settings runJobs would give, so the printed
            // arguments match a real run.
            ConvertOperation operation(job.media);
            if (options.noEnlarge)
                operation.setNeverEnlarge(true);
            operation.setOutputFolders(videoDir, audioDir);
            if (options.copyFitting)
                operation.setCopyFittingStreams(*options.copyFitting);
            // A job with a settings problem is reported and skipped, and the exit status becomes
            // 1.
            if (const std::optional<QString> problem = operation.settingsProblem()) {
                printErr(QStringLiteral("trelvio-cli: %1: %2\n").arg(job.file, *problem));
                loadFailed = true;
                continue;
            }
            const QStringList list = operation.buildArguments();
            // A watermark picture path left by building the arguments is deleted, since no ffmpeg
            // run will read it.
            if (!operation.wmResultImagePath.isEmpty())
                FileHelper::deleteFileWithPath(operation.wmResultImagePath);
            // Two passes: the first pass's list, then a line "--", then the second's.
            const QStringList firstPass = operation.firstPassArguments();
            // Any pass log files created while building the lists are removed, since nothing runs.
            operation.removePassLogs();
            // Every job after the first starts with a blank line, which separates the jobs'
            // argument blocks.
            QString out = first ? QString() : QStringLiteral("\n");
            first = false;
            for (const QString& a : firstPass)
                out += a + QLatin1Char('\n');
            if (!firstPass.isEmpty())
                out += QStringLiteral("--\n");
            for (const QString& a : list)
                out += a + QLatin1Char('\n');
            printOut(out);
        }
        std::fflush(stdout);
        // The status is 1 when any file failed to load or had a settings problem, even though
        // every other job was printed.
        return loadFailed ? 1 : 0;
    }

    // Every file failed to load, so there is nothing to run.
    if (jobs.empty())
        return 1;
    const int status = runJobs(jobs, options, videoDir, audioDir);
    // A clean run still returns 1 when some file could not be loaded. Statuses 1 and 128 plus a
    // signal pass through unchanged.
    return status == 0 && loadFailed ? 1 : status;
}
