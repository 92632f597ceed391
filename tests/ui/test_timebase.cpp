// One time base from the timeline to the converted file, and the preview
// rules both windows share, driven with real mouse and key events: a
// broadcast-style recording whose time stamps start after 1000 s is trimmed
// in the edit window where its preview shows a picture, converted, and the
// converted file starts with that picture; the edit window's playback ends
// at the end of the trimmed range and starts it again; drags of the trim
// handles keep a paused preview paused; Esc and closing keep a typed time;
// Return in a text field does not close the window; the volume control
// follows the player; deleting the previewed item ends its preview.
#include "support/TestWait.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMediaLoader.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Views/GXTimeEditView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/LSPreviewController.h"
#include "Views/MainTableView.h"
#include "Views/ProgressSliderView.h"
#include "Views/SplitSliderView.h"
#include "support/TestMedia.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kFps = 25;

// 8 s at 25 pictures a second, each picture one flat colour that names its
// number, with sound, muxed as MPEG-TS whose time stamps start after 1000 s
// (as broadcast recordings do).
QString colourTs()
{
    return TestMedia::make(
        QStringLiteral("timebase-colours-1000.ts"),
        {"-f", "lavfi", "-i",
         "color=c=black:size=160x120:rate=25:duration=8,format=rgb24,"
         "geq=r='mod(N*7\\,256)':g='mod(N*13\\,256)':b='mod(N*29\\,256)'",
         "-f", "lavfi", "-i", "sine=frequency=440:duration=8", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-output_ts_offset", "1000"});
}

// The number of the picture: the one whose colour is nearest to the middle
// of the image (-1 when nothing comes near).
int pictureNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRect centre(img.width() / 2 - img.width() / 6, img.height() / 2 - img.height() / 6, img.width() / 3,
                       img.height() / 3);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = centre.top(); y <= centre.bottom(); ++y)
        for (int x = centre.left(); x <= centre.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
        }
    r /= n, g /= n, b /= n;
    int best = -1;
    double bestDistance = 1e9;
    for (int k = 0; k < 8 * int(kFps); ++k) {
        const double dr = r - (k * 7) % 256, dg = g - (k * 13) % 256, db = b - (k * 29) % 256;
        const double d = std::sqrt(dr * dr + dg * dg + db * db);
        if (d < bestDistance)
            bestDistance = d, best = k;
    }
    return bestDistance < 16 ? best : -1;
}

// The first picture of a file, as ffmpeg decodes it.
QImage firstPicture(const QString& path, const QString& pngPath)
{
    QProcess ffmpeg;
    ffmpeg.start(TestMedia::ffmpegPath(), {"-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-y", pngPath});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    return QImage(pngPath);
}

void dragWithLeftButton(QWidget* widget, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Presses a trim handle, drags it by dx pixels and lets it go.
void dragHandle(SplitSliderView* slider, bool left, int dx)
{
    slider->repaint();
    const QRectF handle = slider->widgetRectFromView(left ? slider->rcClipLeft() : slider->rcClipRight());
    const QPoint from = handle.center().toPoint();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    dragWithLeftButton(slider, from + QPoint(dx / 2, 0));
    dragWithLeftButton(slider, from + QPoint(dx, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

class TimeBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }

    void SetUp() override
    {
        main = std::make_unique<MainWndController>(nullptr, false);
        main->services().desktop.soundOutput = false;
        main->resize(900, 600);
    }

    void TearDown() override
    {
        edit.reset();
        main.reset();
    }

    // An item as the loader makes it, with a small H.264 output.
    static LSMediaPtr loaded(const QString& path, const QString& name)
    {
        LSMediaPtr m = LSMedia::mediaWithPath(path);
        QString error;
        if (!LSMediaLoader::prepareMedia(*m, &error, false))
            return nullptr;
        m->strOutFileName = name;
        m->strOutFileExt = "mp4";
        m->vOVCodecName = "libx264";
        m->dVOBitrate = 600;
        m->vOFps = kFps;
        m->iOWidth = 160;
        m->iOHeight = 120;
        m->strOResolution = "160*120";
        m->vOACodecName = "aac";
        m->dAOBitrate = 96;
        m->dAOSamplerate = 44100;
        return m;
    }

    // The edit window on row, shown, its preview paused.
    TCRWndController& openEdit(const QList<LSMediaPtr>& medias, int row = 0)
    {
        main->setAryMedias(medias);
        main->selectMediaAtIndex(row);
        edit = std::make_unique<TCRWndController>(main.get());
        edit->flushWithSelIndexOfMedias(row);
        edit->beginSheet();
        edit->show();
        edit->activateWindow();
        EXPECT_TRUE(waitFor([this] { return edit->pMediaPlayer() && !edit->pMediaPlayer()->player()->isSeeking(); }));
        TestSupport::pumpEvents(150);
        if (edit->pMediaPlayer()->playbackState() == 1)
            QTest::mouseClick(edit->btnPlay(), Qt::LeftButton);
        return *edit;
    }

    ZKAVPlayer* editPlayer() const { return edit->pMediaPlayer()->player(); }

    // Waits for the picture at the player's last seek.
    bool pictureAt(ZKAVPlayer* player, double seconds)
    {
        return waitFor([&] {
            return !player->isSeeking() && std::fabs(player->displayedFrameTime() - seconds) < 1e-3
                && !player->curDisplayingImage().isNull();
        });
    }

    std::unique_ptr<MainWndController> main;
    std::unique_ptr<TCRWndController> edit;
};

}  // namespace

// ------------------------------------------------------------ the journey

TEST_F(TimeBase, APictureChosenInThePreviewIsTheFirstPictureOfTheConvertedFile)
{
    const QString source = colourTs();
    ASSERT_FALSE(source.isEmpty());
    const LSMediaPtr m = loaded(source, "broadcast");
    ASSERT_TRUE(m);
    ASSERT_GT(m->startTime, 1000.0);

    TCRWndController& w = openEdit({m});
    // The timeline covers the recording itself, from its first picture.
    EXPECT_NEAR(w.viewSplit()->dLength(), m->duration, 1e-9);
    EXPECT_NEAR(w.viewSplit()->selectionItem().dStart, 0, 1e-9);
    // Jump to the trim start: the first picture.
    QTest::mouseClick(w.btnJumpStart(), Qt::LeftButton);
    ASSERT_TRUE(pictureAt(editPlayer(), m->videoStartTime));
    EXPECT_EQ(pictureNumber(editPlayer()->curDisplayingImage()), 0);

    // The left handle dragged about a third into the recording.
    const double barWidth = w.viewSplit()->curXValueWithProgress(m->duration) - w.viewSplit()->curXValueWithProgress(0);
    dragHandle(w.viewSplit(), true, int(barWidth * 0.37));
    const double trimStart = m->dTrimStart;
    ASSERT_GT(trimStart - m->startTime, 2.0);
    ASSERT_LT(trimStart - m->startTime, 4.0);
    // The trim starts at a picture's start; the end stays at the end.
    const double pictures = (trimStart - m->videoStartTime) * kFps;
    EXPECT_NEAR(pictures, std::round(pictures), 1e-6);
    EXPECT_NEAR(trimStart + m->dTrimLength, m->startTime + m->duration, 1e-6);
    // Paused before the drag, paused after it, showing the trim start.
    TestSupport::pumpEvents(300);
    EXPECT_EQ(w.pMediaPlayer()->playbackState(), 2);
    ASSERT_TRUE(pictureAt(editPlayer(), trimStart))
        << std::fixed << "shown " << editPlayer()->displayedFrameTime() << " trim " << trimStart << " seeking "
        << editPlayer()->isSeeking() << " now " << editPlayer()->currentPlaybackTime();
    const int previewed = pictureNumber(editPlayer()->curDisplayingImage());
    EXPECT_EQ(previewed, int(std::lround(pictures)));
    QTest::mouseClick(w.btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));

    // Convert: the file starts with the picture the preview showed.
    QTemporaryDir out;
    OperationQueue queue;
    auto op = std::make_shared<ConvertOperation>(m);
    op->setOutputFolders(out.path(), out.path());
    queue.addOperation(op);
    ASSERT_TRUE(waitFor([&] { return op->isFinished(); }, 180000));
    ASSERT_EQ(m->cvtState(), CvtStateFinished) << op->lastOutputLines().join('\n').toStdString();
    const QImage first = firstPicture(op->outputPath(), out.filePath("first.png"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(pictureNumber(first), previewed);
    LSMediaPtr result = LSMedia::mediaWithPath(op->outputPath());
    ASSERT_TRUE(result->loadValuesSynchronously());
    EXPECT_NEAR(result->duration, m->dTrimLength, 0.2);

    // The main window's preview starts there too, and the times it reports
    // are the pictures' own.
    m->setCvtState(CvtStateWaiting);
    main->show();
    QTest::mouseClick(main->btnPlayPause(), Qt::LeftButton);
    ZKAVPlayer* player = nullptr;
    ASSERT_TRUE(waitFor([&] {
        player = main->mediaPlayer() ? main->mediaPlayer()->player() : nullptr;
        return player && !player->isSeeking() && !player->curDisplayingImage().isNull();
    }));
    const double shownAt = player->displayedFrameTime();
    const int shown = pictureNumber(player->curDisplayingImage());
    EXPECT_GE(shownAt, trimStart - 1e-3);
    EXPECT_LT(shownAt, trimStart + 2.0);
    EXPECT_EQ(shown, int(std::lround((shownAt - m->videoStartTime) * kFps)));
    EXPECT_GE(main->prgPlay()->dCurValue(), 0.0);
    EXPECT_LT(main->prgPlay()->dCurValue(), 3.0);
}

TEST_F(TimeBase, ASplitAtThePictureOnScreenStartsTheSecondPartWithIt)
{
    const LSMediaPtr m = loaded(colourTs(), "broadcast");
    ASSERT_TRUE(m);
    TCRWndController& w = openEdit({m});
    SplitSliderView* slider = w.viewSplit();
    slider->repaint();
    // The cursor held with the mouse at about 4.3 s: the preview shows the
    // picture there, paused.
    const QPoint knob = slider->widgetRectFromView(slider->rcKnob()).center().toPoint();
    const int x = int(slider->curXValueWithProgress(4.3));
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, knob);
    dragWithLeftButton(slider, QPoint((knob.x() + x) / 2, knob.y()));
    // Moves closer together than the drag throttle do not seek.
    TestSupport::pumpEvents(30);
    dragWithLeftButton(slider, QPoint(x, knob.y()));
    ASSERT_TRUE(waitFor([&] { return !editPlayer()->isSeeking() && !editPlayer()->curDisplayingImage().isNull(); }));
    TestSupport::pumpEvents(100);
    const int onScreen = pictureNumber(editPlayer()->curDisplayingImage());
    const double shownAt = editPlayer()->displayedFrameTime();
    ASSERT_GT(onScreen, 50);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, knob.y()));
    QTest::mouseClick(w.btnSplit(), Qt::LeftButton);
    ASSERT_EQ(main->mediasCount(), 2);
    const LSMediaPtr second = main->aryMedias().at(1);
    EXPECT_NEAR(second->dTrimStart, shownAt, 1e-3);
    EXPECT_NEAR(m->dTrimStart + m->dTrimLength, second->dTrimStart, 1e-9);
    QTest::mouseClick(w.btnDone(), Qt::LeftButton);

    QTemporaryDir out;
    OperationQueue queue;
    auto op = std::make_shared<ConvertOperation>(second);
    op->setOutputFolders(out.path(), out.path());
    queue.addOperation(op);
    ASSERT_TRUE(waitFor([&] { return op->isFinished(); }, 180000));
    ASSERT_EQ(second->cvtState(), CvtStateFinished) << op->lastOutputLines().join('\n').toStdString();
    EXPECT_EQ(pictureNumber(firstPicture(op->outputPath(), out.filePath("first.png"))), onScreen);
}

// ------------------------------------------------------ edit window playback

TEST_F(TimeBase, EditPlaybackEndsAtTheTrimEndAndPlayStartsTheRangeAgain)
{
    const LSMediaPtr m = loaded(colourTs(), "clip");
    ASSERT_TRUE(m);
    m->dTrimStart = LSPreviewController::frameStartAtOrAfter(*m, m->startTime + 2.0);
    m->dTrimLength = 1.2;
    TCRWndController& w = openEdit({m});
    const double end = m->dTrimStart + m->dTrimLength;
    ASSERT_EQ(w.playButtonImageName(), "Play_normal");

    QTest::mouseClick(w.btnPlay(), Qt::LeftButton);
    EXPECT_EQ(w.playButtonImageName(), "Pause_normal");
    ASSERT_TRUE(waitFor([&] { return w.playButtonImageName() == "Play_normal"; }));
    EXPECT_EQ(w.previewController()->state(), LSPreviewController::PreviewState::Ended);
    EXPECT_NEAR(editPlayer()->currentPlaybackTime(), end, 0.05);
    EXPECT_NEAR(w.viewSplit()->dCurValue(), end - m->dSplitStart, 0.05);
    EXPECT_FALSE(w.isTimerRunning());

    // Play again: from the range start, not from the start of the file.
    QTest::mouseClick(w.btnPlay(), Qt::LeftButton);
    EXPECT_EQ(w.playButtonImageName(), "Pause_normal");
    // The click itself moves the player to the range start; however slowly
    // this machine runs, the times seen while the range plays again never
    // pass its end.
    EXPECT_NEAR(editPlayer()->currentPlaybackTime(), m->dTrimStart, 1e-3);
    double highest = 0.0;
    ASSERT_TRUE(waitFor([&] {
        highest = std::max(highest, editPlayer()->currentPlaybackTime());
        return w.playButtonImageName() == "Play_normal";
    }));
    EXPECT_LE(highest, end + 1e-6);
    EXPECT_GE(editPlayer()->displayedFrameTime(), m->dTrimStart - 1e-3);
}

TEST_F(TimeBase, HandleDragsKeepAPausedPreviewPausedAndAPlayingOnePlaying)
{
    const LSMediaPtr m = loaded(colourTs(), "clip");
    ASSERT_TRUE(m);
    TCRWndController& w = openEdit({m});
    const int step = int((w.viewSplit()->curXValueWithProgress(m->duration) - w.viewSplit()->curXValueWithProgress(0))
                         * 0.1);
    struct Case {
        const char* name;
        bool playing;
        bool left;
    };
    for (const Case& c : {Case{"paused, left", false, true}, Case{"paused, right", false, false},
                          Case{"playing, left", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.playing != (editPlayer()->playbackState() == 1))
            QTest::mouseClick(w.btnPlay(), Qt::LeftButton);
        const double before = m->dTrimStart + m->dTrimLength * (c.left ? 0 : 1);
        dragHandle(w.viewSplit(), c.left, c.left ? step : -step);
        EXPECT_NE(m->dTrimStart + m->dTrimLength * (c.left ? 0 : 1), before);
        if (c.playing) {
            // Playing again once the resume delay is over (a checked build
            // may take longer than the delay to seek and start).
            EXPECT_TRUE(waitFor([&] {
                return editPlayer()->playbackState() == 1 && w.playButtonImageName() == "Pause_normal";
            }));
        } else {
            // Well past the resume delay, still paused.
            TestSupport::pumpEvents(400);
            EXPECT_EQ(editPlayer()->playbackState(), 2);
        }
        EXPECT_EQ(w.playButtonImageName(), c.playing ? "Pause_normal" : "Play_normal");
    }
}

TEST_F(TimeBase, EscAndClosingKeepATypedTimeAsDoneDoes)
{
    const LSMediaPtr m = loaded(colourTs(), "clip");
    ASSERT_TRUE(m);
    enum class Ending { Done, Esc, Close };
    struct Case {
        const char* name;
        bool startField;
        const char* typed;
        Ending ending;
    };
    const Case cases[] = {
        {"start, Done", true, "3", Ending::Done},
        {"start, Esc", true, "2", Ending::Esc},
        {"end, Esc", false, "5", Ending::Esc},
        {"end, title-bar close", false, "6", Ending::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->dTrimStart = m->dSplitStart;
        m->dTrimLength = m->dSplitLength;
        TCRWndController& w = openEdit({m});
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QLineEdit* seconds = (c.startField ? w.timeViewStartTime() : w.timeViewEndTime())->lblSecond();
        seconds->setFocus(Qt::MouseFocusReason);
        seconds->selectAll();
        QTest::keyClicks(seconds, c.typed);
        const double typed = QByteArray(c.typed).toDouble();
        switch (c.ending) {
        case Ending::Done:
            QTest::mouseClick(w.btnDone(), Qt::LeftButton);
            break;
        case Ending::Esc:
            QTest::keyClick(seconds, Qt::Key_Escape);
            break;
        case Ending::Close:
            w.close();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
        if (c.startField) {
            EXPECT_NEAR(m->dTrimStart, LSPreviewController::frameStartAtOrAfter(*m, m->dSplitStart + typed), 1e-9);
            EXPECT_LT(m->dTrimStart - m->dSplitStart - typed, 1.0 / kFps);
        } else {
            EXPECT_NEAR(m->dTrimStart + m->dTrimLength, m->dSplitStart + typed, 1e-9);
        }
        edit.reset();
    }
}

TEST_F(TimeBase, TypingOneEdgeKeepsTheOtherEdgeSetWithAHandle)
{
    const LSMediaPtr m = loaded(colourTs(), "clip");
    ASSERT_TRUE(m);
    TCRWndController& w = openEdit({m});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const double barWidth = w.viewSplit()->curXValueWithProgress(m->duration) - w.viewSplit()->curXValueWithProgress(0);
    dragHandle(w.viewSplit(), true, int(barWidth * 0.29));
    const double start = m->dTrimStart;
    ASSERT_NE(std::floor(start - m->dSplitStart), start - m->dSplitStart);  // a picture between whole seconds
    QLineEdit* seconds = w.timeViewEndTime()->lblSecond();
    seconds->setFocus(Qt::MouseFocusReason);
    seconds->selectAll();
    QTest::keyClicks(seconds, "6");
    QTest::keyClick(seconds, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(m->dTrimStart, start);
    EXPECT_NEAR(m->dTrimStart + m->dTrimLength, m->dSplitStart + 6, 1e-9);
}

TEST_F(TimeBase, ReturnInTheWatermarkTextDoesNotCloseTheWindow)
{
    const LSMediaPtr m = loaded(colourTs(), "clip");
    ASSERT_TRUE(m);
    TCRWndController& w = openEdit({m});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.lblWMText()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(w.lblWMText(), "ON AIR");
    QTest::keyClick(w.lblWMText(), Qt::Key_Return);
    TestSupport::pumpEvents(100);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblWMText()->text(), "ON AIR");
    // A typed time and Return: taken, and the window stays too.
    QLineEdit* seconds = w.timeViewEndTime()->lblSecond();
    seconds->setFocus(Qt::MouseFocusReason);
    seconds->selectAll();
    QTest::keyClicks(seconds, "4");
    QTest::keyClick(seconds, Qt::Key_Return);
    TestSupport::pumpEvents(100);
    EXPECT_TRUE(w.isVisible());
    EXPECT_NEAR(m->dTrimStart + m->dTrimLength, m->dSplitStart + 4, 1e-9);
}

TEST_F(TimeBase, TheVolumeControlShowsThePlayersVolumeAfterAnItemChange)
{
    const LSMediaPtr a = loaded(colourTs(), "a");
    const LSMediaPtr b = loaded(colourTs(), "b");
    ASSERT_TRUE(a && b);
    TCRWndController& w = openEdit({a, b});
    w.sliderVolume()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w.sliderVolume(), Qt::Key_Home);
    EXPECT_EQ(w.sliderVolume()->value(), 0);
    EXPECT_EQ(editPlayer()->volume(), 0);
    QTest::mouseClick(w.btnNext(), Qt::LeftButton);
    ASSERT_EQ(w.curMedia(), b);
    EXPECT_EQ(w.sliderVolume()->value(), int(editPlayer()->volume()));
}

// --------------------------------------------------------- main window

TEST_F(TimeBase, DeletingThePreviewedItemEndsItsPreview)
{
    const LSMediaPtr a = loaded(colourTs(), "a");
    const LSMediaPtr b = loaded(colourTs(), "b");
    const LSMediaPtr c = loaded(colourTs(), "c");
    ASSERT_TRUE(a && b && c);
    main->setAryMedias({a, b, c});
    main->show();
    main->selectMediaAtIndex(0);
    QTest::mouseClick(main->btnPlayPause(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return main->playbackState() == 1; }));

    // The preview follows the selection to c; deleting c (the Delete key
    // in the list) ends the preview instead of playing what is selected
    // next.
    main->selectMediaAtIndex(2);
    ASSERT_TRUE(waitFor([&] { return main->pMedia() == c && main->playbackState() == 1; }));
    main->tbViewMedias()->setFocus();
    QTest::keyClick(main->tbViewMedias(), Qt::Key_Delete);
    EXPECT_TRUE(waitFor([&] {
        return main->mediasCount() == 2 && main->boxPlayerContent() == main->playerStopedView();
    }));
    EXPECT_EQ(main->mediasCount(), 2);
    EXPECT_NE(main->playbackState(), 1);
    EXPECT_NE(main->playbackState(), 2);
    EXPECT_EQ(main->boxPlayerContent(), main->playerStopedView());
    EXPECT_NE(main->pMedia(), c);
}
