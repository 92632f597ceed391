// The conversion job's video rate modes: a bit rate, a constant quality, or
// a target size (two passes where the encoder takes a pass log).
#include "Convert/ConvertOperation.h"

#include "Convert/VideoRateControl.h"

#include <algorithm>
#include <cmath>

namespace {

bool isTargetSize(const LSMedia& m)
{
    return m.eumVRateMode == VRateModeSize;
}

} // namespace

double ConvertOperation::keptAudioKbps(const TrackPlan& tracks) const
{
    const LSMedia& m = *m_media;
    if (m.audioStreamIndex < 0 && m.audioStreams.isEmpty())
        return 0; // no sound in the source
    // The audio streams the output maps: one unless the plan maps several.
    int count = 0;
    for (qsizetype i = 0; i + 1 < tracks.options.size(); ++i) {
        if (tracks.options.at(i) != QLatin1String("-map"))
            continue;
        const int index = tracks.options.at(i + 1).section(QLatin1Char(':'), 1).toInt();
        for (const ZKAVTrackInfo& a : m.audioStreams)
            if (a.index == index)
                ++count;
    }
    count = std::max(count, 1);
    if (copiesAudio()) {
        // Copied sound keeps its own rate (that of the default track for each).
        return std::max(0.0, double(m.audioBitrate) / 1000.0) * count;
    }
    return std::max(0.0, m.dAOBitrate) * count;
}

std::optional<QString> ConvertOperation::targetSizeProblem() const
{
    const LSMedia& m = *m_media;
    if (!isTargetSize(m) || producesAudioOnly() || copiesVideo())
        return std::nullopt;
    if (!std::isfinite(m.dVTargetSize) || m.dVTargetSize <= 0)
        return QStringLiteral("The target size %1 MB is not valid.").arg(m.dVTargetSize);
    const double seconds = progressTotalSeconds();
    const TrackPlan tracks = planTracks(false, m.strOutFileExt.trimmed().toLower());
    const double audio = keptAudioKbps(tracks);
    if (!VideoRateControl::targetVideoKbps(m.dVTargetSize, seconds, audio, m.strOutFileExt))
        return QStringLiteral("The target size %1 MB is too small for %2 s of video: the sound alone takes %3 MB.")
            .arg(m.dVTargetSize)
            .arg(QString::asprintf("%.1f", seconds))
            .arg(QString::asprintf("%.2f", audio * seconds / 8000.0));
    return std::nullopt;
}

void ConvertOperation::appendVideoRate(QStringList& args, const TrackPlan& tracks)
{
    LSMedia& m = *m_media;
    const QString& encoder = m.vOVCodecName;
    m_firstPass.clear();
    // A stream copied as it fits takes the bit-rate options, which are then dropped.
    const bool copied = copiesVideo() || m_fitting.video;
    if (!copied && m.eumVRateMode == VRateModeQuality && VideoRateControl::qualityScaleFor(encoder)) {
        // The encoder's own key-frame spacing: no "-g".
        args << VideoRateControl::qualityOptions(encoder, m.dVQuality);
        return;
    }
    if (!copied && isTargetSize(m)) {
        const std::optional<double> kbps = VideoRateControl::targetVideoKbps(
            m.dVTargetSize, progressTotalSeconds(), keptAudioKbps(tracks), m.strOutFileExt);
        if (kbps) {
            args << QStringLiteral("-b:v") << QString::asprintf("%0.2fk", *kbps);
            if (VideoRateControl::supportsTwoPass(encoder)) {
                removePassLogs();
                m_passLogFolder = VideoRateControl::createPassLogFolder();
                if (!m_passLogFolder.isEmpty())
                    args << QStringLiteral("-pass") << QStringLiteral("2") << QStringLiteral("-passlogfile")
                         << m_passLogFolder + QStringLiteral("/pass");
            }
            return;
        }
    }
    // A bit rate (also a quality mode whose encoder has no quality scale).
    if (encoder == QLatin1String("libx264"))
        args << QStringLiteral("-g") << QStringLiteral("15");
    args << QStringLiteral("-b:v") << QString::asprintf("%0.2fk", m.dVOBitrate);
}

void ConvertOperation::prepareFirstPass(const QStringList& args)
{
    m_firstPass.clear();
    const qsizetype pass = args.indexOf(QStringLiteral("-pass"));
    if (pass < 0 || m_passLogFolder.isEmpty())
        return;
    // The same input and picture options up to the output, with no sound,
    // subtitles or data, into nothing.
    qsizetype end = args.lastIndexOf(QStringLiteral("-y"));
    if (end < 0)
        return;
    if (end >= 2 && args.at(end - 2) == QLatin1String("-f"))
        end -= 2;
    QStringList first = args.mid(0, end);
    first[pass + 1] = QStringLiteral("1");
    // Options about streams the first pass does not write.
    const qsizetype input = first.indexOf(QStringLiteral("-i"));
    for (qsizetype i = std::max<qsizetype>(input + 2, 0); i + 1 < first.size();) {
        const QString& o = first.at(i);
        if (o.startsWith(QLatin1String("-disposition:")) || o.startsWith(QLatin1String("-c:s:"))
            || o == QLatin1String("-map_chapters"))
            first.remove(i, 2);
        else
            ++i;
    }
    first << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-f")
          << QStringLiteral("null") << QStringLiteral("-y") << QStringLiteral("/dev/null");
    m_firstPass = first;
}

void ConvertOperation::removePassLogs()
{
    VideoRateControl::removePassLogFolder(m_passLogFolder);
    m_passLogFolder.clear();
}

void ConvertOperation::runTwoPasses(const QStringList& secondPass)
{
    const double share = VideoRateControl::firstPassShare(m_media->vOVCodecName);
    m_progressFloor = 0;
    m_progressBase = 0;
    m_progressSpan = share;
    if (!launchTool(m_firstPass, true))
        return;
    waitForTool();
    bool firstPassDone = false;
    {
        std::lock_guard lock(m_mutex);
        firstPassDone = !m_userCancelled.load() && iExitCode == 0 && !m_stalled.load();
    }
    if (firstPassDone) {
        m_progressBase = share * 100.0;
        m_progressSpan = 1.0 - share;
        if (!launchTool(secondPass, false))
            return;
        waitForTool();
    }
    // A failed or cancelled first pass ends the job as one run does.
    finishRun();
}

double ConvertOperation::overallProgress(double passPercent)
{
    const double p = std::clamp(m_progressBase + passPercent * m_progressSpan, 0.0, 100.0);
    if (m_firstPass.isEmpty())
        return p;
    m_progressFloor = std::max(m_progressFloor, p);
    return m_progressFloor;
}
