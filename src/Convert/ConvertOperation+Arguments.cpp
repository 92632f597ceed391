// The conversion job's output path and ffmpeg argument list.
#include "Convert/ConvertOperation.h"

#include "Formats/FormatUtils.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/FFmpeg.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/FileHelper.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <numeric>
#include <optional>
#include <utility>
#include <unistd.h>

namespace {

// Numbers the overlay pictures of the whole process; two jobs preparing a
// watermark at the same moment still get different numbers.
std::atomic<int32_t> g_waterMarkCounter { 1 };

bool isCropped(const QRectF& rc)
{
    return rc.width() > 0 && rc.height() > 0;
}

bool isUsableRatio(ZKAVRational r)
{
    return r.num > 0 && r.den > 0;
}

// The smallest equal ratio, when it fits the 32-bit fields.
std::optional<ZKAVRational> reducedRatio(int64_t num, int64_t den)
{
    if (num <= 0 || den <= 0)
        return std::nullopt;
    const int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num > INT32_MAX || den > INT32_MAX)
        return std::nullopt;
    return ZKAVRational { static_cast<int32_t>(num), static_cast<int32_t>(den) };
}

// How far before the trim start a stream without an index is entered: more
// than the distance between key frames of broadcast and camera recordings.
constexpr double kDecodedSeekPreroll = 10.0;

// The trim start counted from the file's first time stamp, as "-ss" counts.
double trimOffset(const LSMedia& m)
{
    const double origin = std::isfinite(m.startTime) ? m.startTime : 0.0;
    return std::max(0.0, m.dTrimStart - origin);
}

// Containers whose input seek is not exact: MPEG transport and program
// streams (TS, M2TS/MTS, VOB) and bare elementary streams.
bool needsDecodedSeek(const LSMedia& m)
{
    static const QStringList names { QStringLiteral("mpegts"), QStringLiteral("mpegtsraw"), QStringLiteral("mpeg"),
        QStringLiteral("mpegvideo"), QStringLiteral("h264"), QStringLiteral("hevc") };
    for (const QString& part : m.formatName.split(QLatin1Char(',')))
        if (names.contains(part.trimmed()))
            return true;
    return false;
}

// Seconds with four decimals, rounded down (a start of 1.02322 s gives
// 1.0232, never 1.0233, which would drop the picture at 1.02322).
QString seekText(double seconds)
{
    const double tenths = std::floor(seconds * 10000.0 + 1e-6);
    return QString::asprintf("%0.4f", std::max(0.0, tenths) / 10000.0);
}

QString absolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QFileInfo(path).absoluteFilePath();
}

QString escapeWith(const QString& text, QStringView specials)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (specials.contains(c) || c.isSpace())
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Bounds of the values a conversion accepts (kilobits per second, frames
// per second, hertz).
constexpr double kMaxVideoKbps = 1e6;
constexpr double kMaxAudioKbps = 1e5;
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000;
constexpr double kMinSampleRate = 1000;
constexpr double kMaxSampleRate = 768000;

bool inRange(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// "W*H" as the catalogue and the settings write it.
std::optional<std::pair<int64_t, int64_t>> parseFrameSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const qlonglong w = parts.at(0).trimmed().toLongLong(&okW);
    const qlonglong h = parts.at(1).trimmed().toLongLong(&okH);
    if (!okW || !okH)
        return std::nullopt;
    return std::make_pair(int64_t(w), int64_t(h));
}

// The tool refuses pictures whose padded area passes this bound.
bool frameSizeAccepted(int64_t w, int64_t h)
{
    constexpr int64_t side = int64_t(1) << 24; // keeps the product in range
    return w > 0 && h > 0 && w < side && h < side && (w + 128) * (h + 128) < INT_MAX / 8;
}

// Output pictures are mostly 4:2:0, which needs even sides: an odd side is
// rounded down, and a side fitting to the aspect left below 2 becomes 2. A
// size the tool would refuse (only reachable by fitting a large size to an
// aspect) is scaled down until it is accepted.
void fitOutputSize(LSMedia& m)
{
    const auto size = parseFrameSize(m.strOResolution);
    if (!size || size->first < 0 || size->second < 0)
        return;
    constexpr int64_t kMaxSide = int64_t(1) << 24;
    int64_t w = std::clamp<int64_t>(size->first, 2, kMaxSide);
    int64_t h = std::clamp<int64_t>(size->second, 2, kMaxSide);
    while (!frameSizeAccepted(w, h)) {
        w = std::max<int64_t>(2, w * 9 / 10);
        h = std::max<int64_t>(2, h * 9 / 10);
    }
    w -= w % 2;
    h -= h % 2;
    if (w == size->first && h == size->second)
        return;
    m.iOWidth = static_cast<int32_t>(w);
    m.iOHeight = static_cast<int32_t>(h);
    m.strOResolution = QStringLiteral("%1*%2").arg(w).arg(h);
}

// How many audio and subtitle streams an output container takes.
enum class TrackContainer { Single, Matroska, WebM, Mp4 };

TrackContainer trackContainerFor(const QString& ext)
{
    const QString e = ext.toLower();
    if (e == QLatin1String("mkv") || e == QLatin1String("mka"))
        return TrackContainer::Matroska;
    if (e == QLatin1String("webm"))
        return TrackContainer::WebM;
    if (e == QLatin1String("mp4") || e == QLatin1String("m4v") || e == QLatin1String("mov")
        || e == QLatin1String("3gp") || e == QLatin1String("3g2"))
        return TrackContainer::Mp4;
    return TrackContainer::Single;
}

// Audio files whose container stores a cover picture.
bool holdsCover(const QString& ext)
{
    static const QStringList kinds { QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("m4b"),
        QStringLiteral("m4r"), QStringLiteral("flac"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("mov") };
    return kinds.contains(ext.toLower());
}

// The subtitle codec a container is given for a source subtitle track;
// empty when the container cannot hold it.
QString subtitleCodecFor(TrackContainer c, const ZKAVTrackInfo& s)
{
    const QString& codec = s.codecName;
    switch (c) {
    case TrackContainer::Matroska:
        if (s.isPictureSubtitle || codec == QLatin1String("subrip") || codec == QLatin1String("ass")
            || codec == QLatin1String("ssa") || codec == QLatin1String("webvtt"))
            return QStringLiteral("copy");
        return QStringLiteral("srt");
    case TrackContainer::WebM:
        if (s.isPictureSubtitle)
            return {};
        return codec == QLatin1String("webvtt") ? QStringLiteral("copy") : QStringLiteral("webvtt");
    case TrackContainer::Mp4:
        if (s.isPictureSubtitle)
            return {};
        return codec == QLatin1String("mov_text") ? QStringLiteral("copy") : QStringLiteral("mov_text");
    case TrackContainer::Single:
        break;
    }
    return {};
}

QString trackNumbers(const QList<int>& numbers)
{
    QStringList out;
    for (const int n : numbers)
        out << QString::number(n);
    return out.join(QStringLiteral(", "));
}

// "1280*", "*720" or "1280*0": one side given, the other left to the
// aspect; the missing side is 0.
std::optional<std::pair<int64_t, int64_t>> partialFrameSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return std::nullopt;
    auto side = [](const QString& part) -> std::optional<int64_t> {
        const QString t = part.trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        return ok && v >= 0 ? std::optional<int64_t>(v) : std::nullopt;
    };
    const auto w = side(parts.at(0));
    const auto h = side(parts.at(1));
    if (!w || !h || (*w == 0) == (*h == 0))
        return std::nullopt;
    return std::make_pair(*w, *h);
}

} // namespace

bool ConvertOperation::copiesVideo() const
{
    return !producesAudioOnly() && m_media->vOVCodecName.trimmed() == QLatin1String("copy");
}

bool ConvertOperation::copiesAudio() const
{
    return m_media->vOACodecName.trimmed() == QLatin1String("copy");
}

namespace {

// Whether the muxer ffmpeg picks for the extension stores the codec; an
// answer of "unknown" counts as yes (the tool then decides).
bool containerHolds(const QString& ext, const QString& codecName)
{
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(codecName.toUtf8().constData());
    if (!d)
        return false;
    const QString muxer = FormatUtils::outputMuxerForExtension(ext);
    const QByteArray name = ("x." + ext).toUtf8();
    const AVOutputFormat* format
        = av_guess_format(muxer.isEmpty() ? nullptr : muxer.toUtf8().constData(), name.constData(), nullptr);
    if (!format)
        return false;
    return avformat_query_codec(format, d->id, FF_COMPLIANCE_NORMAL) != 0;
}

} // namespace

std::optional<QString> ConvertOperation::copyProblem() const
{
    return copyProblemFor(*m_media);
}

std::optional<QString> ConvertOperation::copyProblemFor(const LSMedia& m)
{
    const QString kind = m.strOutFileExt.trimmed().toUpper();
    const QString ext = m.strOutFileExt.trimmed().toLower();
    const bool copiesVideo = m.eumDestFmtType != DestFmtTypeAudio && !m.isAudioOnly()
        && m.vOVCodecName.trimmed() == QLatin1String("copy");
    const bool copiesAudio = m.vOACodecName.trimmed() == QLatin1String("copy");
    if (copiesVideo) {
        if (isCropped(m.rcCroped))
            return QStringLiteral("The video cannot be copied with a crop: cropping needs it encoded.");
        if (m.hasWaterMark())
            return QStringLiteral("The video cannot be copied with a watermark: the watermark needs it encoded.");
        const auto size = parseFrameSize(m.strOResolution);
        if (size && (size->first != m.pixWidth || size->second != m.pixHeight))
            return QStringLiteral("The video cannot be copied at another size (%1x%2, the source is %3x%4).")
                .arg(size->first)
                .arg(size->second)
                .arg(m.pixWidth)
                .arg(m.pixHeight);
        if (m.videoFps > 0 && std::fabs(m.vOFps - m.videoFps) > 0.01)
            return QStringLiteral("The video cannot be copied at another frame rate (%1, the source has %2).")
                .arg(m.vOFps)
                .arg(m.videoFps);
        if (!containerHolds(ext, m.videoCodecName))
            return QStringLiteral("The video cannot be copied: %1 files cannot hold %2 video.")
                .arg(kind, m.videoCodecName);
    }
    if (copiesAudio) {
        QStringList codecs;
        for (const ZKAVTrackInfo& a : m.audioStreams)
            codecs << a.codecName;
        if (codecs.isEmpty())
            codecs << m.audioCodecName;
        for (const QString& codec : codecs)
            if (!containerHolds(ext, codec))
                return QStringLiteral("The audio cannot be copied: %1 files cannot hold %2 audio.").arg(kind, codec);
    }
    return std::nullopt;
}

ConvertOperation::TrackPlan ConvertOperation::planTracks(bool audioOnly, const QString& ext) const
{
    return planTracksFor(*m_media, audioOnly, ext);
}

bool ConvertOperation::containerCanHold(const QString& ext, const QString& codecName)
{
    return containerHolds(ext, codecName);
}

ConvertOperation::TrackPlan ConvertOperation::planTracksFor(const LSMedia& m, bool audioOnly, const QString& ext)
{
    TrackPlan plan;
    if (m.audioStreams.size() <= 1 && m.subtitleStreams.isEmpty() && m.chapterCount <= 0 && m.coverStreamIndex < 0)
        return plan;

    const QString kind = ext.toUpper();
    const TrackContainer container = audioOnly ? TrackContainer::Single : trackContainerFor(ext);
    QStringList& o = plan.options;
    QStringList notes;
    auto map = [&o](int index) { o << QStringLiteral("-map") << QStringLiteral("0:%1").arg(index); };

    if (!audioOnly && m.videoStreamIndex >= 0)
        map(m.videoStreamIndex);

    // Audio: the numbers asked for (from 1), else all or the default track.
    QList<int> wanted;
    for (const int n : m.aryAudioTracks)
        if (n >= 1 && n <= m.audioStreams.size() && !wanted.contains(n - 1))
            wanted << n - 1;
    int defaultTrack = 0;
    for (qsizetype i = 0; i < m.audioStreams.size(); ++i)
        if (m.audioStreams.at(i).index == m.audioStreamIndex)
            defaultTrack = int(i);
    QList<int> audio;
    if (!m.audioStreams.isEmpty()) {
        if (container == TrackContainer::Single)
            audio << (wanted.isEmpty() ? defaultTrack : wanted.first());
        else if (!wanted.isEmpty())
            audio = wanted;
        else
            for (qsizetype i = 0; i < m.audioStreams.size(); ++i)
                audio << int(i);
    }
    for (const int a : audio)
        map(m.audioStreams.at(a).index);
    plan.audioTracks = audio;
    // Tracks chosen by number: the first one is the default track.
    if (!wanted.isEmpty() && audio.size() > 1)
        for (qsizetype i = 0; i < audio.size(); ++i)
            o << QStringLiteral("-disposition:a:%1").arg(i) << (i == 0 ? QStringLiteral("default") : QStringLiteral("0"));

    // Subtitles: copied where the container takes them as they are,
    // converted to its text format otherwise; pictures only Matroska holds.
    if (!audioOnly && !m.bNoSubtitles && !m.subtitleStreams.isEmpty()) {
        QList<int> subs;
        for (const int n : m.arySubtitleTracks)
            if (n >= 1 && n <= m.subtitleStreams.size() && !subs.contains(n - 1))
                subs << n - 1;
        if (m.arySubtitleTracks.isEmpty())
            for (qsizetype i = 0; i < m.subtitleStreams.size(); ++i)
                subs << int(i);
        if (container == TrackContainer::Single) {
            if (!subs.isEmpty())
                notes << QStringLiteral("Subtitles left out: %1 files cannot hold them.").arg(kind);
        } else {
            int out = 0;
            QList<int> leftOut;
            for (const int i : subs) {
                const QString codec = subtitleCodecFor(container, m.subtitleStreams.at(i));
                if (codec.isEmpty()) {
                    leftOut << i + 1;
                    continue;
                }
                map(m.subtitleStreams.at(i).index);
                o << QStringLiteral("-c:s:%1").arg(out++) << codec;
            }
            if (!leftOut.isEmpty())
                notes << QStringLiteral("Picture subtitles (track %1) left out: %2 files cannot hold them.")
                             .arg(trackNumbers(leftOut), kind);
        }
    }

    // The cover of an audio file, as the container's attached picture.
    if (audioOnly && m.coverStreamIndex >= 0) {
        if (holdsCover(ext)) {
            map(m.coverStreamIndex);
            const bool storable = m.coverCodecName == QLatin1String("mjpeg") || m.coverCodecName == QLatin1String("png");
            o << QStringLiteral("-c:v") << (storable ? QStringLiteral("copy") : QStringLiteral("mjpeg"));
            o << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic");
            plan.keepsCover = true;
        } else {
            notes << QStringLiteral("Cover picture left out: %1 files cannot hold it.").arg(kind);
        }
    }

    if (m.chapterCount > 0) {
        o << QStringLiteral("-map_chapters") << QStringLiteral("0");
        // The tool shifts the chapters to the trim's start; the length given
        // to the output as well ends the last one with the file.
        if (m.dTrimLength > 1.0)
            o << QStringLiteral("-t") << QString::asprintf("%0.4f", m.dTrimLength);
    }
    plan.note = notes.join(QLatin1Char(' '));
    return plan;
}

void ConvertOperation::fitPartialFrameSize()
{
    LSMedia& m = *m_media;
    const auto size = partialFrameSize(m.strOResolution);
    if (!size)
        return;
    m.iOWidth = static_cast<int32_t>(std::min<int64_t>(size->first, INT32_MAX));
    m.iOHeight = static_cast<int32_t>(std::min<int64_t>(size->second, INT32_MAX));
    ZKAVRational aspect = getOutputAspect();
    if (!isUsableRatio(aspect))
        aspect = ZKAVRational { m.pixWidth, m.pixHeight };
    if (!isUsableRatio(aspect))
        return;
    const double r = double(aspect.num) / double(aspect.den);
    int64_t w = size->first, h = size->second;
    if (h == 0)
        h = std::llround(double(w) / r);
    else
        w = std::llround(double(h) * r);
    w = std::clamp<int64_t>(w - w % 2, 2, int64_t(1) << 24);
    h = std::clamp<int64_t>(h - h % 2, 2, int64_t(1) << 24);
    m.iOWidth = static_cast<int32_t>(w);
    m.iOHeight = static_cast<int32_t>(h);
    m.strOResolution = QStringLiteral("%1*%2").arg(w).arg(h);
}

std::optional<QString> ConvertOperation::settingsProblem() const
{
    const LSMedia& m = *m_media;
    if (m.strOutFileExt.trimmed().isEmpty())
        return QStringLiteral("The output format \"%1\" is unknown: no file type is chosen.").arg(m.strFmtName);
    if (const std::optional<QString> problem = copyProblem())
        return problem;
    if (!producesAudioOnly() && !copiesVideo()) {
        if (m.vOVCodecName.trimmed().isEmpty())
            return QStringLiteral("No video codec is chosen.");
        if (!inRange(m.dVOBitrate, 0, kMaxVideoKbps))
            return QStringLiteral("The video bit rate %1 kbps is not valid.").arg(m.dVOBitrate);
        if (const std::optional<QString> problem = targetSizeProblem())
            return problem;
        if (!inRange(m.vOFps, kMinFps, kMaxFps))
            return QStringLiteral("The frame rate %1 is not valid.").arg(m.vOFps);
        // "1280*" (one side left out) is fitted to the aspect when the
        // arguments are built.
        const auto partial = partialFrameSize(m.strOResolution);
        const auto size = partial ? partial : parseFrameSize(m.strOResolution);
        const bool sidesGiven = size
            && (partial ? std::max(size->first, size->second) >= 2 : size->first >= 2 && size->second >= 2);
        if (!sidesGiven)
            return QStringLiteral("The output frame size \"%1\" is not valid.").arg(m.strOResolution);
        if (!frameSizeAccepted(std::max<int64_t>(size->first, 2), std::max<int64_t>(size->second, 2)))
            return QStringLiteral("The output frame size %1x%2 is too large.").arg(size->first).arg(size->second);
    }
    if (m.vOACodecName.trimmed().isEmpty())
        return QStringLiteral("No audio codec is chosen.");
    if (!copiesAudio() && !inRange(m.dAOBitrate, 0, kMaxAudioKbps))
        return QStringLiteral("The audio bit rate %1 kbps is not valid.").arg(m.dAOBitrate);
    if (!copiesAudio()
        && (!inRange(m.dAOSamplerate, kMinSampleRate, kMaxSampleRate) || m.dAOSamplerate != std::floor(m.dAOSamplerate)))
        return QStringLiteral("The audio sample rate %1 Hz is not valid.").arg(m.dAOSamplerate);
    for (const int n : m.aryAudioTracks)
        if (n < 1 || n > m.audioStreams.size())
            return QStringLiteral("Audio track %1 does not exist: the file has %2 audio tracks.")
                .arg(n)
                .arg(m.audioStreams.size());
    for (const int n : m.arySubtitleTracks)
        if (n < 1 || n > m.subtitleStreams.size())
            return QStringLiteral("Subtitle track %1 does not exist: the file has %2 subtitle tracks.")
                .arg(n)
                .arg(m.subtitleStreams.size());
    if (!std::isfinite(m.dTrimStart) || !std::isfinite(m.dTrimLength))
        return QStringLiteral("The trim range (start %1 s, length %2 s) is not valid.")
            .arg(m.dTrimStart)
            .arg(m.dTrimLength);
    // A start past the end would make the tool write a file without streams
    // and report success.
    if (m.dTrimLength > 1.0 && m.duration > 0 && m.dTrimStart - m.startTime >= m.duration)
        return QStringLiteral("The trim range starts at %1 s, after the end of the file (%2 s).")
            .arg(m.dTrimStart)
            .arg(m.startTime + m.duration);
    return std::nullopt;
}

void ConvertOperation::setOutputFolders(const QString& videoFolder, const QString& audioFolder)
{
    m_videoFolder = videoFolder;
    m_audioFolder = audioFolder;
}

bool ConvertOperation::producesAudioOnly() const
{
    // An audio-only source has no picture to encode, whatever its profile says.
    return m_media->eumDestFmtType == DestFmtTypeAudio || m_media->isAudioOnly();
}

QString ConvertOperation::outputFolder(bool audio) const
{
    QString folder = audio ? m_audioFolder : m_videoFolder;
    if (folder.isEmpty())
        folder = UserDefaults::standardUserDefaults().stringForKey(
            audio ? AppAudioOutputFolderKey : AppVideoOutputFolderKey);
    if (folder.isEmpty())
        folder = audio ? GlobalResources::defaultAudioPath() : GlobalResources::defaultVideoPath();
    return absolutePath(folder);
}

QString ConvertOperation::sanitizedFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // A slash would leave the folder; control characters (NUL, line
        // breaks) make names nobody can type.
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char('_');
        else
            out += c;
    }
    // Leading dots would make ".." or a hidden file.
    for (qsizetype i = 0; i < out.size() && out.at(i) == QLatin1Char('.'); ++i)
        out[i] = QLatin1Char('_');
    if (out.isEmpty())
        out = QStringLiteral("untitled");
    return out;
}

QString ConvertOperation::escapeFilterPath(const QString& path)
{
    // First level: the value of the filter's option (":" separates options,
    // "=" would make the text before it an option name). Second level: the
    // filter graph ("[", "]", "," and ";" separate pads and filters). Both
    // levels take a backslash or a quote as escaping characters and trim
    // blanks at the ends, so those are escaped too.
    const QString optionLevel = escapeWith(path, u"\\':=");
    return escapeWith(optionLevel, u"\\'[],;");
}

ZKAVRational ConvertOperation::getOutputAspect() const
{
    const LSMedia& m = *m_media;
    const bool cropped = isCropped(m.rcCroped);
    const ZKAVRational picture = cropped
        ? ZKAVRational { static_cast<int32_t>(m.rcCroped.width()), static_cast<int32_t>(m.rcCroped.height()) }
        : ZKAVRational { m.pixWidth, m.pixHeight };
    switch (m.aspectOption) {
    case AspectOptionSource: {
        const ZKAVRational dar = m.display_aspect_ratio;
        // No ratio known (or a broken one): the picture's own proportions.
        if (!isUsableRatio(dar))
            return picture;
        if (!cropped || m.pixWidth <= 0 || m.pixHeight <= 0)
            return dar;
        // The cropped part keeps the source's pixel shape, not the frame's
        // proportions: its ratio is crop width x pixel aspect : crop height.
        const auto r
            = reducedRatio(int64_t(picture.num) * dar.num * m.pixHeight, int64_t(picture.den) * dar.den * m.pixWidth);
        return r ? *r : picture;
    }
    case AspectOptionOutputSize:
        if (cropped)
            return picture;
        if (m.iOWidth > 0 && m.iOHeight > 0)
            return ZKAVRational { m.iOWidth, m.iOHeight };
        return picture;
    case AspectOption16x9:
        return ZKAVRational { 16, 9 };
    case AspectOption4x3:
        return ZKAVRational { 4, 3 };
    default:
        return picture;
    }
}

void ConvertOperation::adjustOuputResolution(ZKAVRational aspect)
{
    if (!isUsableRatio(aspect))
        return;
    LSMedia& m = *m_media;
    // H.263 and H.261 encode only their standard frame sizes (176x144,
    // 352x288, ...): a size fitted to the aspect would make the encoder refuse
    // to start. Those keep the profile's size; "-aspect" still tells players
    // how to show it.
    if (m.vOVCodecName == QLatin1String("h263") || m.vOVCodecName == QLatin1String("h261"))
        return;
    const float r = static_cast<float>(aspect.num) / static_cast<float>(aspect.den);
    const float w = static_cast<float>(m.iOWidth);
    const float h = static_cast<float>(m.iOHeight);
    if (m.iOWidth >= 1 && m.iOHeight >= 1 && std::fabs(w / h - r) < 0.1f)
        return;

    const float sourceSum = static_cast<float>(m.pixWidth) + static_cast<float>(m.pixHeight);
    const float keepWidthW = w, keepWidthH = w / r;
    const float keepHeightW = r * h, keepHeightH = h;
    const float keepWidthDistance = std::fabs(keepWidthW + keepWidthH - sourceSum);
    const float keepHeightDistance = std::fabs(keepHeightW + keepHeightH - sourceSum);

    int32_t newW, newH;
    if (keepHeightDistance > keepWidthDistance) {
        newW = static_cast<int32_t>(keepWidthW);
        newH = static_cast<int32_t>(keepWidthH);
    } else {
        newW = static_cast<int32_t>(keepHeightW);
        newH = static_cast<int32_t>(keepHeightH);
    }
    newW -= newW % 2;
    newH -= newH % 2;
    m.iOWidth = newW;
    m.iOHeight = newH;
    m.strOResolution = QStringLiteral("%1*%2").arg(newW).arg(newH);
}

std::optional<QString> ConvertOperation::getMediaCropString() const
{
    const LSMedia& m = *m_media;
    if (!isCropped(m.rcCroped))
        return std::nullopt;
    // The crop filter runs before "-s" scales the picture, so it works in
    // the source's pixels (the same rectangle the watermark is placed in).
    const QRect rc = m.croppedPixelRect();
    return QString::asprintf("crop=%d:%d:%d:%d", rc.width(), rc.height(), rc.x(), rc.y());
}

bool ConvertOperation::prepareWatermark(QStringList& args, const std::optional<QString>& crop)
{
    LSMedia& m = *m_media;
    if (!m.hasWaterMark())
        return false;

    // The number is taken even when the picture cannot be made, as the
    // counter only has to keep names apart. Another process of ours may use
    // the same folder, so a name already taken is skipped.
    const QString folder = FileHelper::getTemporaryPath();
    QString path;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int32_t n = g_waterMarkCounter.fetch_add(1);
        path = folder + QStringLiteral("/resultWaterMark%1.png").arg(n);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST)
            break;
        path.clear();
    }

    if (m.resultWaterMarkImg.isNull())
        m.buildWatermarkImage();
    if (m.resultWaterMarkImg.isNull() || path.isEmpty()) {
        // Nothing could be drawn (or no picture file made): the crop, if
        // any, still applies.
        if (!path.isEmpty())
            QFile::remove(path);
        return false;
    }

    wmResultImagePath = path;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(GlobalFun::image(m.resultWaterMarkImg, QStringLiteral("png")));
        // A failed write is not fatal here: the tool reports the missing picture.
        file.commit();
    }
    // The picture is read as one PNG ("png_pipe"), never as a numbered
    // sequence: a temporary folder with "%" in its name is taken literally.
    QString filter
        = QStringLiteral("movie=%1:f=png_pipe [watermark]; [in][watermark] overlay=0:0").arg(escapeFilterPath(path));
    if (crop && !crop->isEmpty())
        filter += QStringLiteral(",%1 [out]").arg(*crop);
    else
        filter += QStringLiteral(" [out]");
    args << QStringLiteral("-vf") << filter;
    return true;
}

QStringList ConvertOperation::buildArguments()
{
    LSMedia& m = *m_media;
    const bool audioOnly = producesAudioOnly();

    // 1-2. The output name and its folder: audio profiles go to the audio
    // folder; everything else, an audio-only source with a video profile
    // included, to the video folder.
    const QString ext = sanitizedFileName(m.strOutFileExt);
    const QString name = sanitizedFileName(m.strOutFileName) + QLatin1Char('.') + ext;
    const bool audioFolder = m.eumDestFmtType == DestFmtTypeAudio;
    m_outputPath = GlobalFun::makeSureFullPathIdentical(QDir(outputFolder(audioFolder)).filePath(name), ext);

    // 3. The program.
    QStringList args;
    args << m_limits.ffmpeg();

    // 4. Trim; a second or less converts the whole file. Item times are on
    // the file's own time line; "-ss" counts from the file's first time
    // stamp, and is rounded down so that the picture that starts exactly at
    // the trim start is never dropped.
    const bool trimmed = m.dTrimLength > 1.0;
    const double trimStart = trimmed ? trimOffset(m) : 0.0;
    const bool exactSeek = trimmed && needsDecodedSeek(m);
    if (trimmed && !exactSeek) {
        args << QStringLiteral("-ss") << seekText(trimStart) << QStringLiteral("-t")
             << QString::asprintf("%0.4f", m.dTrimLength);
    } else if (exactSeek) {
        // Streams without an index (MPEG-TS, MPEG-PS): a seek in the input
        // lands anywhere, and the pictures up to the next key frame are
        // lost. The input seeks a while before the trim start; the rest is
        // decoded and dropped, so the output starts at the trim start.
        const double preroll = std::min(trimStart, kDecodedSeekPreroll);
        args << QStringLiteral("-ss") << seekText(trimStart - preroll);
    }

    // 5. The input, as an absolute path so that no name is taken for an
    // option ("-x.mp4") or a protocol ("a:b.mp4").
    args << QStringLiteral("-i") << absolutePath(m.filePath);
    if (exactSeek) {
        args << QStringLiteral("-ss") << seekText(std::min(trimStart, kDecodedSeekPreroll)) << QStringLiteral("-t")
             << QString::asprintf("%0.4f", m.dTrimLength);
    }

    wmResultImagePath.clear();
    const TrackPlan tracks = planTracks(audioOnly, ext);
    m.strTrackNote = tracks.note;
    // Streams that already fit the output settings are copied; decided
    // before the output size is fitted to the aspect.
    m.followSource();
    m_fitting = copiesFittingStreams() ? fittingCopyFor(m) : FittingCopy {};
    if (audioOnly) {
        // 6. No picture, unless the cover is kept.
        if (!tracks.keepsCover)
            args << QStringLiteral("-vn");
    } else {
        // 7.
        args << QStringLiteral("-vcodec") << (m_fitting.video ? QStringLiteral("copy") : m.vOVCodecName);
        appendVideoRate(args, tracks);
        // A copied picture keeps its size: the item's output size is left alone.
        if (!m_fitting.video)
            fitPartialFrameSize();
        // The aspect is read before the size is adjusted to it.
        const ZKAVRational aspect = getOutputAspect();
        if (!m_fitting.video) {
            if (neverEnlarges())
                fitInsideSource(aspect);
            else
                adjustOuputResolution(aspect);
            fitOutputSize(m);
        }
        args << QStringLiteral("-s") << m.strOResolution;
        args << QStringLiteral("-r") << QString::asprintf("%0.2f", m.vOFps);
        if (isUsableRatio(aspect))
            args << QStringLiteral("-aspect") << QStringLiteral("%1:%2").arg(aspect.num).arg(aspect.den);
        const std::optional<QString> crop = getMediaCropString();
        if (!prepareWatermark(args, crop) && crop && !crop->isEmpty())
            args << QStringLiteral("-vf") << *crop;
        addDeinterlaceFilter(args);
    }

    // 8. Audio, always two channels, and the output.
    args << QStringLiteral("-acodec") << (m_fitting.allAudio ? QStringLiteral("copy") : m.vOACodecName);
    args << QStringLiteral("-ar") << QString::asprintf("%0.2f", m.dAOSamplerate);
    args << QStringLiteral("-b:a") << QString::asprintf("%0.2fk", m.dAOBitrate);
    args << QStringLiteral("-ac") << QStringLiteral("2");
    // Some of several audio tracks fit: only those are copied.
    if (!m_fitting.allAudio)
        for (const int a : m_fitting.audio)
            args << QStringLiteral("-c:a:%1").arg(a) << QStringLiteral("copy");
    args << tracks.options;
    dropEncodingOptions(args);
    // An extension ffmpeg does not know as a container ("m4r") needs the
    // muxer named, or the tool refuses the output.
    const QString muxer = FormatUtils::outputMuxerForExtension(ext);
    if (!muxer.isEmpty())
        args << QStringLiteral("-f") << muxer;
    args << QStringLiteral("-y") << m_outputPath;
    prepareFirstPass(args);
    return args;
}

void ConvertOperation::dropEncodingOptions(QStringList& args) const
{
    QStringList drop;
    if (copiesVideo() || m_fitting.video)
        drop << QStringLiteral("-g") << QStringLiteral("-b:v") << QStringLiteral("-s") << QStringLiteral("-r")
             << QStringLiteral("-aspect");
    if (copiesAudio() || m_fitting.allAudio)
        drop << QStringLiteral("-ar") << QStringLiteral("-b:a") << QStringLiteral("-ac");
    if (drop.isEmpty())
        return;
    // Only the output's options: those after the input.
    qsizetype i = args.indexOf(QStringLiteral("-i"));
    if (i < 0)
        return;
    i += 2;
    while (i + 1 < args.size()) {
        if (drop.contains(args.at(i)))
            args.remove(i, 2);
        else
            ++i;
    }
}
