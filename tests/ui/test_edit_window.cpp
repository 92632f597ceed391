// The edit window driven as a user would: opening on the selected row,
// split, unique names, typed times, trim reset, handle drags, next and
// previous, the position timer under a modal panel, the crop delegate, the
// watermark controls and their stored settings, audio-only items, and one
// whole edit from the window to the converted file.
#include "support/AlertAnswers.h"
#include "support/TestWait.h"
#include "App/AppController.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Convert/ConvertOperation.h"
#include "Platform/AlertPanel.h"
#include "Platform/OperationQueue.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/MyImageView.h"
#include "Views/MyStepTxtField.h"
#include "Views/SplitSliderView.h"
#include "Views/ZKColorWell.h"
#include "support/TestMedia.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

// GoogleTest looks up a PrintTo overload matching the value's type when it reports a failed
// expectation; this one shows a QString as quoted UTF-8 text instead of an opaque byte dump.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints a QRectF as (x, y, width, height), so a failed crop comparison such as the
// stored-rectangle check shows the four numbers side by side.
static void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// Gives TestSupport::waitUntil a 20-second default; the conversion wait in the end-to-end case
// passes 180000 ms instead.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

// 100 s of a small moving picture: long enough for the times of the cases.
QString longClip()
{
    // A 160x120 picture at 5 frames a second with no sound track; with "-g 25" a key frame comes
    // every 25 frames, that is every 5 s at this rate. The crop test expects this 160*120 size in
    // the original-size label.
    return TestMedia::make(QStringLiteral("edit-100s.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=5:duration=100", "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}

// 8 s of a flat blue picture with sound, so the watermark stands out.
QString blueClip()
{
    // Picture and sine tone are both 8 s, and "-shortest" ends the file with the shorter stream.
    // The end-to-end case asserts the 640x360 size, and its blue-channel checks rely on this flat
    // background.
    return TestMedia::make(QStringLiteral("edit-blue-640x360.mp4"),
                           {"-f", "lavfi", "-i", "color=c=0x2060c0:size=640x360:rate=25:duration=8", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=8", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                            "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A probed item of the list with its range and trim.
LSMediaPtr item(const QString& path, const QString& name, double splitStart, double splitLength, double trimStart,
                double trimLength)
{
    // The item is probed before it is returned, so duration, pixel size and the audio-only flag
    // are filled in when a test reads them.
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    m->loadValuesSynchronously();
    m->strOutFileName = name;
    // Split and trim values are seconds on the source's own timeline; the window shows them
    // relative to dSplitStart, so a split start of 30 with a trim start of 35 appears as 5.
    m->dSplitStart = splitStart;
    m->dSplitLength = splitLength;
    m->dTrimStart = trimStart;
    m->dTrimLength = trimLength;
    return m;
}

// The median of one colour channel over a rectangle of an image.
int medianChannel(const QImage& image, const QRect& area, int channel)
{
    std::vector<int> values;
    // Clipping to the image keeps a mapped rectangle that runs past the grabbed picture from
    // reading outside it; an area wholly outside leaves no values.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Channel 0 is red, 1 green, and any other number blue; every caller here passes 2.
            values.push_back(channel == 0 ? c.red() : channel == 1 ? c.green() : c.blue());
        }
    // -1 marks an area with no pixels, a value no real channel reading can take.
    if (values.empty())
        return -1;
    // nth_element only places the middle element correctly, which is all a median needs; for an
    // even count it takes the upper middle, e.g. 10, 20, 30, 40 gives 30. A median ignores a
    // minority of pixels such as letter strokes inside a box.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Where the overlay draws something: the bounding box of its visible pixels.
QRect visibleBounds(const QImage& overlay)
{
    QRect box;
    // Converting to ARGB32 lets qAlpha read the transparency whatever format the overlay was
    // composed in.
    const QImage img = overlay.convertToFormat(QImage::Format_ARGB32);
    // The alpha threshold of 40 out of 255 leaves out faint edge pixels; an overlay with nothing
    // above it gives a null rectangle, which the end-to-end case rejects.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 40)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Each test gets a new main window and at most one edit window in ctl; open() replaces ctl, and
// tests that open twice reset it first so two edit windows never coexist.
class EditWindow : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so FFmpeg and the shared resources exist before any
    // item is probed or any resource image is looked up.
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }

    void SetUp() override
    {
        // Installed before any window exists; each alert request that reaches this answerer is
        // recorded by title in alerts and answered with AlertDefaultReturn, which the typed-time
        // test counts.
        answers.emplace([this](const AlertRequest& r) {
            alerts << r.title;
            return int(AlertDefaultReturn);
        });
        // Every drag step is far enough from the last one unless a test says otherwise.
        main = std::make_unique<MainWndController>(nullptr, false);
        // Each read of this clock returns 10000 more than the last (10000, 20000, 30000, ...); the
        // drag tests swap in a constant or hand-driven clock and restore this one.
        main->services().desktop.clock = [this] { return m_clock += 10000; };
        main->resize(900, 600);
    }

    void TearDown() override
    {
        // The edit window goes first because it was built with main as its owner widget; deleting
        // main first could delete the window under ctl. The answerer goes last so alerts raised
        // while closing are still answered.
        ctl.reset();
        main.reset();
        answers.reset();
    }

    // The window opened on row, paused so that the cursor stays where a test puts it.
    TCRWndController& open(const QList<LSMediaPtr>& medias, int row = 0)
    {
        // Order matters: the list and selected row are set on the main window before the edit
        // window is built, so flushWithSelIndexOfMedias finds the row it is asked for.
        main->setAryMedias(medias);
        main->selectMediaAtIndex(row);
        ctl = std::make_unique<TCRWndController>(main.get());
        ctl->flushWithSelIndexOfMedias(row);
        ctl->beginSheet();
        // Lets the sheet appear and the player start before pausing; the first test expects the
        // player within half a second of the trim start because of this short play.
        TestSupport::pumpEvents(150);
        // Pausing keeps the cursor and player time where each test later puts them, instead of
        // drifting with playback.
        pause();
        return *ctl;
    }

    void pause()
    {
        // A playback state of 1 is what the tests read after starting playback; toggling only then
        // avoids starting a paused or absent player.
        if (ctl->pMediaPlayer() && ctl->pMediaPlayer()->playbackState() == 1)
            ctl->togglePlayDown();
    }

    std::unique_ptr<MainWndController> main;
    std::unique_ptr<TCRWndController> ctl;
    QStringList alerts;
    // Held in an optional so SetUp can build it with a lambda that captures this, and TearDown can
    // destroy it at a chosen point.
    std::optional<TestSupport::AlertAnswers> answers;
    // The value the default fake clock returned last.
    int64_t m_clock = 0;
};

// ---------------------------------------------------------------- showing

TEST_F(EditWindow, ShowingAnItemSetsTimelineFieldsAndPlayer)
{
    // A split part: range 30..100, trimmed to start at 35.
    const LSMediaPtr part = item(longClip(), "clip(1)", 30, 70, 35, 50);
    // Range 30..100 and trim 35..85 give a 70 s slider whose selection runs 5..55 in window time.
    TCRWndController& w = open({part});
    EXPECT_EQ(w.curMedia(), part);
    EXPECT_EQ(w.iLastSelIndex(), 0);
    EXPECT_EQ(w.lblMediaTitle()->text(), "clip(1)");
    // The slider covers only the split range: minimum 0, length 70 = dSplitLength, selection start
    // 35 - 30 = 5, and the cursor sits at the selection start.
    EXPECT_DOUBLE_EQ(w.viewSplit()->dMinValue(), 0);
    EXPECT_DOUBLE_EQ(w.viewSplit()->dLength(), 70);
    EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dStart, 5);
    EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dLength, 50);
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 5);
    EXPECT_DOUBLE_EQ(w.timeViewStartTime()->secondsValue(), 5);
    // End field 5 + 50 = 55, both relative to the range start.
    EXPECT_DOUBLE_EQ(w.timeViewEndTime()->secondsValue(), 55);
    EXPECT_DOUBLE_EQ(w.timeViewTrimedLength()->secondsValue(), 50);
    EXPECT_DOUBLE_EQ(w.timeViewSplitPoint()->secondsValue(), 5);
    EXPECT_FALSE(w.timeViewTrimedLength()->isEditable());
    EXPECT_FALSE(w.timeViewSplitPoint()->isEditable());
    EXPECT_EQ(w.timeViewTrimedLength()->delegate(), nullptr);
    // Cursor time over range length: 5 s and 70 s, shown as 00:01:10.
    EXPECT_EQ(w.lblCurTime()->text(), "00:00:05 / 00:01:10");
    EXPECT_EQ(w.btnSplit()->toolTip(), "Split media to parts from current position");
    ASSERT_NE(w.pMediaPlayer(), nullptr);
    EXPECT_EQ(w.pMediaPlayer()->playerMode(), 1);
    EXPECT_EQ(w.pMediaPlayer()->playerView()->parentWidget(), w.boxPlayer());
    EXPECT_NE(w.pMediaPlayer()->cropView(), nullptr);
    // Sought to the trim start, then played a moment before the test paused it.
    EXPECT_NEAR(w.pMediaPlayer()->currentPlaybackTime(), 35, 0.5);
    EXPECT_EQ(w.playButtonImageName(), "Play_normal");
    EXPECT_TRUE((w.windowModality() == Qt::WindowModal));

    // Jumping moves the cursor and the player to the trim start (or end).
    w.viewSplit()->setDCurValue(40);
    // The cursor is moved to 40 first so the jump is visible; the jump puts the cursor at 5 and
    // the player at 30 + 5 = 35 on the source timeline.
    w.jumpStartClicked();
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 5);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 35);
    // End of the trim: cursor at 55, player at 30 + 55 = 85.
    w.jumpEndClicked();
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 55);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 85);

    // Playing swaps the button's image, pausing stops the timer.
    w.togglePlayDown();
    // Starting playback swaps the button image and starts the position timer; the second toggle
    // undoes both.
    EXPECT_EQ(w.playButtonImageName(), "Pause_normal");
    EXPECT_TRUE(w.isTimerRunning());
    w.togglePlayDown();
    EXPECT_EQ(w.playButtonImageName(), "Play_normal");
    EXPECT_FALSE(w.isTimerRunning());
}

TEST_F(EditWindow, ChoosingTheShownRowAgainChangesNothing)
{
    const LSMediaPtr a = item(longClip(), "a", 0, 100, 0, 100);
    TCRWndController& w = open({a, item(longClip(), "b", 0, 100, 0, 100)});
    LSMediaPlayer* player = w.pMediaPlayer();
    // 42 is a marker: showing the same row again must not reset the cursor to the selection start
    // 0 or build a new player.
    w.viewSplit()->setDCurValue(42);
    w.flushWithSelIndexOfMedias(0);
    EXPECT_EQ(w.pMediaPlayer(), player);
    EXPECT_EQ(w.curMedia(), a);
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 42);
    // -1 and 7 are outside the two-item list; neither changes the shown item.
    w.flushWithSelIndexOfMedias(-1);
    w.flushWithSelIndexOfMedias(7);
    EXPECT_EQ(w.curMedia(), a);
}

TEST_F(EditWindow, NextAndPreviousWrapAroundAndFollowTheMainWindow)
{
    const QString clip = longClip();
    const QList<LSMediaPtr> three = {item(clip, "a", 0, 100, 0, 100), item(clip, "b", 0, 100, 0, 100),
                                     item(clip, "c", 0, 100, 0, 100)};
    // Opened on the last of three rows so the first next step has to wrap.
    TCRWndController& w = open(three, 2);
    EXPECT_TRUE(w.btnNext()->isEnabled());
    EXPECT_TRUE(w.btnPrev()->isEnabled());
    // Next from the last row wraps to row 0, and the main window's selection follows the edit
    // window.
    w.nextDown();
    EXPECT_EQ(w.curMedia(), three[0]);
    EXPECT_EQ(main->selectedRowOfMedias(), 0);
    // Previous from row 0 wraps back to row 2.
    w.prevDown();
    EXPECT_EQ(w.curMedia(), three[2]);
    EXPECT_EQ(main->selectedRowOfMedias(), 2);
    w.prevDown();
    EXPECT_EQ(w.curMedia(), three[1]);
    // A click in the table shows that row too.
    w.tbView()->selectRow(0);
    EXPECT_EQ(w.curMedia(), three[0]);
    EXPECT_EQ(main->selectedRowOfMedias(), 0);

    // The first window is destroyed before a second one is opened on a one-item list, where
    // neither step button can be used.
    ctl.reset();
    TCRWndController& single = open({item(clip, "only", 0, 100, 0, 100)});
    EXPECT_FALSE(single.btnNext()->isEnabled());
    EXPECT_FALSE(single.btnPrev()->isEnabled());
}

// ---------------------------------------------------------------- split

TEST_F(EditWindow, SplitCases)
{
    struct Case
    {
        const char* name;
        double cursor;
        bool splits;
    };
    // Cursor values are in window time for a trim of 10..90. A split is refused unless the cursor
    // is inside the selection and more than 2 s past its start: 12 is exactly 2 s after 10 and is
    // refused; 1.5 s before the end is refused too.
    const Case cases[] = {
        {"inside the selection", 30, true},
        {"1.5 s after the selection start", 11.5, false},
        {"exactly 2 s after the selection start", 12, false},
        {"1.5 s before the selection end", 88.5, false},
        {"outside the selection", 95, false},
    };
    const QString clip = longClip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful split changes both the item and the list, so every case starts from new
        // items and a new window.
        ctl.reset();
        const LSMediaPtr first = item(clip, "clip", 0, 100, 10, 80);
        // A crop and a finished state are set so a successful case can check that the new part
        // copies the crop but is put back to waiting.
        first->rcCroped = QRectF(0, 0, 80, 60);
        first->eumCropType = CropTypeFree;
        first->setCvtState(CvtStateFinished);
        const LSMediaPtr other = item(clip, "other", 0, 100, 0, 100);
        TCRWndController& w = open({first, other});
        w.viewSplit()->setDCurValue(c.cursor);
        w.splitDown();
        // A refused split leaves the list at two items and the first item's range and trim as they
        // were.
        if (!c.splits) {
            EXPECT_EQ(main->mediasCount(), 2);
            EXPECT_DOUBLE_EQ(first->dSplitLength, 100);
            EXPECT_DOUBLE_EQ(first->dTrimStart, 10);
            EXPECT_DOUBLE_EQ(first->dTrimLength, 80);
            continue;
        }
        // The new part is inserted right after the item it came from, pushing other to index 2.
        ASSERT_EQ(main->mediasCount(), 3);
        EXPECT_EQ(main->aryMedias()[0], first);
        EXPECT_EQ(main->aryMedias()[2], other);
        // The first part: range 0..30, trim 10..30.
        EXPECT_DOUBLE_EQ(first->dSplitStart, 0);
        EXPECT_DOUBLE_EQ(first->dSplitLength, 30);
        EXPECT_DOUBLE_EQ(first->dTrimStart, 10);
        EXPECT_DOUBLE_EQ(first->dTrimLength, 20);
        // The second part, right after it: range 30..100, untrimmed.
        const LSMediaPtr second = main->aryMedias()[1];
        // The name is the base name with "(1)" added, since no item has that name yet.
        EXPECT_EQ(second->strOutFileName, "clip(1)");
        EXPECT_DOUBLE_EQ(second->dSplitStart, 30);
        EXPECT_DOUBLE_EQ(second->dSplitLength, 70);
        // The second part is untrimmed: trim start equals its split start 30, length 100 - 30 =
        // 70.
        EXPECT_DOUBLE_EQ(second->dTrimStart, 30);
        EXPECT_DOUBLE_EQ(second->dTrimLength, 70);
        EXPECT_EQ(second->rcCroped, first->rcCroped);
        EXPECT_EQ(second->cvtState(), CvtStateWaiting);
        // The status bar is compared with statusBarInfoText over the summed probed durations, so
        // the test does not depend on how durations are formatted.
        double total = 0;
        for (const LSMediaPtr& each : main->aryMedias())
            total += each->duration;
        EXPECT_EQ(main->lblBottomInfo()->text(), MainWndController::statusBarInfoText(3, total));
        // The window keeps showing the first part, its selection ending at the split point.
        EXPECT_EQ(w.curMedia(), first);
        EXPECT_EQ(w.tbView()->model()->rowCount(), 3);
        // The window's slider now covers only the first part, 30 s long, with the selection
        // 10..30.
        EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dStart, 10);
        EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().end(), 30);
        EXPECT_DOUBLE_EQ(w.viewSplit()->dLength(), 30);
        EXPECT_DOUBLE_EQ(w.timeViewEndTime()->secondsValue(), 30);
        EXPECT_DOUBLE_EQ(w.timeViewTrimedLength()->secondsValue(), 20);
        // The position timer runs after the split even though open() paused the player, which
        // stops it.
        EXPECT_TRUE(w.isTimerRunning());
    }
}

TEST_F(EditWindow, SplitPartsGetNamesNoItemHas)
{
    const QString clip = longClip();
    const LSMediaPtr first = item(clip, "clip", 0, 100, 0, 100);
    // clip(1) comes after clip(2) in the list: the walk starts over after every match.
    TCRWndController& w = open({first, item(clip, "clip(2)", 0, 100, 0, 100), item(clip, "clip(1)", 0, 100, 0, 100)});
    w.viewSplit()->setDCurValue(60);
    w.splitDown();
    ASSERT_EQ(main->mediasCount(), 4);
    // clip(1) and clip(2) are both taken, so the first split gets clip(3).
    EXPECT_EQ(main->aryMedias()[1]->strOutFileName, "clip(3)");
    w.viewSplit()->setDCurValue(30);
    // The first item now covers 0..60; splitting it at 30 needs a name past clip(3), so it gets
    // clip(4).
    w.splitDown();
    ASSERT_EQ(main->mediasCount(), 5);
    EXPECT_EQ(main->aryMedias()[1]->strOutFileName, "clip(4)");
    // The new part takes index 1 and covers 30..60, which puts clip(3), starting at 60, at index
    // 2.
    EXPECT_DOUBLE_EQ(main->aryMedias()[1]->dSplitStart, 30);
    EXPECT_DOUBLE_EQ(main->aryMedias()[1]->dSplitLength, 30);
    EXPECT_DOUBLE_EQ(main->aryMedias()[2]->dSplitStart, 60);
}

TEST_F(EditWindow, AnAudioPartGetsTheAudioThumbnail)
{
    const LSMediaPtr song = item(TestMedia::audioOnly(), "song", 0, 2, 0, 2);
    ASSERT_TRUE(song->isAudioOnly());
    // A red thumbnail distinguishes copying the item's own picture from using the audio resource
    // picture.
    song->imgThumbnail = QImage(8, 8, QImage::Format_RGB32);
    song->imgThumbnail.fill(Qt::red);
    TCRWndController& w = open({song});
    // Two seconds are too short to split with the 2-second margins; widen the range.
    song->dSplitLength = 10;
    song->dTrimLength = 10;
    // open() already loaded the 2 s range into the slider, so the slider is widened by hand to
    // match the item's new 10 s range; the cursor at 5 is more than 2 s from both ends.
    w.viewSplit()->setDLength(10);
    w.viewSplit()->selectionItem() = {0, 10};
    w.viewSplit()->setDCurValue(5);
    w.splitDown();
    ASSERT_EQ(main->mediasCount(), 2);
    const QImage expected = GlobalResources::imageNamed("ui/AudioThumbnail");
    ASSERT_FALSE(expected.isNull());
    // The new audio part gets the resource image, not the red thumbnail of the part it came from.
    EXPECT_EQ(main->aryMedias()[1]->imgThumbnail, expected);
}

// ---------------------------------------------------------------- times

TEST_F(EditWindow, TypedTimesAreCheckedAgainstTheOtherFieldAndTheRange)
{
    const LSMediaPtr m = item(longClip(), "clip", 0, 100, 10, 80);  // fields: start 10, end 90
    TCRWndController& w = open({m});
    struct Case
    {
        const char* name;
        GXTimeEditView* field;
        double value;
        bool valid;
    };
    // The start must lie in 0..end and the end in start..range length (100); equal start and end
    // are both accepted.
    const Case cases[] = {
        {"start below 0", w.timeViewStartTime(), -1, false},
        {"start 0", w.timeViewStartTime(), 0, true},
        {"start equal to the end", w.timeViewStartTime(), 90, true},
        {"start after the end", w.timeViewStartTime(), 91, false},
        {"end past the range", w.timeViewEndTime(), 101, false},
        {"end at the range end", w.timeViewEndTime(), 100, true},
        {"end equal to the start", w.timeViewEndTime(), 10, true},
        {"end before the start", w.timeViewEndTime(), 9, false},
        {"a read-only field", w.timeViewSplitPoint(), -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w.GXTimeEditViewIsValid(c.field, c.value), c.valid);
    }
}

TEST_F(EditWindow, TypingIntoTheFieldsMovesTheTrim)
{
    // Range 20..100 with trim 30..70 shows start 10 and end 50.
    const LSMediaPtr m = item(longClip(), "clip", 20, 80, 30, 40);  // fields: start 10, end 50
    TCRWndController& w = open({m});
    // The window is shown and made active so the typed keys and the focus change on Tab reach the
    // field.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // An end time past the range is refused with the message; the old value comes back.
    QLineEdit* endSeconds = w.timeViewEndTime()->lblSecond();
    endSeconds->setFocus(Qt::MouseFocusReason);
    endSeconds->selectAll();
    // 95 lies past the 80 s range, so one alert is raised, the field returns to 50 and the trim
    // length stays 40.
    QTest::keyClicks(endSeconds, "95");
    QTest::keyClick(endSeconds, Qt::Key_Tab);
    TestSupport::pumpEvents(20);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_DOUBLE_EQ(w.timeViewEndTime()->secondsValue(), 50);
    EXPECT_DOUBLE_EQ(m->dTrimLength, 40);

    // A start time equal to the end is taken: the trim has length 0.
    QLineEdit* startSeconds = w.timeViewStartTime()->lblSecond();
    startSeconds->setFocus(Qt::MouseFocusReason);
    startSeconds->selectAll();
    // 50 equals the end, which is allowed: trim start 20 + 50 = 70, length 50 - 50 = 0, with the
    // cursor at 50 and the player at 70.
    QTest::keyClicks(startSeconds, "50");
    QTest::keyClick(startSeconds, Qt::Key_Tab);
    TestSupport::pumpEvents(20);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_DOUBLE_EQ(m->dTrimStart, 70);
    EXPECT_DOUBLE_EQ(m->dTrimLength, 0);
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 50);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 70);

    // An end time inside the range.
    w.timeViewStartTime()->flushWithSeconds(5);
    w.timeViewEndTime()->flushWithSeconds(65);
    w.GXTimeEditViewDidChangeValue(w.timeViewEndTime(), 65);
    EXPECT_DOUBLE_EQ(m->dTrimStart, 25);
    EXPECT_DOUBLE_EQ(m->dTrimLength, 60);
    EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dStart, 5);
    EXPECT_DOUBLE_EQ(w.timeViewTrimedLength()->secondsValue(), 60);
}

TEST_F(EditWindow, TrimResetSelectsTheWholeRange)
{
    // Range 30..100 trimmed to 35..55.
    const LSMediaPtr m = item(longClip(), "clip", 30, 70, 35, 20);
    TCRWndController& w = open({m});
    // Reset selects the whole range: trim 30 and 70, cursor 0, and the player at the range start
    // 30.
    w.trimResetDown();
    EXPECT_DOUBLE_EQ(m->dTrimStart, 30);
    EXPECT_DOUBLE_EQ(m->dTrimLength, 70);
    EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dStart, 0);
    EXPECT_DOUBLE_EQ(w.viewSplit()->selectionItem().dLength, 70);
    EXPECT_DOUBLE_EQ(w.viewSplit()->dCurValue(), 0);
    EXPECT_DOUBLE_EQ(w.timeViewStartTime()->secondsValue(), 0);
    EXPECT_DOUBLE_EQ(w.timeViewEndTime()->secondsValue(), 70);
    EXPECT_DOUBLE_EQ(w.timeViewTrimedLength()->secondsValue(), 70);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 30);
}

TEST_F(EditWindow, HandleDragsKeepFiveSecondsAndTheItemFollows)
{
    // Run twice: once with the advancing clock, once with a clock stuck at 1 so every throttled
    // drag step is dropped; the release must leave the same result either way.
    for (const bool throttledAway : {false, true}) {
        SCOPED_TRACE(throttledAway ? "every drag step dropped" : "every drag step taken");
        ctl.reset();
        // Range 0..100 with a 10 s trim 20..30, so window and source times are equal here.
        const LSMediaPtr m = item(longClip(), "clip", 0, 100, 20, 10);
        TCRWndController& w = open({m});
        if (throttledAway)
            main->services().desktop.clock = [] { return int64_t(1); };
        SplitSliderView* slider = w.viewSplit();
        // Repainted first; the left handle's rectangle must be non-empty for the press to land on
        // it.
        slider->repaint();
        const QRectF left = slider->rcClipLeft();
        const QRectF right = slider->rcClipRight();
        ASSERT_FALSE(left.isEmpty());
        // Pressed 2 px below the handle's centre, still inside it, which starts a left-handle
        // drag.
        const QPointF press(left.center().x(), left.center().y() + 2);
        slider->mouseDown(press);
        EXPECT_TRUE(slider->bDraggingLeftClip());
        // Within 3 s of the right handle, then a little further.
        const double x3 = slider->curXValueWithProgress(27);
        // Moving to 27 would leave 3 s and the right handle's left edge almost none; both are held
        // to the 5 s minimum, so the selection ends at 30 and starts at 25.
        slider->mouseDragged(QPointF(x3 - left.width() / 2, press.y()));
        slider->mouseDragged(QPointF(right.left(), press.y()));
        slider->mouseUp(QPointF(right.left(), press.y()));
        EXPECT_NEAR(slider->selectionItem().dLength, 5, 1e-9);
        EXPECT_NEAR(slider->selectionItem().end(), 30, 1e-9);
        // The item's trim, the start field, the cursor and the player all follow the clamped
        // handle to 25.
        EXPECT_NEAR(m->dTrimStart, 25, 1e-9);
        EXPECT_NEAR(m->dTrimLength, 5, 1e-9);
        EXPECT_NEAR(w.timeViewStartTime()->secondsValue(), 25, 1e-9);
        EXPECT_NEAR(w.viewSplit()->dCurValue(), 25, 1e-9);
        EXPECT_NEAR(w.pMediaPlayer()->currentPlaybackTime(), 25, 1e-9);
        // The clock belongs to the main window, which outlives each pass, so the advancing clock
        // is put back for the next one.
        main->services().desktop.clock = [this] { return m_clock += 10000; };
    }
}

TEST_F(EditWindow, AHandleDragWithoutASelectedRowChangesNoItem)
{
    const LSMediaPtr m = item(longClip(), "clip", 0, 100, 20, 10);
    TCRWndController& w = open({m});
    // With no row selected, curMedia still returns the item, but the drag handlers find no
    // selected row.
    w.tbView()->clearSelection();
    EXPECT_EQ(w.curMedia(), m);
    // A selection of 40..70 makes any write to the item visible as a changed trim.
    w.viewSplit()->selectionItem() = {40, 30};
    // stderr is captured to check the message the handlers print when the table has no selection.
    testing::internal::CaptureStderr();
    w.splitSliderViewBeginDragClip(w.viewSplit(), true);
    w.splitSliderViewDragClipTo(w.viewSplit(), true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tbView selection abnormal"), std::string::npos) << err;
    EXPECT_DOUBLE_EQ(m->dTrimStart, 20);
    EXPECT_DOUBLE_EQ(m->dTrimLength, 10);
}

TEST_F(EditWindow, TheCursorDragSeeksAtMostEveryFiveMilliseconds)
{
    const LSMediaPtr m = item(longClip(), "clip", 10, 90, 10, 90);
    TCRWndController& w = open({m});
    // The clock reads now by reference, so the test moves time by hand.
    int64_t now = 1000000;
    main->services().desktop.clock = [&now] { return now; };
    w.sliderViewBeginDragAt(w.viewSplit(), 5);
    // The first change after a drag begins seeks at once: cursor 20 in the range starting at 10
    // puts the player at 30.
    w.sliderViewDidChangeValue(w.viewSplit(), 20);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 30);
    // One tick short of kDragThrottleTicks since the last seek, the step is dropped; one tick
    // later, 50 is taken and the player goes to 60.
    now += TCRWndController::kDragThrottleTicks - 1;
    w.sliderViewDidChangeValue(w.viewSplit(), 40);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 30);  // dropped
    now += 1;
    w.sliderViewDidChangeValue(w.viewSplit(), 50);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 60);
    // Ending the drag seeks whatever the clock says: 55 gives 65.
    w.sliderViewEndDragAt(w.viewSplit(), 55);
    EXPECT_DOUBLE_EQ(w.pMediaPlayer()->currentPlaybackTime(), 65);
    // Playback resumes a moment after the release.
    EXPECT_TRUE(waitFor([&] { return w.pMediaPlayer()->playbackState() == 1 && w.isTimerRunning(); }));
    EXPECT_EQ(w.playButtonImageName(), "Pause_normal");
}

TEST_F(EditWindow, ThePositionTimerRunsWhileAModalPanelIsUp)
{
    TCRWndController& w = open({item(longClip(), "clip", 0, 100, 0, 100)});
    w.togglePlayDown();
    ASSERT_TRUE(w.isTimerRunning());
    // The tick count before the panel opens; the panel closes once the count has grown by at least
    // two.
    const int before = w.timerTicks();
    // exec runs a nested modal event loop with the panel as a child of the edit window, so the
    // timer must keep ticking under it.
    QDialog panel(&w);
    QTimer poll;
    // Polls every 20 ms and accepts the panel once the position timer has ticked twice more.
    QObject::connect(&poll, &QTimer::timeout, &panel, [&] {
        if (w.timerTicks() > before + 1)
            panel.accept();
    });
    poll.start(20);
    // Never hangs; generous, as a checked build on a busy machine may take
    // many seconds before the first frames play.
    QTimer::singleShot(90000, &panel, &QDialog::reject);
    // Accepted means the ticks happened while the panel was up; rejected means the 90-second limit
    // ran out.
    EXPECT_EQ(panel.exec(), QDialog::Accepted);
    EXPECT_GT(w.timerTicks(), before + 1);
    EXPECT_GT(w.viewSplit()->dCurValue(), 0);
}

// ---------------------------------------------------------------- crop

TEST_F(EditWindow, CropRectanglesAreStoredWithTheOriginAtTheTopLeft)
{
    const LSMediaPtr m = item(longClip(), "clip", 0, 100, 0, 100);
    m->pixHeight = 1080;  // the delegate's rule on a 1080-line frame
    TCRWndController& w = open({m});
    // The delegate's y counts from the bottom of the frame; storing flips it: 1080 - 50 - 360 =
    // 670, with width and height kept.
    w.playerViewDidChangeCropArea(QRectF(100, 50, 640, 360));
    EXPECT_EQ(m->rcCroped, QRectF(100, 670, 640, 360));
    EXPECT_EQ(w.lblCropedSize()->text(), "640*360");
    // An empty rectangle stores an empty size and the label reads 0*0.
    w.playerViewDidChangeCropArea(QRectF());
    EXPECT_TRUE(m->rcCroped.size().isEmpty());
    EXPECT_EQ(w.lblCropedSize()->text(), "0*0");
}

TEST_F(EditWindow, CropTypesGoThroughThePlayersOverlay)
{
    const QString clip = longClip();  // 160x120
    const LSMediaPtr m = item(clip, "clip", 0, 100, 0, 100);
    const LSMediaPtr other = item(clip, "other", 0, 100, 0, 100);
    TCRWndController& w = open({m, other});
    EXPECT_EQ(w.lblOrigenSize()->text(), "160*120");
    // A 16:9 crop on the 160x120 frame; the ratio is checked within 0.05 because the rectangle is
    // in whole pixels.
    w.mtrixCropMode()->button(CropType16x9)->click();
    EXPECT_EQ(m->eumCropType, CropType16x9);
    ASSERT_FALSE(m->rcCroped.size().isEmpty());
    EXPECT_NEAR(m->rcCroped.width() / m->rcCroped.height(), 16.0 / 9.0, 0.05);
    // The label shows the stored size rounded to whole numbers with %0.0f.
    EXPECT_EQ(w.lblCropedSize()->text(),
              QString::asprintf("%0.0f*%0.0f", m->rcCroped.width(), m->rcCroped.height()));
    const QRectF cropped = m->rcCroped;

    // Another item and back: the stored crop comes back in the controls.
    w.nextDown();
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeNone);
    EXPECT_EQ(w.lblCropedSize()->text(), "0*0");
    w.prevDown();
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropType16x9);
    EXPECT_EQ(m->rcCroped, cropped);

    // Reset: no crop, which the conversion ignores.
    w.cropResetDown();
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeNone);
    EXPECT_EQ(m->eumCropType, CropTypeNone);
    EXPECT_TRUE(m->rcCroped.size().isEmpty());
    w.nextDown();
    w.prevDown();
    EXPECT_EQ(w.lblCropedSize()->text(), "0*0");
}

// ---------------------------------------------------------------- watermark

TEST_F(EditWindow, ShowingAnItemLoadsItsWatermarkWithoutMixingInTheLastOne)
{
    const QString clip = longClip();
    const LSMediaPtr a = item(clip, "a", 0, 100, 0, 100);
    a->waterMartText = "first";
    a->wmTextColor = Qt::red;
    // An invalid colour means no background, so the background box should be unchecked for a.
    a->wmTextBgColor = QColor();
    a->wmTextFontSize = 20;
    a->wmItemPosition = WMPositionBottomRight;
    a->wmTransValue = 0.5;
    const LSMediaPtr b = item(clip, "b", 0, 100, 0, 100);
    b->waterMartText = "second";
    b->wmTextColor = Qt::blue;
    b->wmTextBgColor = Qt::yellow;
    b->wmTextFontSize = 30;
    b->wmItemPosition = WMPositionCenter;
    b->wmTransValue = 0.25;
    TCRWndController& w = open({a, b});
    EXPECT_FALSE(w.wmRefreshPretected());
    EXPECT_EQ(w.lblWMText()->text(), "first");
    EXPECT_EQ(w.colorWMText()->color(), QColor(Qt::red));
    EXPECT_FALSE(w.btnWMTextBgColor()->isChecked());
    EXPECT_EQ(w.lblWMTextSize()->text(), "20");
    EXPECT_EQ(w.pBtnWMLocation()->currentData().toInt(), WMPositionBottomRight);
    // The opacity 0.5 is shown with two decimals.
    EXPECT_EQ(w.lblTransValue()->text(), "0.50");
    // The composed overlay is stored on the item and the same image is handed to the player view.
    EXPECT_FALSE(a->resultWaterMarkImg.isNull());
    EXPECT_EQ(w.pMediaPlayer()->playerView()->waterMarkImage(), a->resultWaterMarkImg);

    // After moving to b, b's stored values and a's are unchanged: loading one item's settings into
    // the controls must not write them into either item.
    w.nextDown();
    EXPECT_EQ(b->waterMartText, "second");
    EXPECT_EQ(b->wmTextColor, QColor(Qt::blue));
    EXPECT_EQ(b->wmTextBgColor, QColor(Qt::yellow));
    EXPECT_EQ(b->wmTextFontSize, 30);
    EXPECT_EQ(b->wmItemPosition, WMPositionCenter);
    EXPECT_DOUBLE_EQ(b->wmTransValue, 0.25);
    EXPECT_EQ(a->waterMartText, "first");
    EXPECT_EQ(a->wmTextColor, QColor(Qt::red));
    // b has a valid background colour, so its well shows yellow and the box is checked.
    EXPECT_EQ(w.colorWMTextBg()->color(), QColor(Qt::yellow));
    EXPECT_TRUE(w.btnWMTextBgColor()->isChecked());
    EXPECT_EQ(w.pMediaPlayer()->playerView()->waterMarkImage(), b->resultWaterMarkImg);
}

TEST_F(EditWindow, EveryWatermarkControlRecomposesTheOverlay)
{
    const LSMediaPtr m = item(longClip(), "clip", 0, 100, 0, 100);
    TCRWndController& w = open({m});
    w.lblWMText()->setFocus();
    // Typing into the text field updates the item and composes an overlay the size of the 160x120
    // frame.
    QTest::keyClicks(w.lblWMText(), "Hi");
    EXPECT_EQ(m->waterMartText, "Hi");
    ASSERT_FALSE(m->resultWaterMarkImg.isNull());
    EXPECT_EQ(m->resultWaterMarkImg.size(), QSize(160, 120));
    QImage last = m->resultWaterMarkImg;
    EXPECT_EQ(w.pMediaPlayer()->playerView()->waterMarkImage(), last);

    // Compares the current overlay with the last one seen and then remembers it, so each changed()
    // checks only the step since the previous call.
    auto changed = [&] {
        const bool differs = m->resultWaterMarkImg != last;
        last = m->resultWaterMarkImg;
        return differs;
    };
    // The size field and its stepper keep each other's value.
    w.lblWMTextSize()->selectAll();
    QTest::keyClicks(w.lblWMTextSize(), "12");
    EXPECT_EQ(m->wmTextFontSize, 12);
    EXPECT_EQ(w.stepperWMTextSize()->value(), 12);
    EXPECT_TRUE(changed());
    w.stepperWMTextSize()->stepUp();
    EXPECT_EQ(w.lblWMTextSize()->text(), "13");
    EXPECT_EQ(m->wmTextFontSize, 13);
    EXPECT_TRUE(changed());
    w.colorWMText()->setColor(Qt::green);
    EXPECT_EQ(m->wmTextColor, QColor(Qt::green));
    EXPECT_TRUE(changed());
    // Turning the background box off leaves the item without a background colour.
    w.btnWMTextBgColor()->setChecked(true);
    w.btnWMTextBgColor()->click();
    EXPECT_FALSE(m->wmTextBgColor.isValid());
    // Slider 30 becomes 0.30 in the label and 0.3 on the item: the slider value over 100.
    w.sliderWMTAlpha()->setValue(30);
    EXPECT_EQ(w.lblTransValue()->text(), "0.30");
    EXPECT_DOUBLE_EQ(m->wmTransValue, 0.3);
    EXPECT_TRUE(changed());
    // Choosing the entry alone is not checked; the position button handler applies it to the item.
    w.pBtnWMLocation()->setCurrentIndex(w.pBtnWMLocation()->findData(int(WMPositionBottomLeft)));
    w.popBtnPositionDown();
    EXPECT_EQ(m->wmItemPosition, WMPositionBottomLeft);
    EXPECT_TRUE(changed());

    // The picture type swaps which controls can be used; a chosen picture is the watermark.
    EXPECT_FALSE(w.btnWMBrowse()->isEnabled());
    w.mtrixWMOption()->button(WaterMarkTypeImage)->click();
    EXPECT_TRUE(w.btnWMBrowse()->isEnabled());
    EXPECT_TRUE(w.imgViewWM()->isEnabled());
    EXPECT_FALSE(w.lblWMText()->isEnabled());
    EXPECT_FALSE(w.colorWMText()->isEnabled());
    QTemporaryDir dir;
    QImage pictureFile(40, 20, QImage::Format_ARGB32);
    pictureFile.fill(Qt::magenta);
    const QString path = dir.filePath("mark.png");
    ASSERT_TRUE(pictureFile.save(path));
    // The picture chooser is replaced so browsing returns the saved 40x20 file without a dialog.
    main->services().choosePicture = [&](QWidget*) { return path; };
    w.wmBrowseImgDown();
    EXPECT_EQ(m->waterMarkType, WaterMarkTypeImage);
    EXPECT_EQ(m->waterMarkImage.size(), QSize(40, 20));
    EXPECT_TRUE(changed());
    // A file that cannot be read leaves no picture.
    main->services().choosePicture = [&](QWidget*) { return dir.filePath("missing.png"); };
    w.wmBrowseImgDown();
    EXPECT_TRUE(m->waterMarkImage.isNull());
    EXPECT_FALSE(m->hasWaterMark());

    // Back to the text type the earlier "Hi" counts as a watermark again; reset clears the text
    // and with it the watermark.
    w.mtrixWMOption()->button(WaterMarkTypeText)->click();
    EXPECT_TRUE(m->hasWaterMark());
    w.resetWaterMarkDown();
    EXPECT_TRUE(w.lblWMText()->text().isEmpty());
    EXPECT_TRUE(m->waterMartText.isEmpty());
    EXPECT_FALSE(m->hasWaterMark());
}

TEST_F(EditWindow, AudioOnlyItemsDisableCropAndWatermark)
{
    const LSMediaPtr song = item(TestMedia::audioOnly(), "song", 0, 2, 0, 2);
    const LSMediaPtr video = item(longClip(), "video", 0, 100, 0, 100);
    TCRWndController& w = open({song, video});
    // Every watermark input widget; each must be disabled while the audio-only item is shown.
    const QList<QWidget*> controls = {w.lblWMText(), w.lblWMTextSize(), w.stepperWMTextSize(), w.colorWMText(),
                                      w.colorWMTextBg(), w.btnWMTextBgColor(), w.btnWMBrowse(), w.imgViewWM(),
                                      w.pBtnWMLocation(), w.sliderWMTAlpha()};
    for (QAbstractButton* cell : w.mtrixCropMode()->buttons())
        EXPECT_FALSE(cell->isEnabled());
    for (QAbstractButton* cell : w.mtrixWMOption()->buttons())
        EXPECT_FALSE(cell->isEnabled());
    for (QWidget* c : controls)
        EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();

    // On the video the crop cells, text field and opacity slider can be used; browse stays off
    // because the text type is chosen.
    w.nextDown();
    EXPECT_EQ(w.curMedia(), video);
    for (QAbstractButton* cell : w.mtrixCropMode()->buttons())
        EXPECT_TRUE(cell->isEnabled());
    EXPECT_TRUE(w.lblWMText()->isEnabled());
    EXPECT_TRUE(w.sliderWMTAlpha()->isEnabled());
    EXPECT_FALSE(w.btnWMBrowse()->isEnabled());  // the text type is chosen
}

TEST_F(EditWindow, ClosingStoresColoursAndAUsableSize)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The stored settings outlive a test, so the size key is cleared before the cases and again at
    // the end.
    defaults.removeObjectForKey(WaterMarkTextSizeKey);
    const LSMediaPtr m = item(longClip(), "clip", 0, 100, 0, 100);
    struct Case
    {
        const char* name;
        QString size;
        qint64 stored;
    };
    // Cases run in order: "0" and "big" keep the 32 stored by the first case; leading blanks are
    // skipped and a tail after the digits ignored, giving 18.
    const Case cases[] = {
        {"a number", "32", 32},
        {"zero keeps the previous size", "0", 32},
        {"text keeps the previous size", "big", 32},
        {"leading blanks and a tail", "  18pt", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // doneDown closes the window, so each case opens a new one on the same item.
        ctl.reset();
        TCRWndController& w = open({m});
        w.colorWMText()->setColor(QColor(10, 20, 30));
        w.colorWMTextBg()->setColor(QColor(40, 50, 60, 128));
        w.lblWMTextSize()->setText(c.size);
        // Done stores both colours, the background's alpha of 128 included, and the size when it
        // reads as a usable number.
        w.doneDown();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(defaults.colorForKey(WaterMarkTextColorKey), QColor(10, 20, 30));
        EXPECT_EQ(defaults.colorForKey(WaterMarkTextBGColorKey), QColor(40, 50, 60, 128));
        EXPECT_EQ(defaults.integerForKey(WaterMarkTextSizeKey), c.stored);
    }
    // A new window starts from the stored values until an item is shown.
    TCRWndController fresh(main.get());
    EXPECT_EQ(fresh.colorWMText()->color(), QColor(10, 20, 30));
    EXPECT_EQ(fresh.lblWMTextSize()->text(), "18");
    // A stored size that is not a number makes a new window show 40.
    defaults.setString("not a number", WaterMarkTextSizeKey);
    TCRWndController unreadable(main.get());
    EXPECT_EQ(unreadable.lblWMTextSize()->text(), "40");
    defaults.removeObjectForKey(WaterMarkTextSizeKey);
}

// ---------------------------------------------------------------- opening and closing

TEST_F(EditWindow, TheEditActionOpensTheSheetOnTheSelectedRowAndDoneClosesIt)
{
    AppController app;
    app.setMainWndController(main.get());
    main->show();
    // With an empty list the edit action opens no sheet.
    app.trimDown();  // an empty list: no sheet
    // The shared edit window for this main window; the second call after the sheet opens returns
    // the same object.
    TCRWndController* edit = TCRWndController::sharedTrimWndCtl(main.get());
    EXPECT_FALSE(edit->isVisible());

    const QString clip = longClip();
    const QList<LSMediaPtr> list = {item(clip, "a", 0, 100, 0, 100), item(clip, "b", 0, 100, 0, 100)};
    main->setAryMedias(list);
    main->selectMediaAtIndex(1);
    app.trimDown();
    EXPECT_EQ(TCRWndController::sharedTrimWndCtl(main.get()), edit);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE((edit->windowModality() == Qt::WindowModal));
    EXPECT_EQ(edit->parentWidget(), main.get());
    EXPECT_EQ(edit->curMedia(), list[1]);
    // Same address: the edit window works on the main window's list itself, not a copy.
    EXPECT_EQ(&edit->aryMedias(), &main->aryMedias());

    // Done hides the sheet, clears the remembered row to -1, drops the player and stops the timer.
    edit->btnDone()->click();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(edit->iLastSelIndex(), -1);
    EXPECT_EQ(edit->pMediaPlayer(), nullptr);
    EXPECT_FALSE(edit->isTimerRunning());

    // The next opening shows the selected item afresh; Esc ends it like Done.
    app.trimDown();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->iLastSelIndex(), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(edit->pMediaPlayer(), nullptr);
    // The test deletes the shared window itself before TearDown resets main.
    delete edit;
}

// ---------------------------------------------------------------- end to end

TEST_F(EditWindow, TrimCropAndWatermarkReachTheConvertedFile)
{
    // In the centre, and in the bottom-right corner, which only the crop's
    // own corner keeps in the picture.
    for (const int64_t position : {int64_t(WMPositionCenter), int64_t(WMPositionBottomRight)}) {
        // The position is traced as its numeric value, telling the two passes apart.
        SCOPED_TRACE(position);
        const QString source = blueClip();
        ASSERT_FALSE(source.isEmpty());
        // Range and trim start as the whole 8 s file.
        const LSMediaPtr m = item(source, "blue", 0, 8, 0, 8);
        ASSERT_EQ(m->pixWidth, 640);
        ASSERT_EQ(m->pixHeight, 360);
        // The output the settings panel would have chosen: H.264 and AAC in MP4 at 480x360.
        m->strOutFileExt = "mp4";
        m->vOVCodecName = "libx264";
        m->dVOBitrate = 800;
        m->vOFps = 25;
        // A 4:3 crop of the full 360-line height is 480x360, the same as the output size, so the
        // asserted size checks the crop alone.
        m->iOWidth = 480;
        m->iOHeight = 360;
        m->strOResolution = "480*360";
        m->vOACodecName = "aac";
        m->dAOBitrate = 96;
        m->dAOSamplerate = 44100;

        TCRWndController& w = open({m});
        w.show();
        TestSupport::pumpEvents(300);

        // Trim 2..6 through the time fields.
        w.timeViewStartTime()->flushWithSeconds(2);
        w.GXTimeEditViewDidChangeValue(w.timeViewStartTime(), 2);
        w.timeViewEndTime()->flushWithSeconds(6);
        w.GXTimeEditViewDidChangeValue(w.timeViewEndTime(), 6);
        EXPECT_DOUBLE_EQ(m->dTrimStart, 2);
        EXPECT_DOUBLE_EQ(m->dTrimLength, 4);

        // Crop 4:3.
        w.mtrixCropMode()->button(CropType4x3)->click();
        ASSERT_EQ(m->eumCropType, CropType4x3);
        ASSERT_EQ(m->rcCroped.size(), QSizeF(480, 360));
        const QRectF crop = m->rcCroped;
        EXPECT_EQ(w.lblCropedSize()->text(), "480*360");

        // A 40-pixel text watermark, white on a black box.
        w.lblWMText()->setFocus();
        QTest::keyClicks(w.lblWMText(), "TRELVIO");
        // Replaces the size field's text so the font size becomes 40.
        w.lblWMTextSize()->selectAll();
        QTest::keyClicks(w.lblWMTextSize(), "40");
        w.colorWMText()->setColor(Qt::white);
        w.colorWMTextBg()->setColor(Qt::black);
        // The box is clicked only when unchecked, since a click toggles it.
        if (!w.btnWMTextBgColor()->isChecked())
            w.btnWMTextBgColor()->click();
        // Opacity 0.90 keeps the box dark enough for the blue-channel check below.
        w.sliderWMTAlpha()->setValue(90);
        w.pBtnWMLocation()->setCurrentIndex(w.pBtnWMLocation()->findData(int(position)));
        w.popBtnPositionDown();
        ASSERT_TRUE(m->hasWaterMark());
        // The overlay uses frame coordinates, so its visible box must lie inside the crop
        // rectangle to survive cropping.
        const QRect box = visibleBounds(m->resultWaterMarkImg);
        ASSERT_FALSE(box.isEmpty());
        ASSERT_TRUE(crop.contains(QRectF(box)));
        // For the corner position the box sits 10 px in from the crop's bottom-right corner,
        // within 1.5 px.
        if (position == WMPositionBottomRight) {
            // In the corner of the picture that is kept, not of the whole frame.
            EXPECT_NEAR(box.right(), crop.right() - 10, 1.5);
            EXPECT_NEAR(box.bottom(), crop.bottom() - 10, 1.5);
        }

        // The preview shows the box over the picture, where the frame has it.
        ASSERT_TRUE(waitFor([&] { return !w.pMediaPlayer()->curDisplayingImage().isNull(); }));
        TestSupport::pumpEvents(300);
        LSAVPlayerActionView* view = w.pMediaPlayer()->playerView();
        EXPECT_EQ(view->waterMarkImage(), m->resultWaterMarkImg);
        const QRectF picture = view->pictureRect();
        const QRectF shown = view->sourceRect();
        ASSERT_FALSE(picture.isEmpty());
        // Maps a frame rectangle into the view: scale by shown picture size over source size, then
        // offset. E.g. source x 0..640 shown 320 wide at x 10 puts frame x 100 at 10 + 100 * 0.5 =
        // 60.
        auto toView = [&](const QRectF& r) {
            const double sx = picture.width() / shown.width(), sy = picture.height() / shown.height();
            return QRectF(picture.x() + (r.x() - shown.x()) * sx, picture.y() + (r.y() - shown.y()) * sy,
                          r.width() * sx, r.height() * sy)
                .toAlignedRect();
        };
        const QImage preview = view->grab().toImage();
        // The box shrunk by 10% on each side stays on the dark fill, away from its edges and the
        // letters near them.
        const QRectF inner = QRectF(box).adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                                  -box.height() * 0.1);
        // A 40x40 square 10 px inside the crop's top-left corner, away from the box in both the
        // centre and the corner case.
        const QRectF beside = QRectF(crop.x() + 10, crop.y() + 10, 40, 40);  // inside the crop, away from the box
        // The dark box gives a low blue median; the blue background beside it a high one.
        EXPECT_LT(medianChannel(preview, toView(inner), 2), 100);
        EXPECT_GT(medianChannel(preview, toView(beside), 2), 150);
        // Closing the window before converting stops its player.
        w.doneDown();

        // Convert.
        QTemporaryDir out;
        // The queue runs the operation; the wait allows 180 s for the encode.
        OperationQueue queue;
        auto op = std::make_shared<ConvertOperation>(m);
        op->setOutputFolders(out.path(), out.path());
        queue.addOperation(op);
        ASSERT_TRUE(waitFor([&] { return op->isFinished(); }, 180000));
        // On failure the operation's last output lines are printed with the message.
        ASSERT_EQ(m->cvtState(), CvtStateFinished) << op->lastOutputLines().join('\n').toStdString();

        LSMediaPtr result = LSMedia::mediaWithPath(op->outputPath());
        ASSERT_TRUE(result->loadValuesSynchronously());
        EXPECT_EQ(result->pixWidth, 480);
        EXPECT_EQ(result->pixHeight, 360);
        // The output lasts the trim length, 6 - 2 = 4 s, within 0.3 s.
        EXPECT_NEAR(result->duration, 4.0, 0.3);

        // A frame of the result has the box where the preview showed it, moved by the crop.
        const QString framePath = out.filePath("frame.png");
        QProcess ffmpeg;
        // One frame taken 1 s into the output and written as a PNG to the temporary folder.
        ffmpeg.start(TestMedia::ffmpegPath(),
                     {"-nostdin", "-v", "error", "-ss", "1", "-i", op->outputPath(), "-frames:v", "1", "-y", framePath});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        const QImage frame(framePath);
        ASSERT_EQ(frame.size(), QSize(480, 360));
        // The output frame equals the crop, so a point in the source frame moves by minus the
        // crop's top-left corner; the crop rectangle uses a top-left origin as stored.
        const QRect innerOut = inner.translated(-crop.topLeft()).toAlignedRect();
        const QRect besideOut = beside.translated(-crop.topLeft()).toAlignedRect();
        EXPECT_LT(medianChannel(frame, innerOut, 2), 100);
        EXPECT_GT(medianChannel(frame, besideOut, 2), 150);
        QFile::remove(framePath);
    }
}

// ---------------------------------------------------------------- picture

// The window with a crop rectangle and a watermark over the preview, saved
// for a person to look at (under Xvfb by tests/scripts/test_edit_window_xvfb.sh).
TEST_F(EditWindow, ScreenshotWhenAsked)
{
    // Without the environment variable the test is skipped, so normal runs write no file.
    const QString path = qEnvironmentVariable("TRELVIO_EDITWND_SHOT");
    if (path.isEmpty())
        GTEST_SKIP() << "set TRELVIO_EDITWND_SHOT to a file to get the picture";
    // A 640x360 pattern with sound gives the preview something to show behind the crop and
    // watermark.
    const QString clip = TestMedia::make(QStringLiteral("edit-shot-640x360.mp4"),
                                         {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=10", "-f",
                                          "lavfi", "-i", "sine=duration=10", "-c:v", "libx264", "-preset", "ultrafast",
                                          "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const LSMediaPtr m = item(clip, "Test Pattern", 0, 10, 2, 6);
    m->imgThumbnail = GlobalResources::imageNamed("ui/film");
    const LSMediaPtr song = item(TestMedia::audioOnly(), "Evening Song", 0, 2, 0, 2);
    song->imgThumbnail = GlobalResources::imageNamed("ui/AudioThumbnail");
    main->show();
    TCRWndController& w = open({m, song});
    w.mtrixCropMode()->button(CropType4x3)->click();
    QTest::keyClicks(w.lblWMText(), "Trelvio");
    w.pBtnWMLocation()->setCurrentIndex(w.pBtnWMLocation()->findData(int(WMPositionBottomRight)));
    w.popBtnPositionDown();
    w.viewSplit()->setDCurValue(4);
    w.raise();
    w.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.pMediaPlayer()->curDisplayingImage().isNull(); }));
    TestSupport::pumpEvents(800);
    QImage shot;
    // On X11 the whole screen is grabbed, which shows the sheet over the main window.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen())
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // An empty or all-grey screen grab falls back to grabbing the edit window alone.
    if (shot.isNull() || shot.allGray())
        shot = w.grab().toImage();
    ASSERT_TRUE(shot.save(path));
    // The window-only picture goes beside the requested file, e.g. shot.png also yields
    // shot-window.png.
    EXPECT_TRUE(w.grab().save(QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + "-window.png")));
}

}  // namespace
