// The crop overlay and its tool on the offscreen platform: presets, display
// geometry, zones and cursors, press, drag in every mode, release, hover,
// what the crop delegate is told, and the drawing. Points in these tests are
// in the overlay's view units (origin bottom-left); send() turns them into
// the Qt events the overlay receives.
#include "support/TestWait.h"
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/XeeCropTool.h"
#include "Views/ZKCropVideoPlayerView.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Rectangles read as (x, y, width, height) in failure messages.
static void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

// Points read as (x, y) in failure messages.
static void PrintTo(const QPointF& p, std::ostream* os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

// Records every rectangle the overlay reports, in order, so tests can check both what is told and
// how often.
class RecordingCropDelegate : public PlayerViewCropDelegate
{
public:
    // Left uncleared between make() calls; tests clear it when they need a fresh record.
    std::vector<QRectF> reports;
    void playerViewDidChangeCropArea(const QRectF& rect) override { reports.push_back(rect); }
};

// Takes every mouse event that the overlay lets through.
class ParentView : public QWidget
{
public:
    // Mouse tracking lets moves without a button reach this widget, so the counts include hovers
    // that the overlay passes on.
    ParentView() { setMouseTracking(true); }
    int presses = 0;
    int moves = 0;

protected:
    // Events the overlay ignores propagate from the child to this parent under Qt's rules, and
    // they are counted here.
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        e->accept();
    }
};

// Each test builds a fresh overlay through make(); points in the helpers are in view units with
// the origin at the bottom left.
class CropToolTest : public ::testing::Test
{
protected:
    // A 654x374 overlay over a 1280x720 square-pixel video: zoom 0.5, the
    // picture from view (7, 7) to (647, 367).
    void make(QSizeF video = QSizeF(1280, 720), ZKAVRational ratio = {}, QSize size = QSize(654, 374))
    {
        // A new parent replaces the old one, which deletes the old overlay with it, so make() can
        // be called again in a loop.
        parent = std::make_unique<ParentView>();
        parent->resize(size);
        parent->show();
        // The overlay covers the whole parent and is owned by it through Qt's parent-child
        // ownership.
        view = new ZKCropVideoPlayerView(parent.get(), QRect(QPoint(0, 0), size), video, ratio);
        view->show();
        view->setCropDelegate(&delegate);
        // Mode 1 lets the overlay take the mouse; with mode 0, a later test shows that events pass
        // through to the parent.
        view->setPlayerMode(1);
    }

    // A free or held rectangle restored without fitting, as the edit window
    // shows an item's stored crop.
    void restore(QRectF frameRect, int32_t type)
    {
        // setCropModeNoFit keeps the given rectangle instead of fitting a preset, so a held type
        // can start from any size.
        view->setCropRect(frameRect);
        view->setCropModeNoFit(type);
        ASSERT_NE(view->cropTool(), nullptr);
        ASSERT_EQ(view->cropTool()->croppingRect(), frameRect);
    }

    void send(QEvent::Type type, QPointF viewPoint, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton)
    {
        // Flips y from view units to Qt's top-left widget coordinates; in a 374-high view, view y
        // 57 becomes local y 317.
        const QPointF local(viewPoint.x(), view->height() - viewPoint.y());
        QMouseEvent e(type, local, view->mapToGlobal(local), button, buttons, Qt::NoModifier);
        // sendEvent delivers the event synchronously, so the overlay's state can be checked on the
        // next line.
        QApplication::sendEvent(view, &e);
    }
    void press(QPointF p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPointF p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
    // A release names the left button but holds none, as Qt reports it after the button is let go.
    void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton); }
    // A move with no button held, which is how the zone and the cursor get updated.
    void hover(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton); }

    // An empty rectangle when no crop tool exists, for example after CropTypeNone.
    QRectF rect() const { return view->cropTool() ? view->cropTool()->croppingRect() : QRectF(); }
    // The rectangle's edges in view units (zoom 0.5, picture at 7, 7).
    static QRectF toView(QRectF f) { return QRectF(7 + f.x() / 2, 7 + f.y() / 2, f.width() / 2, f.height() / 2); }

    // The image is filled first and only the overlay's children-drawing pass is used, so any pixel
    // the overlay leaves alone keeps the fill colour and the amount of dimming can be measured.
    QImage render(const QColor& below)
    {
        QImage out(view->size(), QImage::Format_ARGB32);
        out.fill(below);
        view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
        return out;
    }
    // A pixel of a rendered image at a view point.
    static QRgb at(const QImage& image, double x, double y)
    {
        // Flips y back to image rows; floor picks the pixel containing a fractional point, so in a
        // 374-high image, y 57.5 reads row 316.
        return image.pixel(int(std::floor(x)), image.height() - 1 - int(std::floor(y)));
    }

    std::unique_ptr<ParentView> parent;
    ZKCropVideoPlayerView* view = nullptr;  // owned by parent
    RecordingCropDelegate delegate;
};

TEST_F(CropToolTest, PresetsFitTheLargestCentredRectangle)
{
    // Each case fits a preset into a frame: 4:3 in 1920x1080 gives a width of 1080 * 4 / 3 = 1440
    // at x (1920 - 1440) / 2 = 240. A free type keeps the whole frame and reports nothing.
    struct Case
    {
        QSizeF video;
        ZKAVRational ratio;
        int32_t type;
        QRectF expected;
        bool reported;
    };
    const Case cases[] = {
        {{1920, 1080}, {}, CropType4x3, {240, 0, 1440, 1080}, true},
        {{1920, 1080}, {16, 9}, CropType16x9, {0, 0, 1920, 1080}, true},
        {{1920, 1080}, {}, CropTypeFree, {0, 0, 1920, 1080}, false},
        {{640, 480}, {}, CropType16x9, {0, 60, 640, 360}, true},
        {{640, 480}, {4, 3}, CropType4x3, {0, 0, 640, 480}, true},
        {{720, 480}, {}, CropType4x3, {40, 0, 640, 480}, true},
        // Stored 720x576 shown at 16:9: the rectangle stays in stored pixels
        // inside the stored frame and is 4:3 on screen (540 * 64/45 = 768).
        {{720, 576}, {16, 9}, CropType4x3, {90, 0, 540, 576}, true},
        {{720, 576}, {16, 9}, CropTypeFree, {0, 0, 720, 576}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.video.width() << "x" << c.video.height() << " type " << c.type);
        // A new overlay for each case, but the same delegate, which is cleared at the end of the
        // loop.
        make(c.video, c.ratio);
        view->setCropMode(c.type);
        ASSERT_NE(view->cropTool(), nullptr);
        EXPECT_EQ(rect(), c.expected);
        EXPECT_EQ(view->cropType(), c.type);
        if (c.reported)
            EXPECT_EQ(delegate.reports, std::vector<QRectF>{c.expected});
        else
            EXPECT_TRUE(delegate.reports.empty());
        delegate.reports.clear();
    }
}

TEST_F(CropToolTest, CropTypesSwitchPresetsKeepAFreeRectangleAndNoneRemovesTheTool)
{
    make(QSizeF(1920, 1080));
    view->setCropMode(CropType4x3);
    // The free type keeps the 4:3 rectangle and reports nothing, so only three reports are
    // expected: 4:3, 16:9 and the empty rectangle from CropTypeNone.
    view->setCropMode(CropTypeFree);  // the showing rectangle stays, nothing told
    EXPECT_EQ(rect(), QRectF(240, 0, 1440, 1080));
    EXPECT_EQ(view->cropTool()->cropType(), CropTypeFree);
    view->setCropMode(CropType16x9);
    EXPECT_EQ(rect(), QRectF(0, 0, 1920, 1080));
    view->setCropMode(CropTypeNone);
    EXPECT_EQ(view->currentTool(), nullptr);
    EXPECT_EQ(delegate.reports, (std::vector<QRectF>{{240, 0, 1440, 1080}, {0, 0, 1920, 1080}, QRectF()}));

    // A later free rectangle starts from the stored one; a type that is not a
    // crop type changes nothing.
    view->setCropRect(QRectF(10.7, 20.2, 300.9, 200.5));
    view->setCropMode(CropTypeFree);
    EXPECT_EQ(rect(), QRectF(10, 20, 300, 200));
    // 7 is not a crop type, so both the type and the rectangle stay as they were.
    view->setCropMode(7);
    EXPECT_EQ(view->cropType(), CropTypeFree);
    EXPECT_EQ(rect(), QRectF(10, 20, 300, 200));
    // A stored rectangle reaching out of the frame is kept inside it.
    view->setCropRect(QRectF(1800, 1000, 400, 400));
    EXPECT_EQ(rect(), QRectF(1800, 1000, 120, 80));
}

TEST_F(CropToolTest, DisplayGeometryCentresThePictureInsideTheInset)
{
    make();
    // 640 / 1280 = 0.5; the picture then fills 640x360 of the 654x374 view, leaving 7 on each
    // side. The raster position is its top-left corner in y-up units, 7 + 360 = 367.
    EXPECT_FLOAT_EQ(view->zoomValue(), 0.5f);
    EXPECT_EQ(view->rasterPosition(), QPointF(7, 367));
    EXPECT_EQ(view->imageRect(view->origenImgSize()), QRectF(7, 7, 640, 360));
    const XeeTransformMatrix toView = view->imageToViewTransformMatrix();
    EXPECT_EQ(toView.map(QPointF(0, 0)), QPointF(7, 7));
    EXPECT_EQ(toView.map(QPointF(1280, 720)), QPointF(647, 367));
    // The view's centre (327, 187) maps back to (327 - 7) / 0.5 = 640 and (187 - 7) / 0.5 = 360.
    EXPECT_EQ(view->viewToImageTransformMatrix().map(QPointF(327, 187)), QPointF(640, 360));

    // Taller view: the picture is centred vertically; display shape of a
    // 16:9 anamorphic frame.
    view->resize(654, 474);
    EXPECT_EQ(view->rasterPosition(), QPointF(7, 417));
    EXPECT_EQ(view->imageRect(view->origenImgSize()), QRectF(7, 57, 640, 360));
    // The 720x576 frame is shown 1024 wide at 16:9, so the zoom is 640 / 1024 = 0.625, and the
    // stored corner (720, 576) still lands on the picture's corner.
    make(QSizeF(720, 576), {16, 9}, QSize(654, 374));
    EXPECT_EQ(view->origenImgSize(), QSizeF(1024, 576));
    EXPECT_FLOAT_EQ(view->zoomValue(), 0.625f);
    EXPECT_EQ(view->imageRect(view->origenImgSize()), QRectF(7, 7, 640, 360));
    EXPECT_EQ(view->imageToViewTransformMatrix().map(QPointF(720, 576)), QPointF(647, 367));

    // A video without a usable size keeps the previous geometry.
    make(QSizeF(0, 0));
    const float zoom = view->zoomValue();
    view->resize(300, 200);
    EXPECT_EQ(view->zoomValue(), zoom);
    view->setCropMode(CropTypeFree);
    press(QPointF(100, 100));
    drag(QPointF(150, 150));
    EXPECT_EQ(rect(), QRectF());
}

TEST_F(CropToolTest, PressZonesModesAndCursors)
{
    make();
    const QRectF frameRect(200, 100, 400, 300);
    const QRectF v = toView(frameRect);  // L 107, B 57, R 307, T 207
    // In y-up view units, QRectF's top() is the lower edge, so B and T are named for what is on
    // screen.
    const double L = v.left(), B = v.top(), R = v.right(), T = v.bottom();
    const double mx = (L + R) / 2, my = (B + T) / 2;
    struct Case
    {
        const char* where;
        QPointF p;
        int32_t zone;
        int32_t mode;
        Qt::CursorShape cursor;
    };
    // Zones in this table are 0 outside, 1 inside, 2 to 5 the corners (bottom-left, bottom-right,
    // top-left, top-right) and 6 to 9 the bottom, top, left and right edges. Modes are 1 new or
    // corner, 2 a horizontal edge, 3 a vertical edge and 4 a move. The cases put a corner's reach
    // between 5 and 9 outside, and an edge's reach between 8 and 8.5.
    const Case cases[] = {
        {"inside", {mx, my}, 1, 4, Qt::OpenHandCursor},
        {"5 outside bottom-left", {L - 5, B - 5}, 2, 1, Qt::ArrowCursor},
        {"5 outside bottom-right", {R + 5, B - 5}, 3, 1, Qt::ArrowCursor},
        {"5 outside top-left", {L - 5, T + 5}, 4, 1, Qt::ArrowCursor},
        {"5 outside top-right", {R + 5, T + 5}, 5, 1, Qt::ArrowCursor},
        {"on the bottom edge", {mx, B - 3}, 6, 2, Qt::SizeVerCursor},
        {"just inside the top edge", {mx, T - 7}, 7, 2, Qt::SizeVerCursor},
        {"on the left edge", {L + 2, my}, 8, 3, Qt::SizeHorCursor},
        {"on the right edge", {R + 7, my}, 9, 3, Qt::SizeHorCursor},
        {"9 outside top-right", {R + 9, T + 9}, 0, 1, Qt::CrossCursor},
        {"8 outside the left edge", {L - 8, my}, 8, 3, Qt::SizeHorCursor},
        {"8.5 outside the left edge", {L - 8.5, my}, 0, 1, Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Restored for each case because a press outside replaces the rectangle.
        restore(frameRect, CropTypeFree);
        hover(c.p);
        EXPECT_EQ(view->cropTool()->zone(), c.zone);
        EXPECT_EQ(view->cursor().shape(), c.cursor);
        press(c.p);
        EXPECT_EQ(view->cropTool()->zone(), c.zone);
        EXPECT_EQ(view->cropTool()->dragMode(), c.mode);
        EXPECT_TRUE(view->isClicking());
        // Zone 0 starts a new 1x1 rectangle on the pressed frame pixel; every other zone keeps the
        // rectangle until a drag.
        if (c.zone == 0) {
            // A new 1x1 rectangle on the pressed frame pixel.
            const QPointF f = view->viewToImageTransformMatrix().map(c.p);
            EXPECT_EQ(rect(), QRectF(std::trunc(f.x()), std::trunc(f.y()), 1, 1));
        } else {
            EXPECT_EQ(rect(), frameRect);
        }
        release(c.p);
        EXPECT_EQ(view->cropTool()->dragMode(), 0);
        EXPECT_FALSE(view->isClicking());
    }
    // Press and release without a drag tell the delegate nothing.
    EXPECT_TRUE(delegate.reports.empty());

    // No rectangle: crosshair everywhere.
    view->setCropRect(QRectF());
    hover(QPointF(mx, my));
    EXPECT_EQ(view->cropTool()->zone(), 0);
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
}

TEST_F(CropToolTest, ADoubleClickLeavesTheRectangleAlone)
{
    make();
    restore(QRectF(200, 100, 400, 300), CropTypeFree);
    // The first press and release put a new 1x1 rectangle there, which is why the rectangle is
    // restored before the double click.
    const QPointF p(500, 300);  // outside: a single press would start a new rectangle
    press(p);
    release(p);
    restore(QRectF(200, 100, 400, 300), CropTypeFree);
    // Qt sends a double click in place of the second press, and it must not start a new rectangle.
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view->isClicking());
    release(p);
    EXPECT_FALSE(view->isClicking());
    EXPECT_EQ(rect(), QRectF(200, 100, 400, 300));
    EXPECT_TRUE(delegate.reports.empty());
}

TEST_F(CropToolTest, APressOutsideShowsANewRectangleButTellsNothingUntilADrag)
{
    make();
    restore(QRectF(200, 100, 400, 300), CropTypeFree);
    // Preloaded to stand for what the edit window already holds; a press and release without a
    // drag must add nothing to it.
    delegate.reports = {QRectF(200, 100, 400, 300)};  // what the edit window holds
    // The view point maps to ((500 - 7) * 2, (300 - 7) * 2) = (986, 586).
    press(QPointF(500, 300));                          // frame (986, 586)
    EXPECT_EQ(rect(), QRectF(986, 586, 1, 1));
    release(QPointF(500, 300));
    EXPECT_EQ(rect(), QRectF(986, 586, 1, 1));
    EXPECT_EQ(delegate.reports, std::vector<QRectF>{QRectF(200, 100, 400, 300)});

    // A press in the margin outside the picture starts on the nearest pixel
    // of the frame, and the drag grows from there.
    press(QPointF(2, 370));
    EXPECT_EQ(rect(), QRectF(0, 719, 1, 1));
    // The drag spans frame pixels 0 to 100 and 600 to 719 inclusive, giving 101 by 120.
    drag(QPointF(57, 307));  // frame (100, 600)
    EXPECT_EQ(rect(), QRectF(0, 600, 101, 120));
    release(QPointF(57, 307));
    EXPECT_EQ(delegate.reports.back(), QRectF(0, 600, 101, 120));
}

TEST_F(CropToolTest, DragsClipFreeRectanglesAndRefuseHeldOnesLeavingTheFrame)
{
    make();
    const QRectF start(200, 100, 400, 300);
    const QRectF v = toView(start);
    struct Case
    {
        const char* what;
        int32_t type;
        QPointF from;
        QPointF to;
        QRectF expected;
    };
    // Each case presses, drags to the midpoint, then to the end. For the held corner that would
    // pass the bottom: the midpoint (353.5, 57) gives frame x 693, width 493, height trunc(493 *
    // 0.75) = 369 and y 400 - 369 = 31, which is accepted. The end (400, 57) gives width 586 and
    // height 439, which would put y below 0, so it is refused.
    const Case cases[] = {
        {"free corner past the right edge", CropTypeFree, {v.right(), v.top()}, {652, 40}, {200, 66, 1080, 334}},
        {"free corner below and left of the frame", CropTypeFree, {v.left(), v.top()}, {1, 1}, {0, 0, 600, 400}},
        {"held corner past the right edge", CropType4x3, {v.right(), v.top()}, {652, 40}, start},
        // Refused event by event: the last accepted rectangle stays.
        {"held corner whose height would pass the bottom", CropType4x3, {v.right(), v.top()}, {400, 57},
         {200, 31, 493, 369}},
        {"held corner left of the frame", CropType4x3, {v.left(), v.top()}, {1, 30}, {94, 21, 506, 379}},
        {"held corner inside the frame", CropType4x3, {v.right(), v.bottom()}, {v.right() + 50, v.bottom() + 1},
         {200, 100, 500, 375}},
        {"free corner, no movement", CropTypeFree, {v.right() - 1, v.bottom() - 1}, {v.right() - 1, v.bottom() - 1},
         start},
        {"height edge above the frame", CropType4x3, {(v.left() + v.right()) / 2, v.bottom()}, {300, 372},
         {200, 100, 400, 620}},
        {"width edge past the left of the frame", CropTypeFree, {v.left(), (v.top() + v.bottom()) / 2}, {0, 150},
         {0, 100, 600, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The delegate is cleared after the restore, so only this case's two drag events are
        // counted.
        restore(start, c.type);
        delegate.reports.clear();
        press(c.from);
        drag(QPointF((c.from.x() + c.to.x()) / 2, (c.from.y() + c.to.y()) / 2));
        drag(c.to);
        EXPECT_EQ(rect(), c.expected);
        release(c.to);
        EXPECT_EQ(rect(), c.expected);
        // Every drag event is told, refused ones too.
        ASSERT_EQ(delegate.reports.size(), 2u);
        EXPECT_EQ(delegate.reports.back(), c.expected);
    }
}

TEST_F(CropToolTest, AnEdgeOfAHeldRectangleChangesOnlyThatSide)
{
    make();
    restore(QRectF(160, 90, 640, 360), CropType16x9);
    const QRectF v = toView(QRectF(160, 90, 640, 360));
    press(QPointF(v.left() - 3, v.center().y()));
    EXPECT_EQ(view->cropTool()->zone(), 8);
    // A 50-unit move in the view is 100 frame pixels, so the left side moves to 260. The 40 upward
    // is ignored and the height stays at 360.
    drag(QPointF(v.left() - 3 + 50, v.center().y() + 40));
    EXPECT_EQ(rect(), QRectF(260, 90, 540, 360));  // no longer 16:9
    release(QPointF(v.left() - 3 + 50, v.center().y()));
}

TEST_F(CropToolTest, AHeldCornerDraggedAcrossItsAnchorBecomesTheOppositeCorner)
{
    make();
    restore(QRectF(200, 100, 400, 300), CropType4x3);
    const QRectF v = toView(QRectF(200, 100, 400, 300));
    // The pointer is 2 past the top-right corner, and the opposite pixel (200, 100) is the anchor
    // that stays fixed while dragging.
    press(QPointF(v.right() + 2, v.bottom() + 2));  // top-right, anchor (200, 100)
    ASSERT_EQ(view->cropTool()->zone(), 5);
    struct Step
    {
        QPointF to;
        int32_t zone;
    };
    const Step steps[] = {
        {{v.left() - 30, v.bottom()}, 4},  // left of the anchor: top-left
        {{v.left() - 30, v.top() - 20}, 2},  // and below it: bottom-left
        {{v.left() + 30, v.top() - 20}, 3},  // right again, still below: bottom-right
        {{v.right(), v.bottom()}, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "to zone " << s.zone);
        drag(s.to);
        const QRectF r = rect();
        EXPECT_EQ(view->cropTool()->zone(), s.zone);
        // The held type keeps the height at trunc(width * 0.75) whichever corner the pointer
        // becomes.
        EXPECT_EQ(r.height(), std::trunc(r.width() * 0.75));
        // The anchor pixel stays a corner of the rectangle.
        const bool left = s.zone == 2 || s.zone == 4;
        const bool below = s.zone == 2 || s.zone == 3;
        // When the rectangle lies left of the anchor, its last pixel column x + width - 1 is the
        // anchor; otherwise its first column is. Rows work the same way.
        EXPECT_EQ(left ? r.x() + r.width() - 1 : r.x(), 200);
        EXPECT_EQ(below ? r.y() + r.height() - 1 : r.y(), 100);
    }
    release(steps[3].to);
    EXPECT_EQ(view->cropTool()->zone(), 5);
}

TEST_F(CropToolTest, MovesKeepTheSizeAndStopAtTheFrameEdges)
{
    make();
    struct Case
    {
        const char* what;
        QPointF by;
        QRectF expected;
    };
    // Moves are given in view units and doubled in the frame: (10, -5) shifts by (20, -10). Limits
    // clamp to 720 - 300 = 420 at the top and 1280 - 400 = 880 at the right.
    const Case cases[] = {
        {"a little", {10, -5}, {220, 90, 400, 300}},
        {"against the top", {0, 400}, {200, 420, 400, 300}},
        {"against the right", {600, 0}, {880, 100, 400, 300}},
        {"against the bottom-left", {-400, -400}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore(QRectF(200, 100, 400, 300), CropTypeFree);
        const QPointF from = toView(QRectF(200, 100, 400, 300)).center();
        press(from);
        drag(from + c.by);
        EXPECT_EQ(rect(), c.expected);
        release(from + c.by);
    }
}

TEST_F(CropToolTest, HoverHighlightsTheCornerUnderThePointer)
{
    make();
    restore(QRectF(200, 100, 400, 300), CropTypeFree);
    const QRectF v = toView(QRectF(200, 100, 400, 300));
    // 4 beyond the bottom-right corner, in its L-shaped handle and outside the rectangle.
    const QPointF inHandle(v.right() + 4, v.top() - 4);  // in the bottom-right L, outside the rectangle
    const QPointF otherHandle(v.left() - 4, v.bottom() + 4);

    QImage before = render(Qt::white);
    const QRgb plain = at(before, inHandle.x(), inHandle.y());
    // Handles are drawn over the dimming, so before any hover this point stays white.
    EXPECT_EQ(plain, qRgb(255, 255, 255));  // handles are not dimmed

    // Hovering sets zone 3 and turns that handle red, while the other handles stay white.
    hover(inHandle);
    EXPECT_EQ(view->cropTool()->zone(), 3);
    QImage lit = render(Qt::white);
    const QRgb red = at(lit, inHandle.x(), inHandle.y());
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 160);
    EXPECT_EQ(at(lit, otherHandle.x(), otherHandle.y()), qRgb(255, 255, 255));

    // Moving inside clears the highlight.
    hover(v.center());
    EXPECT_EQ(view->cropTool()->zone(), 1);
    EXPECT_EQ(at(render(Qt::white), inHandle.x(), inHandle.y()), qRgb(255, 255, 255));
}

TEST_F(CropToolTest, OutsideEditModeOrWithoutACropTheMouseGoesToThePlayerView)
{
    struct Case
    {
        int32_t playerMode;
        int32_t cropType;
    };
    // Player mode 0, or CropTypeNone in mode 1: in both cases the overlay ignores the mouse.
    for (const Case c : {Case{0, CropTypeFree}, Case{1, CropTypeNone}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.playerMode << " crop " << c.cropType);
        make();
        view->setCropRect(QRectF(200, 100, 400, 300));
        view->setCropMode(c.cropType);
        view->setPlayerMode(c.playerMode);
        delegate.reports.clear();
        press(QPointF(500, 300));
        drag(QPointF(520, 320));
        hover(QPointF(520, 320));
        release(QPointF(520, 320));
        // The press, and the drag and the hover as two moves, reach the parent; the release is not
        // counted because ParentView counts only presses and moves.
        EXPECT_EQ(parent->presses, 1);
        EXPECT_EQ(parent->moves, 2);
        EXPECT_FALSE(view->isClicking());
        // With CropTypeNone the tool is removed, so rect() is empty; otherwise the stored
        // rectangle is untouched.
        EXPECT_EQ(rect(), c.cropType == CropTypeNone ? QRectF() : QRectF(200, 100, 400, 300));
        EXPECT_TRUE(delegate.reports.empty());
    }
}

TEST_F(CropToolTest, DrawingDimsOutsideAndLeavesTheRectangleAndItsBorderClear)
{
    make();
    restore(QRectF(200, 100, 400, 300), CropTypeFree);
    const QRectF v = toView(QRectF(200, 100, 400, 300));  // L 107, B 57, R 307, T 207
    const QImage image = render(Qt::white);
    // Black at 0.7 over white: 255 - 179 = 76.
    const int dimmed = 255 - qRound(0.7 * 255);  // white under black at 0.7
    struct Case
    {
        const char* where;
        QPointF p;
        int grey;  // each channel
    };
    // The half-unit points fall inside the one-pixel lines of the border, just below the
    // rectangle's lower edge.
    const Case cases[] = {
        {"inside", v.center(), 255},
        {"inside near the corner", {v.left() + 3, v.top() + 3}, 255},
        {"far left", {20, 150}, dimmed},
        {"far right", {600, 150}, dimmed},
        {"below", {200, 20}, dimmed},
        {"above", {200, 300}, dimmed},
        {"bottom band between the handles", {200, v.top() - 4}, dimmed},
        {"left band between the handles", {v.left() - 5, 130}, dimmed},
        {"white frame", {200, v.top() - 0.5}, 255},
        {"grey frame", {200, v.top() - 1.5}, 171},
        {"outside the picture, in the inset", {3, 3}, dimmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QRgb px = at(image, c.p.x(), c.p.y());
        EXPECT_NEAR(qRed(px), c.grey, 2);
        EXPECT_EQ(qRed(px), qGreen(px));
        EXPECT_EQ(qGreen(px), qBlue(px));
    }

    // The overlay itself is transparent where it does not dim.
    QImage alone(view->size(), QImage::Format_ARGB32);
    alone.fill(Qt::transparent);
    view->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(at(alone, v.center().x(), v.center().y())), 0);
    EXPECT_NEAR(qAlpha(at(alone, 20, 150)), 178, 2);

    // Without a rectangle nothing is drawn at all.
    view->setCropMode(CropTypeNone);
    const QImage none = render(Qt::white);
    EXPECT_EQ(at(none, 20, 150), qRgb(255, 255, 255));
}

// Polls until done returns true or the timeout passes; tests wait up to 15000 by default.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

// Loaded synchronously, so the frame size and other values are known before the wrapper is flushed
// with the item.
LSMediaPtr loadedMedia(const QString& path)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    m->loadValuesSynchronously();
    return m;
}

// The overlay as the player wrapper makes it in the edit window, over a
// real picture; it follows each item the wrapper loads. Saves a picture of
// the preview with its crop into $TRELVIO_TEST_OUT when that is set.
TEST(CropOverlayInPlayer, LiesOverThePictureAndFollowsEveryItem)
{
    {
        // The wrapper builds its own crop overlay; mode 1 is the edit mode that lets the overlay
        // take the mouse.
        LSMediaPlayer wrapper(false);
        wrapper.setPlayerMode(1);
        LSMediaPtr wide = loadedMedia(TestMedia::anamorphic());  // 720x576 at 16:9
        // The 4:3 preset for this frame as fitted in the presets test, restored as the item's
        // stored crop.
        wide->rcCroped = QRectF(90, 0, 540, 576);
        wide->eumCropType = CropType4x3;
        wrapper.flushPlayerWithMedia(wide);
        RecordingCropDelegate delegate;
        // Set after the flush, so the only report checked comes from the later setCropMode call.
        wrapper.setCropDelegate(&delegate);
        // The cast checks that the wrapper's crop view is this overlay type before its crop
        // members are used.
        auto* overlay = dynamic_cast<ZKCropVideoPlayerView*>(wrapper.cropView());
        ASSERT_NE(overlay, nullptr);
        LSAVPlayerActionView* playerView = wrapper.playerView();
        playerView->resize(654, 374);
        playerView->show();
        EXPECT_EQ(overlay->geometry(), playerView->rect());
        EXPECT_EQ(overlay->frameSize(), QSizeF(720, 576));
        EXPECT_EQ(overlay->cropType(), CropType4x3);
        EXPECT_EQ(overlay->cropTool()->croppingRect(), QRectF(90, 0, 540, 576));

        // The picture rectangle is empty until the first frame is shown; pausing then keeps the
        // geometry still.
        ASSERT_TRUE(waitUntil([&] { return !playerView->pictureRect().isEmpty(); }));
        wrapper.pause();
        // The overlay's picture is where the player view shows it.
        EXPECT_EQ(overlay->imageRect(overlay->origenImgSize()),
                  QRectF(playerView->pictureRect().x(), playerView->height() - playerView->pictureRect().bottom(),
                         playerView->pictureRect().width(), playerView->pictureRect().height()));

        const QByteArray out = qgetenv("TRELVIO_TEST_OUT");
        if (!out.isEmpty()) {
            // A smaller 4:3 rectangle with its bottom-right handle under the pointer.
            overlay->setCropRect(QRectF(150, 120, 360, 384));  // 4:3 on screen
            overlay->setCropModeNoFit(CropType4x3);
            // (510, 120) is the rectangle's right end and lower edge. Adding (3, -3) moves the
            // point right and down, into the bottom-right handle.
            const QPointF corner = overlay->imageToViewTransformMatrix().map(QPointF(510, 120)) + QPointF(3, -3);
            const QPointF local(corner.x(), overlay->height() - corner.y());
            QMouseEvent move(QEvent::MouseMove, local, overlay->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(overlay, &move);
            EXPECT_EQ(overlay->cropTool()->zone(), 3);
            QDir().mkpath(QString::fromLocal8Bit(out));
            EXPECT_TRUE(playerView->grab().save(QDir(QString::fromLocal8Bit(out)).filePath("crop-overlay.png")));
        }

        // The next item has another size: the same overlay takes it.
        LSMediaPtr small = loadedMedia(TestMedia::counterClip());  // 320x240
        small->rcCroped = QRectF(10, 20, 100, 50);                  // top-left origin
        small->eumCropType = CropTypeFree;
        wrapper.flushPlayerWithMedia(small);
        // The wrapper keeps the same overlay and gives it the new frame size.
        EXPECT_EQ(wrapper.cropView(), overlay);
        EXPECT_EQ(overlay->frameSize(), QSizeF(320, 240));
        EXPECT_EQ(overlay->cropTool()->croppingRect(), QRectF(10, 240 - 20 - 50, 100, 50));
        // 16:9 in 320x240 is 320 by 320 * 9 / 16 = 180 at y (240 - 180) / 2 = 30; the item's
        // stored type follows.
        wrapper.setCropMode(CropType16x9);
        EXPECT_EQ(delegate.reports.back(), QRectF(0, 30, 320, 180));
        EXPECT_EQ(small->eumCropType, CropType16x9);
    }
}

}  // namespace
