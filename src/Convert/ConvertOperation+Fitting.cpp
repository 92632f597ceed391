// Which of the source's streams already fit the item's output settings and
// are copied instead of encoded again.
#include "Convert/ConvertOperation.h"

#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/FFmpeg.h"
#include "Settings/SettingsKeys.h"

#include <cmath>

namespace {

// A source may be this much above the chosen bit rate and still count as
// fitting: encoders miss their target by a few percent either way.
constexpr double kBitrateTolerance = 1.10;
// 30 fps fits a 29.97 fps profile (and 60 a 59.94 one).
constexpr double kFpsTolerance = 1.01;
// Display aspects closer than this are the same picture shape.
constexpr double kAspectTolerance = 0.01;

// The codec an encoder name ("libx264") makes, or one a decoder name
// ("h264") stands for; AV_CODEC_ID_NONE when neither.
AVCodecID codecIdOf(const QString& name, bool encoder)
{
    const QByteArray n = name.trimmed().toUtf8();
    if (n.isEmpty())
        return AV_CODEC_ID_NONE;
    if (encoder) {
        if (const AVCodec* c = avcodec_find_encoder_by_name(n.constData()))
            return c->id;
    }
    if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(n.constData()))
        return d->id;
    return AV_CODEC_ID_NONE;
}

bool sameCodec(const QString& encoderName, const QString& sourceCodec)
{
    const AVCodecID out = codecIdOf(encoderName, true);
    return out != AV_CODEC_ID_NONE && out == codecIdOf(sourceCodec, false);
}

// The largest frame the settings ask for: "W*H", or "W*" / "*H" with the
// other side free (0).
bool frameBounds(const QString& text, int64_t& w, int64_t& h)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    bool okW = true, okH = true;
    const QString tw = parts.at(0).trimmed(), th = parts.at(1).trimmed();
    w = tw.isEmpty() ? 0 : tw.toLongLong(&okW);
    h = th.isEmpty() ? 0 : th.toLongLong(&okH);
    return okW && okH && w >= 0 && h >= 0 && (w > 0 || h > 0);
}

double ratioOf(int64_t num, int64_t den)
{
    return num > 0 && den > 0 ? double(num) / double(den) : 0.0;
}

// The shape the output picture is given, as width over height; 0 when the
// source's own shape is kept.
double askedAspect(const LSMedia& m)
{
    switch (m.aspectOption) {
    case AspectOption16x9:
        return 16.0 / 9.0;
    case AspectOption4x3:
        return 4.0 / 3.0;
    case AspectOptionOutputSize:
        return ratioOf(m.iOWidth, m.iOHeight);
    default:
        return 0.0;
    }
}

// MPEG transport and program streams and bare elementary streams: their trim
// is cut after decoding, which a copied picture cannot be.
bool trimNeedsDecoding(const LSMedia& m)
{
    if (m.dTrimLength <= 1.0)
        return false;
    static const QStringList names { QStringLiteral("mpegts"), QStringLiteral("mpegtsraw"), QStringLiteral("mpeg"),
        QStringLiteral("mpegvideo"), QStringLiteral("h264"), QStringLiteral("hevc") };
    for (const QString& part : m.formatName.split(QLatin1Char(',')))
        if (names.contains(part.trimmed()))
            return true;
    return false;
}

bool videoFits(const LSMedia& m)
{
    if (m.eumDestFmtType == DestFmtTypeAudio || m.isAudioOnly() || m.videoStreamIndex < 0)
        return false;
    if (m.vOVCodecName.trimmed() == QLatin1String("copy") || !sameCodec(m.vOVCodecName, m.videoCodecName))
        return false;
    if ((m.rcCroped.width() > 0 && m.rcCroped.height() > 0) || m.hasWaterMark() || trimNeedsDecoding(m))
        return false;
    // A deinterlaced picture is encoded.
    if (m.needsDeinterlacing())
        return false;
    int64_t w = 0, h = 0;
    if (!frameBounds(m.strOResolution, w, h) || m.pixWidth <= 0 || m.pixHeight <= 0)
        return false;
    if ((w > 0 && m.pixWidth > w) || (h > 0 && m.pixHeight > h))
        return false;
    if (m.videoFps <= 0 || !(m.vOFps > 0) || m.videoFps > m.vOFps * kFpsTolerance)
        return false;
    // "Same quality" asks for the source's own bit rate.
    if (!m.bSampeQuality
        && (m.videoBitrate <= 0 || !(m.dVOBitrate > 0) || m.videoBitrate / 1000.0 > m.dVOBitrate * kBitrateTolerance))
        return false;
    const double asked = askedAspect(m);
    if (asked > 0) {
        const QSizeF shown = m.displaySize();
        const double source = ratioOf(std::llround(shown.width() * 1000), std::llround(shown.height() * 1000));
        if (source <= 0 || std::fabs(asked / source - 1.0) > kAspectTolerance)
            return false;
    }
    return true;
}

bool audioFits(const LSMedia& m, const QString& codec, int64_t bitRate, int channels)
{
    if (m.vOACodecName.trimmed() == QLatin1String("copy") || !sameCodec(m.vOACodecName, codec))
        return false;
    // The output is always made with two channels at most.
    if (channels > 2)
        return false;
    return bitRate > 0 && m.dAOBitrate > 0 && bitRate / 1000.0 <= m.dAOBitrate * kBitrateTolerance;
}

} // namespace

bool ConvertOperation::copyFittingStreamsPreferred()
{
    return UserDefaults::standardUserDefaults().boolForKey(AppCopyFittingStreamsKey);
}

bool ConvertOperation::copiesFittingStreams() const
{
    return m_copyFitting.value_or(copyFittingStreamsPreferred());
}

ConvertOperation::FittingCopy ConvertOperation::fittingCopyFor(const LSMedia& m)
{
    FittingCopy fit;
    const bool audioOnly = m.eumDestFmtType == DestFmtTypeAudio || m.isAudioOnly();
    // A constant quality or a target size asks for the picture encoded.
    fit.video = m.eumVRateMode == VRateModeBitrate && videoFits(m);

    const TrackPlan plan = planTracksFor(m, audioOnly, m.strOutFileExt.trimmed().toLower());
    if (plan.options.isEmpty() || plan.audioTracks.isEmpty()) {
        // One sound: the source's default audio stream.
        int channels = m.audioChannels;
        int64_t rate = m.audioBitrate;
        for (const ZKAVTrackInfo& a : m.audioStreams)
            if (a.index == m.audioStreamIndex) {
                channels = a.channels;
                rate = a.bitRate > 0 ? a.bitRate : rate;
            }
        if (m.audioStreamIndex >= 0 && audioFits(m, m.audioCodecName, rate, channels))
            fit.audio << 0;
        fit.allAudio = !fit.audio.isEmpty();
        return fit;
    }
    for (qsizetype i = 0; i < plan.audioTracks.size(); ++i) {
        const ZKAVTrackInfo& a = m.audioStreams.at(plan.audioTracks.at(i));
        if (audioFits(m, a.codecName, a.bitRate, a.channels))
            fit.audio << int(i);
    }
    fit.allAudio = !fit.audio.isEmpty() && fit.audio.size() == plan.audioTracks.size();
    return fit;
}
