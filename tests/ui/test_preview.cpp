// The main window's preview driven on the offscreen platform with generated
// clips: playing, pausing and stopping, the trimmed range, the play bar and
// its seek throttle, volume, full screen with its control panel, and
// snapshots shown in a fake file manager on a private bus.
#include "App/AppController.h"
#include "Common/WindowController/MainWndController.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/SettingsKeys.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/MainTableView.h"
#include "Views/ProgressSliderView.h"
#include "Views/ZKPlayerCtlWnd.h"
#include "support/DBusTestBus.h"
#include "support/TestMedia.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using DBusTest::waitUntil;

// 90 s at 160x120, 5 pictures a second, a key frame every second: cheap to
// make and to seek anywhere.
QString longClip()
{
    return TestMedia::make(QStringLiteral("preview_90s.mp4"),
                           {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc2=size=160x120:rate=5:duration=90"), QStringLiteral("-c:v"),
                            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                            QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p")});
}

LSMediaPtr loadedItem(const QString& path, const QString& name, double trimStart, double trimLength)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    m->loadValuesSynchronously();
    m->strOutFileName = name;
    m->dTrimStart = trimStart;
    m->dTrimLength = trimLength < 0 ? m->duration - trimStart : trimLength;
    return m;
}

// Mean difference of two pictures of one size, per colour channel (0..255).
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

void key(QWidget* widget, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class Preview : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }

    void SetUp() override
    {
        window = std::make_unique<MainWndController>(nullptr, false);
        window->services().desktop.soundOutput = false;
        window->show();
        ASSERT_TRUE(waitUntil([this] { return window->isVisible(); }));
    }

    void TearDown() override
    {
        window.reset();
    }

    ZKAVPlayer* player() const { return window->mediaPlayer() ? window->mediaPlayer()->player() : nullptr; }

    // Waits until the picture of the last seek (or the start) is on screen.
    void settle()
    {
        ASSERT_NE(player(), nullptr);
        ASSERT_TRUE(waitUntil([this] { return !player()->isSeeking(); }));
    }

    QString image(QToolButton* button) const { return button->property("image").toString(); }

    std::unique_ptr<MainWndController> window;
};

TEST_F(Preview, PlayPauseAndStopFollowThePlayerTheButtonsAndTheMenu)
{
    const LSMediaPtr a = loadedItem(longClip(), QStringLiteral("a"), 10, 10);
    const LSMediaPtr b = loadedItem(longClip(), QStringLiteral("b"), 30, 5);
    window->setAryMedias({a, b});
    ASSERT_EQ(window->selectedItem(), a);

    // Stopped: the black picture, still sliders, nothing in the label.
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
    EXPECT_FALSE(window->prgPlay()->isEnabled());
    EXPECT_EQ(window->playbackState(), 0);
    // Double click and Esc on a stopped player do nothing.
    window->mouseDoubleClickedOnPlayerView();
    window->escKeyDown();
    EXPECT_FALSE(window->isInFullscreenMode());

    // Play from the actions menu: the item's trim range, shown in the player area.
    window->updateMenuWithWillPopup();
    EXPECT_EQ(window->menuPlayItem()->text(), QStringLiteral("Play"));
    window->menuPlayItem()->trigger();
    EXPECT_EQ(window->pMedia(), a);
    EXPECT_EQ(window->playbackState(), 1);
    EXPECT_EQ(window->boxPlayerContent(), window->mediaPlayer()->playerView());
    EXPECT_TRUE(window->prgPlay()->isEnabled());
    EXPECT_DOUBLE_EQ(window->prgPlay()->dLength(), 10.0);
    EXPECT_DOUBLE_EQ(window->playerCtlWnd()->prgPlayFull()->dLength(), 10.0);
    EXPECT_NEAR(player()->currentPlaybackTime(), 10.0, 0.5);
    EXPECT_EQ(image(window->btnPlayPause()), QStringLiteral("PauseNormal"));
    EXPECT_EQ(window->btnPlayPause()->property("alternateImage").toString(), QStringLiteral("PauseHigh"));
    EXPECT_TRUE(window->timerPrg()->isActive());
    EXPECT_EQ(window->timerPrg()->interval(), 1000);
    window->updateMenuWithWillPopup();
    EXPECT_EQ(window->menuPlayItem()->text(), QStringLiteral("Pause"));

    // "Pause" in the menu pauses; Space in the player and in the list toggles.
    window->menuPlayItem()->trigger();
    EXPECT_EQ(window->playbackState(), 2);
    EXPECT_EQ(image(window->btnPlayPause()), QStringLiteral("PlayNormal"));
    EXPECT_EQ(image(window->playerCtlWnd()->btnPlayPauseFull()), QStringLiteral("PlayNormal"));
    key(window->mediaPlayer()->playerView(), Qt::Key_Space);
    EXPECT_EQ(window->playbackState(), 1);
    window->spaceKeyDown(nullptr);
    EXPECT_EQ(window->playbackState(), 2);
    window->btnPlayPause()->click();
    EXPECT_EQ(window->playbackState(), 1);

    // While playing, the preview follows the selection.
    window->selectMediaAtIndex(1);
    EXPECT_EQ(window->pMedia(), b);
    EXPECT_EQ(window->playbackState(), 1);
    EXPECT_DOUBLE_EQ(window->prgPlay()->dLength(), 5.0);
    EXPECT_NEAR(player()->currentPlaybackTime(), 30.0, 0.5);
    // The play button of another row plays that row; of the playing row, pauses.
    emit window->tbViewMedias()->playButtonClicked(0);
    EXPECT_EQ(window->pMedia(), a);
    EXPECT_EQ(window->playbackState(), 1);
    emit window->tbViewMedias()->playButtonClicked(0);
    EXPECT_EQ(window->playbackState(), 2);

    // The convert action stops the preview with the stopped picture.
    AppController app;
    app.setMainWndController(window.get());
    app.setConvertQueueHook([](MainWndController*) {});
    app.convertDown();
    EXPECT_EQ(window->playbackState(), 3);
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
    EXPECT_FALSE(window->prgPlay()->isEnabled());
    EXPECT_DOUBLE_EQ(window->prgPlay()->dCurValue(), 0.0);
    EXPECT_TRUE(window->lblCurTime()->text().isEmpty());
    EXPECT_FALSE(window->timerPrg()->isActive());
    EXPECT_EQ(image(window->btnPlayPause()), QStringLiteral("PlayNormal"));

    // While stopped, a new selection does not start playing; toggling plays it.
    window->selectMediaAtIndex(0);
    EXPECT_EQ(window->playbackState(), 3);
    window->togglePlayDown();
    EXPECT_EQ(window->pMedia(), a);
    EXPECT_EQ(window->playbackState(), 1);
}

TEST_F(Preview, PlaysOnlyTheTrimmedRangeAndStopsByItselfAtItsEnd)
{
    const LSMediaPtr m = loadedItem(longClip(), QStringLiteral("clip"), 10, 2);
    window->setAryMedias({m});
    std::vector<double> shown;
    window->togglePlayDown();
    ASSERT_NE(player(), nullptr);
    // The test makes the window's position updates itself: on a slow build the
    // window's timer could end the preview (and rewind the player) between the
    // player's own stop and the next look of the wait below.
    window->timerPrg()->stop();
    QObject::connect(player(), &ZKAVPlayer::frameChanged, player(), [&] {
        if (!player()->curDisplayingImage().isNull())
            shown.push_back(player()->displayedFrameTime());
    });
    ASSERT_TRUE(waitUntil([&] { return player()->playbackState() == 3; }));
    ASSERT_FALSE(shown.empty());
    for (double t : shown) {
        EXPECT_GE(t, 10.0 - 1e-6);
        EXPECT_LT(t, 12.0);
    }
    EXPECT_GE(shown.back(), 11.7);   // pictures 10.0, 10.2, ... 11.8
    EXPECT_NEAR(player()->currentPlaybackTime(), 12.0, 1e-6);

    // The next position update ends the preview: stopped picture, still bar.
    EXPECT_NE(window->boxPlayerContent(), window->playerStopedView());
    window->updatePlayTime();
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
    EXPECT_FALSE(window->prgPlay()->isEnabled());
    EXPECT_FALSE(window->timerPrg()->isActive());
    EXPECT_TRUE(window->lblCurTime()->text().isEmpty());
}

TEST_F(Preview, AFileThatCannotBePlayedEndsThePreviewAtTheNextUpdate)
{
    // The file went bad after it was listed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone bad.mp4"));
    ASSERT_TRUE(QFile::copy(longClip(), path));
    const LSMediaPtr m = loadedItem(path, QStringLiteral("bad"), 0, 10);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a video any more");
    file.close();
    window->setAryMedias({m});
    window->togglePlayDown();
    ASSERT_TRUE(waitUntil([&] { return window->playbackState() == 0; }));
    window->updatePlayTime();
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
    EXPECT_FALSE(window->prgPlay()->isEnabled());
    EXPECT_FALSE(window->timerPrg()->isActive());
}

TEST_F(Preview, ThePlayBarShowsThePositionInTheRangeAndSeeksWithAThrottle)
{
    const LSMediaPtr m = loadedItem(longClip(), QStringLiteral("clip"), 10, 10);
    window->setAryMedias({m});
    int64_t cpu = 1'000'000;
    window->setProcessorClock([&] { return cpu; });
    window->togglePlayDown();
    settle();

    // Each position update shows the time since the trim start over the
    // trimmed length.
    ProgressSliderView* bar = window->prgPlay();
    window->sliderViewBeginDragAt(bar, 5);
    EXPECT_EQ(window->playbackState(), 2);
    EXPECT_FALSE(window->timerPrg()->isActive());
    window->sliderViewDidChangeValue(bar, 5);
    settle();
    EXPECT_DOUBLE_EQ(player()->currentPlaybackTime(), 15.0);
    window->updatePlayTime();
    EXPECT_DOUBLE_EQ(bar->dCurValue(), 5.0);
    EXPECT_EQ(window->lblCurTime()->text(), QStringLiteral("00:00:05/00:00:10"));

    // Seeks closer than 5000 processor ticks to the last one are dropped;
    // the end of the drag always seeks.
    struct Step
    {
        int64_t ticks;
        double value;
        double expectedTime;
    };
    const std::vector<Step> steps{{1000, 6, 15}, {3999, 7, 15}, {1, 8, 18}, {4999, 2, 18}, {5000, 3, 13}};
    for (const Step& s : steps) {
        cpu += s.ticks;
        window->sliderViewDidChangeValue(bar, s.value);
        EXPECT_DOUBLE_EQ(player()->currentPlaybackTime(), s.expectedTime) << s.value;
    }
    window->sliderViewEndDragAt(bar, 4.5);
    EXPECT_DOUBLE_EQ(player()->currentPlaybackTime(), 14.5);
    EXPECT_EQ(window->playbackState(), 2);
    // A quarter of a second later it plays on, with the position updates.
    ASSERT_TRUE(waitUntil([&] { return window->playbackState() == 1; }));
    EXPECT_TRUE(window->timerPrg()->isActive());
    EXPECT_EQ(image(window->btnPlayPause()), QStringLiteral("PauseNormal"));

    // Dragging the full-screen slider moves the window's bar too.
    window->sliderViewBeginDragAt(window->playerCtlWnd()->prgPlayFull(), 7);
    window->sliderViewEndDragAt(window->playerCtlWnd()->prgPlayFull(), 7);
    EXPECT_DOUBLE_EQ(bar->dCurValue(), 7.0);
    EXPECT_EQ(window->lblCurTime()->text(), QStringLiteral("00:00:07/00:00:10"));
}

TEST_F(Preview, VolumeControlsReachThePlayer)
{
    window->setAryMedias({loadedItem(longClip(), QStringLiteral("clip"), 0, -1)});
    window->minVolumeDown();   // before any player: the control only
    EXPECT_EQ(window->slideVolume()->value(), 0);
    window->togglePlayDown();
    EXPECT_DOUBLE_EQ(player()->volume(), 0.0);   // a new player follows the control
    window->slideVolume()->setValue(64);
    EXPECT_DOUBLE_EQ(player()->volume(), 64.0);
    window->maxVolumeDown();
    EXPECT_EQ(window->slideVolume()->value(), 128);
    EXPECT_DOUBLE_EQ(player()->volume(), 128.0);
}

TEST_F(Preview, FullScreenShowsThePictureAloneWithAPanelThatHidesWhilePlaying)
{
    const LSMediaPtr a = loadedItem(longClip(), QStringLiteral("a"), 0, 20);
    const LSMediaPtr b = loadedItem(longClip(), QStringLiteral("b"), 40, 20);
    window->setAryMedias({a, b});
    window->togglePlayDown();
    LSAVPlayerActionView* view = window->mediaPlayer()->playerView();

    window->mouseDoubleClickedOnPlayerView();
    ASSERT_TRUE(window->isInFullscreenMode());
    EXPECT_EQ(view->window(), window->fullscreenHost());
    EXPECT_TRUE(window->fullscreenHost()->isFullScreen());
    EXPECT_EQ(window->windowOpacity(), 0.0);
    ZKPlayerCtlWnd* panel = window->playerCtlWnd();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowOpacity(), 1.0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(panel->x(), screen.x() + (screen.width() - panel->width()) / 2);
    EXPECT_EQ(panel->geometry().bottom(), screen.bottom() - 10);
    EXPECT_EQ(image(window->btnFullscreen()), QStringLiteral("ExitFullScreenNormal"));
    EXPECT_EQ(window->btnFullscreen()->toolTip(), QStringLiteral("Exit Full Screen Mode"));

    // Moving while playing shows the panel and arms the 3.3 s timer; when it
    // fires, panel and pointer go.
    window->mouseMovedOnPlayerView(view, nullptr);
    ASSERT_TRUE(window->timerDeactive()->isActive());
    EXPECT_TRUE(window->timerDeactive()->isSingleShot());
    EXPECT_EQ(window->timerDeactive()->interval(), 3300);
    window->deactiveFired();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowOpacity(), 0.0);
    EXPECT_EQ(view->cursor().shape(), Qt::BlankCursor);
    window->mouseMovedOnPlayerView(view, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(view->cursor().shape(), Qt::BlankCursor);

    // Paused, the panel stays: no timer, and a late one changes nothing.
    key(view, Qt::Key_Space);
    ASSERT_EQ(window->playbackState(), 2);
    window->mouseMovedOnPlayerView(view, nullptr);
    EXPECT_FALSE(window->timerDeactive()->isActive());
    window->deactiveFired();
    EXPECT_TRUE(panel->isVisible());

    // Next in the panel switches the preview and stays in full screen.
    panel->btnPlayPauseFull()->click();
    panel->btnNextFull()->click();
    EXPECT_EQ(window->pMedia(), b);
    EXPECT_TRUE(window->isInFullscreenMode());
    EXPECT_EQ(view->window(), window->fullscreenHost());
    panel->btnNextFull()->click();
    EXPECT_EQ(window->pMedia(), a);
    panel->btnPrevFull()->click();
    EXPECT_EQ(window->pMedia(), b);

    // Esc leaves full screen: the picture back in the window.
    key(view, Qt::Key_Escape);
    EXPECT_FALSE(window->isInFullscreenMode());
    EXPECT_EQ(view->window(), window.get());
    EXPECT_EQ(window->boxPlayerContent(), view);
    EXPECT_FALSE(window->fullscreenHost()->isVisible());
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(image(window->btnFullscreen()), QStringLiteral("EnterFullScreenNormal"));
    EXPECT_EQ(window->btnFullscreen()->toolTip(), QStringLiteral("Enter Full Screen Mode"));
    // Outside full screen, moving and Esc do nothing.
    window->mouseMovedOnPlayerView(view, nullptr);
    window->escKeyDown();
    EXPECT_FALSE(window->timerDeactive()->isActive());
    EXPECT_FALSE(window->isInFullscreenMode());

    // The full-screen button enters again; closing that window (as quitting
    // does) leaves, and so does the end of the preview.
    window->btnFullscreen()->click();
    ASSERT_TRUE(window->isInFullscreenMode());
    EXPECT_TRUE(window->fullscreenHost()->close());
    EXPECT_FALSE(window->isInFullscreenMode());
    EXPECT_EQ(window->boxPlayerContent(), view);
    window->btnFullscreen()->click();
    ASSERT_TRUE(window->isInFullscreenMode());
    window->stopPlayer(false);
    EXPECT_FALSE(window->isInFullscreenMode());
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
}

class PreviewSnapshot : public Preview
{
protected:
    void SetUp() override
    {
        Preview::SetUp();
        ASSERT_TRUE(bus.isValid()) << bus.error().toStdString();
        fileManager = std::make_unique<DBusTest::FakeFileManager>(bus);
        ASSERT_TRUE(fileManager->isValid());
        workspace = std::make_unique<Workspace>(bus.connect(QStringLiteral("app")));
        window->setWorkspace(workspace.get());
        ASSERT_TRUE(folder.isValid());
        UserDefaults::standardUserDefaults().setString(folder.path(), AppSnapShotFolderKey);
    }

    void TearDown() override
    {
        Preview::TearDown();
        UserDefaults::standardUserDefaults().removeObjectForKey(AppSnapShotFolderKey);
    }

    DBusTest::PrivateBus bus;
    std::unique_ptr<DBusTest::FakeFileManager> fileManager;
    std::unique_ptr<Workspace> workspace;
    QTemporaryDir folder;
};

TEST_F(PreviewSnapshot, SavesTheFrameOnScreenAsJpegNamedByThePositionAndShowsItSelected)
{
    const LSMediaPtr m = loadedItem(longClip(), QStringLiteral("clip"), 5, 80);
    window->setAryMedias({m});
    int64_t cpu = 1'000'000;
    window->setProcessorClock([&] { return cpu += 10'000; });
    window->togglePlayDown();
    // Held at 1 min 15 s after the trim start.
    window->prgPlay()->setDCurValue(75);
    window->sliderViewBeginDragAt(window->prgPlay(), 75);
    window->sliderViewDidChangeValue(window->prgPlay(), 75);
    settle();
    ASSERT_NEAR(player()->displayedFrameTime(), 80.0, 1e-6);
    EXPECT_TRUE(window->btnSnapShot()->isEnabled());
    window->btnSnapShot()->click();

    const QString path = folder.filePath(QStringLiteral("clip_00_01_15.jpg"));
    ASSERT_TRUE(QFile::exists(path));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage saved = reader.read();
    const QImage onScreen = player()->curDisplayingImage();
    ASSERT_EQ(saved.size(), onScreen.size());
    // The picture on screen, give or take the JPEG coding: much closer to it
    // than to the picture a second earlier.
    const double coding = meanDifference(saved, onScreen);
    EXPECT_LT(coding, 12.0);
    window->sliderViewDidChangeValue(window->prgPlay(), 74);
    settle();
    ASSERT_NEAR(player()->displayedFrameTime(), 79.0, 1e-6);
    EXPECT_GT(meanDifference(saved, player()->curDisplayingImage()), 2 * coding);
    window->sliderViewDidChangeValue(window->prgPlay(), 75);
    settle();

    ASSERT_TRUE(fileManager->waitForCalls(QStringLiteral("ShowItems")));
    const auto calls = fileManager->calls(QStringLiteral("ShowItems"));
    EXPECT_EQ(calls.back().arguments.value(0).toStringList(),
              QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});

    // A second snapshot at the same place replaces the file; nothing else is left.
    window->snapShotDown();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("clip_00_01_15.jpg")});
}

TEST_F(PreviewSnapshot, FileNamesKeepToTheFolderAndAnUnwritableFolderFallsBackToTheDefault)
{
    struct Case
    {
        QString outName;
        double seconds;
        QString file;
    };
    const std::vector<Case> cases{
        {QStringLiteral("clip"), 75, QStringLiteral("clip_00_01_15.jpg")},
        {QStringLiteral("clip"), 0, QStringLiteral("clip_00_00_00.jpg")},
        {QStringLiteral("a b"), 3725.4, QStringLiteral("a b_01_02_05.jpg")},
        {QStringLiteral("../up"), 1, QStringLiteral(".._up_00_00_01.jpg")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWndController::snapshotFileName(c.outName, c.seconds), c.file) << c.outName.toStdString();

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setString(folder.filePath(QStringLiteral("missing/deeper")), AppSnapShotFolderKey);
    window->setAryMedias({loadedItem(longClip(), QStringLiteral("clip"), 0, -1)});
    window->togglePlayDown();
    settle();
    window->snapShotDown();
    const QString fallback = defaults.stringForKey(AppSnapShotFolderKey);
    EXPECT_NE(fallback, folder.filePath(QStringLiteral("missing/deeper")));
    EXPECT_TRUE(QFile::exists(QDir(fallback).filePath(QStringLiteral("clip_00_00_00.jpg"))));
}

TEST_F(PreviewSnapshot, SoundOnlyPlaysWithoutAPictureAndRefusesSnapshots)
{
    window->setAryMedias({loadedItem(TestMedia::audioOnly(), QStringLiteral("song"), 0, -1)});
    window->togglePlayDown();
    EXPECT_EQ(window->playbackState(), 1);
    EXPECT_FALSE(window->btnSnapShot()->isEnabled());
    EXPECT_FALSE(window->playerCtlWnd()->btnSnapShotFull()->isEnabled());
    settle();
    EXPECT_FALSE(player()->hasVideo());
    EXPECT_TRUE(player()->curDisplayingImage().isNull());
    window->snapShotDown();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(fileManager->calls().empty());
    // A video item after it gets the button back.
    window->setAryMedias({loadedItem(longClip(), QStringLiteral("clip"), 0, -1)});
    window->togglePlayDown();
    EXPECT_TRUE(window->btnSnapShot()->isEnabled());
}

}  // namespace
