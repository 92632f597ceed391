#include "Convert/VideoRateControl.h"

#include "submodules/SharedSource/Shared/FileHelper.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace VideoRateControl {

namespace {

const QLatin1String kPassFolderPrefix("pass-");

QualityScale scale(const char* option, double lo, double hi, double def, bool lowerIsBetter,
    QStringList companions = {}, QStringList speed = {})
{
    QualityScale s;
    s.option = QString::fromLatin1(option);
    s.minimum = lo;
    s.maximum = hi;
    s.defaultValue = def;
    s.lowerIsBetter = lowerIsBetter;
    s.companions = std::move(companions);
    s.speed = std::move(speed);
    return s;
}

// Encoders of the MPEG family whose quantiser scale "-q:v" runs from 2
// (best) to 31.
bool takesQscale(const QString& e)
{
    static const QStringList names { QStringLiteral("mpeg4"), QStringLiteral("libxvid"),
        QStringLiteral("mpeg1video"), QStringLiteral("mpeg2video"), QStringLiteral("msmpeg4v2"),
        QStringLiteral("msmpeg4"), QStringLiteral("wmv1"), QStringLiteral("wmv2"), QStringLiteral("flv"),
        QStringLiteral("h263"), QStringLiteral("h263p"), QStringLiteral("h261"), QStringLiteral("mjpeg") };
    return names.contains(e);
}

} // namespace

std::optional<QualityScale> qualityScaleFor(const QString& encoder)
{
    const QString e = encoder.trimmed();
    // x264's constant rate factor; "fast" keeps the conversion quick at a
    // size close to the default preset's.
    if (e == QLatin1String("libx264") || e == QLatin1String("libx264rgb"))
        return scale("-crf", 0, 51, 23, true, {}, { QStringLiteral("-preset"), QStringLiteral("fast") });
    if (e == QLatin1String("libx265"))
        return scale("-crf", 0, 51, 28, true);
    // VP9 and AV1 take a constant quality only with no bit rate.
    if (e == QLatin1String("libvpx-vp9"))
        return scale("-crf", 0, 63, 33, true, { QStringLiteral("-b:v"), QStringLiteral("0") },
            { QStringLiteral("-row-mt"), QStringLiteral("1") });
    if (e == QLatin1String("libaom-av1"))
        return scale("-crf", 0, 63, 32, true, { QStringLiteral("-b:v"), QStringLiteral("0") });
    if (e == QLatin1String("libsvtav1"))
        return scale("-crf", 0, 63, 35, true);
    // VP8 keeps the rate factor as its floor and aims at the bit rate: with
    // no bit rate it aims at 256 kbit/s, so the bit rate is set out of reach.
    if (e == QLatin1String("libvpx"))
        return scale("-crf", 4, 63, 10, true, { QStringLiteral("-b:v"), QStringLiteral("100M") });
    if (e == QLatin1String("libtheora"))
        return scale("-q:v", 0, 10, 7, false);
    if (takesQscale(e))
        return scale("-q:v", 2, 31, 4, true);
    return std::nullopt;
}

double effectiveQuality(const QualityScale& s, double chosen)
{
    if (!std::isfinite(chosen) || chosen < 0)
        return s.defaultValue;
    return std::clamp(std::round(chosen), s.minimum, s.maximum);
}

QStringList qualityOptions(const QString& encoder, double chosen)
{
    const std::optional<QualityScale> s = qualityScaleFor(encoder);
    if (!s)
        return {};
    QStringList out;
    out << s->option << QString::number(effectiveQuality(*s, chosen)) << s->companions << s->speed;
    return out;
}

bool supportsTwoPass(const QString& encoder)
{
    // Encoders that read and write the pass log that "-passlogfile" names
    // (x265 keeps its own statistics file and is left to one pass).
    static const QStringList names { QStringLiteral("libx264"), QStringLiteral("libx264rgb"),
        QStringLiteral("libvpx"), QStringLiteral("libvpx-vp9"), QStringLiteral("libaom-av1"),
        QStringLiteral("libtheora"), QStringLiteral("mpeg4"), QStringLiteral("mpeg1video"),
        QStringLiteral("mpeg2video"), QStringLiteral("msmpeg4v2"), QStringLiteral("msmpeg4"),
        QStringLiteral("wmv1"), QStringLiteral("wmv2"), QStringLiteral("flv"), QStringLiteral("h263p") };
    return names.contains(encoder.trimmed());
}

double firstPassShare(const QString& encoder)
{
    // x264 runs its first pass with fast settings; the others take about as
    // long for both passes.
    const QString e = encoder.trimmed();
    if (e == QLatin1String("libx264") || e == QLatin1String("libx264rgb"))
        return 0.3;
    if (e == QLatin1String("libvpx") || e == QLatin1String("libvpx-vp9") || e == QLatin1String("libaom-av1"))
        return 0.25;
    return 0.4;
}

std::optional<double> targetVideoKbps(double megabytes, double seconds, double audioKbps, const QString& ext)
{
    if (!std::isfinite(megabytes) || !std::isfinite(seconds) || !std::isfinite(audioKbps) || megabytes <= 0
        || seconds <= 0)
        return std::nullopt;
    // The container's own bytes: headers, indexes and packet framing, as a
    // share of the file and a fixed part.
    const QString e = ext.trimmed().toLower();
    double share = 0.003;
    if (e == QLatin1String("ts") || e == QLatin1String("m2ts") || e == QLatin1String("mts")
        || e == QLatin1String("mpg") || e == QLatin1String("mpeg") || e == QLatin1String("vob"))
        share = 0.06;
    else if (e == QLatin1String("avi") || e == QLatin1String("flv") || e == QLatin1String("wmv")
        || e == QLatin1String("asf"))
        share = 0.025;
    const double totalKbits = megabytes * 8000.0;
    const double containerKbits = totalKbits * share + 6.0 * 8.0; // 6 kB of headers
    const double audioKbits = std::max(0.0, audioKbps) * seconds;
    const double videoKbits = totalKbits - containerKbits - audioKbits;
    const double kbps = videoKbits / seconds;
    // Less than this is no picture worth the name.
    if (!(kbps >= 8.0))
        return std::nullopt;
    return kbps;
}

QString createPassLogFolder()
{
    const QString base = FileHelper::getTemporaryPath();
    if (base.isEmpty())
        return {};
    QByteArray pattern
        = QFile::encodeName(QStringLiteral("%1/%2%3-XXXXXX").arg(base, kPassFolderPrefix).arg(::getpid()));
    // mkdtemp makes the folder 0700, inside our private folder.
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

void removePassLogFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QDir(folder).removeRecursively();
}

void removeStalePassLogFolders()
{
    const QString base = FileHelper::getTemporaryPath();
    if (base.isEmpty())
        return;
    const QDir dir(base);
    for (const QString& name : dir.entryList({ kPassFolderPrefix + QStringLiteral("*") }, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString rest = name.mid(kPassFolderPrefix.size());
        bool ok = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        // A process that still runs keeps its own.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        QDir(dir.filePath(name)).removeRecursively();
    }
}

} // namespace VideoRateControl
