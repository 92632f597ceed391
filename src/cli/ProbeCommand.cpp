// trelvio-cli probe: the probed properties of media files, as text or JSON.
#include "cli/Commands.h"
#include "RAZedIruvIvizor/FFmpeg.h"
#include "RAZedIruvIvizor/ZKAVURLAsset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Writes the help text to the given stream: runProbeCommand sends it to stdout for -h or --help,
// and to stderr just before it returns status 2.
void printProbeUsage(FILE* out)
{
    std::fputs(
        "Usage: trelvio-cli probe [--json] [--] FILE...\n"
        "\n"
        "Opens each file and prints its container, stream and codec properties.\n"
        "\n"
        "  --json      one compact JSON object per file, one object per line, keys\n"
        "              named after the properties; the aspect ratios are \"num:den\"\n"
        "              texts, metaData is an object, videoTrack is null for audio\n"
        "  --          every later word is a file name, even one starting with '-'\n"
        "  -h, --help  this text\n"
        "\n"
        "A file that cannot be opened is reported on standard error and the other\n"
        "files are still probed. Exit status: 0 when every file opened, 1 when one\n"
        "did not, 2 on a usage error.\n",
        out);
}

// Gives the two fields as written, with no reduction: num 32 and den 18 give "32:18", not "16:9".
QString ratioText(const ZKAVRational& r)
{
    return QStringLiteral("%1:%2").arg(r.num).arg(r.den);
}

// Builds one JSON object per track, in list order; its "index" is the track's own index, not its
// place in the list.
QJsonArray tracksJson(const QList<ZKAVTrackInfo>& tracks)
{
    QJsonArray out;
    for (const ZKAVTrackInfo& t : tracks) {
        QJsonObject o { { "index", t.index }, { "codecName", t.codecName }, { "language", t.language },
            { "title", t.title }, { "default", t.isDefault }, { "forced", t.isForced } };
        // A track with a positive channel count gets a "channels" key and any other track gets
        // "picture" instead, so no track object carries both keys.
        if (t.channels > 0)
            o.insert("channels", t.channels);
        else
            o.insert("picture", t.isPictureSubtitle);
        out.append(o);
    }
    return out;
}

// "1: aac, eng, "English", default" for each track, numbered from 1.
QString tracksText(const QList<ZKAVTrackInfo>& tracks)
{
    QString out;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const ZKAVTrackInfo& t = tracks.at(i);
        QStringList parts { t.codecName };
        if (!t.language.isEmpty())
            parts << t.language;
        if (!t.title.isEmpty())
            parts << QLatin1Char('"') + t.title + QLatin1Char('"');
        if (t.isPictureSubtitle)
            parts << QStringLiteral("picture");
        if (t.isDefault)
            parts << QStringLiteral("default");
        if (t.isForced)
            parts << QStringLiteral("forced");
        // Tracks are numbered from 1 by their place in the list. The four-space indent nests them
        // under the two-space heading that printText writes before calling this.
        out += QStringLiteral("    %1: %2\n").arg(i + 1).arg(parts.join(QStringLiteral(", ")));
    }
    return out;
}

// Every property in a fixed order: name and value.
std::vector<std::pair<QString, QJsonValue>> properties(const ZKAVURLAsset& a)
{
    // QJsonObject keeps its keys sorted, so the tags come out in key order in both outputs.
    QJsonObject tags;
    for (auto it = a.metaData.cbegin(); it != a.metaData.cend(); ++it)
        tags.insert(it.key(), it.value());
    // Stays null when the asset has no video track. The usage text promises this for audio files.
    QJsonValue track = QJsonValue::Null;
    if (const ZKAVTrack* t = a.videoTrack()) {
        track = QJsonObject{{"pixWidth", t->pixWidth},
                            {"pixHeight", t->pixHeight},
                            {"display_aspect_ratio", ratioText(t->display_aspect_ratio)}};
    }
    // printText walks this vector in order, so the order here is the line order of the text
    // output. printJson puts the entries into a QJsonObject, which sorts keys, so the order does
    // not reach the JSON.
    return {
        {"filePath", a.filePath},
        {"mediaType", a.mediaType},
        {"formatName", a.formatName},
        {"streamCount", a.streamCount},
        {"duration", a.duration},
        {"startTime", a.startTime},
        {"bitrate", static_cast<double>(a.bitrate)},
        {"videoCodecName", a.videoCodecName},
        {"pixfmtName", a.pixfmtName},
        {"videoDuration", a.videoDuration},
        {"pixWidth", a.pixWidth},
        {"pixHeight", a.pixHeight},
        {"sample_aspect_ratio", ratioText(a.sample_aspect_ratio)},
        {"display_aspect_ratio", ratioText(a.display_aspect_ratio)},
        {"rotation", a.rotation},
        {"videoFps", a.videoFps},
        {"videoBitrate", static_cast<double>(a.videoBitrate)},
        {"audioCodecName", a.audioCodecName},
        {"audioSampleFmt", a.audioSampleFmt},
        {"audioDuration", a.audioDuration},
        {"audioBitrate", static_cast<double>(a.audioBitrate)},
        {"audioSamplerate", a.audioSamplerate},
        {"audioChannels", a.audioChannels},
        {"videoTrack", track},
        {"metaData", tags},
        {"audioTracks", tracksJson(a.audioStreams)},
        {"subtitleTracks", tracksJson(a.subtitleStreams)},
        {"chapterCount", a.chapterCount},
        {"coverPicture", a.coverStreamIndex >= 0},
    };
}

void printJson(const ZKAVURLAsset& a)
{
    QJsonObject obj;
    for (const auto& [key, value] : properties(a))
        obj.insert(key, value);
    // Compact output has no trailing newline; the fputc below ends each object, which gives one
    // object per line.
    const QByteArray line = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
}

// Turns a property value into the text printed after its padded name.
QString valueText(const QString& key, const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // Times and the frame rate are fractional; counts and bit rates whole.
        static const QStringList fractional{"duration", "startTime", "videoDuration", "audioDuration", "videoFps"};
        // For example, a duration of 12.5 prints as "12.500000", while a bitrate of 128000.7
        // prints as "128000" because the cast truncates toward zero.
        if (fractional.contains(key))
            return QString::number(v.toDouble(), 'f', 6);
        return QString::number(static_cast<qint64>(v.toDouble()));
    }
    if (v.isNull())
        return QStringLiteral("none");
    // Any other value kind gives an empty string. printText deals with the booleans, arrays and
    // the object in properties before it reaches this.
    return {};
}

// first is false for every block after the first printed one. Those blocks start with a blank
// line, so the files are separated without a leading or trailing empty line.
void printText(const ZKAVURLAsset& a, bool first)
{
    QString out;
    if (!first)
        out += QLatin1Char('\n');
    out += a.filePath + QLatin1Char('\n');
    for (const auto& [key, value] : properties(a)) {
        if (key == QLatin1String("filePath"))
            continue;
        if (key == QLatin1String("videoTrack")) {
            // Read from the asset rather than from the JSON value, giving for example "videoTrack
            // 1920x1080, 16:9". A field width of -22 pads the name on the right to 22 columns.
            if (const ZKAVTrack* t = a.videoTrack())
                out += QStringLiteral("  %1 %2x%3, %4\n")
                           .arg(key, -22)
                           .arg(t->pixWidth)
                           .arg(t->pixHeight)
                           .arg(ratioText(t->display_aspect_ratio));
            else
                out += QStringLiteral("  %1 none\n").arg(key, -22);
            continue;
        }
        if (key == QLatin1String("metaData")) {
            // The heading says "none" when there are no tags. Otherwise each tag follows on its
            // own line, with "key:" padded to 20 columns.
            out += a.metaData.isEmpty() ? QStringLiteral("  %1 none\n").arg(key, -22) : QStringLiteral("  %1\n").arg(key);
            for (auto it = a.metaData.cbegin(); it != a.metaData.cend(); ++it)
                out += QStringLiteral("    %1 %2\n").arg(it.key() + QLatin1Char(':'), -20).arg(it.value());
            continue;
        }
        if (value.isArray()) {
            // In properties only audioTracks and subtitleTracks hold arrays, so any array key
            // other than audioTracks takes the subtitle list.
            const QList<ZKAVTrackInfo>& tracks = key == QLatin1String("audioTracks") ? a.audioStreams : a.subtitleStreams;
            out += tracks.isEmpty() ? QStringLiteral("  %1 none\n").arg(key, -22) : QStringLiteral("  %1\n").arg(key);
            out += tracksText(tracks);
            continue;
        }
        if (value.isBool()) {
            out += QStringLiteral("  %1 %2\n").arg(key, -22).arg(value.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
            continue;
        }
        out += QStringLiteral("  %1 %2\n").arg(key, -22).arg(valueText(key, value));
    }
    // The whole block is encoded as UTF-8 and written in one call.
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

}  // namespace

// Options are recognized anywhere before "--", so "probe a.mp4 --json" still selects JSON. A lone
// "-" is taken as a file name. -h returns 0 at once, even when files were already listed.
int runProbeCommand(const QStringList& args)
{
    bool json = false;
    QStringList files;
    bool optionsDone = false;
    for (const QString& arg : args) {
        if (!optionsDone && arg == QLatin1String("--")) {
            optionsDone = true;
        } else if (!optionsDone && arg == QLatin1String("--json")) {
            json = true;
        } else if (!optionsDone && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            printProbeUsage(stdout);
            return 0;
        } else if (!optionsDone && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            std::fprintf(stderr, "trelvio-cli probe: unknown option '%s' (use -- before a file name that starts with '-')\n",
                         qPrintable(arg));
            printProbeUsage(stderr);
            return 2;
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "trelvio-cli probe: no file given\n");
        printProbeUsage(stderr);
        return 2;
    }

    // Each failure is reported once, in our words and naming the file; the
    // libraries' own messages would only repeat it without the name.
    av_log_set_level(AV_LOG_FATAL);

    // Becomes 1 as soon as any file fails to open, but the remaining files are still probed.
    int status = 0;
    bool first = true;
    for (const QString& file : files) {
        ZKAVURLAsset asset;
        asset.filePath = file;
        QString error;
        const bool ok = asset.loadValuesSynchronously([&](const std::optional<QString>& e) {
            if (e)
                error = *e;
        });
        if (!ok) {
            // Flushing stdout first keeps the results already printed ahead of this error when
            // both streams go to the same terminal or file.
            std::fflush(stdout);
            const QByteArray msg = QStringLiteral("trelvio-cli probe: cannot open \"%1\": %2\n").arg(file, error).toUtf8();
            std::fwrite(msg.constData(), 1, static_cast<size_t>(msg.size()), stderr);
            std::fflush(stderr);
            status = 1;
            continue;
        }
        if (json)
            printJson(asset);
        else
            printText(asset, first);
        // Set only after a file was printed, so a failed first file does not make the next block
        // start with a blank line.
        first = false;
        // Each result is pushed out as soon as it is complete, so a script reading the output sees
        // files one by one.
        std::fflush(stdout);
    }
    return status;
}
