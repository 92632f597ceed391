// The conversion queue window driving real runs of short generated clips,
// with the end-of-run services on a private bus with fakes.
#include "support/AlertAnswers.h"
#include "support/FakeFfmpeg.h"
#include "Platform/AlertPanel.h"
#include "support/TestWait.h"
#include "Common/WindowController/ConvertWndCtl.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/ConvertPrgCell.h"
#include "Views/ZKConvertItemCell.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/DBusTestBus.h"
#include "support/TestMedia.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

using DBusTest::waitUntil;

using TestSupport::processState;

// Builds a queue item by hand, without probing the file: a 320x240, 4:3 source converted to a
// 160x120, 25 fps mp4 with libx264 at 200 and AAC at 64 and 44100 Hz. The stated length need not
// match the file: the endless pipe is given 60 s, and a path that does not exist is given 1000 s.
std::shared_ptr<LSMedia> videoItem(const QString& path, double length, const QString& name)
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = path;
    // mediaType 0 here; audioItem changes it to 1 together with the audio destination type.
    m->mediaType = 0;
    m->duration = length;
    m->pixWidth = 320;
    m->pixHeight = 240;
    m->display_aspect_ratio = { 4, 3 };
    m->strOutFileName = name;
    m->strOutFileExt = QStringLiteral("mp4");
    m->vOVCodecName = QStringLiteral("libx264");
    m->dVOBitrate = 200;
    m->iOWidth = 160;
    m->iOHeight = 120;
    m->strOResolution = QStringLiteral("160*120");
    m->vOFps = 25;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 64;
    m->dAOSamplerate = 44100;
    // The trim covers the whole stated length, so a job's progress is measured against the full
    // `length`.
    m->dTrimLength = length;
    return m;
}

// Half a second of small pictures: what a real conversion shows here, it
// shows as well as a longer clip, in less time.
QString shortClip()
{
    // TestMedia::make returns an empty path when the clip cannot be made, which is why each caller
    // checks isEmpty before use.
    return TestMedia::make("queue-short.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p" });
}

std::shared_ptr<LSMedia> audioItem(const QString& name)
{
    // Reuses the video settings on the audio-only media with a 2 s length, then switches the type,
    // the destination and the extension. OutputFoldersOpenAudioFirst counts these results in the
    // audio folder.
    auto m = videoItem(TestMedia::audioOnly(), 2, name);
    m->mediaType = 1;
    m->eumDestFmtType = DestFmtTypeAudio;
    m->strOutFileExt = QStringLiteral("m4a");
    return m;
}

// What the answer callback recorded for one alert. The buttons come from
// TestSupport::AlertAnswers::buttons, so tests can compare them to "OK" and "Cancel".
struct Alert {
    QString title, message;
    QStringList buttons;
};

// Each test gets temporary output folders, a private bus with fake notification and login
// services, a plain main window and a ConvertWndCtl built over them. Later tests change
// ctl->services() after construction, so the window keeps a services object that stays open to
// change.
class ConvertWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without dbus-daemon no private bus can be started, so the whole fixture is skipped
        // rather than failed.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(TestMedia::videoWithAudio().isEmpty());
        GlobalResources::prepareGlobalRes();
        ASSERT_TRUE(dir.isValid());
        videoDir = dir.filePath("video");
        audioDir = dir.filePath("audio");
        QDir().mkpath(videoDir);
        QDir().mkpath(audioDir);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setString(videoDir, AppVideoOutputFolderKey);
        d.setString(audioDir, AppAudioOutputFolderKey);
        // The default limit is 2 jobs at a time; tests that need another limit set it before
        // calling start.
        d.setInteger(2, AppMaxConvertNumKey);

        bus = std::make_unique<DBusTest::PrivateBus>();
        ASSERT_TRUE(bus->isValid()) << bus->error().toStdString();
        notifications = std::make_unique<DBusTest::FakeNotifications>(*bus);
        login1 = std::make_unique<DBusTest::FakeLogin1>(*bus);
        ASSERT_TRUE(notifications->isValid() && login1->isValid());
        // One client connection serves as both the session bus and the system bus, so the window's
        // notifications and its power requests reach the two fakes on the same private bus.
        client = bus->connect("client");
        WindowServices t;
        t.desktop.sessionBus = client;
        t.desktop.systemBus = client;
        // Opening a folder is only recorded, so tests can check which output folders a run would
        // open and in what order.
        t.desktop.openFolder = [this](const QString& folder) {
            opened << folder;
            return true;
        };
        // Copied into the services when the window is built. This is why PowerWarningCountdown
        // sets its longer value before calling this SetUp.
        t.desktop.powerWarningMs = powerWarningMs;
        // The power warning is shown as the program shows it (an open
        // alert: nothing waits for it, the answers leave it to the test).
        answers.emplace([this](const AlertRequest& r) {
            alerts.push_back({ r.title, r.message, TestSupport::AlertAnswers::buttons(r) });
            // alertAnswer 0 answers with the default return, which the tests treat as "OK"; any
            // other value answers with the alternate return, treated as "Cancel".
            return int(alertAnswer == 0 ? AlertDefaultReturn : AlertAlternateReturn);
        });

        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(700, 500);
        mainWindow->show();
        // Kept as a raw pointer and deleted in TearDown before the main window it was built over.
        ctl = new ConvertWndCtl(mainWindow.get(), t);
    }

    void TearDown() override
    {
        // The window goes first, then its main window, then the alert answers it may still use
        // while closing.
        delete ctl;
        mainWindow.reset();
        answers.reset();
        // The feeder may still be writing into its pipe when a test ends; it is killed and reaped
        // so no process outlives the test.
        if (feeder.state() != QProcess::NotRunning) {
            feeder.kill();
            feeder.waitForFinished();
        }
        UserDefaults& d = UserDefaults::standardUserDefaults();
        // Only the three keys this fixture set are removed, so the next test starts from the
        // stored defaults.
        for (const QString& key : { AppVideoOutputFolderKey, AppAudioOutputFolderKey, AppMaxConvertNumKey })
            d.removeObjectForKey(key);
        // The fakes are dropped before the bus they were registered on.
        notifications.reset();
        login1.reset();
        bus.reset();
    }

    void start(const QList<std::shared_ptr<LSMedia>>& items, int tag = ConvertWndCtl::AfterNotify)
    {
        // Picks the after-done action by the combo's item data, so the test uses the window's own
        // tag values and not their positions in the list.
        ctl->pBtnAfterDown()->setCurrentIndex(ctl->pBtnAfterDown()->findData(tag));
        ctl->flushAndBeginConvert(items);
        // Items are handed over and the run begins before the sheet is shown over the main window.
        ctl->beginSheet(mainWindow.get());
    }

    // The Cancel button of the power warning.
    QPushButton* powerCancelButton() const
    {
        // Null when no power warning is open: before a run ends, after it is dismissed, or after
        // the power request has been sent.
        QMessageBox* box = ctl->powerWarning();
        if (!box)
            return nullptr;
        // The button is found by its text, so this only works while the warning's button reads
        // "Cancel".
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Cancel")
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }

    bool runEnds(int timeoutMs = 120000)
    {
        // Waits up to two minutes by default; the window's running flag is what the tests take as
        // the end of a run.
        return waitUntil([&] { return !ctl->isRunning(); }, timeoutMs);
    }

    // For the runs after a test's first, whose end at the window's
    // one-second tick that first run has shown: once the queue is empty,
    // the tick's work is done at once instead of up to a second later.
    bool runEndsAtTheNextTick(int timeoutMs = 120000)
    {
        // An empty queue means every job has ended. Calling the tick handler at once then does the
        // end-of-run work that the timer would do up to a second later.
        if (!waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }, timeoutMs))
            return false;
        if (ctl->isRunning())
            ctl->refreshTimeFired();
        // False if the tick still left the run going.
        return !ctl->isRunning();
    }

    // The summaries posted so far.
    QStringList summaries() const
    {
        QStringList texts;
        // The fifth argument of each Notify call, which the desktop notifications spec defines as
        // the body text, kept in call order.
        for (const auto& call : notifications->calls("Notify"))
            texts << call.arguments.at(4).toString();
        return texts;
    }

    // A source that lasts until cancelled: ffmpeg reads it from a named pipe
    // fed in real time.
    QString endlessSource()
    {
        // The pipe's name is fixed, so this can be called once per test; a second mkfifo on the
        // same path would fail its check.
        const QString fifo = dir.filePath("feed.ts");
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        feeder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With -re the feeder writes 60 s of 320x240 MPEG-2 in MPEG-TS at playback pace. Opening a
        // pipe for writing blocks until a reader opens it, so the feeder waits for the conversion
        // to start reading. That conversion then lasts as long as the feed, until it is cancelled.
        feeder.start(TestMedia::ffmpegPath(),
            { "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=60",
                "-c:v", "mpeg2video", "-f", "mpegts", "-y", fifo });
        // This only confirms the process was launched; the feeder may still be waiting on the pipe
        // for a reader.
        EXPECT_TRUE(feeder.waitForStarted());
        return fifo;
    }

    QTemporaryDir dir;
    QString videoDir, audioDir;
    std::unique_ptr<DBusTest::PrivateBus> bus;
    std::unique_ptr<DBusTest::FakeNotifications> notifications;
    std::unique_ptr<DBusTest::FakeLogin1> login1;
    // A connection with an empty name that is never usable until SetUp replaces it with the
    // private bus client.
    QDBusConnection client { QString() };
    QStringList opened;
    std::vector<Alert> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
    // 0 answers alerts with the default return, 1 with the alternate one.
    int alertAnswer = 0;
    // Warning length in milliseconds, passed to the window in SetUp.
    int powerWarningMs = 400;
    std::unique_ptr<QWidget> mainWindow;
    ConvertWndCtl* ctl = nullptr;
    QProcess feeder;
};

TEST_F(ConvertWindow, JobsRunOneAtATimeInListOrderForEveryLimitBelowTwo)
{
    // The order is the window's doing: a stand-in tool that reports progress
    // for a moment and writes its file shows it as well as real conversions.
    ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "brief-ffmpeg", { "progress 5 30 4", "write 64" });
    // Only the path matters here: the scripted tool does not read the clip, it only reports
    // progress and writes 64 bytes.
    const QString clip = TestMedia::videoWithAudio();
    // The values are 1, 0, a negative number and text that is not a number. Every one of them must
    // give a queue running a single job at a time.
    const QVariant limits[] = { 1, 0, -3, QStringLiteral("many") };
    for (const QVariant& limit : limits) {
        SCOPED_TRACE(limit.toString().toStdString());
        UserDefaults::standardUserDefaults().setObject(limit, AppMaxConvertNumKey);
        QList<std::shared_ptr<LSMedia>> items;
        for (int i = 0; i < 3; ++i)
            items << videoItem(clip, 2, QStringLiteral("order%1").arg(i));
        // Each pass queues three new items named order0 to order2 into the same window.
        start(items);
        EXPECT_EQ(ctl->queueConvertTask().maxConcurrentOperationCount(), 1);
        int maxActive = 0;
        bool inOrder = true;
        ASSERT_TRUE(waitUntil(
            [&] {
                int active = 0;
                bool waitingSeen = false;
                for (const auto& m : items) {
                    const eumCvtState s = m->cvtState();
                    if (s == CvtStateConverting || s == CvtStatePaused || s == CvtStateSyncing)
                        ++active;
                    if (s == CvtStateWaiting)
                        waitingSeen = true;
                    else if (waitingSeen)
                        inOrder = false; // a later item started before an earlier one
                }
                maxActive = std::max(maxActive, active);
                return ctl->queueConvertTask().operationCount() == 0;
            },
            120000));
        // Only the first pass waits for the window's own timer; later passes use
        // runEndsAtTheNextTick, since the first pass already showed the end happens at a tick.
        ASSERT_TRUE(&limit == limits ? runEnds() : runEndsAtTheNextTick());
        EXPECT_EQ(maxActive, 1);
        EXPECT_TRUE(inOrder);
        for (const auto& m : items)
            EXPECT_EQ(m->cvtState(), CvtStateFinished);
        // Files accumulate across passes: after the first pass 3, after the fourth 12. The count
        // only adds up if each pass's files sit beside the earlier ones instead of replacing them.
        EXPECT_EQ(QDir(videoDir).entryList(QDir::Files).size(), 3 * (&limit - limits + 1));
    }
    // Notifications go out without waiting for the bus.
    ASSERT_TRUE(notifications->waitForCalls("Notify", 4));
    // Four passes give four notifications, each without a failure or cancel count, and four folder
    // openings, all of the video folder since no item here is audio.
    EXPECT_EQ(summaries(), QStringList(4, "All tasks finished"));
    EXPECT_EQ(opened, QStringList(4, videoDir)) << "only the video folder";
}

TEST_F(ConvertWindow, PauseActsOnAConvertingRowOnlyAndCancellingAllEndsQuietly)
{
    UserDefaults::standardUserDefaults().setInteger(1, AppMaxConvertNumKey);
    // A stand-in tool that reports progress until it is stopped.
    ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "endless-ffmpeg", { "progress 5 100" });
    auto running = videoItem(TestMedia::videoWithAudio(), 60, "endless");
    auto waiting = videoItem(TestMedia::videoWithAudio(), 2, "waiting");
    // AfterSleep is chosen so the test can check that cancelling every job still sends no suspend
    // request.
    start({ running, waiting }, ConvertWndCtl::AfterSleep);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto job = ctl->operationWithMedia(running);
            // Waits for a real tool process and some progress, so the pause below acts on a
            // running process.
            return job && job->toolProcessId() > 0 && running->dProgress.load() > 0;
        },
        60000));
    const qint64 pid = ctl->operationWithMedia(running)->toolProcessId();
    // Asked for without waiting for the bus: it may arrive after the first progress.
    ASSERT_TRUE(waitUntil([&] { return login1->inhibitorCount() == 1; }));
    // Index 0 is the first inhibitor taken; it must still be held while the job converts.
    EXPECT_FALSE(login1->inhibitorReleased(0, 0)) << "held during the run";

    ZKConvertItemCell* row0 = ctl->rowView(0);
    ZKConvertItemCell* row1 = ctl->rowView(1);
    ASSERT_TRUE(row0 && row1);
    QTest::mouseClick(row0->_btnPlayPause, Qt::LeftButton);
    // The item's state changes at once on the click; the tool process is seen stopped ('T' in its
    // process state) only a moment later.
    EXPECT_EQ(running->cvtState(), CvtStatePaused);
    EXPECT_TRUE(waitUntil([&] { return processState(pid) == 'T'; }));
    EXPECT_EQ(row0->_lblSubTitle->text(), "Paused");
    EXPECT_EQ(row0->playPauseImageName(), "PrgContinue");

    // A waiting row: nothing changes.
    QTest::mouseClick(row1->_btnPlayPause, Qt::LeftButton);
    EXPECT_EQ(waiting->cvtState(), CvtStateWaiting);
    EXPECT_EQ(row1->playPauseImageName(), "PrgPause");
    EXPECT_EQ(row1->_lblSubTitle->text(), "Waiting");

    // Saved to the temporary folder and printed, so the paused row can be looked at after the run.
    const QString shot = QDir::tempPath() + "/convert-window.png";
    ctl->grab().save(shot);
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // A second click resumes: the state returns to converting and the process leaves the stopped
    // state.
    QTest::mouseClick(row0->_btnPlayPause, Qt::LeftButton);
    EXPECT_EQ(running->cvtState(), CvtStateConverting);
    EXPECT_TRUE(waitUntil([&] { return processState(pid) != 'T'; }));
    EXPECT_EQ(row0->playPauseImageName(), "PrgPause");

    // The waiting row is cancelled first, then the running one; each cancel is counted once.
    QTest::mouseClick(row1->_btnCancel, Qt::LeftButton);
    QTest::mouseClick(row0->_btnCancel, Qt::LeftButton);
    EXPECT_FALSE(row0->_indicator->isVisible());
    EXPECT_EQ(ctl->iCanceled(), 2);
    // A second cancel of a cancelled row counts nothing.
    QTest::mouseClick(row0->_btnCancel, Qt::LeftButton);
    EXPECT_EQ(ctl->iCanceled(), 2);
    // With every job cancelled the run ends and the window hides, without a summary, a folder
    // opening, a power warning or a suspend request.
    ASSERT_TRUE(runEnds());
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_EQ(running->cvtState(), CvtStateCanceled);
    EXPECT_EQ(waiting->cvtState(), CvtStateCanceled);
    // 600 ms is longer than the fixture's 400 ms warning, so a warning that had been started would
    // have ended and sent its request by now.
    QTest::qWait(600); // longer than the power warning
    EXPECT_TRUE(summaries().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ctl->powerWarning(), nullptr);
    EXPECT_TRUE(login1->calls("Suspend").empty());
    // The inhibitor is released even though the run ended through cancels.
    EXPECT_TRUE(waitUntil([&] { return login1->inhibitorReleased(0, 0); }));
}

TEST_F(ConvertWindow, SummaryCountsCancelledAndFailedJobs)
{
    // A limit of 1 means the third row is still waiting when it is cancelled right after start.
    UserDefaults::standardUserDefaults().setInteger(1, AppMaxConvertNumKey);
    const QString clip = shortClip();
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char* what;
        // Row to cancel, or -1 for none.
        int cancelRow; // -1: none
        // Row whose encoder name is made invalid so the conversion fails, or -1 for none.
        int failRow; // -1: none
        QString summary;
    } cases[] = {
        { "one of three cancelled", 2, -1, "All tasks finished, Except 1 tasks were canceled!" },
        { "one of three failed", -1, 1, "All tasks finished, 1 tasks failed!" },
        { "one of each", 2, 0, "All tasks finished, Except 1 tasks were canceled! 1 tasks failed!" },
    };
    // Notifications accumulate across cases, so each case waits for one more call than the case
    // before.
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::shared_ptr<LSMedia>> items;
        for (int i = 0; i < 3; ++i)
            items << videoItem(clip, 0.5, QStringLiteral("sum%1").arg(i));
        if (c.failRow >= 0)
            items[c.failRow]->vOVCodecName = "no_such_encoder";
        start(items);
        if (c.cancelRow >= 0)
            QTest::mouseClick(ctl->rowView(c.cancelRow)->_btnCancel, Qt::LeftButton);
        // The first case waits for the window's timer; later ones end at a forced tick.
        ASSERT_TRUE(&c == cases ? runEnds() : runEndsAtTheNextTick());
        ASSERT_TRUE(notifications->waitForCalls("Notify", ++posted));
        // Only the first line of the body holds the counts; failures follow on lines of their own.
        EXPECT_EQ(summaries().constLast().section('\n', 0, 0), c.summary);
        if (c.failRow >= 0) {
            EXPECT_EQ(items[c.failRow]->cvtState(), CvtStateFailed);
            // Each failure on a line of its own, with its reason.
            EXPECT_EQ(summaries().constLast().section('\n', 1),
                QStringLiteral("sum%1.mp4: ffmpeg refused the settings: Unknown encoder 'no_such_encoder'")
                    .arg(c.failRow));
        }
        // After a run ends the window's list and its table are both emptied.
        EXPECT_TRUE(ctl->aryMedias().isEmpty());
        EXPECT_EQ(ctl->tbView()->model()->rowCount(), 0);
    }
}

TEST_F(ConvertWindow, OutputFoldersOpenAudioFirst)
{
    const QString clip = shortClip();
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char* what;
        QList<std::shared_ptr<LSMedia>> items;
        QStringList folders;
    } cases[] = {
        { "audio only", { audioItem("a1"), audioItem("a2") }, { audioDir } },
        { "mixed", { videoItem(clip, 0.5, "v1"), audioItem("a3") }, { audioDir, videoDir } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        // AfterShutDown is used so no summary is posted; the warning is cancelled at the end of
        // each case.
        start(c.items, ConvertWndCtl::AfterShutDown);
        ASSERT_TRUE(&c == cases ? runEnds() : runEndsAtTheNextTick());
        EXPECT_EQ(opened, c.folders);
        for (const auto& m : c.items)
            EXPECT_EQ(m->cvtState(), CvtStateFinished);
        // The shut-down waits for its warning; cancelled here.
        ASSERT_NE(powerCancelButton(), nullptr);
        powerCancelButton()->click();
    }
    // a1, a2 and a3 each leave one file in the audio folder across the two cases.
    EXPECT_EQ(QDir(audioDir).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(summaries().isEmpty()) << "no summary after a power choice";
}

TEST_F(ConvertWindow, TheStopButtonAndTheQuitCheckAskOnlyWhileJobsRemain)
{
    // With no run, the quit check agrees without raising any alert.
    EXPECT_TRUE(ConvertWndCtl::confirmQuitIfBusy(mainWindow.get()));
    EXPECT_TRUE(alerts.empty());

    auto endless = videoItem(endlessSource(), 60, "endless");
    start({ endless });
    ASSERT_TRUE(waitUntil([&] { return endless->cvtState() == CvtStateConverting; }, 60000));

    // Both the quit check and the Stop button ask the same question; with "Cancel" neither stops
    // the run, giving two alerts.
    alertAnswer = 1; // "Cancel"
    EXPECT_FALSE(ConvertWndCtl::confirmQuitIfBusy(mainWindow.get()));
    QTest::mouseClick(ctl->stopButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.size(), 2u);
    for (const Alert& a : alerts) {
        EXPECT_EQ(a.title, "Alert");
        EXPECT_EQ(a.message, "Some task is not completed! Sure to quit?");
        EXPECT_EQ(a.buttons, QStringList({ "OK", "Cancel" }));
    }
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_TRUE(ctl->isVisible());
    EXPECT_EQ(endless->cvtState(), CvtStateConverting);

    alertAnswer = 0; // "OK"
    // With "OK" the quit check agrees and the Stop button stops the run at once: the window hides
    // and its running flag drops before the job's cancel is seen in the queue.
    EXPECT_TRUE(ConvertWndCtl::confirmQuitIfBusy(mainWindow.get()));
    QTest::mouseClick(ctl->stopButton(), Qt::LeftButton);
    EXPECT_EQ(alerts.size(), 4u);
    EXPECT_FALSE(ctl->isRunning());
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_TRUE(waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }));
    EXPECT_EQ(endless->cvtState(), CvtStateCanceled);

    // A run whose jobs are all done closes without asking, before its timer notices.
    auto quick = videoItem(shortClip(), 0.5, "quick");
    start({ quick });
    // Sleeps without handling events, so the window's one-second tick cannot notice the end first;
    // up to 60000 waits of 2 ms, about two minutes. The count falling meanwhile shows the jobs end
    // off this thread.
    for (int i = 0; i < 60000 && ctl->queueConvertTask().operationCount() > 0; ++i)
        QThread::msleep(2);
    ASSERT_EQ(ctl->queueConvertTask().operationCount(), 0);
    // With no job left the Stop button closes the window without asking, and the count of alerts
    // stays at 4.
    QTest::mouseClick(ctl->stopButton(), Qt::LeftButton);
    EXPECT_EQ(alerts.size(), 4u);
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_FALSE(ctl->isRunning());
    QTest::qWait(300);
    EXPECT_TRUE(summaries().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ConvertWindow, ThePowerRequestComesAfterTheWarningAndNotWhenCancelled)
{
    const QString clip = TestMedia::videoWithAudio();
    struct Case {
        int tag;
        const char* member;
        bool cancel;
    } cases[] = {
        { ConvertWndCtl::AfterSleep, "Suspend", false },
        { ConvertWndCtl::AfterShutDown, "PowerOff", false },
        { ConvertWndCtl::AfterSleep, "Suspend", true },
        { ConvertWndCtl::AfterShutDown, "PowerOff", true },
    };
    // inhibitors counts the runs so far and doubles as the index of each run's inhibitor and of
    // its finish file.
    size_t expectedSuspend = 0, expectedPowerOff = 0, inhibitors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.cancel ? " cancelled" : ""));
        // A stand-in tool that runs until the test lets it finish.
        const QString finish = dir.filePath(QStringLiteral("finish%1").arg(inhibitors));
        ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(
            dir.path(), QStringLiteral("power-ffmpeg%1").arg(inhibitors), { "progress-until " + finish + " 20", "write 64" });
        start({ videoItem(clip, 2, "power") }, c.tag);
        ++inhibitors;
        // Asked for without waiting for the bus.
        ASSERT_TRUE(waitUntil([&] { return login1->inhibitorCount() == int(inhibitors); }));
        EXPECT_FALSE(login1->inhibitorReleased(int(inhibitors) - 1, 0)) << "held while the job runs";
        // Creating the empty file is what lets the job finish.
        QFile(finish).open(QIODevice::WriteOnly);
        ASSERT_TRUE(&c == cases ? runEnds() : runEndsAtTheNextTick());
        // The window's events run meanwhile: the hold may have been granted
        // only after the run ended.
        EXPECT_TRUE(waitUntil([&] { return login1->inhibitorReleased(int(inhibitors) - 1, 0); }))
            << "released when the run ends";
        ASSERT_NE(ctl->powerWarning(), nullptr);
        EXPECT_TRUE(ctl->powerWarning()->isVisible());
        // The request must not come before the warning's time is up.
        EXPECT_EQ(login1->calls("Suspend").size(), expectedSuspend) << "nothing before the warning is over";
        EXPECT_EQ(login1->calls("PowerOff").size(), expectedPowerOff);
        if (c.cancel) {
            ASSERT_NE(powerCancelButton(), nullptr);
            powerCancelButton()->click();
            // 800 ms is twice the fixture's 400 ms warning: long enough for a request that had not
            // been stopped to arrive.
            QTest::qWait(800);
        } else {
            (c.tag == ConvertWndCtl::AfterSleep ? expectedSuspend : expectedPowerOff)++;
            EXPECT_TRUE(login1->waitForCalls(
                c.member, c.tag == ConvertWndCtl::AfterSleep ? expectedSuspend : expectedPowerOff));
            // After the request is sent the warning is gone.
            EXPECT_TRUE(waitUntil([&] { return ctl->powerWarning() == nullptr; }));
        }
        EXPECT_EQ(login1->calls("Suspend").size(), expectedSuspend);
        EXPECT_EQ(login1->calls("PowerOff").size(), expectedPowerOff);
    }
    // None of the four runs posts a summary, since each chose a power action.
    EXPECT_TRUE(summaries().isEmpty());
}

// A warning long enough to be seen counting down.
class PowerWarningCountdown : public ConvertWindow {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which copies it into the window's services.
        powerWarningMs = 2500;
        ConvertWindow::SetUp();
    }
};

TEST_F(PowerWarningCountdown, CountsDownAndEscOrItsCancelButtonKeepsTheComputerOn)
{
    const QString clip = shortClip();
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        int tag;
        const char* input;
        QString first, next;
    } cases[] = {
        { ConvertWndCtl::AfterSleep, "Esc", "The conversion is over. The computer will sleep in 3 seconds.",
            "The conversion is over. The computer will sleep in 2 seconds." },
        { ConvertWndCtl::AfterShutDown, "click", "The conversion is over. The computer will shut down in 3 seconds.",
            "The conversion is over. The computer will shut down in 2 seconds." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        start({ videoItem(clip, 0.5, "countdown") }, c.tag);
        ASSERT_TRUE(runEnds());
        // Timed from the moment the run has ended, to know when the warning would have run out.
        QElapsedTimer shown;
        shown.start();
        // A QPointer turns null when the box is deleted, so the checks below see its dismissal
        // instead of using a freed widget.
        QPointer<QMessageBox> box = ctl->powerWarning();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowTitle(), "Alert");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->buttons().size(), 1);
        // Shown without holding up the program, over the main window.
        EXPECT_EQ(box->parentWidget(), mainWindow.get());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // The seconds left count down (the first text may already be gone
        // on a slow machine, never the second before the first).
        QStringList seen { box->text() };
        ASSERT_TRUE(waitUntil([&] {
            // Records each new text as it changes, until the second expected text appears or the
            // box is gone.
            if (box && seen.constLast() != box->text())
                seen << box->text();
            return !box || seen.contains(c.next);
        }, 10000));
        ASSERT_TRUE(box);
        EXPECT_TRUE(seen.first() == c.first || seen.first() == c.next) << seen.join('|').toStdString();
        // The alert object behind the box holds the same text the box shows.
        EXPECT_EQ(ctl->powerAlert()->message(), box->text());

        if (std::string(c.input) == "Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(powerCancelButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !box && !ctl->powerAlert(); }));
        // Until well past the moment the warning would have ended.
        TestSupport::pumpEvents(int(std::max<qint64>(0, powerWarningMs + 500 - shown.elapsed())));
        EXPECT_TRUE(login1->calls("Suspend").empty());
        EXPECT_TRUE(login1->calls("PowerOff").empty());
    }
}

TEST_F(ConvertWindow, FiftyClipsAtFourAllFinish)
{
    UserDefaults::standardUserDefaults().setInteger(4, AppMaxConvertNumKey);
    // The queue's pace is the window's doing: a stand-in tool that reports
    // progress for a moment and writes its file, fifty times.
    ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "brief-ffmpeg", { "progress 5 30 4", "write 64" });
    const QString clip = TestMedia::videoWithAudio();
    QList<std::shared_ptr<LSMedia>> items;
    for (int i = 0; i < 50; ++i) {
        // All fifty items share the output name "many"; the count of fifty files shows none
        // replaced another.
        auto m = videoItem(clip, 0.5, QStringLiteral("many"));
        m->iOWidth = 96;
        m->iOHeight = 72;
        m->strOResolution = "96*72";
        items << m;
    }
    start(items);
    EXPECT_EQ(ctl->queueConvertTask().maxConcurrentOperationCount(), 4);
    int maxActive = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            int active = 0;
            for (const auto& m : items)
                active += m->cvtState() == CvtStateConverting;
            maxActive = std::max(maxActive, active);
            return !ctl->isRunning();
        },
        240000));
    // The limit of 4 is an upper bound: fewer may be seen running at once between polls.
    EXPECT_LE(maxActive, 4);
    for (const auto& m : items)
        EXPECT_EQ(m->cvtState(), CvtStateFinished);
    EXPECT_EQ(ctl->queueConvertTask().operationCount(), 0);
    EXPECT_EQ(QDir(videoDir).entryList(QDir::Files).size(), 50);
    ASSERT_TRUE(notifications->waitForCalls("Notify", 1));
    // A single run gives a single notification.
    EXPECT_EQ(summaries(), QStringList { "All tasks finished" });
}

TEST_F(ConvertWindow, TheTimeLeftLeavesOutTheTimeARowSpentPaused)
{
    // A stand-in tool that advances only while it runs: 25 frames every
    // 0.08 s of its own running time, out of 25000.
    ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "steady-ffmpeg", { "progress 25 80" });

    // The path is never read by the scripted tool. 1000 s at 25 fps gives the 25000 frames the
    // tool counts toward; at 25 frames per 80 ms the run would take 80 s.
    auto item = videoItem("/in/steady.mp4", 1000, "steady");
    start({ item });
    ZKConvertItemCell* row = ctl->rowView(0);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto job = ctl->operationWithMedia(item);
            // 2% of 80 s is 1.6 s of running, the same as the pause below, so the pause roughly
            // equals the run before it.
            return job && job->hasTimeLeftEstimate() && item->dProgress.load() > 2.0f;
        },
        60000));
    // The estimate taken before the pause, which the checks after it are compared to.
    const double before = item->dLeftTime.load();
    ctl->refreshTimeFired();
    // The row shows the time left in the format GlobalFun gives for a number of seconds.
    EXPECT_EQ(row->_lblSubTitle->text(), "Converting - " + GlobalFun::getEstimateStrBySecond(item->dLeftTime.load()));

    QTest::mouseClick(row->_btnPlayPause, Qt::LeftButton);
    ASSERT_EQ(item->cvtState(), CvtStatePaused);
    // The tool process is stopped meanwhile, so no frames are counted during these 1.6 s.
    QTest::qWait(1600);
    QTest::mouseClick(row->_btnPlayPause, Qt::LeftButton);
    ASSERT_EQ(item->cvtState(), CvtStateConverting);

    // The first estimate after the pause: counting the paused time (as long
    // as the run before it) would make it several times the one before.
    const double last = item->dLeftTime.load();
    ASSERT_TRUE(waitUntil([&] { return item->dLeftTime.load() != last; }, 30000));
    const double after = item->dLeftTime.load();
    EXPECT_LT(after, before * 1.8) << "before " << before << " after " << after;
    EXPECT_GT(after, before * 0.3) << "before " << before << " after " << after;

    alertAnswer = 0;
    // With alertAnswer at 0 the stop's question is answered "OK", and the run stops at once.
    ctl->stopDown();
    EXPECT_FALSE(ctl->isRunning());
    EXPECT_TRUE(waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }));
    EXPECT_EQ(item->cvtState(), CvtStateCanceled);
}

TEST_F(ConvertWindow, TheRefreshRedrawsOnlyTheVisibleRows)
{
    // A limit of 1 with an endless first job keeps the eleven other items waiting for the whole
    // test.
    UserDefaults::standardUserDefaults().setInteger(1, AppMaxConvertNumKey);
    QList<std::shared_ptr<LSMedia>> items { videoItem(endlessSource(), 60, "endless") };
    for (int i = 1; i < 12; ++i)
        items << videoItem(TestMedia::videoWithAudio(), 2, QStringLiteral("row%1").arg(i));
    start(items);
    QTableView* table = ctl->tbView();
    // The row at the bottom edge of the viewport; rowAt gives -1 there if the rows do not reach
    // it, which the next check rejects.
    const int lastVisible = table->rowAt(table->viewport()->height() - 1);
    ASSERT_GT(lastVisible, 0);
    ASSERT_LT(lastVisible, 11) << "the last rows are out of view";

    // Waiting items, their progress changed behind the rows' backs.
    items[1]->dProgress = 50.0f;
    items[11]->dProgress = 50.0f;
    ctl->refreshTimeFired();
    EXPECT_EQ(ctl->rowView(1)->_lblProgress->text(), "50.0%");
    // Row 11 lies below the last visible row, so the refresh leaves its label at the earlier 0.0%.
    EXPECT_EQ(ctl->rowView(11)->_lblProgress->text(), "0.0%") << "out of view: not touched";

    table->scrollToBottom();
    // The scroll is handled in the event loop, which redraws the rows that come into view.
    QCoreApplication::processEvents();
    EXPECT_EQ(ctl->rowView(11)->_lblProgress->text(), "50.0%") << "shown afresh as it scrolls in";

    alertAnswer = 0;
    ctl->stopDown();
    EXPECT_TRUE(waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }));
    for (const auto& m : items)
        EXPECT_EQ(m->cvtState(), CvtStateCanceled);
}

TEST(ConvertPrgCellTracking, ButtonsTrackThePointerExceptWhenCanceled)
{
    ConvertPrgCell cell;
    cell.eumCvtState = CvtStateConverting;
    cell.dPrgValue = 40;
    cell.dLeftTime = 12;
    cell.strLeftTimeDes = "12 seconds remaining";
    // In this frame the pause button takes x 354 to 379 and y 42 to 68, and the bar takes x 14 to
    // 356 and y 42 to 57.
    const QRectF frame(10, 20, 420, 60);
    const QPointF onPause = ConvertPrgCell::pauseRect(frame).center();
    const QPointF onCancel = ConvertPrgCell::cancelRect(frame).center();
    EXPECT_EQ(ConvertPrgCell::pauseRect(frame), QRectF(354, 42, 25, 26));
    EXPECT_EQ(ConvertPrgCell::barRect(frame), QRectF(14, 42, 342, 15));
    EXPECT_TRUE(cell.hitTest(onPause, frame));
    EXPECT_TRUE(cell.hitTest(onCancel, frame));
    // A point near the frame's top-left corner is on neither button.
    EXPECT_FALSE(cell.hitTest(QPointF(12, 22), frame));

    cell.mouseDown(onPause, frame);
    EXPECT_TRUE(cell.bPauseDown);
    EXPECT_FALSE(cell.bCancelDown);
    // Dragging from pause onto cancel moves the pressed flag to cancel.
    cell.mouseDragged(onCancel, frame);
    EXPECT_FALSE(cell.bPauseDown);
    EXPECT_TRUE(cell.bCancelDown);
    // The copy keeps state, progress and time texts but starts with no button pressed.
    const ConvertPrgCell copy = cell.copy();
    EXPECT_EQ(copy.eumCvtState, cell.eumCvtState);
    EXPECT_EQ(copy.dPrgValue, 40);
    EXPECT_EQ(copy.dLeftTime, 12);
    EXPECT_EQ(copy.strLeftTimeDes, cell.strLeftTimeDes);
    EXPECT_FALSE(copy.bCancelDown) << "the pressed flags are not copied";
    cell.mouseUp();
    EXPECT_FALSE(cell.bPauseDown || cell.bCancelDown);

    cell.eumCvtState = CvtStateCanceled;
    // A cancelled cell answers no hits, even on its buttons.
    EXPECT_FALSE(cell.hitTest(onPause, frame));

    // The bar is drawn from the shared images: the filled part differs
    // from the empty part.
    GlobalResources::prepareGlobalRes();
    // The image covers the whole frame, which spans x 10 to 430 and y 20 to 80.
    QImage image(440, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        cell.eumCvtState = CvtStateConverting;
        cell.drawInteriorWithFrame(painter, frame, false);
    }
    const QRectF bar = ConvertPrgCell::barRect(frame);
    // With 40% progress on a bar from x 14 that is 342 wide, the point at 20% (x 82) falls in the
    // filled part and the point at 80% (x 287) in the empty part, both at y 49.
    const QPoint filled(int(bar.x() + bar.width() * 0.2), int(bar.center().y()));
    const QPoint empty(int(bar.x() + bar.width() * 0.8), int(bar.center().y()));
    EXPECT_NE(image.pixel(filled), image.pixel(empty));
    // The empty part is drawn as well, so it is not the white background.
    EXPECT_NE(image.pixel(empty), QColor(Qt::white).rgb());
}

TEST(ConvertRowTexts, StateTextsAndPercentage)
{
    const struct {
        int state;
        const char* text;
    } cases[] = {
        { CvtStateWaiting, "Waiting" },
        { CvtStateConverting, "Converting - 2 minites 30 seconds remaining" },
        { CvtStateSyncing, "Syncing to iTunes" },
        { CvtStatePaused, "Paused" },
        { CvtStateCanceled, "Canceled" },
        { CvtStateFinished, "Finished" },
        { CvtStateFailed, "Failed" },
        { 9, "------" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertPrgCell::stateText(c.state, "2 minites 30 seconds remaining"), c.text);
    // One decimal place: 42.24 gives 42.2%, and 100 gives 100.0%.
    EXPECT_EQ(ConvertPrgCell::percentText(42.24), "42.2%");
    EXPECT_EQ(ConvertPrgCell::percentText(100), "100.0%");
}

} // namespace

TEST_F(ConvertWindow, EscAndTheCloseButtonAskTheStopQuestionAndKeepTheRunUntilAnswered)
{
    // The endless source keeps the run going until the test answers "OK".
    auto endless = videoItem(endlessSource(), 60, "endless");
    start({ endless });
    ASSERT_TRUE(waitUntil([&] { return endless->cvtState() == CvtStateConverting; }, 60000));

    alertAnswer = 1; // "Cancel": the run goes on
    // Esc reaches the window and raises the same question as the Stop button.
    QTest::keyClick(ctl, Qt::Key_Escape);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Some task is not completed! Sure to quit?");
    // The window system's close, as the title bar's button sends it.
    ctl->windowHandle()->close();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message, "Some task is not completed! Sure to quit?");
    EXPECT_TRUE(ctl->isVisible());
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_EQ(endless->cvtState(), CvtStateConverting);

    alertAnswer = 0; // "OK": stops, as the Stop button does
    // With "OK" Esc stops the run as the Stop button does: the window hides and the job ends
    // cancelled.
    QTest::keyClick(ctl, Qt::Key_Escape);
    EXPECT_EQ(alerts.size(), 3u);
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_FALSE(ctl->isRunning());
    EXPECT_TRUE(waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }));
    EXPECT_EQ(endless->cvtState(), CvtStateCanceled);
}

TEST_F(ConvertWindow, BeforeTheFirstMeasuredEstimateTheRowSaysEstimating)
{
    // A stand-in tool that prints nothing for a long while.
    ctl->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "silent-ffmpeg", { "hang" });

    auto item = videoItem(TestMedia::videoWithAudio(), 8, "silent");
    // A leftover estimate of 1000 s must not be shown while the new run has measured nothing.
    item->dLeftTime = 1000; // what an earlier run may have left
    start({ item });
    ASSERT_TRUE(waitUntil([&] { return item->cvtState() == CvtStateConverting; }, 60000));
    ctl->refreshTimeFired();
    // The row shows "Estimating" followed by an ellipsis character.
    EXPECT_EQ(ctl->rowView(0)->_lblSubTitle->text(), QString::fromUtf8("Converting - Estimating\u2026"));
    alertAnswer = 0;
    QTest::mouseClick(ctl->stopButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return ctl->queueConvertTask().operationCount() == 0; }));
}

TEST_F(ConvertWindow, FailedAndShortRowsSayWhyAndTheSummaryRepeatsIt)
{
    // A limit of 3 lets the broken, the short and the endless job all run at once.
    UserDefaults::standardUserDefaults().setInteger(3, AppMaxConvertNumKey);
    // A source whose header promises 8.3 s, cut to about half its bytes.
    const QString full = TestMedia::make("convert-window-full.mkv",
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8.3", "-f", "lavfi", "-i", "sine=duration=8.3",
            "-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac", "-shortest" });
    ASSERT_FALSE(full.isEmpty());
    const QString cut = dir.filePath("cut.mkv");
    QProcess head;
    head.setStandardOutputFile(cut);
    // head -c copies the first N bytes, N being half the file's size; a 1,000,000-byte file gives
    // 500,000 bytes.
    head.start("head", { "-c", QString::number(QFileInfo(full).size() / 2), full });
    ASSERT_TRUE(head.waitForFinished(60000) && head.exitCode() == 0);

    auto broken = videoItem(TestMedia::videoWithAudio(), 2, "broken");
    broken->vOVCodecName = "no_such_encoder";
    auto shortOne = videoItem(cut, 8.3, "short");
    // The endless job keeps the run open, so the finished and failed rows can still be read.
    auto endless = videoItem(endlessSource(), 60, "endless");
    start({ broken, shortOne, endless });
    ASSERT_TRUE(waitUntil(
        [&] {
            return broken->cvtState() == CvtStateFailed && shortOne->cvtState() == CvtStateFinished
                && endless->cvtState() == CvtStateConverting;
        },
        120000));
    // The tick brings the rows' texts up to date before they are read.
    ctl->refreshTimeFired();

    ZKConvertItemCell* failedRow = ctl->rowView(0);
    EXPECT_EQ(failedRow->statusNote(), "ffmpeg refused the settings: Unknown encoder 'no_such_encoder'");
    // One line: cut with an ellipsis where the row ends.
    const QString failedText = failedRow->_lblSubTitle->text();
    EXPECT_TRUE(failedText.startsWith("Failed: ffmpeg refused the settings: ")) << failedText.toStdString();
    // The shortened text still fits the label's width.
    EXPECT_LE(failedRow->_lblSubTitle->fontMetrics().horizontalAdvance(failedText), failedRow->_lblSubTitle->width());
    EXPECT_TRUE(failedRow->toolTip().contains("Unknown encoder 'no_such_encoder'")) << failedRow->toolTip().toStdString();
    // A failed row hides both of its buttons.
    EXPECT_FALSE(failedRow->_btnPlayPause->isVisible());
    EXPECT_FALSE(failedRow->_btnCancel->isVisible());

    ZKConvertItemCell* shortRow = ctl->rowView(1);
    const QString shortText = shortRow->statusNote();
    // About half the bytes of an 8.3 s source gives a result starting with 4, followed by its
    // note.
    EXPECT_TRUE(shortText.startsWith("4.")) << shortText.toStdString();
    EXPECT_TRUE(shortText.endsWith(" s of 8.3 s converted: the source may be damaged")) << shortText.toStdString();
    EXPECT_TRUE(shortRow->_lblSubTitle->text().startsWith("Finished: 4.")) << shortRow->_lblSubTitle->text().toStdString();
    // The short row's tooltip is its whole note.
    EXPECT_EQ(shortRow->toolTip(), shortText);

    const QString shot = QDir::tempPath() + "/convert-window-reasons.png";
    ctl->grab().save(shot);
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // Cancelling the endless row ends the run, and the summary then counts one cancel, one failure
    // and one short result.
    QTest::mouseClick(ctl->rowView(2)->_btnCancel, Qt::LeftButton);
    ASSERT_TRUE(runEnds());
    ASSERT_TRUE(notifications->waitForCalls("Notify", 1));
    ASSERT_TRUE(waitUntil([&] { return !summaries().isEmpty(); }));
    const QStringList lines = summaries().constLast().split('\n');
    ASSERT_EQ(lines.size(), 3) << summaries().constLast().toStdString();
    EXPECT_EQ(lines[0],
        "All tasks finished, Except 1 tasks were canceled! 1 tasks failed! 1 results are shorter than their source!");
    EXPECT_EQ(lines[1], "broken.mp4: ffmpeg refused the settings: Unknown encoder 'no_such_encoder'");
    // Each listed file takes the output name with its mp4 extension, followed by its reason.
    EXPECT_TRUE(lines[2].startsWith("short.mp4: 4.")) << lines[2].toStdString();
}

TEST_F(ConvertWindow, AFinishedRowSaysWhatTheOutputCouldNotHold)
{
    const QString subtitles = dir.filePath("words.srt");
    QFile srt(subtitles);
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    // One subtitle, shown from 0.5 s to 1.5 s.
    srt.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n");
    srt.close();
    const QString source = dir.filePath("subtitled.mkv");
    QProcess make;
    // Copies the video and audio streams unchanged and adds the subtitle as an SRT stream in an
    // MKV.
    make.start(TestMedia::ffmpegPath(),
        { "-nostdin", "-v", "error", "-y", "-i", TestMedia::videoWithAudio(), "-i", subtitles, "-map", "0", "-map", "1",
            "-c:v", "copy", "-c:a", "copy", "-c:s", "srt", source });
    ASSERT_TRUE(make.waitForFinished(120000) && make.exitCode() == 0);

    auto item = videoItem(source, 2, "subtitled");
    // Probes the file so the item lists its streams; exactly one subtitle stream is expected.
    ASSERT_TRUE(item->loadValuesSynchronously());
    ASSERT_EQ(item->subtitleStreams.size(), 1);
    // AVI output with MPEG-4 video and MP3 audio, which the note says cannot hold the subtitles.
    item->strOutFileExt = QStringLiteral("avi");
    item->vOVCodecName = QStringLiteral("mpeg4");
    item->vOACodecName = QStringLiteral("libmp3lame");
    // A second, endless job keeps the run and its rows open.
    auto endless = videoItem(endlessSource(), 60, "endless");
    start({ item, endless });
    ASSERT_TRUE(waitUntil(
        [&] { return item->cvtState() == CvtStateFinished && endless->cvtState() == CvtStateConverting; }, 120000));
    // The tick fills in the finished row's text and tooltip before they are read.
    ctl->refreshTimeFired();
    ZKConvertItemCell* row = ctl->rowView(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(item->strTrackNote, "Subtitles left out: AVI files cannot hold them.");
    EXPECT_TRUE(row->_lblSubTitle->toolTip().contains(item->strTrackNote)) << row->_lblSubTitle->toolTip().toStdString();
    EXPECT_TRUE(row->_lblSubTitle->text().startsWith("Finished: ")) << row->_lblSubTitle->text().toStdString();
    EXPECT_TRUE(row->_lblSubTitle->isVisible());
    // Cancelling the endless job lets the run end before the fixture is torn down.
    QTest::mouseClick(ctl->rowView(1)->_btnCancel, Qt::LeftButton);
    ASSERT_TRUE(runEnds());
}
