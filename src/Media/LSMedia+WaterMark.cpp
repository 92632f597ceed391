// The item's watermark: whether it has one, and its full-frame overlay,
// placed in the cropped picture when the item is cropped.
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKAVStreams.h"

#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes beyond this are no sensible watermark and only fill the glyph
// cache; the canvas itself is at most 16384 pixels wide.
constexpr int64_t kMaxFontSize = 4096;

}  // namespace

bool LSMedia::hasWaterMark() const
{
    if (waterMarkType == WaterMarkTypeText)
        return !waterMartText.isEmpty();
    if (waterMarkType == WaterMarkTypeImage)
        return !waterMarkImage.isNull();
    return false;
}

void LSMedia::buildWatermarkImage()
{
    // Audio-only items have no frame to mark; whatever overlay they hold stays.
    if (isAudioOnly())
        return;

    // The canvas is the frame as displayed.
    const QSizeF canvas = displaySize();
    const double canvasWidth = canvas.width();
    const double canvasHeight = canvas.height();
    if (canvasWidth == 0.0 && canvasHeight == 0.0) {
        // No video stream information yet.
        resultWaterMarkImg = QImage();
        return;
    }

    // The size is taken as pixels of the frame (a point per pixel): the
    // watermark covers the same share of the picture on every screen.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(static_cast<int>(std::clamp<int64_t>(wmTextFontSize, 1, kMaxFontSize)));

    const QRect crop = croppedPixelRect();
    if (crop.isEmpty() || pixWidth <= 0 || pixHeight <= 0) {
        resultWaterMarkImg = GlobalFun::getOverlayImgWithSize(
            QSizeF(canvasWidth, canvasHeight), waterMarkType, waterMartText, wmTextColor, wmTextBgColor, font,
            waterMarkImage, wmTransValue, wmItemPosition, QSizeF(pixWidth, pixHeight));
        return;
    }

    // Cropped: the watermark is composed for the part that is kept (drawn
    // at its displayed shape, squeezed to its stored pixels like the whole
    // frame) and put at the crop's place in a transparent full frame, so the
    // crop that follows it in the conversion keeps it whole, and a preview
    // of the whole frame shows it inside the crop rectangle.
    const QImage part = GlobalFun::getOverlayImgWithSize(
        displayedCropSize(QSizeF(pixWidth, pixHeight), display_aspect_ratio, QSizeF(crop.size())), waterMarkType, waterMartText, wmTextColor,
        wmTextBgColor, font, waterMarkImage, wmTransValue, wmItemPosition, QSizeF(crop.width(), crop.height()));
    if (part.isNull()) {
        resultWaterMarkImg = QImage();
        return;
    }
    QImage frame(pixWidth, pixHeight, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(crop.topLeft(), crop.size()), part);
    }
    resultWaterMarkImg = frame.convertToFormat(part.format());
}

QRect LSMedia::croppedPixelRect() const
{
    if (!(rcCroped.width() > 0 && rcCroped.height() > 0))
        return {};
    double x = std::round(rcCroped.x());
    double y = std::round(rcCroped.y());
    double w = std::round(rcCroped.width());
    double h = std::round(rcCroped.height());
    if (pixWidth > 0 && pixHeight > 0) {
        x = std::clamp(x, 0.0, double(pixWidth - 1));
        y = std::clamp(y, 0.0, double(pixHeight - 1));
        w = std::clamp(w, 1.0, double(pixWidth) - x);
        h = std::clamp(h, 1.0, double(pixHeight) - y);
    }
    return QRect(int(x), int(y), int(w), int(h));
}
