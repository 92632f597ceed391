// Bad input through probing, output names, the conversion job and the
// command-line program: awkward file names (quotes, dashes, filter syntax,
// line breaks, bytes that are not UTF-8), files that are not media, and
// settings values no conversion can honour.
#include "support/TestWait.h"
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Platform/OperationQueue.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <ostream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so runCli can hand the test's own environment to the spawned program through
// posix_spawn.
extern char** environ;

// Lets googletest show QString values in failure messages as quoted text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Converts seconds to the milliseconds TestSupport::waitUntil takes, so 30 becomes 30000 and the
// default of 120 becomes 120000.
bool waitFor(const std::function<bool()>& condition, double seconds = 120)
{
    return TestSupport::waitUntil(condition, int(seconds * 1000));
}

// Writes `data` to the file named by the raw bytes `path` (any bytes but
// "/" and NUL, whether or not they are text).
bool writeRaw(const QByteArray& path, const QByteArray& data)
{
    // The POSIX open takes the bytes as they are, with no text conversion. O_TRUNC overwrites an
    // earlier file of the same name, and O_CLOEXEC keeps the descriptor out of any program spawned
    // later.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, data.constData(), size_t(data.size()));
    ::close(fd);
    // A single write must take every byte, so a short write counts as failure. Empty data writes 0
    // bytes, which matches a size of 0, so an empty file counts as success.
    return written == data.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString cliPath()
{
    // The path is fixed when the test is built, from the TRELVIO_BINARY_DIR macro.
    return QStringLiteral(TRELVIO_BINARY_DIR "/src/trelvio-cli");
}

struct CliResult {
    int status = -1; // exit status, or -1 when it did not end in time
    QString out;
    QString err;
};

// Runs trelvio-cli with raw argument bytes (QProcess takes text only, and a
// name that is not UTF-8 cannot be text), in `workDir`. Killed after `seconds`.
CliResult runCli(const QList<QByteArray>& args, const QString& workDir, double seconds = 180)
{
    // The status stays -1 unless the child is reaped by the polling loop, so a failed spawn and a
    // timeout look alike to callers.
    CliResult result;
    const QByteArray program = QFile::encodeName(cliPath());
    const QByteArray outPath = QFile::encodeName(workDir + "/cli-stdout.txt");
    const QByteArray errPath = QFile::encodeName(workDir + "/cli-stderr.txt");
    std::vector<char*> argv;
    // argv[0] is the program path. The const_casts only fit posix_spawn's char* signature, and the
    // QByteArrays stay alive until the spawn returns.
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(workDir);
    // The child starts in workDir, so relative file names in `args` resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // Standard input comes from /dev/null, so the program can never stop and wait for typed input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard output and standard error go to files in workDir, which are read back once the
    // child has ended.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn failed: the status stays -1 and the output is left empty.
    if (rc != 0)
        return result;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // WNOHANG polls without blocking, so the deadline is checked about every 20 ms.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child ended by a signal reports 128 plus the signal number, as shells do; for
            // example signal 9 gives 137.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // When the deadline passes, the child is killed and then reaped with a blocking waitpid so
        // no zombie is left. The status stays -1.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(20);
    }
    // Output is read back even after a timeout, so it holds whatever the program wrote before it
    // was killed.
    result.out = QString::fromUtf8(readAll(QFile::decodeName(outPath)));
    result.err = QString::fromUtf8(readAll(QFile::decodeName(errPath)));
    return result;
}

bool hasControlCharacter(const QString& text)
{
    // This is true for any character in the Unicode control category, such as '\n', '\t' or '\r'.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Width, height and duration of the first video stream, as ffprobe reads them.
struct Probed {
    int width = 0;
    int height = 0;
    double duration = 0;
};

Probed ffprobeVideo(const QString& path)
{
    // ffprobe prints one key=value line per requested field, for example "width=160" and
    // "duration=2.000000".
    const QByteArray out = TestMedia::ffprobe({ "-v", "error", "-select_streams", "v:0", "-show_entries",
        "stream=width,height:format=duration", "-of", "default=noprint_wrappers=1", path });
    Probed p;
    for (const QByteArray& line : out.split('\n')) {
        // Lines that do not split into exactly two parts around '=' are skipped, so any field
        // ffprobe does not report stays 0.
        const QList<QByteArray> kv = line.trimmed().split('=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "width")
            p.width = kv[1].toInt();
        else if (kv[0] == "height")
            p.height = kv[1].toInt();
        else if (kv[0] == "duration")
            p.duration = kv[1].toDouble();
    }
    return p;
}

class BadInput : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite: FFmpeg and the global resources must be ready
    // before any probing or conversion.
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The user defaults are shared, so the stored default codec names are cleared and the
        // AppBSyncToiTunesKey flag is set to false. This keeps values left by an earlier test out
        // of this one.
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.removeObjectForKey(AppDefaultVideoCodecNameKey1);
        d.removeObjectForKey(AppDefaultAudioCodecNameKey1);
        d.setBool(false, AppBSyncToiTunesKey);
        m_clip = TestMedia::videoWithAudio();
        ASSERT_FALSE(m_clip.isEmpty());
        // At most two conversion jobs run at once; the rest wait in the queue.
        m_queue.setMaxConcurrentOperationCount(2);
    }

    void TearDown() override
    {
        // Jobs are cancelled first and then waited for. This way no job still writes into m_dir
        // when the temporary folder is deleted after TearDown.
        for (auto& op : m_ops)
            op->cancel();
        m_queue.waitUntilAllOperationsAreFinished();
        // Names that are not text are beyond the temporary folder's clean-up.
        for (const QByteArray& raw : m_rawNames)
            ::unlink(raw.constData());
    }

    // A copy of the test clip under the raw file name `name` in `folder`;
    // returns the path as text (lossy when the name is not UTF-8).
    QString placeClip(const QString& folder, const QByteArray& name, const QString& source = {})
    {
        // The folder is encoded to bytes and the raw name is appended unchanged. An empty `source`
        // means the fixture's test clip.
        const QByteArray raw = QFile::encodeName(folder) + '/' + name;
        EXPECT_TRUE(writeRaw(raw, readAll(source.isEmpty() ? m_clip : source))) << name.toStdString();
        // Kept so TearDown can unlink the file by its exact bytes.
        m_rawNames << raw;
        return QFile::decodeName(raw);
    }

    // A loaded item of the clip at `path`, set to a small quick output.
    std::shared_ptr<LSMedia> loadedItem(const QString& path)
    {
        // Each item is probed and prepared before its output values are set. A failed prepare is
        // reported together with the loader's reason.
        auto m = LSMedia::mediaWithPath(path);
        QString error;
        EXPECT_TRUE(LSMediaLoader::prepareMedia(*m, &error, false)) << error.toStdString();
        // The output name comes from the same rule the name test checks, for example
        // "new\nline.mp4" gives "new_line".
        m->strOutFileName = LSMediaLoader::uniqueOutFileName(path, {});
        m->vOVCodecName = QStringLiteral("libx264");
        m->strOutFileExt = QStringLiteral("mp4");
        m->eumDestFmtType = 0;
        // The small size, bit rates and frame rate keep each conversion short. strOResolution
        // repeats iOWidth and iOHeight as text.
        m->dVOBitrate = 300;
        m->vOFps = 25;
        m->iOWidth = 160;
        m->iOHeight = 120;
        m->strOResolution = QStringLiteral("160*120");
        m->vOACodecName = QStringLiteral("aac");
        m->dAOBitrate = 64;
        m->dAOSamplerate = 44100;
        return m;
    }

    std::shared_ptr<ConvertOperation> start(const std::shared_ptr<LSMedia>& m, const QString& out)
    {
        auto op = std::make_shared<ConvertOperation>(m);
        // The same folder is passed for both output folders, so every result of a test lands in
        // one place.
        op->setOutputFolders(out, out);
        // Kept in m_ops so TearDown can cancel it even when an assertion ends the test early.
        m_ops.push_back(op);
        m_queue.addOperation(op);
        return op;
    }

    // Each test gets a fresh temporary folder, which is removed when the fixture is destroyed.
    QTemporaryDir m_dir;
    QList<QByteArray> m_rawNames;
    QString m_clip;
    // Runs the jobs passed to start(). SetUp limits it to two at a time.
    OperationQueue m_queue;
    std::vector<std::shared_ptr<ConvertOperation>> m_ops;
};

// ------------------------------------------------------------ file names

enum class Mark { None, Image, Text };

struct NameCase {
    QByteArray file;       // raw bytes of the source's name
    QString outName;       // the item's output name
    QString outFile;       // the result's file name
    // Chooses whether the item gets no watermark, the image logo or the text watermark in `text`.
    Mark mark;
    QString text;          // the text watermark
};

TEST_F(BadInput, AwkwardNamesProbeLoadAndConvert)
{
    // The results go to a folder whose own name is awkward as well.
    const QString out = m_dir.filePath("out, [dir]; it's: a\\b %d");
    ASSERT_TRUE(QDir().mkpath(out));
    // The logo is a 40×30 red image with alpha 200, so the overlay is partly transparent.
    QImage logo(40, 30, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 0, 200));

    // Control characters in a name become '_' and a leading dot becomes '_', so "tab\tand\rcr"
    // gives "tab_and_cr" and ".hidden" gives "_hidden". The .mov source still ends as .mp4,
    // because loadedItem asks for mp4.
    const NameCase cases[] = {
        { "with space.mp4", "with space", "with space.mp4", Mark::None, {} },
        { "it's.mp4", "it's", "it's.mp4", Mark::Image, {} },
        { "say \"hi\".mp4", "say \"hi\"", "say \"hi\".mp4", Mark::Text, "it's \"quoted\": 100% \\ done" },
        { "-i.mp4", "-i", "-i.mp4", Mark::None, {} },
        { "--help.mov", "--help", "--help.mp4", Mark::Text, "%{pts} %% %s \\n \\\\" },
        { "a:b.mp4", "a:b", "a:b.mp4", Mark::Image, {} },
        { "file:c.mp4", "file:c", "file:c.mp4", Mark::None, {} },
        { "[in] (x) {y}.mp4", "[in] (x) {y}", "[in] (x) {y}.mp4", Mark::Image, {} },
        { "a,b;c=d.mp4", "a,b;c=d", "a,b;c=d.mp4", Mark::Text, "[in][wm] overlay=0:0; movie=x, y" },
        { "back\\slash.mp4", "back\\slash", "back\\slash.mp4", Mark::Image, {} },
        { "new\nline.mp4", "new_line", "new_line.mp4", Mark::Text, "line one\nline two: 'x'" },
        { "tab\tand\rcr.mp4", "tab_and_cr", "tab_and_cr.mp4", Mark::None, {} },
        { "100%.mp4", "100%", "100%.mp4", Mark::None, {} },
        { ".hidden.mp4", "_hidden", "_hidden.mp4", Mark::None, {} },
        { "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac.mp4", "\u00e9t\u00e9 \u2014 \u65e5\u672c",
            "\u00e9t\u00e9 \u2014 \u65e5\u672c.mp4", Mark::Image, {} },
    };

    // `c` points into `cases`, which outlives `jobs`, so the pointer stays valid while results are
    // checked.
    struct Running {
        const NameCase* c;
        std::shared_ptr<LSMedia> media;
        std::shared_ptr<ConvertOperation> op;
    };
    std::vector<Running> jobs;
    // Every job is queued in this loop and only waited for in the next one, so conversions overlap
    // (two at a time) while later names are still being probed.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = placeClip(m_dir.path(), c.file);
        ASSERT_TRUE(QFileInfo::exists(path));

        // Probing.
        auto probed = LSMedia::mediaWithPath(path);
        std::optional<QString> error;
        // Probing must both return true and report no error through its callback.
        ASSERT_TRUE(probed->loadValuesSynchronously([&](const std::optional<QString>& e) { error = e; }));
        EXPECT_FALSE(error.has_value());
        // The test clip is expected to be about 2 s long and 320 pixels wide, whatever its file
        // name.
        EXPECT_NEAR(probed->duration, 2.0, 0.2);
        EXPECT_EQ(probed->pixWidth, 320);

        // The output name of a new item.
        const QString name = LSMediaLoader::uniqueOutFileName(path, {});
        EXPECT_EQ(name, c.outName);
        // This also covers the line-break and tab cases: no control character may reach an output
        // name.
        EXPECT_FALSE(hasControlCharacter(name));

        auto m = loadedItem(path);
        if (c.mark == Mark::Image) {
            m->waterMarkType = WaterMarkTypeImage;
            m->waterMarkImage = logo;
            m->wmItemPosition = WMPositionBottomRight;
        } else if (c.mark == Mark::Text) {
            m->waterMarkType = WaterMarkTypeText;
            m->waterMartText = c.text;
            m->wmTextFontSize = 24;
        }
        jobs.push_back({ &c, m, start(m, out) });
    }

    for (const Running& job : jobs) {
        SCOPED_TRACE(job.c->file.toStdString());
        // Waits up to waitFor's default of 120 s for each job. On failure, the next check prints
        // the tool's last output lines.
        ASSERT_TRUE(waitFor([&] { return job.op->isFinished(); }));
        EXPECT_EQ(job.media->cvtState(), CvtStateFinished) << job.op->lastOutputLines().join('\n').toStdString();
        // The result must sit directly in `out` under the expected name, with no extra suffix or
        // escaping.
        EXPECT_EQ(job.op->outputPath(), out + '/' + job.c->outFile);
        const Probed result = ffprobeVideo(job.op->outputPath());
        EXPECT_EQ(result.width, 160);
        EXPECT_EQ(result.height, 120);
        EXPECT_NEAR(result.duration, 2.0, 0.3);
        // The overlay picture made for a watermark must not be left on disk once the job is done.
        EXPECT_TRUE(job.op->wmResultImagePath.isEmpty() || !QFileInfo::exists(job.op->wmResultImagePath));
    }
    // Nothing else was written beside the results.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)));
}

TEST_F(BadInput, TheWatermarkTextNeverReachesTheToolsCommandLine)
{
    // The text is drawn into the overlay picture; the filter only names the
    // picture's file, so no text can change the filter graph.
    const QString text = QStringLiteral("a'b\"c:d=e,f;g[h]i%j\\k -y -i /etc/passwd");
    auto m = loadedItem(placeClip(m_dir.path(), "clip.mp4"));
    m->waterMarkType = WaterMarkTypeText;
    m->waterMartText = text;
    // The operation is built directly and never queued: only its argument list is checked here.
    ConvertOperation op(m);
    op.setOutputFolders(m_dir.path(), m_dir.path());
    const QStringList args = op.buildArguments();
    // Building the arguments wrote the overlay picture. It is removed here because no job runs to
    // clean it up.
    ASSERT_FALSE(op.wmResultImagePath.isEmpty());
    QFile::remove(op.wmResultImagePath);
    const qsizetype vf = args.indexOf(QStringLiteral("-vf"));
    ASSERT_GE(vf, 0);
    // The value after -vf must start by loading the picture's file with "movie=", not by drawing
    // text.
    EXPECT_TRUE(args.at(vf + 1).startsWith(QStringLiteral("movie=")));
    for (const QString& a : args) {
        EXPECT_FALSE(a.contains(QStringLiteral("passwd"))) << a.toStdString();
        EXPECT_FALSE(a.contains(QStringLiteral("g[h]i"))) << a.toStdString();
    }
    // Exactly one -i means the "-i" inside the text did not become a second input.
    EXPECT_EQ(args.count(QStringLiteral("-i")), 1);
}

TEST_F(BadInput, NamesThatAreNotUtf8AreRefusedWithTheirReason)
{
    // Such a name cannot travel as text: its bytes come back as
    // replacement characters and name no file.
    for (const QByteArray& raw : { QByteArray("caf\xe9.mp4"), QByteArray("\xff\xfe clip.mp4") }) {
        const QString path = placeClip(m_dir.path(), raw);
        // Decoding the bytes as text puts U+FFFD in the path, so the path can no longer name the
        // file on disk.
        EXPECT_TRUE(path.contains(QChar::ReplacementCharacter));
        auto m = LSMedia::mediaWithPath(path);
        QString error;
        // Preparing such an item must fail, and the error must give the UTF-8 reason.
        EXPECT_FALSE(LSMediaLoader::prepareMedia(*m, &error, false));
        EXPECT_TRUE(error.contains(QStringLiteral("not valid UTF-8"))) << error.toStdString();
    }
}

// ------------------------------------------------------------ bad files

struct BadFile {
    QByteArray name;
    // Matched against the loader's error as a case-insensitive substring.
    const char* reason; // part of the loader's reason
};

class BadFiles : public BadInput {
protected:
    // The folder "bad" with one file (or folder, pipe, link) per case.
    QList<BadFile> makeBadFiles()
    {
        // Stored in m_bad so releasePipe can find the pipe later.
        m_bad = m_dir.filePath("bad");
        QDir().mkpath(m_bad);
        const QByteArray folder = QFile::encodeName(m_bad);
        EXPECT_TRUE(writeRaw(folder + "/empty.mp4", {}));
        // The first 1024 bytes of a real clip: it looks like media, but the data ends early.
        EXPECT_TRUE(writeRaw(folder + "/truncated.mp4", readAll(m_clip).left(1024)));
        EXPECT_TRUE(writeRaw(folder + "/notes.mp4", "Not a clip: just some words.\n"));
        EXPECT_TRUE(writeRaw(folder + "/notes.txt", "Not a clip either.\n"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        EXPECT_TRUE(picture.save(m_bad + "/picture.png"));
        // A PNG under an .mp4 name, expected to be recognised as a still picture despite its
        // extension.
        EXPECT_TRUE(QFile::copy(m_bad + "/picture.png", m_bad + "/picture.mp4"));
        EXPECT_TRUE(QDir().mkpath(m_bad + "/folder.mp4"));
        // Opening a FIFO for reading blocks until a writer opens it, which is why releasePipe
        // exists.
        EXPECT_EQ(::mkfifo(folder + "/pipe.mp4", 0600), 0);
        // The link points at a path that does not exist, so the link itself exists but its target
        // does not.
        EXPECT_EQ(::symlink("/nonexistent/gone.mp4", folder + "/gone.mp4"), 0);
        return {
            { "empty.mp4", "The file is empty." },
            { "truncated.mp4", "damaged or incomplete" },
            { "notes.mp4", "not a media file" },
            { "notes.txt", "not a media file" },
            { "picture.png", "still picture" },
            { "picture.mp4", "still picture" },
            { "folder.mp4", "folder" },
            { "pipe.mp4", "not a regular file" },
            { "gone.mp4", "does not exist" },
        };
    }

    // Lets a prober stuck opening the pipe go on (a writer unblocks it).
    void releasePipe()
    {
        // With O_NONBLOCK, opening a FIFO for writing fails when nobody has it open for reading.
        // So this only unblocks a prober that is actually waiting, and does nothing otherwise.
        const int fd = ::open(QFile::encodeName(m_bad + "/pipe.mp4").constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    QString m_bad;
};

// Stores what the loader reports on completion. The mutex covers the fields because the delegate
// call can come from another thread while the test polls isDone().
class LoadRecorder : public LSMediaLoaderDelegate {
public:
    void mediaLoaderDidCompleteLoadMedias(LSMediaLoader*, const QList<LSMediaPtr>& m, const QList<int>& f) override
    {
        std::lock_guard lock(mutex);
        medias = m;
        failed = f;
        done = true;
    }
    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
    std::mutex mutex;
    QList<LSMediaPtr> medias;
    QList<int> failed;
    bool done = false;
};

TEST_F(BadFiles, EachFailsWithItsReasonAndTheGoodFilesOfTheLoadStay)
{
    const QList<BadFile> bad = makeBadFiles();
    // The good clip comes first and the audio-only file last, so the bad files take indexes 1 to 9
    // in `items`.
    QList<LSMediaPtr> items { LSMedia::mediaWithPath(m_clip) };
    for (const BadFile& b : bad)
        items << LSMedia::mediaWithPath(m_bad + '/' + QString::fromUtf8(b.name));
    items << LSMedia::mediaWithPath(TestMedia::audioOnly());

    // Each reason, item by item, the way the loader prepares them.
    for (const BadFile& b : bad) {
        SCOPED_TRACE(b.name.toStdString());
        auto m = LSMedia::mediaWithPath(m_bad + '/' + QString::fromUtf8(b.name));
        QString error;
        std::atomic<bool> finished { false };
        bool ok = true;
        // Each probe runs on its own thread so a blocked open of the pipe cannot hang the test.
        // After 30 s the pipe is released, and wait() then joins the thread either way.
        QThread* prober = QThread::create([&] {
            ok = LSMediaLoader::prepareListMedia(*m, &error);
            finished = true;
        });
        prober->start();
        const bool ended = waitFor([&] { return finished.load(); }, 30);
        if (!ended)
            releasePipe();
        prober->wait();
        delete prober;
        EXPECT_TRUE(ended) << "probing did not end";
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QLatin1String(b.reason), Qt::CaseInsensitive)) << error.toStdString();
    }

    // The whole batch through the background loader.
    for (int concurrency : { 1, 3 }) {
        LoadRecorder recorder;
        LSMediaLoader loader;
        loader.setConcurrency(concurrency);
        loader.setDelegate(&recorder);
        loader.loadMediasWithMediaArray(items);
        const bool ended = waitFor([&] { return recorder.isDone(); }, 60);
        if (!ended)
            releasePipe();
        // Waits for the loader to stop completely before its results are read and before `loader`
        // and `recorder` go out of scope.
        loader.waitUntilFinished();
        ASSERT_TRUE(ended);
        // Failed items are still returned, so the list has as many entries as the input.
        ASSERT_EQ(recorder.medias.size(), items.size());
        QList<int> expected;
        // The expected failures are every index from 1 to 9, in that order.
        for (int i = 1; i <= bad.size(); ++i)
            expected << i;
        EXPECT_EQ(recorder.failed, expected);
        // The good files on either side of the bad ones still load, and the first gets a
        // thumbnail.
        EXPECT_TRUE(recorder.medias.first()->isLoaded);
        EXPECT_TRUE(recorder.medias.last()->isLoaded);
        EXPECT_FALSE(recorder.medias.first()->imgThumbnail.isNull());
    }
}

TEST_F(BadFiles, TheCommandLineNamesEachBadFileAndStillConvertsTheGoodOnes)
{
    ASSERT_TRUE(QFileInfo(cliPath()).isExecutable()) << "build trelvio-cli first";
    const QList<BadFile> bad = makeBadFiles();
    const QString out = m_dir.filePath("cli-out");
    QDir().mkpath(out);
    // The good file's name starts with '-', so it is only read as a file because it comes after
    // "--".
    const QString good = placeClip(m_dir.path(), "-good clip.mp4");
    const QByteArray latin1 = QFile::encodeName(m_dir.path()) + "/caf\xe9.mp4";
    ASSERT_TRUE(writeRaw(latin1, readAll(m_clip)));
    // Remembered so TearDown can unlink this name, which is not UTF-8.
    m_rawNames << latin1;

    // "--" ends the options, so every later argument is taken as a file.
    QList<QByteArray> args { "convert", "--video-dir", QFile::encodeName(out), "--resolution", "160*120",
        "--video-codec", "H.264", "--" };
    for (const BadFile& b : bad)
        args << QFile::encodeName(m_bad) + '/' + b.name;
    args << latin1 << QFile::encodeName(good);
    const CliResult r = runCli(args, m_dir.path());
    // Called in case the program was killed while blocked on the pipe. It does nothing when no
    // reader is waiting.
    releasePipe();
    ASSERT_NE(r.status, -1) << "trelvio-cli did not end";
    // Exit status 1 is expected when some inputs fail even though another one converts.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    for (const BadFile& b : bad) {
        // Each bad file must get its own line of the form "cannot open <folder>/<name>: <reason>".
        const QString line = QStringLiteral("cannot open %1/%2: ").arg(m_bad, QString::fromUtf8(b.name));
        const qsizetype at = r.err.indexOf(line);
        ASSERT_GE(at, 0) << b.name.toStdString() << "\n" << r.err.toStdString();
        // The reason is the rest of that line, for example "The file is empty." for empty.mp4.
        const QString reason = r.err.mid(at + line.size()).section('\n', 0, 0);
        EXPECT_TRUE(reason.contains(QLatin1String(b.reason), Qt::CaseInsensitive)) << reason.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QStringLiteral("not valid UTF-8"))) << r.err.toStdString();
    const QString result = out + "/-good clip.mp4";
    EXPECT_TRUE(r.out.contains(result)) << r.out.toStdString();
    EXPECT_EQ(ffprobeVideo(result).width, 160);
    // Only the good result is written; neither the bad files nor the name that is not UTF-8 leave
    // anything in the folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList { "-good clip.mp4" });
}

struct CliNameCase {
    QList<QByteArray> args; // after "convert --video-dir OUT ..."
    int status;
    QString errPart;        // part of the error text (empty: none expected)
    QString result;         // the result's file name (empty: none)
};

TEST_F(BadInput, TheCommandLineTakesAwkwardNamesAfterTheSeparator)
{
    ASSERT_TRUE(QFileInfo(cliPath()).isExecutable()) << "build trelvio-cli first";
    // Given as names relative to the program's working folder, as typed.
    const QByteArray dash = "-i.mp4";
    const QByteArray help = "--help.mov";
    const QByteArray syntax = "a:b,[c];'d' \"e\" 100%.mp4";
    const QByteArray line = "new\nline.mp4";
    // The clips go into the folder runCli uses as the working folder, so the plain names resolve.
    for (const QByteArray& name : { dash, help, syntax, line })
        placeClip(m_dir.path(), name);
    // Without "--", a name starting with '-' is refused with exit status 2, and "--help.mov" is
    // read as an unknown option. The name with syntax characters needs no separator because it
    // does not start with '-'.
    const CliNameCase cases[] = {
        { { "--", dash, help }, 0, {}, "-i.mp4" },
        { { dash }, 2, "put '--' before file names that begin with '-'", {} },
        { { help }, 2, "unknown option", {} },
        { { syntax }, 0, {}, "a:b,[c];'d' \"e\" 100%.mp4" },
        { { line, "--watermark-text", "it's: 50% \\ \"q\"" }, 0, {}, "new_line.mp4" },
        // A size the tool cannot make is refused with its reason, also in a dry run.
        { { syntax, "--resolution", "16384*16384" }, 1, "failed: The output frame size 16384x16384 is too large.",
            {} },
        { { "--dry-run", syntax, "--resolution", "16384*16384" }, 1, "The output frame size 16384x16384 is too large.",
            {} },
    };
    int n = 0;
    for (const CliNameCase& c : cases) {
        // Each case gets its own output folder (cli-out-0, cli-out-1, and so on), so the file
        // checks see only that case's results.
        const QString out = m_dir.filePath(QStringLiteral("cli-out-%1").arg(n++));
        QDir().mkpath(out);
        // A case's own --resolution comes after this one and is expected to replace it, as the
        // 16384*16384 cases require.
        QList<QByteArray> args { "convert", "--video-dir", QFile::encodeName(out), "--resolution", "160*120",
            "--video-codec", "H.264" };
        args << c.args;
        const CliResult r = runCli(args, m_dir.path());
        SCOPED_TRACE(r.err.toStdString());
        EXPECT_EQ(r.status, c.status);
        if (!c.errPart.isEmpty()) {
            EXPECT_TRUE(r.err.contains(c.errPart));
        }
        const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
        // A case with no expected result must leave its folder empty, including in the dry run.
        if (c.result.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << files.join(',').toStdString();
        } else {
            EXPECT_TRUE(files.contains(c.result)) << files.join(',').toStdString();
            // The result must really be video at the requested width of 160, not just any file.
            EXPECT_EQ(ffprobeVideo(out + '/' + c.result).width, 160);
        }
    }
}

// ------------------------------------------------------------ settings values

struct SettingsCase {
    const char* name;
    std::function<void(LSMedia&)> change;
    // When the job is refused, its output lines must contain this text.
    const char* refusal; // part of the job's message; nullptr: the job runs
    // An extra check on the result. Only cases that are allowed to run have one.
    std::function<void(const QString& output)> check = {};
};

TEST_F(BadInput, AbsurdSettingsFailClearlyOrConvertSoundly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a check that the result has the given width and height.
    auto size = [](int w, int h) {
        return [w, h](const QString& output) {
            const Probed p = ffprobeVideo(output);
            EXPECT_EQ(p.width, w);
            EXPECT_EQ(p.height, h);
        };
    };
    // Cases up to "trim after the end" must be refused. The remaining four are expected to
    // convert, with their values adjusted.
    const SettingsCase cases[] = {
        { "negative video bit rate", [](LSMedia& m) { m.dVOBitrate = -500; }, "video bit rate" },
        { "NaN video bit rate", [nan](LSMedia& m) { m.dVOBitrate = nan; }, "video bit rate" },
        { "infinite video bit rate", [inf](LSMedia& m) { m.dVOBitrate = inf; }, "video bit rate" },
        { "huge video bit rate", [](LSMedia& m) { m.dVOBitrate = 1e300; }, "video bit rate" },
        { "negative audio bit rate", [](LSMedia& m) { m.dAOBitrate = -96; }, "audio bit rate" },
        { "zero sample rate", [](LSMedia& m) { m.dAOSamplerate = 0; }, "sample rate" },
        { "negative sample rate", [](LSMedia& m) { m.dAOSamplerate = -44100; }, "sample rate" },
        { "fractional sample rate", [](LSMedia& m) { m.dAOSamplerate = 44100.5; }, "sample rate" },
        { "zero frame rate", [](LSMedia& m) { m.vOFps = 0; }, "frame rate" },
        { "NaN frame rate", [nan](LSMedia& m) { m.vOFps = nan; }, "frame rate" },
        { "empty video codec", [](LSMedia& m) { m.vOVCodecName.clear(); }, "No video codec" },
        { "blank audio codec", [](LSMedia& m) { m.vOACodecName = "  "; }, "No audio codec" },
        { "zero size",
            [](LSMedia& m) {
                m.iOWidth = m.iOHeight = 0;
                m.strOResolution = "0*0";
            },
            "frame size" },
        { "no size", [](LSMedia& m) { m.strOResolution.clear(); }, "frame size" },
        { "size that is no number", [](LSMedia& m) { m.strOResolution = "wide*tall"; }, "frame size" },
        { "negative size",
            [](LSMedia& m) {
                m.iOWidth = -320;
                m.strOResolution = "-320*240";
            },
            "frame size" },
        { "huge size",
            [](LSMedia& m) {
                m.iOWidth = m.iOHeight = 100000;
                m.strOResolution = "100000*100000";
                m.aspectOption = AspectOptionOutputSize;
            },
            "too large" },
        { "unknown profile",
            [](LSMedia& m) { FormatUtils::sharedInstance().fillMedia(&m, QStringLiteral("No Such Profile")); },
            "unknown" },
        { "NaN trim start",
            [nan](LSMedia& m) {
                m.dTrimStart = nan;
                m.dTrimLength = 1.5;
            },
            "trim range" },
        { "NaN trim length", [nan](LSMedia& m) { m.dTrimLength = nan; }, "trim range" },
        { "infinite trim length", [inf](LSMedia& m) { m.dTrimLength = inf; }, "trim range" },
        { "trim after the end",
            [](LSMedia& m) {
                // The test clip is about 2 s long, so 10 s past its start lies after its end.
                m.dTrimStart = m.startTime + 10;
                m.dTrimLength = 5;
            },
            "after the end" },
        // Values the job turns into a sound run.
        { "odd size for 4:2:0",
            [](LSMedia& m) {
                // 4:2:0 chroma needs even dimensions, so 161*121 is expected to come out as
                // 160*120.
                m.iOWidth = 161;
                m.iOHeight = 121;
                m.strOResolution = "161*121";
                m.aspectOption = AspectOptionOutputSize;
            },
            nullptr, size(160, 120) },
        { "zero bit rates: the encoders' own", [](LSMedia& m) { m.dVOBitrate = m.dAOBitrate = 0; }, nullptr,
            size(160, 120) },
        { "negative trim start: from the beginning",
            [](LSMedia& m) {
                m.dTrimStart = -5;
                m.dTrimLength = 1.5;
            },
            nullptr,
            [](const QString& output) { EXPECT_NEAR(ffprobeVideo(output).duration, 1.5, 0.2); } },
        { "trim past the end: to the end",
            [](LSMedia& m) {
                // Starting 1 s into the roughly 2 s clip, with a length far past the end, is
                // expected to give about 1 s of output.
                m.dTrimStart = m.startTime + 1;
                m.dTrimLength = 1e9;
            },
            nullptr, [](const QString& output) { EXPECT_NEAR(ffprobeVideo(output).duration, 1.0, 0.2); } },
    };

    const QString source = placeClip(m_dir.path(), "clip.mp4");
    const QString out = m_dir.filePath("settings-out");
    QDir().mkpath(out);
    struct Running {
        const SettingsCase* c;
        std::shared_ptr<LSMedia> media;
        std::shared_ptr<ConvertOperation> op;
    };
    std::vector<Running> jobs;
    for (const SettingsCase& c : cases) {
        auto m = loadedItem(source);
        // The case name becomes the output name, so each result file is distinct.
        m->strOutFileName = QString::fromUtf8(c.name);
        // The change is applied after loadedItem, so it overrides the quick defaults.
        c.change(*m);
        jobs.push_back({ &c, m, start(m, out) });
    }
    for (const Running& job : jobs) {
        SCOPED_TRACE(job.c->name);
        ASSERT_TRUE(waitFor([&] { return job.op->isFinished(); }));
        const QString lines = job.op->lastOutputLines().join('\n');
        if (job.c->refusal) {
            EXPECT_EQ(job.media->cvtState(), CvtStateFailed);
            EXPECT_TRUE(lines.contains(QLatin1String(job.c->refusal))) << lines.toStdString();
            // A refused job is expected to stop before any tool process starts, which leaves the
            // id at 0.
            EXPECT_EQ(job.op->toolProcessId(), 0);
            // Any output path a refused job names must not exist on disk.
            EXPECT_TRUE(job.op->outputPath().isEmpty() || !QFileInfo::exists(job.op->outputPath()));
        } else {
            EXPECT_EQ(job.media->cvtState(), CvtStateFinished) << lines.toStdString();
            if (job.c->check)
                job.c->check(job.op->outputPath());
        }
    }
    // Only the runs that were allowed left results.
    qsizetype runs = 0;
    // Counts the cases that have no refusal. Only those may leave a file in `out`.
    for (const SettingsCase& c : cases)
        runs += c.refusal ? 0 : 1;
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), runs);
}

} // namespace
