// The one rule that turns a picture's stored size, pixel shape and rotation
// into the size it is shown at (item, player, crop view and watermark all
// measure with it).
#include "RAZedIruvIvizor/ZKAVStreams.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// One row of the table: the stored size, the pixel shape and the rotation go in; the upright size,
// the reduced display ratio and the shown size come out.
struct ShapeCase
{
    // Also becomes the test's name through the name generator at the end of the suite.
    const char* what;
    int width, height;
    // A shape of {0, 1} means the pixel shape is unknown, and the rows expect square pixels then.
    AVRational sar;
    int rotation;
    int uprightW, uprightH;
    // Reduced to lowest terms: 703*10 : 481*11 is 7030:5291, and dividing both by 37 gives
    // 190:143.
    ZKAVRational dar;
    QSizeF shown;
};

class PictureSize : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(PictureSize, UprightShapeAndDisplaySize)
{
    const ShapeCase& c = GetParam();
    // A turn of 90 or 270 swaps width and height and inverts the pixel shape. For 1440x1080 with
    // 4:3 pixels turned 270, that gives 1080x1440 and a ratio of 1080*3 : 1440*4, which is 9:16.
    const ZKAVPictureShape shape = uprightPictureShape(c.width, c.height, c.sar, c.rotation);
    EXPECT_EQ(shape.width, c.uprightW);
    EXPECT_EQ(shape.height, c.uprightH);
    EXPECT_EQ(shape.rotation, c.rotation);
    // The shape's ratio is copied into a ZKAVRational so that it compares with the row, and the
    // same value feeds the shown size.
    const ZKAVRational dar{shape.displayAspect.num, shape.displayAspect.den};
    EXPECT_EQ(dar, c.dar);
    // The height is kept and the width becomes height * num / den. For example, 576 * 16 / 9 is
    // 1024, and 1440 * 9 / 16 is 810.
    const QSizeF shown = displayedPictureSize(QSizeF(shape.width, shape.height), dar);
    // A tolerance rather than equality, since a width such as 703 * 10 / 11 is not whole.
    EXPECT_NEAR(shown.width(), c.shown.width(), 1e-9);
    EXPECT_NEAR(shown.height(), c.shown.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSize,
    ::testing::Values(
        ShapeCase{"square pixels", 640, 480, {1, 1}, 0, 640, 480, {4, 3}, {640, 480}},
        ShapeCase{"pixel shape unknown", 320, 240, {0, 1}, 0, 320, 240, {4, 3}, {320, 240}},
        ShapeCase{"anamorphic PAL 16:9", 720, 576, {64, 45}, 0, 720, 576, {16, 9}, {1024, 576}},
        ShapeCase{"PAL 4:3", 720, 576, {16, 15}, 0, 720, 576, {4, 3}, {768, 576}},
        ShapeCase{"phone video turned 90", 1920, 1080, {1, 1}, 90, 1080, 1920, {9, 16}, {1080, 1920}},
        ShapeCase{"phone video turned 270, wide pixels", 1440, 1080, {4, 3}, 270, 1080, 1440, {9, 16},
                  {810, 1440}},
        ShapeCase{"upside down", 640, 480, {1, 1}, 180, 640, 480, {4, 3}, {640, 480}},
        ShapeCase{"odd size", 321, 241, {1, 1}, 0, 321, 241, {321, 241}, {321, 241}},
        ShapeCase{"odd size, narrow pixels", 703, 481, {10, 11}, 0, 703, 481, {190, 143},
                  {703.0 * 10 / 11, 481}},
        ShapeCase{"odd size turned 90", 175, 99, {1, 1}, 90, 99, 175, {99, 175}, {99, 175}},
        ShapeCase{"no picture", 0, 0, {1, 1}, 0, 0, 0, {0, 1}, {0, 0}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "anamorphic PAL 16:9" becomes "anamorphic_PAL_16_9".
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// A ratio with a zero or negative term leaves the stored size as it is; a stored size with a zero
// side shows as 0x0.
TEST(PictureSize, ARatioThatSaysNothingShowsTheStoredSize)
{
    struct Case
    {
        ZKAVRational dar;
        QSizeF stored, shown;
    } cases[] = {
        {{0, 1}, {720, 576}, {720, 576}},
        {{16, 0}, {720, 576}, {720, 576}},
        {{-16, 9}, {720, 576}, {720, 576}},
        {{-16, -9}, {720, 576}, {720, 576}},
        {{16, 9}, {0, 576}, {0, 0}},
        {{16, 9}, {720, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dar.num << ":" << c.dar.den);
        EXPECT_EQ(displayedPictureSize(c.stored, c.dar), c.shown);
    }
}

// The part is stretched by the pixel shape of the whole picture. 720x576 at 16:9 has pixels of
// 64:45, so a 360-wide part shows 360 * 64 / 45 = 512 wide. 1080x1440 at 9:16 has pixels of
// 810/1080 = 3:4, so 540 becomes 405.
TEST(PictureSize, APartKeepsThePixelShapeOfTheWhole)
{
    struct Case
    {
        const char* what;
        QSizeF stored;
        ZKAVRational dar;
        QSizeF crop, shown;
    } cases[] = {
        {"square pixels", {640, 480}, {4, 3}, {200, 100}, {200, 100}},
        {"anamorphic 16:9, a square part", {720, 576}, {16, 9}, {360, 360}, {512, 360}},
        {"anamorphic 16:9, the whole", {720, 576}, {16, 9}, {720, 576}, {1024, 576}},
        {"turned phone video, wide pixels", {1080, 1440}, {9, 16}, {540, 720}, {405, 720}},
        {"odd part", {720, 576}, {4, 3}, {333, 211}, {333.0 * 16 / 15, 211}},
        {"ratio unknown", {720, 576}, {0, 1}, {100, 50}, {100, 50}},
        {"no part", {720, 576}, {16, 9}, {0, 50}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSizeF shown = displayedCropSize(c.stored, c.dar, c.crop);
        EXPECT_NEAR(shown.width(), c.shown.width(), 1e-9);
        EXPECT_NEAR(shown.height(), c.shown.height(), 1e-9);
    }
}

// For 720x576 at 16:9, 1024 / 720 reduces to 64:45. An unknown ratio or an empty picture gives
// 1:1.
TEST(PictureSize, PixelAspectIsDisplayWidthOverStoredWidth)
{
    struct Case
    {
        QSizeF stored;
        ZKAVRational dar;
        int64_t num, den;
    } cases[] = {
        {{720, 576}, {16, 9}, 64, 45},
        {{720, 576}, {4, 3}, 16, 15},
        {{640, 480}, {4, 3}, 1, 1},
        {{1080, 1440}, {9, 16}, 3, 4},
        {{720, 576}, {0, 1}, 1, 1},
        {{0, 0}, {16, 9}, 1, 1},
    };
    for (const Case& c : cases) {
        const ZKAVPixelAspect pixel = displayedPixelAspect(c.stored, c.dar);
        EXPECT_EQ(pixel.num, c.num) << c.stored.width() << "x" << c.stored.height();
        EXPECT_EQ(pixel.den, c.den) << c.stored.width() << "x" << c.stored.height();
        // The pixel shape and the display size agree.
        if (c.stored.width() > 0) {
            // Applying the pixel shape to the stored width must give the same width that
            // displayedPictureSize shows.
            EXPECT_NEAR(c.stored.width() * pixel.num / pixel.den, displayedPictureSize(c.stored, c.dar).width(),
                        1e-9);
        }
    }
}

}  // namespace
