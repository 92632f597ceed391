// The conversion job's picture rules beyond the profile's size: the
// never-enlarge fit and deinterlacing.
#include "Convert/ConvertOperation.h"

#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"

#include <algorithm>
#include <cmath>

bool ConvertOperation::neverEnlarges() const
{
    if (m_neverEnlarge)
        return *m_neverEnlarge;
    return UserDefaults::standardUserDefaults().boolForKey(AppNeverEnlargeKey);
}

void ConvertOperation::fitInsideSource(ZKAVRational aspect)
{
    LSMedia& m = *m_media;
    // H.263 and H.261 keep their standard frame sizes (see adjustOuputResolution).
    if (m.vOVCodecName == QLatin1String("h263") || m.vOVCodecName == QLatin1String("h261"))
        return;
    const QRect crop = m.croppedPixelRect();
    const int64_t sourceW = crop.isEmpty() ? m.pixWidth : crop.width();
    const int64_t sourceH = crop.isEmpty() ? m.pixHeight : crop.height();
    if (sourceW < 2 || sourceH < 2 || m.iOWidth < 2 || m.iOHeight < 2) {
        adjustOuputResolution(aspect);
        return;
    }
    // The box: the output size, and no more than the source has.
    const double boxW = double(std::min<int64_t>(m.iOWidth, sourceW));
    const double boxH = double(std::min<int64_t>(m.iOHeight, sourceH));
    const double r = aspect.num > 0 && aspect.den > 0 ? double(aspect.num) / aspect.den : double(sourceW) / sourceH;
    double w = boxW, h = boxW / r;
    if (h > boxH) {
        h = boxH;
        w = boxH * r;
    }
    int64_t newW = std::max<int64_t>(2, int64_t(std::floor(w + 1e-6)));
    int64_t newH = std::max<int64_t>(2, int64_t(std::floor(h + 1e-6)));
    newW -= newW % 2;
    newH -= newH % 2;
    m.iOWidth = int32_t(newW);
    m.iOHeight = int32_t(newH);
    m.strOResolution = QStringLiteral("%1*%2").arg(newW).arg(newH);
}

std::optional<QString> ConvertOperation::deinterlaceFilter() const
{
    const LSMedia& m = *m_media;
    if (producesAudioOnly() || copiesVideo() || !m.needsDeinterlacing())
        return std::nullopt;
    // One picture per frame, so the frame rate stays the source's. Frames
    // the file marks as interlaced carry their own field order; an order
    // only the look found is given explicitly.
    QString filter = QStringLiteral("bwdif=mode=send_frame");
    if (!m.fieldOrderFromFile()) {
        if (m.sourceFieldOrder() == 1)
            filter += QStringLiteral(":parity=tff");
        else if (m.sourceFieldOrder() == 2)
            filter += QStringLiteral(":parity=bff");
    }
    return filter;
}

void ConvertOperation::addDeinterlaceFilter(QStringList& args) const
{
    const std::optional<QString> filter = deinterlaceFilter();
    if (!filter)
        return;
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    const qsizetype vf = args.indexOf(QStringLiteral("-vf"), input < 0 ? 0 : input + 2);
    if (vf < 0 || vf + 1 >= args.size()) {
        args << QStringLiteral("-vf") << *filter;
        return;
    }
    QString& graph = args[vf + 1];
    // The watermark graph: the source picture ([in]) is deinterlaced before
    // the overlay is laid on it.
    const QString source = QStringLiteral("[in][watermark]");
    if (graph.contains(source))
        graph.replace(source, QStringLiteral("[in] %1 [deinterlaced]; [deinterlaced][watermark]").arg(*filter));
    else
        graph = *filter + QLatin1Char(',') + graph;
}
