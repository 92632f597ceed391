// The player view, its action view and the player wrapper on the offscreen
// platform: picture layout (crop, padding, aspect, watermark), every
// reported action, and the wrapper's two modes.
#include "support/TestWait.h"
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/ZKAVPlayerView.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

LSMediaPtr loadedMedia(const QString& path)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    m->loadValuesSynchronously();
    return m;
}

// A player paused on its first picture.
std::unique_ptr<ZKAVPlayer> pausedPlayer(const QString& path)
{
    // The asset loads its values synchronously before the item is built, so the player starts with
    // its tracks already known.
    auto asset = std::make_shared<ZKAVURLAsset>();
    asset->filePath = path;
    asset->loadValuesSynchronously();
    auto player = ZKAVPlayer::playerWithPlayerItem(ZKAVPlayerItem::playerItemWithAsset(asset), false);
    player->pause();
    // Pausing can leave a seek running; waiting until it ends means curDisplayingImage holds the
    // first picture when the caller checks it.
    waitUntil([&] { return !player->isSeeking(); });
    return player;
}

QImage rendered(QWidget& view)
{
    // The image is filled with green first, so any pixel the view leaves unpainted shows up as
    // green in the checks.
    QImage out(view.size(), QImage::Format_RGB32);
    out.fill(Qt::green);
    view.render(&out);
    return out;
}

// Base fixture with no setup of its own; the action-view and wrapper fixtures derive from it.
class PlayerViewTest : public ::testing::Test
{
protected:
};

TEST_F(PlayerViewTest, PictureKeepsTheDisplayShapeInsideThePaddingAndShowsOnlyTheCrop)
{
    // 720x576 stored pixels shown at 16:9.
    auto player = pausedPlayer(TestMedia::anamorphic());
    ASSERT_FALSE(player->curDisplayingImage().isNull());
    ZKAVPlayerView view(QRect(0, 0, 640, 480));
    view.setZkPlayer(player.get());
    struct Case
    {
        QRectF crop;  // bottom-left origin
        QSizeF padding;
        QRectF source;  // top-left origin
        QRectF target;
    };
    // Worked example for the first two cases: 720x576 shown at 16:9 is 1024x576 on screen. Fitted
    // to 640 wide it becomes 640x360, with its top at (480 - 360) / 2 = 60. With 7 pixels of
    // padding on each side the room is 626x466, so the width binds: 626 * 9 / 16 = 352.125 high,
    // with its top at 240 - 352.125 / 2 = 63.9375.
    const std::vector<Case> cases{
        {QRectF(), QSizeF(0, 0), QRectF(0, 0, 720, 576), QRectF(0, 60, 640, 360)},
        {QRectF(), QSizeF(7, 7), QRectF(0, 0, 720, 576), QRectF(7, 63.9375, 626, 352.125)},
        // The lower-left quarter: 360x288 pixels shown 512x288, i.e. 16:9.
        {QRectF(0, 0, 360, 288), QSizeF(0, 0), QRectF(0, 288, 360, 288), QRectF(0, 60, 640, 360)},
        // A tall strip: 90x576 pixels, 128x576 on screen.
        {QRectF(630, 0, 90, 576), QSizeF(0, 0), QRectF(630, 0, 90, 576), QRectF(266.666, 0, 106.666, 480)},
        // A crop reaching outside the frame keeps only what lies inside.
        {QRectF(700, 500, 100, 100), QSizeF(0, 0), QRectF(700, 0, 20, 76), QRectF()},
    };
    for (const Case& c : cases) {
        // The crop and padding are set again for each case, so no case depends on the one before
        // it.
        view.setCropRect(c.crop);
        view.setXyPadding(c.padding.width(), c.padding.height());
        EXPECT_EQ(view.sourceRect(), c.source) << c.crop.x() << "," << c.crop.y();
        // The strip's 90 stored columns are 90 * 1024 / 720 = 128 wide on screen. Fitted by height
        // to 480, that is 106.666 wide, starting at (640 - 106.666) / 2 = 266.666. The
        // out-of-frame crop has a null target, so only its source is checked: it is clipped to
        // 700..720 by 500..576, and flipped to a top-left y of 576 - 500 - 76 = 0.
        if (!c.target.isNull()) {
            const QRectF t = view.pictureRect();
            EXPECT_NEAR(t.x(), c.target.x(), 0.01);
            EXPECT_NEAR(t.width(), c.target.width(), 0.01);
            EXPECT_NEAR(t.height(), c.target.height(), 0.01);
            // The vertical centre is checked instead of y, so each case must keep the picture
            // centred in the 480-high view.
            EXPECT_NEAR(t.center().y(), 240, 0.01);
        }
    }
    // What is drawn: black bands around the picture, none of the background.
    view.setCropRect(QRectF());
    view.setXyPadding(0, 0);
    const QImage shot = rendered(view);
    // Row 20 lies above the picture, which starts at y 60, so it must be the black band and not
    // the green fill.
    EXPECT_EQ(shot.pixelColor(320, 20), QColor(Qt::black));
    // The centre lies inside the picture, so any colour other than green shows that the frame was
    // drawn there.
    EXPECT_NE(shot.pixelColor(320, 240), QColor(Qt::green));
}

TEST_F(PlayerViewTest, TheWatermarkCoversTheFrameAndIsCutLikeThePicture)
{
    auto player = pausedPlayer(TestMedia::counterClip());  // 320x240
    ZKAVPlayerView view(QRect(0, 0, 320, 240));
    view.setZkPlayer(player.get());
    // Opaque red over the frame's left half, clear elsewhere, at half size.
    QImage mark(160, 120, QImage::Format_ARGB32_Premultiplied);
    // The mark is half the frame's size, so the view must scale it over the whole frame: 80 red
    // columns out of 160 cover the frame's left half.
    mark.fill(Qt::transparent);
    QPainter(&mark).fillRect(0, 0, 80, 120, Qt::red);
    view.setWaterMarkImage(mark);
    // The watermark is kept at the size it was given and is not resized to the view.
    EXPECT_EQ(view.waterMarkImage().size(), mark.size());
    QImage shot = rendered(view);
    EXPECT_EQ(shot.pixelColor(40, 120), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(280, 120), QColor(Qt::red));

    // Cropped to the right half, the red is gone; cropped to the left
    // half, it fills the view.
    view.setCropRect(QRectF(160, 0, 160, 240));
    // Under the right-half crop, view x 160 maps to frame x 240, outside the red half.
    shot = rendered(view);
    EXPECT_NE(shot.pixelColor(160, 120), QColor(Qt::red));
    view.setCropRect(QRectF(0, 0, 160, 240));
    // Under the left-half crop, view x 100 maps to frame x 50, inside the red half, so the
    // watermark is cut and scaled along with the picture.
    shot = rendered(view);
    EXPECT_EQ(shot.pixelColor(100, 120), QColor(Qt::red));
}

TEST_F(PlayerViewTest, SoundShowsItsCoverOrAMusicPictureAndNoPlayerShowsBlack)
{
    ZKAVPlayerView view(QRect(0, 0, 200, 150));
    // With no player set, the view paints only black.
    EXPECT_EQ(rendered(view).pixelColor(100, 75), QColor(Qt::black));

    auto plain = pausedPlayer(TestMedia::audioOnly());
    view.setZkPlayer(plain.get());
    const QImage music = rendered(view);
    // Counts the non-black pixels; more than 100 means some picture was drawn for the sound-only
    // item, even though pictureRect stays empty for want of a video frame.
    int lit = 0;
    for (int y = 0; y < music.height(); ++y)
        for (int x = 0; x < music.width(); ++x)
            lit += music.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(lit, 100);
    EXPECT_TRUE(view.pictureRect().isEmpty());

    auto covered = pausedPlayer(TestMedia::audioWithCover());
    view.setZkPlayer(covered.get());
    // A square cover, fitted by its own shape, never cropped.
    view.setCropRect(QRectF(0, 0, 10, 10));
    // The source is the cover's own 200x200 rectangle despite the 10x10 crop. Fitted into 200x150,
    // it becomes 150x150 at x = (200 - 150) / 2 = 25.
    EXPECT_EQ(view.sourceRect(), QRectF(0, 0, 200, 200));
    EXPECT_EQ(view.pictureRect(), QRectF(25, 0, 150, 150));

    covered.reset();  // the view forgets a player that goes away
    EXPECT_EQ(view.zkPlayer(), nullptr);
    // Once the player is gone, the view draws black again, just as with no player.
    EXPECT_EQ(rendered(view).pixelColor(100, 75), QColor(Qt::black));
}

// Records every action in order.
class Recorder : public QObject, public P_ZKPlayerViewAction
{
public:
    // Each override only appends a tag, so tests compare the whole ordered list of actions the
    // view reported.
    void mouseDownOnPlayerView(LSAVPlayerActionView*, QMouseEvent*) override { log.push_back("down"); }
    void mouseDoubleClickedOnPlayerView() override { log.push_back("double"); }
    void mouseMovedOnPlayerView(LSAVPlayerActionView*, QMouseEvent*) override { log.push_back("moved"); }
    void mouseDraggedOnPlayerView(LSAVPlayerActionView*, QMouseEvent*) override { log.push_back("dragged"); }
    void mouseUpOnPlayerView(LSAVPlayerActionView*, QMouseEvent*) override { log.push_back("up"); }
    void mouseEnteredPlayerView(LSAVPlayerActionView*, QEvent*) override { log.push_back("entered"); }
    void mouseExitedPlayerView(LSAVPlayerActionView*, QEvent*) override { log.push_back("exited"); }
    void mouseEnterCtlPlayerView(LSAVPlayerActionView*, QEvent*) override { log.push_back("enterCtl"); }
    void spaceKeyDown() override { log.push_back("space"); }
    void escKeyDown() override { log.push_back("esc"); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // Swapping with an empty vector returns everything logged so far and empties the log, so
        // each check sees only the actions since the previous take.
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

// A delegate that implements only what the main window implements.
class PartialDelegate : public P_ZKPlayerViewAction
{
public:
    // Only space is overridden. PartialDelegate can be instantiated, so the interface's other
    // members have bodies, and the escape and mouse press sent below fall to those.
    void spaceKeyDown() override { ++spaces; }
    int spaces = 0;
};

class ActionViewTest : public PlayerViewTest
{
protected:
    void SetUp() override
    {
        PlayerViewTest::SetUp();
        // The 400x300 size is the frame the edge cases of the leave test are measured against.
        view = std::make_unique<LSAVPlayerActionView>(QRect(0, 0, 400, 300));
        view->setActionDelegate(&recorder);
        view->show();
        view->activateWindow();
        QApplication::setActiveWindow(view.get());
        // Key and mouse handling are tested while the application reports itself active. The wait
        // gives up after 2 seconds, and the mouse test asserts the state itself.
        waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
        recorder.take();  // whatever showing the window under the pointer told
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The global position is mapped from the local one, so both positions in the event agree.
        QMouseEvent e(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    bool key(int code, bool autoRepeat = false)
    {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(view.get(), &e);
        // Returns whether the view accepted the press, which is how the key tests tell handled
        // keys from keys passed on.
        return e.isAccepted();
    }

    // The recorder is declared before the view, so the view is destroyed first while its delegate
    // still exists.
    Recorder recorder;
    std::unique_ptr<LSAVPlayerActionView> view;
};

TEST_F(ActionViewTest, MouseActionsReachTheDelegate)
{
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    // Expected mapping: a press gives down, a move with the left button held gives dragged, a
    // release gives up, a double-click gives double, the second release gives up, a move with no
    // button gives moved, and the enter event gives entered.
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {20, 10}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {20, 10}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, {20, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {20, 10}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);
    QEnterEvent enter({5, 5}, {5, 5}, view->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"down", "dragged", "up", "double", "up", "moved", "entered"}));
}

TEST_F(ActionViewTest, LeavingOntoSomethingOverTheViewIsToldApart)
{
    struct Case
    {
        QPointF at;  // top-left origin, the view is 400 x 300
        const char* reported;
    };
    const std::vector<Case> cases{
        {{1, 150}, "exited"},         // at the left edge
        {{200, 299}, "exited"},       // at the bottom edge (1 from the bottom)
        {{200, 150}, "enterCtl"},     // inside: onto a control lying over the view
        {{2, 297.5}, "enterCtl"},     // just clear of both edges
        {{399.5, 150}, "exited"},     // at the right edge
        {{200, 0.5}, "exited"},       // at the top edge
        {{-30, 150}, "exited"},       // outside
    };
    for (const Case& c : cases) {
        QEvent leave(QEvent::Leave);
        // pointerLeft takes the position directly, so each case tests the edge rule without moving
        // the real cursor. A point 1 pixel or less from an edge reports exited, while points 2
        // from the left and 2.5 from the bottom report enterCtl.
        view->pointerLeft(c.at, &leave);
        EXPECT_EQ(recorder.take(), std::vector<std::string>{c.reported}) << c.at.x() << "," << c.at.y();
    }
    // A real leave event reads the pointer's position.
    QCursor::setPos(view->mapToGlobal(QPoint(200, 150)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"enterCtl"});
}

TEST_F(ActionViewTest, SpaceAndEscAreAlwaysHandledOtherKeysGoOn)
{
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(key(Qt::Key_A));
    EXPECT_FALSE(key(Qt::Key_Return));
    // A held key is still accepted, but the log below shows only one space, so repeats are not
    // reported.
    EXPECT_TRUE(key(Qt::Key_Space, true));  // a held key: handled, told once
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"space", "esc"}));

    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier);
    // The event is ignored first, so acceptance afterwards can only come from the view claiming
    // space as its own key.
    shortcut.ignore();
    QApplication::sendEvent(view.get(), &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());

    // With no delegate, space and escape are still accepted and other keys still pass on.
    view->setActionDelegate(nullptr);
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(key(Qt::Key_A));

    PartialDelegate partial;
    view->setActionDelegate(&partial);
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(key(Qt::Key_Escape));
    // Escape and the mouse press go to members PartialDelegate does not override; only the single
    // space press reaches its counter.
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(partial.spaces, 1);
    // The view takes focus both by tab and by click, so it can receive the keys tested above.
    EXPECT_TRUE(view->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(view->focusPolicy() & Qt::ClickFocus);
}

TEST_F(ActionViewTest, TrackingFollowsTheBoundsAndADeadDelegateIsForgotten)
{
    EXPECT_EQ(view->trackArea(), view->rect());
    view->resize(500, 200);
    EXPECT_EQ(view->trackArea(), QRect(0, 0, 500, 200));
    // Repeated updates must leave a single area that still matches the bounds.
    for (int i = 0; i < 3; ++i)
        view->updateTrackingAreas();
    EXPECT_EQ(view->trackArea(), QRect(0, 0, 500, 200));

    QWidget overlay;
    // The overlay becomes the view's child and is kept filling the view on every resize.
    view->addResizingSubview(&overlay);
    EXPECT_EQ(overlay.parentWidget(), view.get());
    view->resize(320, 180);
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 320, 180));
    // Detached before the local widget goes out of scope.
    overlay.setParent(nullptr);

    // Recorder is a QObject, so its destruction can be noticed. The view reports a null delegate
    // afterwards, and the press below must find no delegate to call.
    auto gone = std::make_unique<Recorder>();
    view->setActionDelegate(gone.get());
    EXPECT_EQ(view->actionDelegate(), gone.get());
    gone.reset();
    EXPECT_EQ(view->actionDelegate(), nullptr);
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);  // nothing to tell
}

// Records what the wrapper asks of the crop overlay.
class FakeCropView : public QWidget, public P_ZKCropVideoView
{
public:
    FakeCropView(QWidget* parent, QSizeF size, ZKAVRational ratio)
        : QWidget(parent)
        , videoSize(size)
        , ratio(ratio)
    {
    }
    // The fake is its own widget, so the wrapper parents and positions it directly.
    QWidget* cropWidget() override { return this; }
    // Each call is logged as a tag plus its argument, so tests check both the order of calls and
    // their values.
    void setPlayerMode(int32_t mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void setCropMode(int32_t type) override { calls.push_back("crop " + std::to_string(type)); }
    void setCropModeNoFit(int32_t type) override { calls.push_back("nofit " + std::to_string(type)); }
    void setCropRect(const QRectF& r) override
    {
        rect = r;
        calls.push_back("rect");
    }
    void setCropDelegate(PlayerViewCropDelegate*) override { calls.push_back("delegate"); }

    // The frame size and display ratio the wrapper passed to the factory, kept for the tests to
    // inspect.
    QSizeF videoSize;
    ZKAVRational ratio;
    QRectF rect;
    std::vector<std::string> calls;
};

class MediaPlayerTest : public PlayerViewTest
{
protected:
    // The crop overlays of the fixture's players: fakes that record what
    // the player asks of them.
    ZKCropVideoViewFactory fakeCropViews()
    {
        // Each creation is counted and recorded in last. last is a QPointer, so it turns null once
        // the wrapper deletes the overlay.
        return [this](QWidget* parent, const QRect& frame, const QSizeF& size, ZKAVRational ratio) {
            ++made;
            auto* v = new FakeCropView(parent, size, ratio);
            v->setGeometry(frame);
            last = v;
            return v;
        };
    }

    int made = 0;
    QPointer<FakeCropView> last;
};

TEST_F(MediaPlayerTest, BeforeAnyItemThereIsNothingToShow)
{
    LSMediaPlayer wrapper(false, fakeCropViews());
    // Before any item: mode 0, no player, no picture and state 0. Play, seek and stop must do
    // nothing harmful.
    EXPECT_EQ(wrapper.playerMode(), 0);
    EXPECT_EQ(wrapper.player(), nullptr);
    EXPECT_TRUE(wrapper.curDisplayingImage().isNull());
    EXPECT_TRUE(wrapper.curDisplayingImageData().isEmpty());
    EXPECT_EQ(wrapper.playbackState(), 0);
    EXPECT_FALSE(wrapper.playbackFinished());
    wrapper.play();
    wrapper.seekto(3);
    wrapper.stopPlayer();
    // The view exists from construction at 640x480, and every call returns the same one.
    EXPECT_EQ(wrapper.playerView()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(wrapper.playerView(), wrapper.playerView());
}

TEST_F(MediaPlayerTest, PreviewShowsOnlyTheCroppedPartWithTheWatermark)
{
    LSMediaPlayer wrapper(false, fakeCropViews());
    LSMediaPtr m = loadedMedia(TestMedia::counterClip());  // 320x240
    // This crop is given with a top-left origin; the view stores it with a bottom-left origin, y =
    // 240 - 20 - 50 = 170, and sourceRect flips it back to (10, 20, 100, 50).
    m->rcCroped = QRectF(10, 20, 100, 50);                   // top-left origin
    m->eumCropType = CropTypeFree;
    m->resultWaterMarkImg = QImage(320, 240, QImage::Format_ARGB32_Premultiplied);
    wrapper.flushPlayerWithMedia(m);
    EXPECT_EQ(wrapper.curMedia(), m);
    EXPECT_EQ(wrapper.playbackState(), 1);  // plays by itself
    EXPECT_DOUBLE_EQ(wrapper.player()->volume(), 128.0);
    // Preview mode creates no crop overlay, so the factory is never called.
    EXPECT_EQ(wrapper.cropView(), nullptr);
    EXPECT_EQ(made, 0);
    LSAVPlayerActionView* view = wrapper.playerView();
    EXPECT_EQ(view->zkPlayer(), wrapper.player());
    EXPECT_EQ(view->cropRect(), QRectF(10, 240 - 20 - 50, 100, 50));
    EXPECT_EQ(view->xyPadding(), QSizeF(0, 0));
    EXPECT_EQ(view->waterMarkImage().size(), QSize(320, 240));
    EXPECT_EQ(m->eumCropType, CropTypeFree);

    // Waits for the first decoded picture before checking the source rectangle and the encoded
    // image.
    ASSERT_TRUE(waitUntil([&] { return !wrapper.curDisplayingImage().isNull(); }));
    EXPECT_EQ(view->sourceRect(), QRectF(10, 20, 100, 50));
    const QByteArray jpeg = wrapper.curDisplayingImageData();
    ASSERT_GE(jpeg.size(), 2);
    // The bytes FF D8 are the JPEG start-of-image marker, so the image data is JPEG-encoded.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);

    wrapper.pause();
    // The state reads 2 once paused, 1 again after the toggle, and 3 once the end time is reached.
    EXPECT_EQ(wrapper.playbackState(), 2);
    wrapper.seekto(1.0);
    EXPECT_DOUBLE_EQ(wrapper.currentPlaybackTime(), 1.0);
    wrapper.togglePlayPause();
    EXPECT_EQ(wrapper.playbackState(), 1);
    wrapper.setVolume(20);
    EXPECT_DOUBLE_EQ(wrapper.player()->volume(), 20.0);
    // With playback resumed from the 1.0 seek, it stops at exactly 1.2 seconds and is then
    // reported as finished.
    wrapper.setPlaybackEndTime(1.2);
    ASSERT_TRUE(waitUntil([&] { return wrapper.playbackFinished(); }));
    EXPECT_EQ(wrapper.playbackState(), 3);
    EXPECT_DOUBLE_EQ(wrapper.currentPlaybackTime(), 1.2);
    // Stopping keeps state 3 but clears the finished flag.
    wrapper.stopPlayer();
    EXPECT_EQ(wrapper.playbackState(), 3);
    EXPECT_FALSE(wrapper.playbackFinished());
}

TEST_F(MediaPlayerTest, CropModeShowsTheWholeFrameInsetWithTheOverlayOverIt)
{
    LSMediaPlayer wrapper(false, fakeCropViews());
    // Mode 1 is set before the first item, so flushing that item creates the overlay.
    wrapper.setPlayerMode(1);
    LSMediaPtr m = loadedMedia(TestMedia::anamorphic());  // 720x576 at 16:9
    m->rcCroped = QRectF(0, 0, 360, 288);
    m->eumCropType = CropType4x3;
    wrapper.flushPlayerWithMedia(m);
    ASSERT_EQ(made, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(wrapper.cropView(), last.data());
    EXPECT_EQ(last->parentWidget(), wrapper.playerView());
    EXPECT_EQ(last->geometry(), wrapper.playerView()->rect());
    EXPECT_EQ(last->videoSize, QSizeF(720, 576));
    EXPECT_EQ(last->ratio, (ZKAVRational{16, 9}));
    // The wrapper sets the mode, then the rectangle, then the item's crop type through the no-fit
    // call; CropType4x3 is logged as 1.
    EXPECT_EQ(last->calls, (std::vector<std::string>{"mode 1", "rect", "nofit 1"}));
    // The overlay gets the crop flipped to a bottom-left origin: 576 - 0 - 288 = 288.
    EXPECT_EQ(last->rect, QRectF(0, 576 - 288, 360, 288));
    // In crop mode the view shows the whole frame, with an empty crop, inset by 7 pixels on each
    // side, while the overlay carries the crop.
    EXPECT_EQ(wrapper.playerView()->cropRect(), QRectF());
    EXPECT_EQ(wrapper.playerView()->xyPadding(), QSizeF(7, 7));
    wrapper.playerView()->show();
    wrapper.playerView()->resize(800, 450);
    // The overlay follows the view's new size.
    EXPECT_EQ(last->geometry(), QRect(0, 0, 800, 450));

    // Calls for the overlay go through; the crop type lands in the item.
    last->calls.clear();
    wrapper.setCropMode(CropType16x9);
    wrapper.setCropModeNoFit(CropTypeFree);
    wrapper.setCropRect(QRectF(1, 2, 3, 4));
    wrapper.setCropDelegate(nullptr);
    // CropType16x9 is logged as 2 and CropTypeFree as 3; each call reaches the overlay unchanged.
    EXPECT_EQ(last->calls, (std::vector<std::string>{"crop 2", "nofit 3", "rect", "delegate"}));
    // The item ends up with CropTypeFree, the type given by the last crop-type call.
    EXPECT_EQ(m->eumCropType, CropTypeFree);

    // An item without a crop: the overlay and the item go to no crop. The
    // same overlay serves every later item.
    LSMediaPtr plain = loadedMedia(TestMedia::counterClip());
    plain->eumCropType = CropType16x9;  // stale: the zero rectangle wins
    last->calls.clear();
    wrapper.flushPlayerWithMedia(plain);
    // No new overlay is made; the existing one is reset instead.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(last->calls, (std::vector<std::string>{"mode 1", "rect", "crop 0"}));
    EXPECT_EQ(last->rect, QRectF());
    EXPECT_EQ(plain->eumCropType, CropTypeNone);

    // Back to preview: the overlay goes away and the crop shows directly.
    wrapper.setPlayerMode(0);
    EXPECT_EQ(wrapper.playerView()->xyPadding(), QSizeF(0, 0));
    wrapper.flushPlayerWithMedia(m);
    EXPECT_EQ(wrapper.cropView(), nullptr);
    // The old overlay's deletion is deferred, so deferred deletes are delivered before last is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(last);
    // Back in preview, the item's crop goes straight to the view, flipped: 576 - 0 - 288 = 288.
    EXPECT_EQ(wrapper.playerView()->cropRect(), QRectF(0, 288, 360, 288));
}

TEST_F(MediaPlayerTest, SoundOnlyItemsPlayWithoutCropOrWatermark)
{
    LSMediaPlayer wrapper(false, fakeCropViews());
    wrapper.setPlayerMode(1);
    LSMediaPtr video = loadedMedia(TestMedia::counterClip());
    video->rcCroped = QRectF(0, 0, 100, 100);
    video->resultWaterMarkImg = QImage(320, 240, QImage::Format_ARGB32_Premultiplied);
    wrapper.flushPlayerWithMedia(video);
    ASSERT_NE(wrapper.cropView(), nullptr);

    LSMediaPtr sound = loadedMedia(TestMedia::audioOnly());
    // The test relies on mediaType 1 for this sound-only file.
    ASSERT_EQ(sound->mediaType, 1);
    wrapper.flushPlayerWithMedia(sound);
    // Moving from a video to a sound item in crop mode removes the overlay, the crop and the
    // watermark.
    EXPECT_EQ(wrapper.cropView(), nullptr);
    EXPECT_EQ(wrapper.playerView()->cropRect(), QRectF());
    EXPECT_TRUE(wrapper.playerView()->waterMarkImage().isNull());
    EXPECT_EQ(wrapper.playbackState(), 1);
    // Playback advances past 0.1 s, yet there is still no picture and no image data.
    ASSERT_TRUE(waitUntil([&] { return wrapper.currentPlaybackTime() > 0.1; }));
    EXPECT_TRUE(wrapper.curDisplayingImage().isNull());
    EXPECT_TRUE(wrapper.curDisplayingImageData().isEmpty());
}

TEST_F(MediaPlayerTest, TheWrapperTakesItsViewAlongWhenItGoes)
{
    QWidget box;
    Recorder delegate;
    QPointer<LSAVPlayerActionView> view;
    {
        LSMediaPlayer wrapper(false, fakeCropViews());
        wrapper.flushPlayerWithMedia(loadedMedia(TestMedia::counterClip()));
        wrapper.setActionDelegate(&delegate);
        view = wrapper.playerView();
        // The view is moved into a foreign parent to check that the wrapper still reclaims it when
        // it goes.
        view->setParent(&box);
        EXPECT_EQ(view->actionDelegate(), &delegate);
    }
    // After the wrapper's scope ends, the view still exists but has no parent, no delegate and no
    // player, and its deletion is deferred until the events below are delivered.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_EQ(view->actionDelegate(), nullptr);
    EXPECT_EQ(view->zkPlayer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
}

}  // namespace
