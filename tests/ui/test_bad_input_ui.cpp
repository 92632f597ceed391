// Bad input loaded into the main window: awkward file names, files that are
// not media among good ones, and a large folder tree with a link loop.
#include "support/AlertAnswers.h"
#include "support/TestWait.h"
#include "Common/WindowController/MainWndController.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/SettingsKeys.h"
#include "Views/ZKTableCellView.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 180000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `data` to the file named by the raw bytes `path`.
bool writeRaw(const QByteArray& path, const QByteArray& data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, data.constData(), size_t(data.size()));
    ::close(fd);
    return written == data.size();
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

class BadInputWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FFMpegInit(); }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        answers.emplace([this](const AlertRequest& r) {
            alerts << r;
            return int(AlertDefaultReturn);
        });
        UserDefaults& d = UserDefaults::standardUserDefaults();
        for (const QString& key : { AppVideoOutputFolderKey, AppAudioOutputFolderKey, AppDefaultVideoCodecNameKey1,
                 AppDefaultAudioCodecNameKey1 })
            d.removeObjectForKey(key);
        clip = TestMedia::videoWithAudio();
        ASSERT_FALSE(clip.isEmpty());
        window = std::make_unique<MainWndController>();
        window->show();
    }

    void TearDown() override
    {
        releasePipes();
        window.reset();
        answers.reset();
        // Names that are not text are beyond the temporary folder's clean-up.
        for (const QByteArray& raw : rawNames)
            ::unlink(raw.constData());
    }

    // Loads and waits; a stuck load first gets its pipes released.
    bool load(const QStringList& paths)
    {
        window->iCurInsertIndex = window->mediasCount();
        window->loadMediasWithPaths(paths);
        const bool ended = waitFor([this] { return !window->isLoading(); });
        if (!ended) {
            releasePipes();
            waitFor([this] { return !window->isLoading(); }, 30000);
        }
        return ended;
    }

    QString place(const QString& folder, const QByteArray& name, const QByteArray& data)
    {
        QDir().mkpath(folder);
        const QByteArray raw = QFile::encodeName(folder) + '/' + name;
        EXPECT_TRUE(writeRaw(raw, data)) << name.toStdString();
        rawNames << raw;
        return QFile::decodeName(raw);
    }

    QString pipe(const QString& path)
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        pipes << path;
        return path;
    }

    // A writer lets a reader blocked on opening a pipe go on.
    void releasePipes()
    {
        for (const QString& p : pipes) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QStringList fileNames() const
    {
        QStringList names;
        for (const LSMediaPtr& m : window->aryMedias())
            names << QFileInfo(m->filePath).fileName();
        return names;
    }

    QTemporaryDir tmp;
    QString clip;
    std::unique_ptr<MainWndController> window;
    QList<AlertRequest> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
    QStringList pipes;
    QList<QByteArray> rawNames;
};

struct ShownName {
    QByteArray file;
    QString title;   // the row's title
    QString outName; // the item's output name
};

TEST_F(BadInputWindow, AwkwardNamesAreShownAsTheyAreWithSaneUniqueOutputNames)
{
    const ShownName cases[] = {
        { "with space.mp4", "with space", "with space" },
        { "it's \"q\".mp4", "it's \"q\"", "it's \"q\"" },
        { "-i.mp4", "-i", "-i" },
        { "--help.mov", "--help", "--help" },
        { "a:b,c;d=[e].mp4", "a:b,c;d=[e]", "a:b,c;d=[e]" },
        { "back\\slash %d.mp4", "back\\slash %d", "back\\slash %d" },
        { "new\nline.mp4", "new\nline", "new_line" },
        { ".hidden.mp4", ".hidden", "_hidden" },
    };
    const QString folder = tmp.filePath("names");
    const QByteArray data = readAll(clip);
    for (const ShownName& c : cases)
        place(folder, c.file, data);
    // Not UTF-8: the folder listing cannot name it as text, so it is left out.
    place(folder, "caf\xe9.mp4", data);

    ASSERT_TRUE(load({ folder }));
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(window->mediasCount(), int(std::size(cases)));
    for (const ShownName& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        LSMediaPtr item;
        for (const LSMediaPtr& m : window->aryMedias()) {
            if (QFile::encodeName(QFileInfo(m->filePath).fileName()) == c.file)
                item = m;
        }
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isLoaded);
        EXPECT_EQ(ZKTableCellView::composeRow(*item).title, c.title);
        EXPECT_EQ(item->strOutFileName, c.outName);
        EXPECT_FALSE(item->imgThumbnail.isNull());
    }

    // The same files again: every output name gets its "(1)".
    ASSERT_TRUE(load({ folder }));
    ASSERT_EQ(window->mediasCount(), 2 * int(std::size(cases)));
    QStringList names;
    for (const LSMediaPtr& m : window->aryMedias()) {
        EXPECT_FALSE(hasControlCharacter(m->strOutFileName)) << m->strOutFileName.toStdString();
        EXPECT_FALSE(m->strOutFileName.isEmpty());
        names << m->strOutFileName;
    }
    const qsizetype count = names.size();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), count);
    for (const ShownName& c : cases)
        EXPECT_TRUE(names.contains(c.outName + "(1)")) << c.outName.toStdString();

    // Given by itself (as a drop would give it), the name that is not UTF-8
    // fails and is named with the other failures.
    alerts.clear();
    const QString lossy = QFile::decodeName(QFile::encodeName(folder) + "/caf\xe9.mp4");
    ASSERT_TRUE(load({ lossy, clip }));
    EXPECT_EQ(window->mediasCount(), 2 * int(std::size(cases)) + 1);
    ASSERT_EQ(alerts.size(), 1);
    // Each failed file on a line of its own, with its reason after the name.
    EXPECT_TRUE(alerts[0].message.startsWith(QFileInfo(lossy).fileName() + ": ")) << alerts[0].message.toStdString();
    EXPECT_EQ(alerts[0].message.count('\n'), 1);
}

TEST_F(BadInputWindow, FilesThatAreNotMediaFailInOneAlertAndTheRestOfTheLoadStays)
{
    const QString bad = tmp.filePath("bad");
    const QByteArray data = readAll(clip);
    const QString empty = place(bad, "empty.mp4", {});
    const QString truncated = place(bad, "truncated.mp4", data.left(1024));
    const QString text = place(bad, "notes.mp4", "only words\n");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(bad + "/picture.png"));
    // A folder named like a clip is a folder: its clips are loaded.
    const QString folder = bad + "/folder.mp4";
    place(folder, "inside.mp4", data);
    const QString fifo = pipe(bad + "/pipe.mp4");

    ASSERT_TRUE(load({ clip, empty, truncated, text, bad + "/picture.png", folder, fifo, TestMedia::audioOnly() }));
    EXPECT_EQ(fileNames(),
        (QStringList { QFileInfo(clip).fileName(), "inside.mp4", QFileInfo(TestMedia::audioOnly()).fileName() }));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Following file(s) load failed!"));
    // Each failed file on a line of its own, with its reason after the name.
    QStringList named;
    for (const QString& line : alerts[0].message.split('\n', Qt::SkipEmptyParts)) {
        named << line.section(QStringLiteral(": "), 0, 0);
        EXPECT_GT(line.section(QStringLiteral(": "), 1).size(), 5) << line.toStdString();
    }
    EXPECT_EQ(named, (QStringList { "empty.mp4", "truncated.mp4", "notes.mp4", "picture.png", "pipe.mp4" }));
    EXPECT_TRUE(alerts[0].message.contains("empty.mp4: The file is empty.")) << alerts[0].message.toStdString();

    // The window takes the next load as usual.
    alerts.clear();
    ASSERT_TRUE(load({ clip }));
    EXPECT_EQ(window->mediasCount(), 4);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(BadInputWindow, AThousandsOfFilesTreeWithALinkLoopFindsEachClipOnce)
{
    const QString root = tmp.filePath("tree");
    const QByteArray data = readAll(clip);
    // 3000 small files in 30 folders, two levels deep; 20 of them carry a
    // clip extension but hold text.
    int fakes = 0;
    for (int f = 0; f < 30; ++f) {
        const QString folder = QStringLiteral("%1/group %2/sub-%3").arg(root).arg(f / 5).arg(f);
        for (int i = 0; i < 100; ++i) {
            const bool fake = (f * 100 + i) % 150 == 0;
            const QString name
                = fake ? QStringLiteral("fake %1.mp4").arg(f * 100 + i) : QStringLiteral("note %1.txt").arg(i);
            place(folder, QFile::encodeName(name), "x\n");
            fakes += fake ? 1 : 0;
        }
    }
    place(root + "/group 1/sub-7/deeper/deepest", "clip one.mp4", data);
    place(root + "/group 3", "clip two.mov", data);
    place(root, "clip three.mkv", readAll(TestMedia::webmClip()));
    // A loop back to the top, a second way into a folder already listed, and
    // a link that leads nowhere.
    const QByteArray r = QFile::encodeName(root);
    ASSERT_EQ(::symlink("../../..", r + "/group 1/sub-7/deeper/loop"), 0);
    ASSERT_EQ(::symlink("../group 1", r + "/group 3/again"), 0);
    ASSERT_EQ(::symlink("/nonexistent", r + "/nowhere.mp4"), 0);

    ASSERT_TRUE(load({ root }));
    QStringList names = fileNames();
    names.sort();
    EXPECT_EQ(names, (QStringList { "clip one.mp4", "clip three.mkv", "clip two.mov" }));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message.count('\n'), fakes);
    EXPECT_TRUE(alerts[0].message.startsWith("fake "));
}

} // namespace
