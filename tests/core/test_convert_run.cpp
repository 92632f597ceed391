// Running a conversion job: progress parsing, real runs of ffmpeg, pause,
// resume, cancel, failures, and a stand-in tool for exact progress lines.
#include "support/TestWait.h"
#include "Convert/ConvertOperation.h"
#include "Convert/ScriptBridgeHelper.h"
#include "Media/LSMedia.h"
#include "Platform/MusicLibrary.h"
#include "Platform/OperationQueue.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/SettingsKeys.h"
#include "support/FakeFfmpeg.h"
#include "support/LiveFeed.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <sys/stat.h>

// Lets googletest print QString values as quoted text in failure messages rather than as raw
// bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

bool waitFor(const std::function<bool()>& condition, double seconds = 60)
{
    // Seconds become milliseconds for waitUntil; the default waits a minute.
    return TestSupport::waitUntil(condition, int(seconds * 1000));
}

using TestSupport::processState;

// Same fixed output settings as the other test files' helpers, with the frame rate as a parameter
// so the parsing table can set 0; trim start is set to 0 explicitly.
std::shared_ptr<LSMedia> videoItem(const QString& path, double length, double fps = 25)
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = path;
    m->mediaType = 0;
    m->duration = length;
    m->pixWidth = 320;
    m->pixHeight = 240;
    m->display_aspect_ratio = { 4, 3 };
    m->strOutFileName = QStringLiteral("out");
    m->strOutFileExt = QStringLiteral("mp4");
    m->vOVCodecName = QStringLiteral("libx264");
    m->dVOBitrate = 400;
    m->iOWidth = 320;
    m->iOHeight = 240;
    m->strOResolution = QStringLiteral("320*240");
    m->vOFps = fps;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 96;
    m->dAOSamplerate = 44100;
    m->dTrimStart = 0;
    m->dTrimLength = length;
    return m;
}

// ---------------------------------------------------------------- parsing

struct Step {
    // One chunk of tool output, as read from the pipe; it may hold several lines or a piece of
    // one.
    QString text;
    // The time in seconds given to handleOutput with this chunk, so the rate is measured from the
    // table's clock, not the wall clock.
    double clock;
    float progress; // expected dProgress after the chunk
    double left; // expected dLeftTime after the chunk
};

struct ParseCase {
    const char* name;
    // True sends progress through the audio path, which reads time= instead of frame=.
    bool audio;
    // fps and trimLength set the frame total, duration the length used when trimLength is not
    // taken; 25 frames/s over 100 s gives 2500 frames.
    double fps, trimLength, duration;
    std::vector<Step> steps;
};

// Worked numbers: frame 500 of 2500 is 20 %; frame 1000 ten seconds later is 40 %, 2 %/s, so 60 %
// left takes 30 s. From frame 5 at 1 s to frame 10 at 1000 s, 0.2 % took 999 s, which would leave
// about 500000 s, so the cap of 100000 applies.
TEST(ConvertProgress, ParsingTable)
{
    const QString tail
        = QStringLiteral(" fps= 25 q=28.0 size=     256kB time=00:00:20.00 bitrate= 104.9kbits/s speed=1x\r");
    // In the steady-rate case, 10 % per 5 s from the first reading gives 40 s, then 35 s; at 25 s
    // the rate falls to 1.5 %/s, a raw 40 s, and 29.5 s fits a move of 30 % from 25 s (35 less the
    // 10 s since) toward 40.
    const ParseCase cases[] = {
        // The rate is measured from the first reading on; until a second of
        // running and 0.1 % of progress after it, there is no figure (-1).
        { "the example: 25 frames/s, 100 s", false, 25, 100, 100,
            { { "frame=  500" + tail, 10, 20, -1 }, { "frame= 1000" + tail, 20, 40, 30 } } },
        { "no figure from the first reading alone or within a second of it", false, 25, 100, 100,
            { { "frame=  250" + tail, 2, 10, -1 }, { "frame=  300" + tail, 2.5, 12, -1 } } },
        { "a steady rate keeps the figure; a change moves it part of the way", false, 25, 100, 100,
            { { "frame=  250" + tail, 5, 10, -1 }, { "frame=  500" + tail, 10, 20, 40 },
                { "frame=  750" + tail, 15, 30, 35 }, { "frame= 1000" + tail, 25, 40, 29.5 } } },
        { "less than 0.1 percent gives no figure yet", false, 25, 100, 100,
            { { "frame=  500" + tail, 10, 20, -1 }, { "frame=  502" + tail, 20, 20.08f, -1 } } },
        { "frame 0 leaves progress unchanged", false, 25, 100, 100,
            { { "frame=  500" + tail, 10, 20, -1 }, { "frame=    0" + tail, 20, 20, -1 } } },
        { "frame= not at the start is ignored", false, 25, 100, 100,
            { { "Press [q] to stop\nframe=  500" + tail, 10, 0, 0 }, { "  frame=  500" + tail, 10, 0, 0 } } },
        { "no number after frame=", false, 25, 100, 100, { { "frame=N/A" + tail, 10, 0, 0 }, { "frame=", 10, 0, 0 } } },
        { "slow progress is capped at 100000 seconds", false, 25, 100, 100,
            { { "frame=    5" + tail, 1, 0.2f, -1 }, { "frame=   10" + tail, 1000, 0.4f, 100000 } } },
        { "more frames than expected stop at 100 percent", false, 25, 100, 100,
            { { "frame= 3000" + tail, 10, 100, 0 } } },
        { "frame rate 0 gives no progress", false, 0, 100, 100, { { "frame=  500" + tail, 10, 0, 0 } } },
        { "trim and duration 0 give no progress", false, 25, 0, 0, { { "frame=  500" + tail, 10, 0, 0 } } },
        { "no trim options: the whole file is the total", false, 25, 1.0, 100,
            { { "frame=  500" + tail, 10, 20, -1 }, { "frame= 1000" + tail, 20, 40, 30 } } },
        { "audio: position after time=", true, 0, 100, 100,
            { { "size=     160kB time=00:00:10.00 bitrate= 131.1kbits/s speed=50x\r", 2, 10, -1 },
                { "size=     320kB time=00:00:20.00 bitrate= 131.1kbits/s\r", 4, 20, 16 } } },
        { "audio: the first time= counts", true, 0, 100, 100,
            { { "size= 1kB time=00:00:30.00 x time=00:00:50.00\r", 3, 30, -1 } } },
        { "audio: unreadable or cut time= is ignored", true, 0, 100, 100,
            { { "size= 0kB time=N/A bitrate=N/A\r", 3, 0, 0 }, { "size= 0kB time=00:0", 3, 0, 0 },
                { "no time here", 3, 0, 0 } } },
        { "audio: length 0 gives no progress", true, 0, 0, 0, { { "size= 1kB time=00:00:10.00\r", 3, 0, 0 } } },
        { "an empty chunk is ignored", false, 25, 100, 100, { { "", 10, 0, 0 } } },
    };
    // The figures left at 0 in the table are values that handleOutput never set; a chunk it
    // ignores leaves both progress and time left as they were.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The trim length goes in as the item's length, and the duration is set separately on the
        // next line, so the two can differ as the table needs.
        auto m = videoItem("/in.mp4", c.trimLength);
        m->duration = c.duration;
        m->vOFps = c.fps;
        if (c.audio)
            m->eumDestFmtType = DestFmtTypeAudio;
        ConvertOperation op(m);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.text.toStdString());
            // handleOutput is called directly with the table's clock, so no tool runs and no time
            // passes.
            op.handleOutput(s.text, s.clock);
            const float p = m->dProgress.load();
            // Each step checks first that progress is a number within 0..100, then its exact
            // value.
            EXPECT_FALSE(std::isnan(p));
            EXPECT_GE(p, 0.0f);
            EXPECT_LE(p, 100.0f);
            EXPECT_NEAR(p, s.progress, 1e-3);
            EXPECT_NEAR(m->dLeftTime.load(), s.left, 1e-6);
        }
    }
}

TEST(ConvertProgress, AnAudioOnlySourceIsReadFromTimeWhateverItsProfile)
{
    auto m = videoItem("/in.m4a", 100);
    m->mediaType = 1; // video profile, audio file
    ConvertOperation op(m);
    // The chunk has no frame= field; 25 s of the 100 s range read from time= gives 25 %, although
    // the item's type is not the audio one.
    op.handleOutput("size=     160kB time=00:00:25.00 bitrate= 131.1kbits/s\r", 5);
    EXPECT_FLOAT_EQ(m->dProgress.load(), 25);
}

TEST(ConvertProgress, SyncEligibility)
{
    struct Case {
        int type;
        QString ext;
        bool eligible;
    };
    // The expected results show the extension compared without regard to case (MP3, M4A), and that
    // the same extension can be eligible for one type and not for another (avi with 0 but not 1).
    const Case cases[] = {
        { 0, "avi", true },
        { 0, "mkv", true },
        { DestFmtTypeAudio, "MP3", true },
        { DestFmtTypeAudio, "m4a", true },
        { 1, "M4A", true },
        { 1, "avi", false },
        { DestFmtTypeAudio, "flac", false },
        { 2, "mp4", false },
    };
    for (const Case& c : cases) {
        LSMedia m;
        m.eumDestFmtType = c.type;
        m.strOutFileExt = c.ext;
        EXPECT_EQ(ConvertOperation::isEligibleForSync(m), c.eligible) << c.type << " " << c.ext.toStdString();
    }
}

// ---------------------------------------------------------------- runs

class ConvertRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        QDir().mkpath(m_out);
        // Two jobs may run at once unless a test changes this; tests that need one job waiting set
        // 1, the parallel one sets 3.
        m_queue.setMaxConcurrentOperationCount(2);
    }

    void TearDown() override
    {
        // Cancels every job started here first, so an endless source or a slow fake tool does not
        // keep waitUntilAllOperationsAreFinished from returning.
        for (auto& op : m_ops)
            op->cancel();
        m_queue.waitUntilAllOperationsAreFinished();
        // The feeder process is killed only after the jobs have ended, since it writes the pipe
        // the tool reads.
        if (m_feeder.state() != QProcess::NotRunning) {
            m_feeder.kill();
            m_feeder.waitForFinished();
        }
    }

    std::shared_ptr<ConvertOperation> start(const std::shared_ptr<LSMedia>& m)
    {
        // The job is given the fixture's tools and services, so a test sets m_tools.ffmpegPath
        // before calling start.
        auto op = std::make_shared<ConvertOperation>(m, m_tools, m_services);
        op->setOutputFolders(m_out, m_out);
        // Kept so TearDown can cancel it even if the test ends early.
        m_ops.push_back(op);
        m_queue.addOperation(op);
        return op;
    }

    bool waitEnded(const std::shared_ptr<ConvertOperation>& op, double seconds = 120)
    {
        return waitFor([&] { return op->isFinished(); }, seconds);
    }

    // A source that lasts as long as the test wants: ffmpeg reads it from a
    // named pipe fed in real time, so the conversion runs until cancelled.
    QString endlessSource()
    {
        const QString fifo = m_dir.filePath("feed.mkv");
        // A failed start is reported, but the pipe path is still returned, and the test goes on to
        // fail on its own waits.
        EXPECT_TRUE(TestSupport::startLiveFeed(m_feeder, fifo, 60));
        return fifo;
    }

    // Hidden files are listed too, so a temporary output left behind makes the folder non-empty.
    QStringList outputFiles() const { return QDir(m_out).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    FFmpegTools m_tools;
    DesktopServices m_services;
    QString m_out;
    OperationQueue m_queue;
    std::vector<std::shared_ptr<ConvertOperation>> m_ops;
    QProcess m_feeder;
};

TEST_F(ConvertRun, FinishesWithAPlayableOutput)
{
    const QString source = TestMedia::videoWithAudio();
    ASSERT_FALSE(source.isEmpty());
    auto m = videoItem(source, 2);
    // Scaling to 160*120 from the 320*240 source shows the size option reached the tool.
    m->iOWidth = 160;
    m->iOHeight = 120;
    m->strOResolution = "160*120";
    auto op = start(m);
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(m->cvtState(), CvtStateFinished);
    EXPECT_EQ(op->iExitCode, 0);
    EXPECT_FLOAT_EQ(m->dProgress.load(), 100.0f);
    ASSERT_TRUE(QFileInfo::exists(op->outputPath()));
    // The final path is the output folder, the output name and the extension.
    EXPECT_EQ(op->outputPath(), m_out + "/out.mp4");

    // csv output puts the stream's width,height on one line and the format duration on the last,
    // which should be near the 2 s trim.
    const QByteArray probe = TestMedia::ffprobe({ "-v", "error", "-select_streams", "v:0", "-show_entries",
        "stream=width,height:format=duration", "-of", "csv=p=0", op->outputPath() });
    EXPECT_TRUE(probe.contains("160,120")) << probe.toStdString();
    const QList<QByteArray> lines = probe.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_NEAR(lines.last().trimmed().toDouble(), 2.0, 0.2);

    // A late cancel does not undo a finished job.
    op->cancel();
    EXPECT_EQ(m->cvtState(), CvtStateFinished);
    EXPECT_TRUE(QFileInfo::exists(op->outputPath()));
}

TEST_F(ConvertRun, PauseStopsTheToolAndResumeContinuesIt)
{
    auto m = videoItem(endlessSource(), 60);
    auto op = start(m);
    // Waits until the tool has a process id and has reported progress, so pause meets a running
    // encoder.
    ASSERT_TRUE(waitFor([&] { return op->toolProcessId() > 0 && m->dProgress.load() > 0; }));
    const qint64 pid = op->toolProcessId();

    op->pause();
    EXPECT_EQ(m->cvtState(), CvtStatePaused);
    // 'T' is the state letter Linux gives a stopped process; pause is expected to stop the tool,
    // not end it.
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 'T'; }, 10)) << processState(pid);

    op->resume();
    EXPECT_EQ(m->cvtState(), CvtStateConverting);
    // Any other letter counts as running again after resume.
    EXPECT_TRUE(waitFor([&] { return processState(pid) != 'T'; }, 10));
    const float before = m->dProgress.load();
    // Progress must grow beyond its value at resume, showing the tool really went on.
    EXPECT_TRUE(waitFor([&] { return m->dProgress.load() > before; }, 20));

    op->cancel();
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(m->cvtState(), CvtStateCanceled);
    // After cancel the folder is empty, hidden temporary output included.
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
}

TEST_F(ConvertRun, CancelOfAPausedJobEndsCanceledAndRemovesThePartialFile)
{
    // The engine's part: a stand-in. (The real ffmpeg cancelled while paused:
    // Faults.CancelWhilePausedEndsCanceledWhateverTheTool.)
    m_tools.ffmpegPath =
        TestSupport::fakeFfmpeg(m_dir.path(), "writing-ffmpeg", { "write-text partial", "progress 5 50" });
    auto m = videoItem("/in/a.mp4", 60);
    auto op = start(m);
    ASSERT_TRUE(waitFor([&] { return op->toolProcessId() > 0 && m->dProgress.load() > 1; }));
    // The tool writes to a hidden temporary path; the final path appears only when the job
    // finishes.
    const QString output = op->temporaryOutputPath();
    EXPECT_TRUE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(op->outputPath())) << "the tool writes the hidden file";
    op->pause();
    ASSERT_TRUE(waitFor([&] { return processState(op->toolProcessId()) == 'T'; }, 10));

    op->cancel();
    // Canceled is set at the moment cancel() is called, before the stopped tool has ended.
    EXPECT_EQ(m->cvtState(), CvtStateCanceled);
    ASSERT_TRUE(waitEnded(op, 30));
    // The state is still Canceled after the job ends, so the end of the stopped tool is not
    // reported as a failure.
    EXPECT_EQ(m->cvtState(), CvtStateCanceled);
    EXPECT_TRUE(op->wasCancelledByUser());
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
}

TEST_F(ConvertRun, CancelOfAWaitingJobNeverLaunchesTheTool)
{
    const QString log = m_dir.filePath("launches.log");
    m_tools.ffmpegPath =
        TestSupport::fakeFfmpeg(m_dir.path(), "slow-ffmpeg", { "log " + log + " launched", "progress 1 200" });
    // With one job at a time, the second job waits behind the first one.
    m_queue.setMaxConcurrentOperationCount(1);
    auto running = start(videoItem("/in/a.mp4", 10));
    auto waiting = start(videoItem("/in/b.mp4", 10));
    // Progress on the first job shows its tool is running while the second one still waits.
    ASSERT_TRUE(waitFor([&] { return running->mediaToConvert()->dProgress.load() > 0; }));
    EXPECT_EQ(waiting->mediaToConvert()->cvtState(), CvtStateWaiting);

    waiting->cancel();
    // A waiting job is marked Canceled at once, without waiting for its turn in the queue.
    EXPECT_EQ(waiting->mediaToConvert()->cvtState(), CvtStateCanceled);
    EXPECT_TRUE(waiting->isCancelled());
    running->cancel();
    ASSERT_TRUE(waitEnded(running));
    // The queue is drained, so the cancelled job has had every chance to run if cancel had not
    // held it back.
    m_queue.waitUntilAllOperationsAreFinished();

    EXPECT_EQ(waiting->mediaToConvert()->cvtState(), CvtStateCanceled);
    EXPECT_EQ(running->mediaToConvert()->cvtState(), CvtStateCanceled);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Exactly one launch line: only the first job ever started the tool.
    EXPECT_EQ(f.readAll(), "launched\n");
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
}

TEST_F(ConvertRun, AFailingToolEndsFailedAndLeavesNoOutput)
{
    const QString source = TestMedia::videoWithAudio();
    ASSERT_FALSE(source.isEmpty());
    auto m = videoItem(source, 2);
    m->vOVCodecName = "no_such_encoder";
    auto op = start(m);
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(m->cvtState(), CvtStateFailed);
    // The tool's non-zero exit status is kept on the job.
    EXPECT_NE(op->iExitCode, 0);
    EXPECT_FALSE(op->wasCancelledByUser());
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    // The last lines of the tool's output keep its own reason, naming the encoder it refused.
    EXPECT_TRUE(op->lastOutputLines().join('\n').contains("no_such_encoder"))
        << op->lastOutputLines().join('\n').toStdString();
}

TEST_F(ConvertRun, AToolThatCannotStartEndsFailed)
{
    // The path is inside the temporary folder and nothing is written there, so the tool cannot be
    // started.
    m_tools.ffmpegPath = m_dir.filePath("missing-ffmpeg");
    auto m = videoItem("/in/a.mp4", 10);
    auto op = start(m);
    ASSERT_TRUE(waitEnded(op, 30));
    EXPECT_EQ(m->cvtState(), CvtStateFailed);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(ConvertRun, AMissingOutputFolderEndsFailedBeforeTheToolRuns)
{
    const QString log = m_dir.filePath("launches.log");
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), "logging-ffmpeg", { "log " + log + " launched" });
    // Built by hand so the output folders can differ from the fixture's; it is added to m_ops so
    // TearDown still cancels it.
    auto op = std::make_shared<ConvertOperation>(videoItem("/in/a.mp4", 10), m_tools);
    op->setOutputFolders(m_dir.filePath("missing"), m_dir.filePath("missing"));
    m_ops.push_back(op);
    m_queue.addOperation(op);
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed);
    // No log file means the fake tool was never launched: the folder check fails the job first.
    EXPECT_FALSE(QFileInfo::exists(log));
    // The reason is placed in lastOutputLines even though the tool printed nothing.
    EXPECT_FALSE(op->lastOutputLines().isEmpty());
}

TEST_F(ConvertRun, StandInToolGivesRealEstimatesFromTheFirstLine)
{
    // 25 frames/s over 100 s: 2500 frames. Ten percent a little more than
    // a second after the start, twenty percent a second later.
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), "fake-ffmpeg",
        { "say ffmpeg stand-in\\n", "sleep 1200",
            "say frame=  250 fps= 25 q=28.0 size=  1kB time=00:00:10.00 bitrate=1.0kbits/s speed=1x\\r", "sleep 1200",
            "say frame=  500 fps= 25 q=28.0 size=  2kB time=00:00:20.00 bitrate=1.0kbits/s speed=1x\\r", "sleep 300",
            "write-text done\\n" });
    // 100 s at 25 frames/s gives 2500 frames, so frames 250 and 500 are exactly 10 % and 20 %.
    auto m = videoItem("/in/a.mp4", 100);
    auto op = start(m);
    ASSERT_TRUE(waitFor([&] { return m->dProgress.load() >= 10.0f; }));
    EXPECT_FLOAT_EQ(m->dProgress.load(), 10.0f);
    // The first reading gives no figure yet ("Estimating"), never the
    // 100000-second cap of a clock that starts at 0.
    if (!op->hasTimeLeftEstimate()) {
        EXPECT_LT(m->dLeftTime.load(), 0.0);
    }
    ASSERT_TRUE(waitFor([&] { return m->dProgress.load() >= 20.0f; }));
    // 10 % in about 1.2 s from the first reading: about 10 s left.
    EXPECT_TRUE(op->hasTimeLeftEstimate());
    // About 10 % per 1.2 s leaves 80 % for roughly 9.6 s; the wide bounds leave room for
    // scheduling delays.
    EXPECT_GT(m->dLeftTime.load(), 1.0);
    EXPECT_LT(m->dLeftTime.load(), 200.0);
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(m->cvtState(), CvtStateFinished);
    // Progress is set to 100 on success even though the last reading said 20 %.
    EXPECT_FLOAT_EQ(m->dProgress.load(), 100.0f);
    EXPECT_TRUE(QFileInfo::exists(op->outputPath()));
}

TEST_F(ConvertRun, AFailedStandInKeepsItsLastLinesAndRemovesItsOutput)
{
    QStringList plan { "write-text partial" };
    // Thirty numbered lines, then a frame line ended by \r and an unfinished "last words" line: 32
    // lines in all.
    for (int i = 1; i <= 30; ++i)
        plan << QStringLiteral("say line %1\\n").arg(i);
    plan << "say frame=   10 fps=1\\rlast words" << "exit 3";
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), "failing-ffmpeg", plan);
    auto m = videoItem("/in/a.mp4", 10);
    auto op = start(m);
    ASSERT_TRUE(waitEnded(op));
    EXPECT_EQ(m->cvtState(), CvtStateFailed);
    // The tool's exit status 3 is kept as it is.
    EXPECT_EQ(op->iExitCode, 3);
    // The partial file the tool wrote before failing is removed.
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    const QStringList lines = op->lastOutputLines();
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), "line 13");
    EXPECT_EQ(lines.at(17), "line 30");
    EXPECT_EQ(lines.at(18), "frame=   10 fps=1");
    // Text with no line end after it still counts as the final line.
    EXPECT_EQ(lines.last(), "last words");
}

TEST_F(ConvertRun, ParallelJobsWithTheSameNameGetTheirOwnFiles)
{
    // The three tools all run before any of them ends.
    const QString allRunning = m_dir.filePath("all-running");
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(
        m_dir.path(), "quick-ffmpeg", { "progress-until " + allRunning + " 50", "write-text result" });
    m_queue.setMaxConcurrentOperationCount(3);
    std::vector<std::shared_ptr<ConvertOperation>> ops;
    for (int i = 0; i < 3; ++i)
        ops.push_back(start(videoItem(QStringLiteral("/in/%1/clip.mp4").arg(i), 10)));
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(ops.begin(), ops.end(), [](const auto& op) { return op->toolProcessId() > 0; });
    }));
    // Creating the marker file lets all three tools go on to write their results.
    QFile(allRunning).open(QIODevice::WriteOnly);
    for (auto& op : ops)
        ASSERT_TRUE(waitEnded(op));
    QStringList paths;
    for (auto& op : ops) {
        EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFinished);
        paths << op->outputPath();
    }
    // Three distinct paths after duplicates are removed, and three files on disk.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), 3);
    EXPECT_EQ(outputFiles().size(), 3);
}

TEST_F(ConvertRun, AFinishedResultIsHandedToTheMusicLibraryOnTheMainThread)
{
    // The stand-in leaves a result file; the hand-over is queued to this
    // (the main) thread and runs while it processes its events.
    m_tools.ffmpegPath =
        TestSupport::fakeFfmpeg(m_dir.path(), "quick-ffmpeg", { "say frame=  250 fps=25\\r", "write-text x" });
    const QString library = m_dir.filePath("Music");
    // The music library lives in the temporary folder, so the test does not touch a real one.
    m_services.musicLibraryRoot = library;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The sync setting and the playlist name are shared user defaults, removed again once the
    // cases are done.
    defaults.setBool(true, AppBSyncToiTunesKey);

    struct Case {
        const char* name;
        QString playlistSetting;
        int destType;
        QString ext;
        QString expectedPlaylist; // empty: library only
        bool handedOver;
    };
    const Case cases[] = {
        { "video result, named playlist", "Holiday", 0, "mp4", "Holiday", true },
        { "no playlist setting: the product name", "", DestFmtTypeAudio, "MP3", "Trelvio 3", true },
        { "not eligible", "Holiday", 2, "avi", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setString(c.playlistSetting, PlaylistNameKey);
        auto m = videoItem("/in/a.mp4", 10);
        m->eumDestFmtType = c.destType;
        m->strOutFileExt = c.ext;
        // Each case takes a file name from its own name, with spaces and colons replaced, so
        // results do not collide.
        m->strOutFileName = QString::fromLatin1(c.name).replace(' ', '_').replace(':', '_');
        auto op = start(m);
        ASSERT_TRUE(waitEnded(op));
        EXPECT_EQ(m->cvtState(), CvtStateFinished);
        MusicLibrary music(library);
        if (c.handedOver) {
            // The hand-over is queued to this thread; waitFor processes events, which lets it run.
            EXPECT_TRUE(waitFor([&] { return music.libraryEntries().contains(op->outputPath()); }, 30));
            const std::optional<int> index = music.indexOfPlaylist(c.expectedPlaylist);
            ASSERT_TRUE(index.has_value());
            EXPECT_TRUE(music.playlistEntries(*index).contains(op->outputPath()));
        } else {
            // One round of events, so a hand-over queued by mistake would have run before the
            // absence is checked.
            QCoreApplication::processEvents();
            EXPECT_FALSE(music.libraryEntries().contains(op->outputPath()));
        }
    }
    defaults.removeObjectForKey(AppBSyncToiTunesKey);
    defaults.removeObjectForKey(PlaylistNameKey);
}

} // namespace
