// Faults against the real conversion engine: a tool that cannot start, is
// killed, hangs or ignores its stop request; an output folder removed or
// made read-only while the tool writes; a full output disk; cancel while
// paused and rapid pause/resume; a settings file that is corrupt or cannot
// be written. Every job must end, with a final state and a message, and
// leave nothing half-written under its output name.
#include "support/FakeFfmpeg.h"
#include "support/LiveFeed.h"
#include "support/PermissionsApply.h"
#include "support/TestWait.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/OperationQueue.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Generous guards against a hang; nothing here measures speed.
constexpr double kEndGuardSeconds = 60;

// Converts seconds to milliseconds for TestSupport::waitUntil and reports whether the condition
// became true before the guard ran out.
bool waitFor(const std::function<bool()>& condition, double seconds = kEndGuardSeconds)
{
    return TestSupport::waitUntil(condition, int(seconds * 1000));
}

using TestSupport::processState;

// Neither running nor left as a zombie.
bool processGone(qint64 pid)
{
    // kill with signal 0 sends nothing and only checks the pid, and a zombie still answers it, so
    // ESRCH means the process has been reaped. The pid > 0 check matters because 0 or a negative
    // pid would address process groups.
    errno = 0;
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

std::shared_ptr<LSMedia> videoItem(const QString& path, double length)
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
    m->vOVCodecName = QStringLiteral("mpeg4");
    m->dVOBitrate = 300;
    m->iOWidth = 160;
    m->iOHeight = 120;
    m->strOResolution = QStringLiteral("160*120");
    m->vOFps = 25;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 64;
    m->dAOSamplerate = 44100;
    m->dTrimLength = length;
    return m;
}

// The stand-ins find their output as the last argument.
const char* const kOutputIsLast = "for a; do out=\"$a\"; done\n";

class Faults : public ::testing::Test {
protected:
    // The output folder lives inside the temporary folder, and the queue runs up to two jobs at
    // once.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        QDir().mkpath(m_out);
        m_queue.setMaxConcurrentOperationCount(2);
    }

    // Every job is cancelled and awaited before the feeder is killed. The folder is made writable
    // again so QTemporaryDir can delete it after tests that made it read-only.
    void TearDown() override
    {
        for (auto& op : m_ops)
            op->cancel();
        m_queue.waitUntilAllOperationsAreFinished();
        if (m_feeder.state() != QProcess::NotRunning) {
            m_feeder.kill();
            m_feeder.waitForFinished();
        }
        ::chmod(QFile::encodeName(m_out).constData(), 0755);
    }

    // The same folder is given as both output folders. The job is kept in m_ops so TearDown can
    // cancel it.
    std::shared_ptr<ConvertOperation> start(const std::shared_ptr<LSMedia>& m)
    {
        auto op = std::make_shared<ConvertOperation>(m, m_limits);
        op->setOutputFolders(m_out, m_out);
        m_ops.push_back(op);
        m_queue.addOperation(op);
        return op;
    }

    // By default only the owner may read, write and run the script. Passing other permissions
    // gives a file that cannot be run.
    QString script(const QString& name, const QString& body, QFile::Permissions permissions
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.write(body.toUtf8());
        f.close();
        f.setPermissions(permissions);
        return path;
    }

    // A real-time source read from a named pipe: the conversion lasts as
    // long as the feed (`seconds`), or until cancelled for a long one.
    QString liveSource(double seconds)
    {
        const QString fifo = m_dir.filePath("feed.mkv");
        EXPECT_TRUE(TestSupport::startLiveFeed(m_feeder, fifo, seconds));
        return fifo;
    }

    // The stand-in tool for the rest of the test.
    void useTool(const QString& name, const QStringList& plan)
    {
        m_limits.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), name, plan);
    }

    // A file the stand-ins wait for ("progress-until"): the test lets a
    // tool end when it has seen what it needs.
    QString flag(const QString& name) const { return m_dir.filePath(name); }
    static void raise(const QString& flag) { QFile(flag).open(QIODevice::WriteOnly); }

    // False if the job does not finish within the 60 s guard.
    bool ended(const std::shared_ptr<ConvertOperation>& op)
    {
        return waitFor([&] { return op->isFinished(); });
    }

    // Waits until the job's tool runs and has shown progress; its pid.
    qint64 runningTool(const std::shared_ptr<ConvertOperation>& op, float progress = 0)
    {
        qint64 pid = 0;
        waitFor([&] {
            pid = op->toolProcessId();
            return pid > 0 && op->mediaToConvert()->dProgress.load() > progress;
        });
        return pid;
    }

    // Hidden files are included, so an unfinished temporary output counts as something left
    // behind.
    QStringList outputFiles() const { return QDir(m_out).entryList(QDir::Files | QDir::Hidden); }

    // Nothing under the output name that could pass for a result.
    void expectNoResult(const std::shared_ptr<ConvertOperation>& op)
    {
        const QFileInfo info(op->outputPath());
        EXPECT_TRUE(!info.exists() || info.size() == 0)
            << op->outputPath().toStdString() << " has " << info.size() << " bytes";
    }

    QTemporaryDir m_dir;
    QString m_out;
    // A tool asked to stop gets two seconds before it is killed (the tests
    // of tools deaf to that request shorten it); the watchdog looks at the
    // tool ten times a second.
    ConvertOperation::ToolLimits m_limits { .ffmpegPath = {}, .stallSeconds = 300, .stopGraceSeconds = 2,
                                            .watchIntervalMs = 100 };
    OperationQueue m_queue;
    std::vector<std::shared_ptr<ConvertOperation>> m_ops;
    QProcess m_feeder;
};

// The expected statuses follow the shell's convention: 127 for a missing program and 126 for one
// that cannot be run. The message names the program, then the reason.
TEST_F(Faults, AToolThatCannotStartEndsFailedWithTheReason)
{
    QDir().mkpath(m_dir.filePath("a-folder"));
    const struct {
        const char* what;
        QString program;
        int status;
        QString message;
    } cases[] = {
        { "missing", m_dir.filePath("no-such-ffmpeg"), 127, "was not found" },
        { "not executable", script("plain-file", "exit 0\n", QFile::ReadOwner | QFile::WriteOwner), 126,
            "is not an executable program" },
        { "a folder", m_dir.filePath("a-folder"), 126, "is not an executable program" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_limits.ffmpegPath = c.program;
        // The input path is never opened, because the tool never starts.
        auto op = start(videoItem("/in/a.mp4", 10));
        ASSERT_TRUE(ended(op));
        EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed);
        EXPECT_EQ(op->iExitCode, c.status);
        EXPECT_TRUE(op->failureMessage().startsWith("ffmpeg could not be started: " + c.program))
            << op->failureMessage().toStdString();
        EXPECT_TRUE(op->failureMessage().endsWith(c.message)) << op->failureMessage().toStdString();
        // A tool that never started must leave the output folder empty.
        EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    }
}

TEST_F(Faults, AToolKilledMidRunEndsFailedAndItsPartialOutputGoes)
{
    useTool("writing", { "write-text partial", "progress 5 50" });
    auto op = start(videoItem("/in/a.mp4", 60));
    const qint64 pid = runningTool(op, 1);
    ASSERT_GT(pid, 0);
    ASSERT_GT(QFileInfo(op->temporaryOutputPath()).size(), 0) << "the tool has written part of the file";
    // Until the tool ends, the result exists only under its temporary name.
    EXPECT_FALSE(QFileInfo::exists(op->outputPath())) << "nothing has the output name while the tool writes";
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(ended(op));
    EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed);
    // Death by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(op->iExitCode, 128 + SIGKILL);
    EXPECT_TRUE(op->failureMessage().startsWith("ffmpeg was ended by signal 9")) << op->failureMessage().toStdString();
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    // The job must have reaped the killed tool.
    EXPECT_TRUE(processGone(pid));
}

// A tool that stops writing output is stopped by the watchdog. One that ignores SIGTERM is killed
// once the grace time is over, which shows in the expected 143 versus 137.
TEST_F(Faults, AHungToolIsStoppedAndTheJobFails)
{
    const struct {
        const char* what;
        QStringList plan;
        int status;
    } cases[] = {
        { "silent from the start", { "write-text partial", "hang" }, 128 + SIGTERM },
        { "silent after some progress", { "write-text partial", "say frame=    5 fps=5\\r", "hang" }, 128 + SIGTERM },
        { "deaf to the stop request", { "ignore-term", "write-text partial", "say frame=    5 fps=5\\r", "hang" },
            128 + SIGKILL },
    };
    // Short limits: the watchdog acts on them at its next look (every 0.1 s here).
    m_limits.stallSeconds = 0.5;
    m_limits.stopGraceSeconds = 0.5;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_limits.ffmpegPath =
            TestSupport::fakeFfmpeg(m_dir.path(), QStringLiteral("hung-%1").arg(++n), c.plan);
        auto op = start(videoItem("/in/a.mp4", 10));
        qint64 pid = 0;
        // The pid is saved while the tool runs, so processGone can check it after the job has
        // ended.
        ASSERT_TRUE(waitFor([&] { return (pid = op->toolProcessId()) > 0; }));
        ASSERT_TRUE(ended(op));
        EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed);
        EXPECT_EQ(op->iExitCode, c.status);
        EXPECT_TRUE(op->failureMessage().startsWith("ffmpeg stopped responding: no output for "))
            << op->failureMessage().toStdString();
        // A stop by the watchdog does not count as a cancel by the user.
        EXPECT_FALSE(op->wasCancelledByUser());
        EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
        EXPECT_TRUE(processGone(pid));
    }
}

TEST_F(Faults, APausedToolIsNotTakenForAHungOne)
{
    // Progress lines 50 ms apart until the test has seen what it needs, then
    // the result. The pause outlasts the silence allowed and the watchdog's
    // look at the tool (every 0.1 s here) together, with room to spare.
    m_limits.stallSeconds = 1;
    // 1 s of allowed silence plus the 0.1 s watchdog interval leaves 0.5 s to spare in a 1.6 s
    // pause.
    const double pauseSeconds = m_limits.stallSeconds + 0.6;
    const QString done = flag("done");
    useTool("steady", { "progress-until " + done + " 50", "write-text result" });
    auto op = start(videoItem("/in/a.mp4", 100));
    const qint64 pid = runningTool(op);
    ASSERT_GT(pid, 0);
    op->pause();
    ASSERT_EQ(op->mediaToConvert()->cvtState(), CvtStatePaused);
    // waitFor returning false means the job stayed Paused for the whole pause.
    EXPECT_FALSE(waitFor([&] { return op->mediaToConvert()->cvtState() != CvtStatePaused; }, pauseSeconds))
        << op->failureMessage().toStdString();
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 'T'; }, 10)) << "the tool is stopped meanwhile";
    // Progress is read before resuming, so any later increase shows the tool is running again.
    const float before = op->mediaToConvert()->dProgress.load();
    op->resume();
    EXPECT_TRUE(waitFor([&] { return op->mediaToConvert()->dProgress.load() > before; })) << "the tool goes on";
    raise(done);
    ASSERT_TRUE(ended(op));
    EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFinished) << op->failureMessage().toStdString();
    EXPECT_TRUE(op->failureMessage().isEmpty());
    // Only the final file is left, with no temporary file beside it.
    EXPECT_EQ(outputFiles(), QStringList { "out.mp4" });
}

TEST_F(Faults, CancelWhilePausedEndsCanceledWhateverTheTool)
{
    const struct {
        const char* what;
        bool realTool;
        QStringList plan;
    } cases[] = {
        { "ffmpeg", true, {} },
        { "a tool deaf to the stop request", false, { "ignore-term", "write-text partial", "progress 5 200" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<LSMedia> item;
        if (c.realTool) {
            // Real ffmpeg reads a 60 s live feed, so it is still running when paused and
            // cancelled.
            item = videoItem(liveSource(60), 60);
        } else {
            useTool("deaf", c.plan);
            m_limits.stopGraceSeconds = 0.5;
            item = videoItem("/in/a.mp4", 100);
        }
        auto op = start(item);
        const qint64 pid = runningTool(op);
        ASSERT_GT(pid, 0);
        op->pause();
        ASSERT_TRUE(waitFor([&] { return processState(pid) == 'T'; }, 10));
        op->cancel();
        // The state is Canceled as soon as cancel() returns, before the job has ended.
        EXPECT_EQ(item->cvtState(), CvtStateCanceled);
        ASSERT_TRUE(ended(op));
        EXPECT_EQ(item->cvtState(), CvtStateCanceled);
        EXPECT_TRUE(op->wasCancelledByUser());
        EXPECT_TRUE(op->failureMessage().isEmpty());
        EXPECT_TRUE(processGone(pid));
        EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
        // The real-tool case runs with an empty path, so the path is cleared after every case.
        m_limits.ffmpegPath = {};
    }
}

TEST_F(Faults, PauseAndResumeToggledRapidlyFromTwoThreadsLeaveTheRunIntact)
{
    // The stand-in runs until the toggling is over, then writes its result.
    const QString done = flag("done");
    useTool("steady", { "write-text partial", "progress-until " + done + " 50", "write-text result" });
    auto item = videoItem("/in/a.mp4", 100);
    auto op = start(item);
    const qint64 pid = runningTool(op);
    ASSERT_GT(pid, 0);
    std::atomic<bool> stop { false };
    // This thread pauses and resumes in a tight loop while the main thread makes 2000 calls of its
    // own. The main thread's calls alternate pause and resume, and the last one, at i = 1999, is a
    // resume.
    std::thread other([&] {
        while (!stop.load()) {
            op->pause();
            op->resume();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            op->resume();
        else
            op->pause();
    }
    stop = true;
    other.join();
    // A final resume after the join, so the job is running whatever order the two threads' last
    // calls took.
    op->resume();
    EXPECT_NE(item->cvtState(), CvtStatePaused);
    // The tool must not stay stopped, which shows that every suspension was matched by a
    // resumption.
    EXPECT_TRUE(waitFor([&] { return processState(pid) != 'T'; }, 10)) << "suspensions and resumptions balance";
    const float before = item->dProgress.load();
    EXPECT_TRUE(waitFor([&] { return item->dProgress.load() > before; })) << "the tool goes on";
    raise(done);
    ASSERT_TRUE(ended(op));
    EXPECT_EQ(item->cvtState(), CvtStateFinished) << op->failureMessage().toStdString();
    EXPECT_GT(QFileInfo(op->outputPath()).size(), 0);
    EXPECT_TRUE(processGone(pid));
}

TEST_F(Faults, TheOutputFolderChangedUnderARunningTool)
{
    // The tool keeps writing to the file it opened: a removed folder takes the
    // result with it (a success without a result is a failure); in a
    // read-only folder the finished result cannot take its name: the job
    // fails and says why, and nothing has the output name.
    const struct {
        const char* what;
        bool remove;
        eumCvtState state;
    } cases[] = {
        { "removed", true, CvtStateFailed },
        { "made read-only", false, CvtStateFailed },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases depend on permission bits, so the test stops when they are not effective.
        PermissionsApply permissions;
        ASSERT_TRUE(permissions.effective());
        // Recreates the folder, which the previous case may have removed.
        QDir().mkpath(m_out);
        // The stand-in writes through the file it opened, before and after
        // the change, and reports success.
        const QString changed = flag(QStringLiteral("changed-%1").arg(++n));
        useTool(QStringLiteral("writer-%1").arg(n),
            { "open", "write 4000", "progress-until " + changed + " 50", "write 4000", "exit 0" });
        auto op = start(videoItem("/in/a.mp4", 100));
        const qint64 pid = runningTool(op);
        ASSERT_GT(pid, 0);
        // The folder is changed only after the first write has reached the temporary file.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(op->temporaryOutputPath()).size() > 0; }));
        if (c.remove)
            ASSERT_TRUE(QDir(m_out).removeRecursively());
        else
            ASSERT_EQ(::chmod(QFile::encodeName(m_out).constData(), 0555), 0);
        // Raised after the change, so the second write and the exit happen in the changed folder.
        raise(changed);
        ASSERT_TRUE(ended(op));
        EXPECT_EQ(op->mediaToConvert()->cvtState(), c.state) << op->failureMessage().toStdString();
        if (c.remove) {
            EXPECT_TRUE(op->failureMessage().contains("is missing")) << op->failureMessage().toStdString();
            EXPECT_FALSE(QFileInfo::exists(op->outputPath()));
        } else {
            EXPECT_EQ(op->failureMessage(),
                QStringLiteral("The output folder %1 became read-only during the conversion; the result could not be "
                               "saved")
                    .arg(m_out));
            EXPECT_FALSE(QFileInfo::exists(op->outputPath()));
            // The temporary file cannot be removed from the read-only folder, so it is emptied
            // instead.
            EXPECT_EQ(QFileInfo(op->temporaryOutputPath()).size(), 0) << "the hidden file is emptied";
        }
        EXPECT_TRUE(processGone(pid));
        ::chmod(QFile::encodeName(m_out).constData(), 0755);
        QDir(m_out).removeRecursively();
    }
}

TEST_F(Faults, AReadOnlyFolderKeepsNothingHalfWrittenUnderTheOutputName)
{
    // The unfinished (hidden) file cannot be removed from a read-only
    // folder: it is emptied instead; the output name stays free.
    const struct {
        const char* what;
        bool cancel;
        eumCvtState state;
    } cases[] = {
        { "the tool fails", false, CvtStateFailed },
        { "the user cancels", true, CvtStateCanceled },
    };
    // This local name hides the fixture's flag() method within the test.
    const QString flag = m_dir.filePath("folder-is-read-only");
    // Writes text, then waits for the flag while reporting progress every 100 ms. After the flag
    // it appends more text, prints a failure line and exits with 1.
    m_limits.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), "half-writer",
        { "write-text half a file", "progress-until " + flag + " 100", "append-text  and more",
            "say Conversion failed!\\n", "exit 1" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PermissionsApply permissions;
        ASSERT_TRUE(permissions.effective());
        QFile::remove(flag);
        auto op = start(videoItem("/in/a.mp4", 100));
        const qint64 pid = runningTool(op);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitFor([&] { return QFileInfo(op->temporaryOutputPath()).size() > 0; }));
        // Made read-only once part of the file exists, so the unfinished file can no longer be
        // removed.
        ASSERT_EQ(::chmod(QFile::encodeName(m_out).constData(), 0555), 0);
        if (c.cancel)
            op->cancel();
        else
            QFile(flag).open(QIODevice::WriteOnly);
        ASSERT_TRUE(ended(op));
        EXPECT_EQ(op->mediaToConvert()->cvtState(), c.state);
        EXPECT_EQ(QFileInfo(op->temporaryOutputPath()).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(op->outputPath()));
        // The emptying is reported in the job's output lines.
        EXPECT_TRUE(op->lastOutputLines().join('\n').contains("could not be removed; it was emptied"))
            << op->lastOutputLines().join('\n').toStdString();
        if (!c.cancel) {
            EXPECT_EQ(op->failureMessage(), "ffmpeg failed with exit status 1");
        }
        EXPECT_TRUE(processGone(pid));
        ::chmod(QFile::encodeName(m_out).constData(), 0755);
        // With write permission back, the emptied file is removed, so the next case starts with an
        // empty folder.
        QFile::remove(op->temporaryOutputPath());
    }
}

TEST_F(Faults, AFullOutputDiskEndsFailedEvenWhenTheToolSaysSuccess)
{
    // The stand-in writes part of the result, then lets ffmpeg write its
    // output where every write fails with "No space left on device". With
    // a short output only the trailer fails, and ffmpeg still ends with
    // status 0.
    const struct {
        const char* what;
        const char* muxer;
        double seconds;
    } cases[] = {
        { "only the trailer fails", "mpegts", 0.2 },
        { "the data fails", "mpegts", 4 },
        { "the header fails", "mp4", 0.2 },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The script puts "partial" in the temporary output, then execs real ffmpeg writing to
        // /dev/full, where every write fails with ENOSPC. The job therefore sees bytes in its
        // output and, in the trailer case, status 0, but must still fail.
        m_limits.ffmpegPath = script(QStringLiteral("full-disk-%1").arg(++n),
            QString::fromLatin1(kOutputIsLast)
                + QStringLiteral("printf partial > \"$out\"\n"
                                 "exec '%1' -nostdin -f lavfi -i testsrc2=size=320x240:rate=25:duration=%2"
                                 " -c:v mpeg4 -f %3 -y /dev/full\n")
                      .arg(TestMedia::ffmpegPath())
                      .arg(c.seconds)
                      .arg(c.muxer));
        // The item's length matches the generated clip's duration.
        auto op = start(videoItem("/in/a.mp4", c.seconds));
        ASSERT_TRUE(ended(op));
        // Failed is required even when ffmpeg ended with status 0; the status is printed if the
        // check fails.
        EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed) << "ffmpeg status " << op->iExitCode;
        EXPECT_TRUE(op->failureMessage().startsWith("The output disk is full: "))
            << op->failureMessage().toStdString();
        EXPECT_TRUE(op->failureMessage().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << op->failureMessage().toStdString();
        // The partial output must not survive under any name.
        EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    }
}

// ---------------------------------------------------------------- settings

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SettingsFaults, AnUnreadableSettingsFileIsKeptAsideAndTheDefaultsApply)
{
    QTemporaryDir dir;
    // A file name with a space in it, inside a subfolder.
    const QString file = dir.filePath("trelvio/Trelvio 3.conf");
    QDir().mkpath(dir.filePath("trelvio"));
    const struct {
        const char* what;
        QByteArray content;
        bool unreadable;
    } cases[] = {
        { "not an INI file", QByteArray("\x89PNG\r\n\x1a\n\x00\x01garbage without equals\n[General\n", 27), false },
        { "cut in the middle of a line", "[General]\nAppMaxConvertNumKey=4\nAppVideoOutputFol", false },
        // (A size unlike the file the previous case leaves, so Qt's cache of
        // settings files cannot hand back the old content unread.)
        { "unreadable", "[General]\nAppMaxConvertNumKey=44\n", true },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PermissionsApply permissions;
        ASSERT_TRUE(permissions.effective());
        {
            // The file is closed at the end of this block, before UserDefaults reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        if (c.unreadable)
            ::chmod(QFile::encodeName(file).constData(), 0);
        const QString aside = file + ".corrupt" + (n ? QStringLiteral("-%1").arg(n) : QString());
        {
            UserDefaults d(file);
            // The registered default of 2 applies because the file's content was rejected.
            d.registerDefaults({ { "AppMaxConvertNumKey", 2 } });
            EXPECT_TRUE(d.loadFailed());
            EXPECT_EQ(d.setAsidePath(), aside);
            EXPECT_EQ(d.integerForKey("AppMaxConvertNumKey"), 2) << "the defaults apply";
            d.setInteger(3, "AppMaxConvertNumKey");
            // Writes a new file at the original path, since the rejected one has been moved aside.
            EXPECT_TRUE(d.synchronize());
        }
        ::chmod(QFile::encodeName(aside).constData(), 0600);
        EXPECT_EQ(readAll(aside), c.content) << "the old file is kept as it was";
        // The rewritten file loads with no set-aside and gives back the value 3.
        UserDefaults again(file);
        EXPECT_FALSE(again.loadFailed());
        EXPECT_TRUE(again.setAsidePath().isEmpty());
        EXPECT_EQ(again.integerForKey("AppMaxConvertNumKey"), 3);
        ++n;
    }
}

TEST(SettingsFaults, AnUnwritableSettingsFileIsReportedAndKeptAsItWas)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("trelvio");
    const QString file = folder + "/Trelvio 3.conf";
    {
        UserDefaults d(file);
        d.setInteger(4, "AppMaxConvertNumKey");
        ASSERT_TRUE(d.synchronize());
    }
    const QByteArray before = readAll(file);
    PermissionsApply permissions;
    ASSERT_TRUE(permissions.effective());
    // With the file at 0444 and its folder at 0555, the file can neither be rewritten in place nor
    // replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        UserDefaults d(file);
        EXPECT_FALSE(d.loadFailed());
        EXPECT_EQ(d.integerForKey("AppMaxConvertNumKey"), 4);
        d.setInteger(6, "AppMaxConvertNumKey");
        d.setString("/somewhere", "AppVideoOutputFolderKey");
        // A second synchronize fails again, showing the failure is not reported only once.
        EXPECT_FALSE(d.synchronize()) << "the failure is reported";
        EXPECT_EQ(d.integerForKey("AppMaxConvertNumKey"), 6) << "the program goes on with its changes";
        EXPECT_EQ(d.stringForKey("AppVideoOutputFolderKey"), "/somewhere");
        EXPECT_FALSE(d.synchronize());
    }
    EXPECT_EQ(readAll(file), before) << "the file is left as it was";
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // A leftover lock file is ignored; apart from it, only the settings file may remain.
    left.removeAll("Trelvio 3.conf.lock");
    EXPECT_EQ(left, QStringList { "Trelvio 3.conf" });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace
