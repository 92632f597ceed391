/*
 * Tests the watermark overlay. GlobalFun::getFrameWithBkgSize places a rectangle in a canvas,
 * keeping 10-pixel margins. GlobalFun::getOverlayImgWithSize draws text or a picture into such a
 * frame. LSMedia::buildWatermarkImage uses the item's settings to fill resultWaterMarkImg, a
 * bitmap the size of the stored frame. Each test sets LSMedia fields or calls GlobalFun directly,
 * then reads the result as plain ARGB32 through straight() and measures it with the alpha-scanning
 * helpers. Frames are reported with the origin at the bottom-left and y going upwards, while
 * QImage rows run downwards, so the tests convert between the two.
 */
#include "Media/LSMedia.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A video item of the given stored size and display aspect ratio.
std::shared_ptr<LSMedia> videoItem(int width, int height, ZKAVRational dar)
{
    // The tests treat mediaType 0 as video; AudioOnlyItemKeepsItsOverlay sets 1 and expects
    // buildWatermarkImage to leave the overlay untouched.
    auto media = std::make_shared<LSMedia>();
    media->mediaType = 0;
    media->pixWidth = width;
    media->pixHeight = height;
    media->display_aspect_ratio = dar;
    return media;
}

QImage solidImage(int width, int height, QColor colour)
{
    // Non-premultiplied ARGB32, so an opaque fill colour gives every pixel alpha 255 and the solid
    // parts measure cleanly with a minAlpha of 250.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QFont pixelFont(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    return font;
}

// Bounding box of every pixel whose alpha is at least minAlpha.
QRect visibleBounds(const QImage& image, int minAlpha = 1)
{
    // A default QRect is null, and uniting a null rect with a pixel gives that pixel, so an image
    // with no pixel at or above minAlpha returns an empty rect; tests check for that with isEmpty.
    // Each call visits every pixel through pixel(), which is about two million reads for a
    // 1920x1080 overlay.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= minAlpha)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int maxAlpha(const QImage& image)
{
    // Gives 0 for a fully transparent image; TinyCanvasGivesATransparentOverlayOfTheFrameSize
    // depends on this.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

bool nearColour(QRgb pixel, int r, int g, int b, int a, int tolerance = 2)
{
    // Each channel is checked on its own. The tolerance absorbs rounding from the round trip
    // through premultiplied alpha, for example alpha 0.5 coming out as 127 or 128.
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance
        && std::abs(qBlue(pixel) - b) <= tolerance && std::abs(qAlpha(pixel) - a) <= tolerance;
}

// Overlays come premultiplied (the format they are drawn fastest in); the
// checks read plain colour values.
QImage straight(const QImage& image)
{
    // A null overlay is passed through as it is, so callers can still check isNull on the result.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

QImage textOverlay(QSizeF canvas, const QString& text, QColor colour, QColor background, int fontSize,
                   double opacity, int64_t position, QSizeF dest = {0, 0})
{
    // dest defaults to an empty size here, while pictureOverlay passes the canvas. The empty
    // QImage is the picture argument, which text watermarks do not use.
    return straight(GlobalFun::getOverlayImgWithSize(canvas, WaterMarkTypeText, text, colour, background,
                                                     pixelFont(fontSize), QImage(), opacity, position, dest));
}

QImage pictureOverlay(QSizeF canvas, const QImage& picture, double opacity, int64_t position)
{
    // The text, colour and background arguments do not affect picture watermarks; size 60 matches
    // the default wmTextFontSize.
    return straight(GlobalFun::getOverlayImgWithSize(canvas, WaterMarkTypeImage, QString(), Qt::white, QColor(),
                                                     pixelFont(60), picture, opacity, position, canvas));
}

}  // namespace

TEST(WaterMark, HasWaterMarkFollowsTypeAndContent)
{
    struct Case
    {
        int64_t type;
        QString text;
        bool withImage;
        bool expected;
    };
    // The rules the cases pin down: a text watermark needs non-empty text (a single space counts),
    // an image watermark needs an image, and the types 2 and -1 never count, even with both set.
    const Case cases[] = {
        {WaterMarkTypeText, QStringLiteral("Hi"), false, true},
        {WaterMarkTypeText, QStringLiteral(" "), false, true},
        {WaterMarkTypeText, QString(), true, false},
        {WaterMarkTypeText, QStringLiteral(""), false, false},
        {WaterMarkTypeImage, QStringLiteral("Hi"), false, false},
        {WaterMarkTypeImage, QString(), true, true},
        {2, QStringLiteral("Hi"), true, false},
        {-1, QStringLiteral("Hi"), true, false},
    };
    for (const Case& c : cases) {
        LSMedia media;
        // Casts the raw number to the enum so that values outside the named positions reach
        // hasWaterMark unchanged.
        media.waterMarkType = static_cast<waterMarkType>(c.type);
        media.waterMartText = c.text;
        if (c.withImage)
            media.waterMarkImage = solidImage(8, 8, Qt::red);
        EXPECT_EQ(media.hasWaterMark(), c.expected) << "type " << c.type << " text '" << c.text.toStdString()
                                                    << "' image " << c.withImage;
    }
}

TEST(WaterMark, NewItemsCarryTheFactoryWatermarkSettings)
{
    LSMedia media;
    EXPECT_FALSE(media.hasWaterMark());
    EXPECT_EQ(media.wmTextFontSize, 60);
    EXPECT_DOUBLE_EQ(media.wmTransValue, 0.8);
    EXPECT_EQ(media.wmItemPosition, WMPositionTopLeft);
    EXPECT_TRUE(media.resultWaterMarkImg.isNull());
}

TEST(WaterMark, FramePlacementKeepsTenPixelMargins)
{
    // Origins are measured from the bottom-left corner, y upwards.
    struct Case
    {
        int32_t position;
        QRectF expected;
    };
    // Worked examples with the origin at the bottom-left: TopRight has x = 1920-10-100 = 1810 and
    // y = 1080-10-50 = 1020. Center has x = (1920-100)/2 = 910 and y = (1080-50)/2 = 515. Unknown
    // positions 7 and -3 are expected at origin 0,0 with the size kept.
    const QSizeF canvas(1920, 1080);
    const QSizeF overlay(100, 50);
    const Case cases[] = {
        {WMPositionTopLeft, QRectF(10, 1020, 100, 50)},
        {WMPositionTopRight, QRectF(1810, 1020, 100, 50)},
        {WMPositionCenter, QRectF(910, 515, 100, 50)},
        {WMPositionBottomLeft, QRectF(10, 10, 100, 50)},
        {WMPositionBottomRight, QRectF(1810, 10, 100, 50)},
        {7, QRectF(0, 0, 100, 50)},
        {-3, QRectF(0, 0, 100, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalFun::getFrameWithBkgSize(canvas, overlay, c.position), c.expected) << c.position;
}

TEST(WaterMark, FrameFitsIntoTheCanvasLessMarginsAndIsNeverEnlarged)
{
    // The room inside the margins is 1900x1060. A 4000x1000 overlay scales by 1900/4000 = 0.475 to
    // 1900x475, and centring it gives y = (1080-475)/2 = 302.5. A 1000x2120 overlay scales by
    // 1060/2120 = 0.5 to 500x1060.
    EXPECT_EQ(GlobalFun::getFrameWithBkgSize({1920, 1080}, {4000, 1000}, WMPositionCenter),
              QRectF(10, 302.5, 1900, 475));
    EXPECT_EQ(GlobalFun::getFrameWithBkgSize({1920, 1080}, {1000, 2120}, WMPositionTopLeft),
              QRectF(10, 10, 500, 1060));
    // 1900x1060 fills the room exactly, so it keeps its size. The small 40x30 overlay below is not
    // enlarged: x = 1920-10-40 = 1870 and y = 1080-10-30 = 1040.
    EXPECT_EQ(GlobalFun::getFrameWithBkgSize({1920, 1080}, {1900, 1060}, WMPositionBottomRight),
              QRectF(10, 10, 1900, 1060));
    EXPECT_EQ(GlobalFun::getFrameWithBkgSize({1920, 1080}, {40, 30}, WMPositionTopRight), QRectF(1870, 1040, 40, 30));
}

TEST(WaterMark, FrameOnACanvasWithoutRoomInsideTheMarginsIsEmpty)
{
    // A width of 20 leaves 0 inside the two margins and a height of 12 leaves -8; zero and
    // negative canvases leave less still. Each of these is expected to give a null size, as is a
    // negative overlay width.
    for (const QSizeF canvas : {QSizeF(20, 500), QSizeF(500, 12), QSizeF(0, 0), QSizeF(-50, -50)}) {
        const QRectF frame = GlobalFun::getFrameWithBkgSize(canvas, {100, 50}, WMPositionCenter);
        EXPECT_TRUE(frame.size().isNull()) << canvas.width() << "x" << canvas.height();
    }
    EXPECT_TRUE(GlobalFun::getFrameWithBkgSize({1920, 1080}, {-10, 50}, WMPositionCenter).size().isNull());
}

TEST(WaterMark, FullHdTextAtBottomRightSitsTenPixelsFromTheEdges)
{
    // 1920x1080 at 16:9 needs no squeeze, so the canvas equals the stored frame. right() and
    // bottom() are inclusive, so the margin edge is 1920-10-1 = 1909 and 1080-10-1 = 1069.
    auto media = videoItem(1920, 1080, {16, 9});
    media->waterMartText = QStringLiteral("Trelvio");
    media->wmItemPosition = WMPositionBottomRight;
    media->wmTransValue = 1.0;
    media->buildWatermarkImage();

    const QImage overlay = straight(media->resultWaterMarkImg);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_EQ(overlay.size(), QSize(1920, 1080));
    // The black box covers the text's frame exactly; its right and bottom
    // edges are 10 pixels from the frame's.
    const QRect box = visibleBounds(overlay);
    EXPECT_EQ(box.right(), 1909);
    EXPECT_EQ(box.bottom(), 1069);
    // The box height is held between 0.9 and 1.6 times the 60-pixel font size, which leaves room
    // for differences in system font metrics.
    EXPECT_GT(box.height(), 60 * 0.9);
    EXPECT_LT(box.height(), 60 * 1.6);
    EXPECT_GT(box.width(), box.height());
    // White text inside it.
    int white = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            white += nearColour(overlay.pixel(x, y), 255, 255, 255, 255, 8);
    EXPECT_GT(white, 100);
}

TEST(WaterMark, AnamorphicFrameIsDrawnDisplayedAndSqueezedToTheStoredSize)
{
    // A 200x200 square drawn undistorted on the 1024x576 canvas comes out
    // 200 * 720 / 1024 = 140.6 pixels wide in the 720x576 overlay.
    auto media = videoItem(720, 576, {16, 9});
    media->waterMarkType = WaterMarkTypeImage;
    media->waterMarkImage = solidImage(200, 200, Qt::red);
    media->wmTransValue = 1.0;
    media->wmItemPosition = WMPositionBottomLeft;
    media->buildWatermarkImage();

    const QImage overlay = straight(media->resultWaterMarkImg);
    ASSERT_EQ(overlay.size(), QSize(720, 576));
    // A threshold of 250 leaves out the partly covered edge columns that the horizontal squeeze
    // produces.
    const QRect solid = visibleBounds(overlay, 250);
    EXPECT_NEAR(solid.left(), 10 * 720.0 / 1024, 1.0);
    EXPECT_NEAR(solid.width(), 200 * 720.0 / 1024, 1.5);
    EXPECT_EQ(solid.height(), 200);
    EXPECT_EQ(solid.bottom(), 576 - 10 - 1);
    // (70, 470) lies inside the squeezed square, which spans columns about 7 to 147 and rows 366
    // to 565.
    EXPECT_TRUE(nearColour(overlay.pixel(70, 470), 255, 0, 0, 255));

    // Text on the same item: the box's right edge, 10 canvas pixels from the
    // canvas edge, lands at 1014 * 720 / 1024 in the stored frame.
    media->waterMarkType = WaterMarkTypeText;
    media->waterMartText = QStringLiteral("Edge");
    media->wmItemPosition = WMPositionTopRight;
    media->buildWatermarkImage();
    ASSERT_EQ(media->resultWaterMarkImg.size(), QSize(720, 576));
    const QRect box = visibleBounds(media->resultWaterMarkImg);
    // 1014 * 720 / 1024 ≈ 712.97; the top margin is not squeezed and stays 10.
    EXPECT_NEAR(box.right(), 1014 * 720.0 / 1024, 1.0);
    EXPECT_EQ(box.top(), 10);
}

TEST(WaterMark, OverlayIsAPlainBitmapThatSurvivesPngUnchanged)
{
    // The conversion writes the overlay as PNG: the file holds exactly the
    // pixels the preview shows.
    const QImage overlay = textOverlay({640, 360}, QStringLiteral("Same"), QColor(250, 200, 20), QColor(10, 20, 30),
                                       50, 0.37, WMPositionCenter);
    ASSERT_EQ(overlay.size(), QSize(640, 360));
    EXPECT_EQ(overlay.depth(), 32);
    EXPECT_TRUE(overlay.hasAlphaChannel());
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(overlay.save(&buffer, "PNG"));
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_EQ(decoded.size(), overlay.size());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), overlay.convertToFormat(QImage::Format_ARGB32));
}

TEST(WaterMark, CanvasIsTheStoredFrameWithoutAUsableAspectRatio)
{
    // No ratio (num 0), and a ratio with a zero or negative term, all leave
    // the stored width: the square stays square.
    for (const ZKAVRational dar : {ZKAVRational{0, 0}, ZKAVRational{16, 0}, ZKAVRational{-16, 9}}) {
        auto media = videoItem(720, 576, dar);
        media->waterMarkType = WaterMarkTypeImage;
        media->waterMarkImage = solidImage(100, 100, Qt::green);
        media->wmTransValue = 1.0;
        media->buildWatermarkImage();
        ASSERT_EQ(media->resultWaterMarkImg.size(), QSize(720, 576)) << dar.num << "/" << dar.den;
        EXPECT_EQ(visibleBounds(media->resultWaterMarkImg, 250), QRect(10, 10, 100, 100)) << dar.num << "/" << dar.den;
    }
}

TEST(WaterMark, TextOpacityReplacesTheColoursOwnAlpha)
{
    // The colour's own alpha is 0.3. If opacity replaces it, fully covered pixels get 0.5 * 255 =
    // 127.5, hence 128 ± 1; if the two were multiplied the result would be about 38.
    const QColor translucentRed = QColor::fromRgbF(1, 0, 0, 0.3f);
    const QImage overlay = textOverlay({640, 360}, QStringLiteral("MMMM"), translucentRed, QColor(), 80, 0.5,
                                       WMPositionTopLeft);
    ASSERT_EQ(overlay.size(), QSize(640, 360));
    EXPECT_NEAR(maxAlpha(overlay), 128, 1) << "fully covered pixels carry the opacity, not the colour's alpha";
    // Every visible pixel is red, and there is no box: the frame's corner
    // stays clear.
    const QRect text = visibleBounds(overlay);
    ASSERT_FALSE(text.isEmpty());
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const QRgb p = overlay.pixel(x, y);
            // Edge pixels below alpha 64 are skipped, because premultiplied rounding shifts their
            // colour too far to test.
            if (qAlpha(p) >= 64) {
                ASSERT_TRUE(qRed(p) >= 250 && qGreen(p) <= 4 && qBlue(p) <= 4) << x << "," << y;
            }
        }
    EXPECT_EQ(qAlpha(overlay.pixel(10, 10)), 0);
    EXPECT_GE(text.left(), 10);
    EXPECT_GE(text.top(), 10);
}

TEST(WaterMark, BackgroundIsARoundedBoxBehindTheText)
{
    const QColor blue = QColor::fromRgbF(0, 0, 1, 0.2f);
    // Worked blend: the box gets alpha 0.8 * 255 = 204, so the opacity replaces its 0.2. Text over
    // it gives alpha 0.8 + 0.8 * 0.2 = 0.96, or 245, and red = 255 * 0.8 / 0.96 ≈ 212, which are
    // the values checked below.
    const QImage overlay = textOverlay({640, 360}, QStringLiteral("Box"), Qt::white, blue, 48, 0.8,
                                       WMPositionCenter);
    ASSERT_EQ(overlay.size(), QSize(640, 360));
    const QRect box = visibleBounds(overlay);
    ASSERT_FALSE(box.isEmpty());
    // Centred on the canvas.
    EXPECT_NEAR(box.center().x(), 320, 1.5);
    EXPECT_NEAR(box.center().y(), 180, 1.5);
    int boxPixels = 0;
    int textPixels = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = overlay.pixel(x, y);
            boxPixels += nearColour(p, 0, 0, 255, 204);
            // Fully covered text: white at 0.8 over the box at 0.8.
            textPixels += nearColour(p, 212, 212, 255, 245, 3);
        }
    // At least a third of the bounding rectangle has to be plain box colour, which a text-only
    // overlay would not reach.
    EXPECT_GT(boxPixels, box.width() * box.height() / 3);
    EXPECT_GT(textPixels, 50);
    // Radius 6: the very corner pixels are (nearly) uncovered, while the
    // edges next to them are covered (the outermost pixel column and row may
    // be partly covered, as the box edges fall between pixels).
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_LT(qAlpha(overlay.pixel(corner)), 60);
    EXPECT_TRUE(nearColour(overlay.pixel(box.left() + 1, box.center().y()), 0, 0, 255, 204));
    EXPECT_TRUE(nearColour(overlay.pixel(box.center().x(), box.bottom() - 1), 0, 0, 255, 204));
}

TEST(WaterMark, LongTextWrapsAndStaysInsideTheFrame)
{
    // Both strings are far wider than the 620-pixel room: one wraps at spaces, and the 80 Ws have
    // no break point at all. Both are expected to stay within 10..629 by 10..349 and to show at
    // least three lines.
    const QString words = QStringLiteral("a watermark text that is far too long for one line of this small frame ")
                              .repeated(4);
    const QString oneWord = QString(QStringLiteral("W")).repeated(80);
    for (const QString& text : {words, oneWord}) {
        const QImage overlay = textOverlay({640, 360}, text, Qt::white, Qt::black, 60, 1.0, WMPositionTopLeft);
        ASSERT_EQ(overlay.size(), QSize(640, 360));
        const QRect bounds = visibleBounds(overlay);
        EXPECT_GE(bounds.left(), 10);
        EXPECT_GE(bounds.top(), 10);
        EXPECT_LE(bounds.right(), 629);
        EXPECT_LE(bounds.bottom(), 349);
        // Several lines of white text: count the bands of rows that hold it.
        int bands = 0;
        bool inBand = false;
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            bool rowHasText = false;
            for (int x = bounds.left(); x <= bounds.right() && !rowHasText; ++x)
                rowHasText = nearColour(overlay.pixel(x, y), 255, 255, 255, 255, 30);
            if (rowHasText && !inBand)
                ++bands;
            // A tolerance of 30 accepts antialiased glyph cores while still rejecting the black
            // box.
            inBand = rowHasText;
        }
        EXPECT_GE(bands, 3) << text.left(10).toStdString();
    }
}

TEST(WaterMark, WrappedTextKeepsEveryLineThatFits)
{
    // A line that wraps to the full width of the frame, then short lines:
    // they all fit in the height, so all of them are drawn.
    const auto bandsOf = [](const QImage& overlay) {
        const QRect bounds = visibleBounds(overlay);
        int bands = 0;
        bool inBand = false;
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            bool rowHasText = false;
            for (int x = bounds.left(); x <= bounds.right() && !rowHasText; ++x)
                rowHasText = nearColour(overlay.pixel(x, y), 255, 255, 255, 255, 30);
            if (rowHasText && !inBand)
                ++bands;
            inBand = rowHasText;
        }
        return bands;
    };
    for (const int position : {WMPositionTopLeft, WMPositionCenter, WMPositionBottomRight}) {
        SCOPED_TRACE(position);
        const QString wide = QString(QStringLiteral("x")).repeated(50);
        // The wrapped line count is measured first so the expectation does not rest on font
        // metrics. For example, if the wide line takes 2 lines, adding three newline-separated
        // words expects 5.
        const int wideLines = bandsOf(textOverlay({640, 360}, wide, Qt::white, QColor(), 40, 1.0, position));
        ASSERT_GE(wideLines, 2);
        const QImage overlay = textOverlay({640, 360}, wide + QStringLiteral("\none\ntwo\nthree"), Qt::white,
                                           QColor(), 40, 1.0, position);
        EXPECT_EQ(bandsOf(overlay), wideLines + 3);
    }
}

TEST(WaterMark, PictureIsFittedPlacedAndDrawnAtTheOpacity)
{
    // The frame is 1900x475 at 302.5 from the bottom, and its top is 1080-302.5-475 = 302.5 rows
    // down. The half-covered rows 302 and 777 fall below alpha 250, leaving 303..776, which is 474
    // rows.
    const QImage wide = pictureOverlay({1920, 1080}, solidImage(4000, 1000, Qt::green), 1.0, WMPositionCenter);
    ASSERT_EQ(wide.size(), QSize(1920, 1080));
    // 1900x475 at (10, 302.5) from the bottom: rows 302.5 to 777.5 from the top.
    const QRect solid = visibleBounds(wide, 250);
    EXPECT_EQ(solid, QRect(10, 303, 1900, 474));
    EXPECT_TRUE(nearColour(wide.pixel(960, 540), 0, 255, 0, 255));

    // A small picture keeps its size; at opacity 0.5 it is half transparent.
    const QImage small = pictureOverlay({1920, 1080}, solidImage(50, 40, Qt::green), 0.5, WMPositionBottomLeft);
    // A 50x40 picture is not enlarged. At bottom-left its top row is 1080-10-40 = 1030, and an
    // opacity of 0.5 gives alpha 128.
    EXPECT_EQ(visibleBounds(small), QRect(10, 1030, 50, 40));
    EXPECT_TRUE(nearColour(small.pixel(30, 1050), 0, 255, 0, 128));
}

TEST(WaterMark, NothingToDrawGivesNoOverlay)
{
    auto media = videoItem(1920, 1080, {16, 9});
    // Filling the result first shows that buildWatermarkImage clears it, rather than simply never
    // setting it.
    media->resultWaterMarkImg = solidImage(4, 4, Qt::red);
    media->waterMartText = QString();
    media->buildWatermarkImage();
    EXPECT_TRUE(media->resultWaterMarkImg.isNull()) << "empty text";

    media->waterMarkType = WaterMarkTypeImage;
    media->waterMartText = QStringLiteral("text of no use for a picture watermark");
    media->buildWatermarkImage();
    EXPECT_TRUE(media->resultWaterMarkImg.isNull()) << "no picture";

    media->waterMarkType = static_cast<waterMarkType>(5);
    // The image is set at the same time as the unknown type 5, so only the type can explain the
    // null result.
    media->waterMarkImage = solidImage(4, 4, Qt::red);
    media->buildWatermarkImage();
    EXPECT_TRUE(media->resultWaterMarkImg.isNull()) << "unknown type";
}

TEST(WaterMark, AudioOnlyItemKeepsItsOverlay)
{
    auto media = videoItem(1920, 1080, {16, 9});
    media->mediaType = 1;
    media->waterMartText = QStringLiteral("Audio");
    // The earlier image has to come back identical, meaning the audio item is not rebuilt and not
    // cleared.
    const QImage previous = solidImage(3, 3, Qt::blue);
    media->resultWaterMarkImg = previous;
    media->buildWatermarkImage();
    EXPECT_EQ(media->resultWaterMarkImg, previous);
}

TEST(WaterMark, UnusableFrameSizesGiveNoOverlay)
{
    struct Case
    {
        int width;
        int height;
        ZKAVRational dar;
    };
    // Each case starts from a filled 2x2 overlay, so a null result shows it was reset. The last
    // ratio makes the canvas 576 * 2000000000 pixels wide.
    const Case cases[] = {
        {0, 0, {16, 9}},            // no video information yet
        {0, 576, {0, 0}},           // no width at all
        {-720, 576, {0, 0}},        // corrupt size
        {100000, 100000, {1, 1}},   // far beyond any real frame
        {720, 576, {2000000000, 1}} // a ratio that makes the canvas absurdly wide
    };
    for (const Case& c : cases) {
        auto media = videoItem(c.width, c.height, c.dar);
        media->waterMartText = QStringLiteral("X");
        media->resultWaterMarkImg = solidImage(2, 2, Qt::red);
        media->buildWatermarkImage();
        EXPECT_TRUE(media->resultWaterMarkImg.isNull()) << c.width << "x" << c.height;
    }
}

TEST(WaterMark, TinyCanvasGivesATransparentOverlayOfTheFrameSize)
{
    // A 16-pixel canvas leaves -4 inside the margins, so nothing is drawn. Unlike the cases that
    // give null, the overlay is still expected at the frame size, fully transparent.
    auto media = videoItem(16, 16, {0, 0});
    media->waterMartText = QStringLiteral("X");
    media->buildWatermarkImage();
    ASSERT_EQ(media->resultWaterMarkImg.size(), QSize(16, 16));
    EXPECT_EQ(maxAlpha(media->resultWaterMarkImg), 0);
}

TEST(WaterMark, OverlayCanBeBuiltOnAWorkerThread)
{
    // The conversion job builds the overlay on its own thread.
    auto media = videoItem(1280, 720, {16, 9});
    media->waterMartText = QStringLiteral("Worker");
    // The thread runs without a Qt event loop. join() comes before the result is read, so the test
    // never touches the item while the thread is running.
    std::thread worker([&] { media->buildWatermarkImage(); });
    worker.join();
    ASSERT_EQ(media->resultWaterMarkImg.size(), QSize(1280, 720));
    EXPECT_GT(maxAlpha(media->resultWaterMarkImg), 0);
}

TEST(WaterMark, CroppedItemCarriesItsWatermarkInsideTheCropAtItsPosition)
{
    // The overlay stays as large as the stored frame; the watermark is placed
    // in the part the crop keeps, with the usual margins from the crop's edges.
    struct Case {
        const char* name;
        QSize frame;
        ZKAVRational dar;
        QRectF crop;
        int64_t position;
        QRect expected;   // the crop's pixels, as the conversion cuts them
    };
    const Case cases[] = {
        { "bottom right of an inner crop", { 1920, 1080 }, { 16, 9 }, QRectF(400, 200, 960, 540), WMPositionBottomRight,
            QRect(400, 200, 960, 540) },
        { "top left of a crop at the far corner", { 1920, 1080 }, { 16, 9 }, QRectF(960, 540, 960, 540),
            WMPositionTopLeft, QRect(960, 540, 960, 540) },
        { "fractions are rounded as the crop filter's", { 640, 360 }, { 16, 9 }, QRectF(40.4, 20.6, 320.4, 179.6),
            WMPositionBottomRight, QRect(40, 21, 320, 180) },
        { "anamorphic frame", { 720, 576 }, { 16, 9 }, QRectF(100, 100, 400, 300), WMPositionBottomRight,
            QRect(100, 100, 400, 300) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto media = videoItem(c.frame.width(), c.frame.height(), c.dar);
        media->waterMartText = QStringLiteral("Mark");
        media->wmTextFontSize = 40;
        media->wmItemPosition = static_cast<::wmItemPosition>(c.position);
        media->wmTransValue = 1.0;
        media->rcCroped = c.crop;
        // The crop is checked before the build so that a wrong crop rectangle is reported apart
        // from a wrong placement.
        EXPECT_EQ(media->croppedPixelRect(), c.expected);
        media->buildWatermarkImage();
        const QImage overlay = straight(media->resultWaterMarkImg);
        ASSERT_EQ(overlay.size(), c.frame);
        const QRect box = visibleBounds(overlay, 128);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(c.expected.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // Ten displayed pixels from the crop's edges (fewer stored pixels
        // across an anamorphic frame), one pixel of smoothing either way.
        const double pixelWidth = double(c.frame.height()) * c.dar.num / c.dar.den / c.frame.width();
        const double marginX = 10.0 / pixelWidth;
        if (c.position == WMPositionBottomRight) {
            // For example, the inner crop's inclusive right edge is 400+960-1 = 1359, so the box
            // is expected to end near 1349.
            EXPECT_NEAR(box.right(), c.expected.right() - marginX, 1.5);
            EXPECT_NEAR(box.bottom(), c.expected.bottom() - 10, 1.5);
        } else {
            EXPECT_NEAR(box.left(), c.expected.left() + marginX, 1.5);
            EXPECT_NEAR(box.top(), c.expected.top() + 10, 1.5);
        }
    }

    // Without a crop the watermark keeps to the whole frame.
    auto whole = videoItem(1920, 1080, { 16, 9 });
    whole->waterMartText = QStringLiteral("Mark");
    whole->wmItemPosition = WMPositionBottomRight;
    whole->wmTransValue = 1.0;
    // With no crop the pixel rect is empty, and placement falls back to the whole frame: right
    // edge 1909, as in the full-HD text test.
    EXPECT_TRUE(whole->croppedPixelRect().isEmpty());
    whole->buildWatermarkImage();
    EXPECT_EQ(visibleBounds(straight(whole->resultWaterMarkImg), 128).right(), 1909);
}
