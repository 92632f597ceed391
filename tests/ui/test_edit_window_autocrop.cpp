// The edit window's Detect button, clicked with the mouse: letterboxed and
// pillarboxed clips get a free crop to the picture inside the bars (stored,
// labelled and shown by the overlay), a clip without bars keeps no crop,
// the busy button cannot start a second run, another item stops the run and
// its tool, a failure is one alert with its reason, and Reset undoes it.
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Convert/CropDetector.h"
#include "Platform/AlertPanel.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Views/LSMediaPlayer.h"
#include "Views/XeeCropTool.h"
#include "Views/ZKCropVideoPlayerView.h"
#include "support/AlertAnswers.h"
#include "support/BarsMedia.h"
#include "support/FakeFfmpeg.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Lets gtest print a QRectF as (x, y, width, height) in failure messages, so a mismatched crop
// shows its four numbers instead of a byte dump.
static void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
// Prints a QString in quotes, so mismatches in the label checks below read as text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds a list item from a real file. It is loaded at once and given an output name, and its
// split and trim ranges both cover the whole clip, from startTime for duration seconds.
LSMediaPtr item(const QString& path, const QString& name)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    // Loaded synchronously, so pixHeight, startTime and duration are known before the edit window
    // opens. The overlay check below needs pixHeight.
    m->loadValuesSynchronously();
    m->strOutFileName = name;
    m->dSplitStart = m->startTime;
    m->dSplitLength = m->duration;
    m->dTrimStart = m->startTime;
    m->dTrimLength = m->duration;
    return m;
}

class EditWindowAutoCrop : public ::testing::Test
{
protected:
    // Runs once for the whole suite, before any main window is made.
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }

    // Each alert is recorded as "title | message" and answered with the default button, so a
    // failure shows up in alerts rather than waiting on a dialog.
    void SetUp() override
    {
        answers.emplace([this](const AlertRequest& r) {
            alerts << r.title + QStringLiteral(" | ") + r.message;
            return int(AlertDefaultReturn);
        });
        main = std::make_unique<MainWndController>(nullptr, false);
        main->resize(900, 600);
    }

    // The edit window is destroyed before the main window it was made with. The alert answers stay
    // in place until both windows are gone.
    void TearDown() override
    {
        ctl.reset();
        main.reset();
        answers.reset();
    }

    // Puts medias into the main window and selects row. It then builds the edit window on that
    // main window, flushes it to the same row and shows it as a sheet. The 150 ms pump lets the
    // sheet and its player settle. The returned reference stays valid until ctl is reset or
    // replaced.
    TCRWndController& open(const QList<LSMediaPtr>& medias, int row = 0)
    {
        main->setAryMedias(medias);
        main->selectMediaAtIndex(row);
        ctl = std::make_unique<TCRWndController>(main.get());
        ctl->flushWithSelIndexOfMedias(row);
        ctl->beginSheet();
        TestSupport::pumpEvents(150);
        return *ctl;
    }

    // A real click on Detect, then the wait for its end.
    void detect(TCRWndController& w)
    {
        // The click starts the run, and the wait polls isDetectingCrop for up to 120 s. Because
        // this helper returns void, a failed ASSERT ends only the helper, so the caller's own
        // checks still run after a timeout.
        QTest::mouseClick(w.btnCropDetect(), Qt::LeftButton);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !w.isDetectingCrop(); }, 120000));
    }

    ZKCropVideoPlayerView* overlay(TCRWndController& w)
    {
        // Null when the window has no player, or when its crop view is not a
        // ZKCropVideoPlayerView.
        return w.pMediaPlayer() ? dynamic_cast<ZKCropVideoPlayerView*>(w.pMediaPlayer()->cropView()) : nullptr;
    }

    std::unique_ptr<MainWndController> main;
    std::unique_ptr<TCRWndController> ctl;
    QStringList alerts;
    std::optional<TestSupport::AlertAnswers> answers;
};

TEST_F(EditWindowAutoCrop, DetectCropsAwayTheBarsAndTheOverlayShowsTheCrop)
{
    // One clip per case: its label, its file, and the picture rectangle Detect must find, in image
    // pixels counted from the top-left.
    struct Case {
        const char* what;
        QString path;
        QRect picture;  // empty: no crop
    };
    // The items are loaded in this order and walked with nextDown, so case i is the one shown at
    // step i.
    const Case cases[] = {
        { "letterbox with a dark middle", BarsMedia::letterboxed(), BarsMedia::letterboxedPicture() },
        { "pillarbox", BarsMedia::pillarboxed(), BarsMedia::pillarboxedPicture() },
        { "no bars", BarsMedia::unpadded(), QRect() },
    };
    QList<LSMediaPtr> items;
    for (const Case& c : cases) {
        // An empty path means the sample clip could not be made. Stop before an item is built from
        // it.
        ASSERT_FALSE(c.path.isEmpty()) << c.what;
        items << item(c.path, QString::fromLatin1(c.what));
    }
    TCRWndController& w = open(items);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The first case is already shown by open(). Each later case is reached with one nextDown.
        if (i > 0)
            w.nextDown();
        const LSMediaPtr m = items.at(i);
        ASSERT_EQ(w.curMedia(), m);
        ASSERT_TRUE(w.btnCropDetect()->isEnabled());
        detect(w);
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
        // When the run ends, the button is enabled again with its idle label.
        EXPECT_TRUE(w.btnCropDetect()->isEnabled());
        EXPECT_EQ(w.btnCropDetect()->text(), "Detect");
        // A clip without bars stores no crop, and the mode goes back to None. The size label then
        // reads "0*0".
        if (c.picture.isEmpty()) {
            EXPECT_TRUE(m->rcCroped.size().isEmpty());
            EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeNone);
            EXPECT_EQ(w.lblCropedSize()->text(), "0*0");
            EXPECT_EQ(w.lblCropDetect()->text(), "No black bars found.");
            continue;
        }
        EXPECT_EQ(m->rcCroped, QRectF(c.picture));
        EXPECT_EQ(m->eumCropType, CropTypeFree);
        EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeFree);
        // The label is width*height of the picture, so a 640x272 picture reads "640*272".
        EXPECT_EQ(w.lblCropedSize()->text(), QStringLiteral("%1*%2").arg(c.picture.width()).arg(c.picture.height()));
        EXPECT_EQ(w.lblCropDetect()->text(), "Black bars cropped away.");
        // The overlay holds the same rectangle (it counts from the bottom-left).
        ZKCropVideoPlayerView* view = overlay(w);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->cropTool());
        EXPECT_EQ(view->cropType(), CropTypeFree);
        // Flips the y axis. A picture that starts y rows from the top and is h rows tall starts
        // pixHeight - y - h rows from the bottom. For example, in a 480-row frame with y = 104 and
        // h = 272, the overlay's y is 480 - 104 - 272 = 104.
        const QRectF bottomLeft(c.picture.x(), m->pixHeight - c.picture.y() - c.picture.height(), c.picture.width(),
                                c.picture.height());
        EXPECT_EQ(view->cropTool()->croppingRect(), bottomLeft);
    }

    // Back to the letterbox: its detected crop is shown again, and Reset
    // (clicked) takes it away.
    w.prevDown();
    // Two steps back from the third item reach the first. The crop Detect gave it stayed on the
    // item while the others were shown.
    w.prevDown();
    ASSERT_EQ(w.curMedia(), items.at(0));
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeFree);
    // This literal must match the size of BarsMedia::letterboxedPicture(). It is not computed
    // here.
    EXPECT_EQ(w.lblCropedSize()->text(), "640*272");
    // A real click on Reset clears both the stored rectangle and the crop mode.
    QTest::mouseClick(w.btnCropReset(), Qt::LeftButton);
    EXPECT_TRUE(items.at(0)->rcCroped.size().isEmpty());
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeNone);
}

TEST_F(EditWindowAutoCrop, ABusyDetectRunsOnceAndStopsWhenAnotherItemIsShown)
{
    // The temporary folder holds the tool script and the runs file, and both are removed when the
    // test ends.
    QTemporaryDir dir;
    const QString runs = dir.filePath("runs");
    // A tool that never answers, and says who it is.
    main->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "ffmpeg", { "pid " + runs, "hang" });
    const LSMediaPtr boxed = item(BarsMedia::letterboxed(), "boxed");
    const LSMediaPtr other = item(BarsMedia::unpadded(), "other");
    // An audio-only third item, for the disabled-button check at the end.
    const LSMediaPtr song = item(TestMedia::audioOnly(), "song");
    TCRWndController& w = open({boxed, other, song});

    QTest::mouseClick(w.btnCropDetect(), Qt::LeftButton);
    // The click sets the busy state synchronously, before any events are pumped.
    EXPECT_TRUE(w.isDetectingCrop());
    EXPECT_FALSE(w.btnCropDetect()->isEnabled());
    EXPECT_EQ(w.btnCropDetect()->text(), "Detecting…");
    QTest::mouseClick(w.btnCropDetect(), Qt::LeftButton);  // busy: nothing
    // First wait for a pid line. Then pump 300 ms so that a second tool, had the second click
    // started one, would also have written its line. Exactly one line must be there.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(runs).size() > 0; }, 20000));
    TestSupport::pumpEvents(300);
    QFile f(runs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList pids = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(pids.size(), 1);
    const qint64 pid = pids.first().toLongLong();
    // The test treats '?' as "no such process", as the wait further down shows. At this point the
    // tool must still be running.
    EXPECT_NE(TestSupport::processState(pid), '?');

    // Another item: the run and its tool end, the first item keeps no crop.
    w.nextDown();
    // Switching items ends the run at once: the flag and the idle button are back before any
    // events are pumped.
    EXPECT_FALSE(w.isDetectingCrop());
    EXPECT_TRUE(w.btnCropDetect()->isEnabled());
    EXPECT_EQ(w.btnCropDetect()->text(), "Detect");
    // The tool's process must also be gone within 20 s. The pump afterwards lets any late result
    // arrive, so the empty crop on boxed shows that the result was dropped.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return TestSupport::processState(pid) == '?'; }, 20000));
    TestSupport::pumpEvents(200);
    EXPECT_TRUE(boxed->rcCroped.size().isEmpty());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

    // Sound only: nothing to detect.
    w.nextDown();
    ASSERT_EQ(w.curMedia(), song);
    // An item with sound only leaves Detect disabled.
    EXPECT_FALSE(w.btnCropDetect()->isEnabled());
}

TEST_F(EditWindowAutoCrop, AFailureIsOneAlertWithItsReasonAndChangesNothing)
{
    QTemporaryDir dir;
    // The path points into an empty temporary folder, so there is no tool at it.
    main->services().tools.ffmpegPath = dir.filePath("no-such-ffmpeg");
    const LSMediaPtr boxed = item(BarsMedia::letterboxed(), "boxed");
    TCRWndController& w = open({boxed});
    QAbstractButton* wide = w.mtrixCropMode()->button(CropType4x3);
    QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(8, wide->height() / 2));  // on its indicator
    const QRectF before = boxed->rcCroped;
    // Choosing 4:3 must have set a non-empty crop. Otherwise "changes nothing" would prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    detect(w);
    // Exactly one alert, with the title, then the tool's reason.
    EXPECT_EQ(alerts, QStringList { "The black bars could not be detected. | ffmpeg was not found" });
    EXPECT_EQ(boxed->rcCroped, before);
    EXPECT_EQ(boxed->eumCropType, CropType4x3);
    EXPECT_TRUE(w.btnCropDetect()->isEnabled());
}

// The window after Detect on a letterboxed clip, saved for a person to look
// at (under Xvfb by tests/scripts/test_autocrop_xvfb.sh).
TEST_F(EditWindowAutoCrop, ScreenshotAfterDetectWhenAsked)
{
    const QString path = qEnvironmentVariable("TRELVIO_AUTOCROP_SHOT");
    // Skipped unless a target file is named, so ordinary runs do not write pictures.
    if (path.isEmpty())
        GTEST_SKIP() << "set TRELVIO_AUTOCROP_SHOT to a file to get the picture";
    const LSMediaPtr m = item(BarsMedia::letterboxed(), "Letterboxed");
    // A thumbnail from the app's resources, so the main window's row has an image in the
    // screenshot.
    m->imgThumbnail = GlobalResources::imageNamed("ui/film");
    main->show();
    TCRWndController& w = open({m});
    w.raise();
    w.activateWindow();
    detect(w);
    ASSERT_EQ(m->rcCroped, QRectF(BarsMedia::letterboxedPicture()));
    // Waits until the player has drawn a frame, then pumps 800 ms so that the crop overlay paints
    // over it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !w.pMediaPlayer()->curDisplayingImage().isNull(); }, 20000));
    TestSupport::pumpEvents(800);
    QImage shot;
    // On X11 the whole screen is grabbed (window 0 is the root window), so the main window and the
    // sheet appear together.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen())
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // If the screen grab failed or came out all grey, the widget's own rendering is used instead.
    if (shot.isNull() || shot.allGray())
        shot = w.grab().toImage();
    ASSERT_TRUE(shot.save(path));
    // A second file next to the first holds the widget's own rendering. For example, shot.png also
    // gets shot-window.png.
    EXPECT_TRUE(w.grab().save(QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + "-window.png")));
}

} // namespace
