// What a killed run leaves and how the next start deals with it: the queue's
// record on disk while jobs wait, convert and pause; the clean-up of the
// record of a process that is gone; a thumbnail run that hangs; the hidden
// file a job writes, which takes the output name only when the job finishes.
#include "support/PermissionsApply.h"
#include "Convert/ConversionJournal.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/FakeFfmpeg.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <csignal>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for every wait below, so a job that never reaches the expected point
// fails the test after 60 seconds instead of hanging it.
constexpr int kGuardMs = 60000;

// Builds a 100-unit-long 320x240 video item whose output settings ask for a small MP4. The output
// name comes from the source path, so "/in/clip.mp4" yields "clip" plus "mp4", which is why the
// last test expects "clip.mp4" in the output folder.
std::shared_ptr<LSMedia> videoItem(const QString& path)
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = path;
    m->mediaType = 0;
    m->duration = 100;
    m->pixWidth = 320;
    m->pixHeight = 240;
    m->display_aspect_ratio = { 4, 3 };
    // completeBaseName drops only the last suffix and the folder, so "/in/first.mp4" gives
    // "first".
    m->strOutFileName = QFileInfo(path).completeBaseName();
    m->strOutFileExt = QStringLiteral("mp4");
    m->strFmtName = QStringLiteral("MP4");
    m->vOVCodecName = QStringLiteral("mpeg4");
    m->dVOBitrate = 300;
    m->iOWidth = 160;
    m->iOHeight = 120;
    m->strOResolution = QStringLiteral("160*120");
    m->vOFps = 25;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 64;
    m->dAOSamplerate = 44100;
    m->dTrimLength = 100;
    return m;
}

// Writes a shell script with a shebang line and gives only its owner read, write and execute
// rights, so it can be run directly as the tool. The path is returned so the call can be assigned
// straight to the tool path; a failed open is reported but does not stop the test.
QString writeScript(const QString& path, const QString& body)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.write(body.toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Reads the "jobs" array of a queue record. A missing or unreadable file yields an empty array, so
// a size of 0 also covers "no record at all".
QJsonArray recordedJobs(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("jobs").toArray();
}

// Signal 0 only checks that the pid exists. Just ESRCH counts as gone: EPERM means a process still
// holds the pid, and pid 0 or below is refused outright because kill would then address a process
// group.
bool processGone(qint64 pid)
{
    errno = 0;
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

// Field 22 of /proc/<pid>/stat, as text.
QString startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A pid with no /proc entry gives an empty string.
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The second field, the command name in parentheses, may itself hold spaces or ')', so
    // splitting starts two characters after the last ')'. The first piece is then field 3, which
    // puts field 22 at index 19; value() gives an empty string if there are fewer fields.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return QString::fromLatin1(fields.value(19));
}

// Each test gets its own temporary folder with an empty "out" folder. The journal folder is only
// named here: opening the journal or the test itself creates it.
class CrashRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        m_journalDir = m_dir.filePath("journal");
        QDir().mkpath(m_out);
    }
    void TearDown() override
    {
        // Closing here keeps a journal opened by one test from staying open into the next, since
        // every test reaches it through shared().
        ConversionJournal::shared().close();
    }

    QTemporaryDir m_dir;
    FFmpegTools m_tools;
    QString m_out;
    QString m_journalDir;
};

} // namespace

TEST_F(CrashRecovery, TheRecordFollowsTheQueueAndGoesWhenItIsDone)
{
    // The stand-in writes part of its output, then waits for a flag.
    const QString flag = m_dir.filePath("finish");
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(
        m_dir.path(), "writer", { "write-text part", "progress-until " + flag + " 100", "exit 0" });
    ConversionJournal& journal = ConversionJournal::shared();
    journal.open(m_journalDir, QStringLiteral("test"));
    const QString record = journal.filePath();
    {
        OperationQueue queue;
        // With one job at a time, the second job is still waiting, with no output path, while the
        // first one runs.
        queue.setMaxConcurrentOperationCount(1);
        auto first = std::make_shared<ConvertOperation>(videoItem("/in/first.mp4"), m_tools);
        auto second = std::make_shared<ConvertOperation>(videoItem("/in/second.mp4"), m_tools);
        for (const auto& op : { first, second }) {
            op->setOutputFolders(m_out, m_out);
            queue.addOperation(op);
        }
        // A tool pid shows the first job has started, so its entry should already read
        // "converting".
        ASSERT_TRUE(TestSupport::waitUntil([&] { return first->toolProcessId() > 0; }, kGuardMs));
        QJsonArray jobs = recordedJobs(record);
        ASSERT_EQ(jobs.size(), 2);
        EXPECT_EQ(jobs[0].toObject().value("source").toString(), "/in/first.mp4");
        EXPECT_EQ(jobs[0].toObject().value("state").toString(), "converting");
        EXPECT_EQ(jobs[0].toObject().value("output").toString(), first->temporaryOutputPath());
        EXPECT_EQ(jobs[1].toObject().value("source").toString(), "/in/second.mp4");
        EXPECT_EQ(jobs[1].toObject().value("state").toString(), "waiting");
        EXPECT_EQ(jobs[1].toObject().value("output").toString(), "");

        // Pause and resume are checked without any wait, so each has to rewrite the record before
        // it returns.
        first->pause();
        EXPECT_EQ(recordedJobs(record)[0].toObject().value("state").toString(), "paused");
        first->resume();
        EXPECT_EQ(recordedJobs(record)[0].toObject().value("state").toString(), "converting");

        // Creating the flag file lets the tool finish both jobs.
        QFile(flag).open(QIODevice::WriteOnly);
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(first->mediaToConvert()->cvtState(), CvtStateFinished);
        EXPECT_EQ(second->mediaToConvert()->cvtState(), CvtStateFinished);
    }
    // The queue is gone at this point and both jobs are done, so the record file itself must have
    // been deleted, not just emptied.
    EXPECT_FALSE(QFileInfo::exists(record)) << "an empty queue leaves no record";
}

TEST_F(CrashRecovery, TheRecordOfAGoneProcessIsCleanedUpAndItsJobsHandedBack)
{
    // A process that has ended, and one that still runs.
    QProcess ended;
    // "true" ends at once, so its pid normally names no running process afterwards.
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gonePid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QProcess alive;
    alive.start("sleep", { "60" });
    ASSERT_TRUE(alive.waitForStarted());

    QDir().mkpath(m_journalDir);
    const auto writeRecord = [&](const QString& program, qint64 pid, const QString& started,
                                 const QList<QStringList>& jobs) {
        QJsonArray array;
        for (const QStringList& job : jobs)
            array.append(QJsonObject { { "source", job[0] }, { "state", job[1] }, { "output", job[2] } });
        const QJsonObject root { { "program", program }, { "pid", pid }, { "started", started }, { "jobs", array } };
        // Record files are named queue-<program>-<pid>.json, the pattern recovery looks for.
        QFile f(QStringLiteral("%1/queue-%2-%3.json").arg(m_journalDir, program).arg(pid));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(root).toJson());
        return f.fileName();
    };
    const auto makeFile = [&](const QString& name) {
        QFile f(m_out + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a file");
        return f.fileName();
    };
    const QString halfA = makeFile("a.mp4");
    const QString halfB = makeFile("b.mp4");
    const QString kept = makeFile("kept.mp4");
    const QString otherProgram = makeFile("cli.mp4");
    // The start time "1" does not matter here because the pid is gone. The converting and paused
    // jobs each left a half-written file that recovery should delete.
    const QString goneRecord = writeRecord("test", gonePid, "1",
        { { "/in/a.mp4", "converting", halfA }, { "/in/b.mp4", "paused", halfB }, { "/in/c.mp4", "waiting", "" } });
    // A pid that was reused by another process: the start time tells.
    const QString reusedRecord
        = writeRecord("test", alive.processId(), "1", { { "/in/d.mp4", "waiting", "" } });
    // The real start time of a running process under another program name: recovery for "test2"
    // must treat this record as live.
    const QString liveRecord = writeRecord("test2", alive.processId(), startTimeOf(alive.processId()),
        { { "/in/kept.mp4", "converting", kept } });
    // A gone pid, but program "cli", so recovery for "test" must not touch it or its half file.
    const QString cliRecord = writeRecord("cli", gonePid, "1", { { "/in/e.mp4", "converting", otherProgram } });

    QStringList removed;
    const QList<ConversionJournal::Entry> entries = ConversionJournal::recover(m_journalDir, "test", &removed);
    // Three jobs from the gone record plus one from the reused-pid record.
    ASSERT_EQ(entries.size(), 4);
    QStringList sources;
    for (const auto& e : entries)
        sources << e.source;
    // Jobs from one record come back in their recorded order.
    EXPECT_TRUE(sources.indexOf("/in/a.mp4") < sources.indexOf("/in/b.mp4"));
    EXPECT_TRUE(sources.indexOf("/in/b.mp4") < sources.indexOf("/in/c.mp4"));
    EXPECT_TRUE(sources.contains("/in/d.mp4"));
    EXPECT_FALSE(QFileInfo::exists(halfA));
    EXPECT_FALSE(QFileInfo::exists(halfB));
    EXPECT_EQ(removed.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(goneRecord));
    EXPECT_FALSE(QFileInfo::exists(reusedRecord));
    // Another program's record, and a live process's, are left alone.
    EXPECT_TRUE(QFileInfo::exists(cliRecord));
    EXPECT_TRUE(QFileInfo::exists(otherProgram));
    // Recovery for "test2" finds only the live process's record and hands back nothing.
    EXPECT_TRUE(ConversionJournal::recover(m_journalDir, "test2").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(liveRecord));
    EXPECT_TRUE(QFileInfo::exists(kept));
    // Stops the sleeping process so it does not outlive the test.
    alive.kill();
    alive.waitForFinished();
}

TEST_F(CrashRecovery, AFrozenRecordOutlivesTheJobsStoppedOnTheWayOut)
{
    ConversionJournal& journal = ConversionJournal::shared();
    journal.open(m_journalDir, QStringLiteral("test"));
    const QString record = journal.filePath();
    {
        auto op = std::make_shared<ConvertOperation>(videoItem("/in/first.mp4"), m_tools);
        // Creating the operation alone adds a record entry, before any queue runs it.
        EXPECT_EQ(recordedJobs(record).size(), 1);
        // Freezing first means the cancel below, like a job stopped while the program quits,
        // leaves the entry in place for the next start.
        journal.freeze();
        op->cancel();
    }
    journal.close();
    ASSERT_EQ(recordedJobs(record).size(), 1);
    // The job never ran, so it is kept as "waiting".
    EXPECT_EQ(recordedJobs(record)[0].toObject().value("state").toString(), "waiting");
}

TEST_F(CrashRecovery, AHungThumbnailRunIsKilledAfterTheTimeLimit)
{
    const QString pidFile = m_dir.filePath("pid");
    // The tool writes its pid to a file and then never ends; after 1 second the thumbnail run must
    // give up and kill it.
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(m_dir.path(), "hung", { "pid " + pidFile, "hang" });
    m_tools.thumbnailTimeLimitMs = 1000;
    bool timedOut = false;
    const QImage image = GlobalFun::createThumbnail(m_dir.filePath("clip.mp4"), 0, 25, &timedOut, m_tools);
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(timedOut);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 pid = f.readAll().trimmed().toLongLong();
    EXPECT_TRUE(processGone(pid)) << pid;
    f.close();
    // Removing the file lets the thread below tell when the next run's tool has started.
    QFile::remove(pidFile);

    // A program on its way out does not wait for the time limit.
    m_tools.thumbnailTimeLimitMs = 600000;
    std::thread quitting([&] {
        // Polls for up to 600 x 100 ms = 60 seconds until the tool has written its pid.
        for (int i = 0; i < 600 && !QFileInfo::exists(pidFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        GlobalFun::stopThumbnailRuns();
    });
    EXPECT_TRUE(GlobalFun::createThumbnail(m_dir.filePath("clip.mp4"), 0, 25, nullptr, m_tools).isNull());
    quitting.join();
    GlobalFun::stopThumbnailRuns(false);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(processGone(f.readAll().trimmed().toLongLong()));
}

TEST_F(CrashRecovery, AnUnwritableOutputFolderFailsBeforeTheToolRunsAndLeavesNoRecord)
{
    const QString log = m_dir.filePath("launches.log");
    m_tools.ffmpegPath =
        TestSupport::fakeFfmpeg(m_dir.path(), "logging-ffmpeg", { "log " + log + " launched" });
    ConversionJournal::shared().open(m_journalDir, QStringLiteral("test"));
    const QString record = ConversionJournal::shared().filePath();
    PermissionsApply permissions;
    ASSERT_TRUE(permissions.effective());
    // Mode 0555 leaves the output folder readable but not writable, so the job has to fail at its
    // own check.
    ASSERT_EQ(::chmod(QFile::encodeName(m_out).constData(), 0555), 0);
    {
        OperationQueue queue;
        auto op = std::make_shared<ConvertOperation>(videoItem("/in/a.mp4"), m_tools);
        op->setOutputFolders(m_out, m_out);
        queue.addOperation(op);
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(op->mediaToConvert()->cvtState(), CvtStateFailed);
        EXPECT_TRUE(op->failureMessage().contains("is not writable"))
            << op->failureMessage().toStdString();
    }
    ::chmod(QFile::encodeName(m_out).constData(), 0755);
    // The tool writes its log file on launch, so a missing log shows it was never started.
    EXPECT_FALSE(QFileInfo::exists(log)) << "the tool never starts";
    // Not even the hidden temporary file is created.
    EXPECT_TRUE(QDir(m_out).isEmpty());
    // The failed job leaves the queue empty, so the record file is gone as well.
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(CrashRecovery, OnlyAFinishedJobLeavesAFileAndOnlyUnderTheOutputName)
{
    // The stand-in records the file it was told to write, writes part of
    // it, waits for a flag, then ends as the flag says.
    const QString flag = m_dir.filePath("end");
    const QString told = m_dir.filePath("told");
    // The script takes its last argument as the output file, appends that path to the "told" file,
    // writes "part", prints progress lines until the flag appears, appends " and the rest", then
    // exits with the code written in the flag.
    m_tools.ffmpegPath = writeScript(m_dir.filePath("writer"),
        QStringLiteral("for a; do out=\"$a\"; done\nprintf '%s\\n' \"$out\" >> '%1'\nprintf 'part' > \"$out\"\n"
                       "while [ ! -e '%2' ]; do printf 'frame=    5 fps=5\\r'; sleep 0.1; done\n"
                       "printf ' and the rest' >> \"$out\"\nexit \"$(cat '%2')\"\n")
            .arg(told, flag));
    // Hidden and system entries are listed too, so the dot-named temporary file counts as visible.
    const auto visible = [&] { return QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const struct {
        const char* what;
        const char* exitStatus; // empty: the job is cancelled
        bool nameTaken;         // a file takes the output name meanwhile
        eumCvtState state;
    } cases[] = {
        { "finished", "0", false, CvtStateFinished },
        { "failed", "1", false, CvtStateFailed },
        { "cancelled", "", false, CvtStateCanceled },
        { "the name taken meanwhile", "0", true, CvtStateFailed },
    };
    // Each case starts with no flag and no "told" file, and ends by emptying the output folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(flag);
        QFile::remove(told);
        OperationQueue queue;
        auto op = std::make_shared<ConvertOperation>(videoItem("/in/clip.mp4"), m_tools);
        op->setOutputFolders(m_out, m_out);
        queue.addOperation(op);
        // A non-empty temporary file means the script has written "part" and is now waiting for
        // the flag.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(op->temporaryOutputPath()).size() > 0; }, kGuardMs));
        const QString final = m_out + "/clip.mp4";
        EXPECT_EQ(op->outputPath(), final);
        // The temporary file sits in the output folder under a dot name with " (converting)"
        // before the extension, so it stays hidden until the job finishes.
        EXPECT_EQ(op->temporaryOutputPath(), m_out + "/.clip (converting).mp4");
        EXPECT_EQ(visible(), QStringList { ".clip (converting).mp4" }) << "nothing under the output name yet";
        // A file appears under the final name while the job runs; the job then ends with exit 0
        // but must fail rather than overwrite it.
        if (c.nameTaken) {
            QFile user(final);
            ASSERT_TRUE(user.open(QIODevice::WriteOnly));
            user.write("the user's own");
        }
        // An empty exit status means no flag is written, so the script keeps looping until the
        // cancel stops it.
        if (*c.exitStatus) {
            QFile f(flag);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.exitStatus);
        } else {
            op->cancel();
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(op->mediaToConvert()->cvtState(), c.state) << op->failureMessage().toStdString();
        QFile told_(told);
        ASSERT_TRUE(told_.open(QIODevice::ReadOnly));
        // The tool was only ever given the temporary path, never the output name.
        EXPECT_EQ(told_.readAll().trimmed(), QFile::encodeName(op->temporaryOutputPath()));
        QFile result(final);
        // "part and the rest" shows the output name holds the temporary file the tool completed,
        // and no temporary file is left beside it.
        if (c.state == CvtStateFinished) {
            EXPECT_EQ(visible(), QStringList { "clip.mp4" });
            ASSERT_TRUE(result.open(QIODevice::ReadOnly));
            EXPECT_EQ(result.readAll(), "part and the rest");
        } else if (c.nameTaken) {
            EXPECT_TRUE(op->failureMessage().contains("was created by another program")) << op->failureMessage().toStdString();
            EXPECT_EQ(visible(), QStringList { "clip.mp4" });
            ASSERT_TRUE(result.open(QIODevice::ReadOnly));
            EXPECT_EQ(result.readAll(), "the user's own") << "the user's file is never replaced";
        } else {
            // A failed or cancelled job leaves nothing at all: no temporary file and no output.
            EXPECT_TRUE(visible().isEmpty()) << visible().join(", ").toStdString();
        }
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
    }
}
