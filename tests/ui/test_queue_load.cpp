// Load on the conversion queue window: two hundred tiny clips at four at a
// time, with pauses, resumes and cancels clicked at random (a fixed seed)
// while the run goes on. Every item must end in a final state, and no tool
// process may be left behind. The tool is a stand-in that reports progress
// for a moment and writes its file: stopped, continued, ended and reaped as
// ffmpeg is, without two hundred real encodes' worth of work.
#include "Common/WindowController/ConvertWndCtl.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/UserDefaults.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Views/ZKConvertItemCell.h"
#include "support/DBusTestBus.h"
#include "support/FakeFfmpeg.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unistd.h>

namespace {

struct ChildProcess {
    qint64 pid;
    QByteArray name;
    char state;
};

// The processes whose parent is this test process, from /proc.
std::vector<ChildProcess> childProcesses()
{
    std::vector<ChildProcess> children;
    const qint64 self = ::getpid();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile f("/proc/" + entry + "/stat");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < 0 || close + 2 >= stat.size())
            continue;
        // After the name: state, then the parent's pid.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != self)
            continue;
        children.push_back({ pid, stat.mid(open + 1, close - open - 1), fields.at(0).isEmpty() ? '?' : fields.at(0).at(0) });
    }
    return children;
}

std::vector<ChildProcess> toolChildren()
{
    const QByteArray tool = QFileInfo(TestMedia::ffmpegPath()).fileName().toLocal8Bit().left(15);
    std::vector<ChildProcess> tools;
    for (const ChildProcess& c : childProcesses())
        if (c.name == tool)
            tools.push_back(c);
    return tools;
}

TEST(QueueLoad, TwoHundredClipsAtFourWithRandomPausesResumesAndCancels)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    GlobalResources::prepareGlobalRes();
    const QString clip = TestMedia::make("load-clip.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=96x72:rate=25:duration=0.2", "-c:v", "mpeg4", "-q:v", "5" });
    ASSERT_FALSE(clip.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Named as the real tool, so that the search for tools left behind finds it.
    const QString tool = TestSupport::fakeFfmpeg(dir.path(), QFileInfo(TestMedia::ffmpegPath()).fileName(),
        { "progress 2 15 5", "write 64" });
    const QString videoDir = dir.filePath("video");
    QDir().mkpath(videoDir);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setString(videoDir, AppVideoOutputFolderKey);
    defaults.setString(dir.filePath("audio"), AppAudioOutputFolderKey);
    defaults.setInteger(4, AppMaxConvertNumKey);

    // The end of the run goes to fakes on a private bus.
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.isValid()) << bus.error().toStdString();
    DBusTest::FakeNotifications notifications(bus);
    DBusTest::FakeLogin1 login1(bus);
    ASSERT_TRUE(notifications.isValid() && login1.isValid());
    WindowServices targets;
    targets.desktop.sessionBus = bus.connect("client");
    targets.desktop.systemBus = targets.desktop.sessionBus;
    QStringList opened;
    targets.desktop.openFolder = [&](const QString& folder) {
        opened << folder;
        return true;
    };

    constexpr int kItems = 200;
    QList<std::shared_ptr<LSMedia>> items;
    for (int i = 0; i < kItems; ++i) {
        auto m = std::make_shared<LSMedia>();
        m->filePath = clip;
        m->duration = 0.2;
        m->pixWidth = 96;
        m->pixHeight = 72;
        m->display_aspect_ratio = { 4, 3 };
        m->strOutFileName = QStringLiteral("load%1").arg(i, 3, 10, QLatin1Char('0'));
        m->strOutFileExt = QStringLiteral("mp4");
        m->vOVCodecName = QStringLiteral("mpeg4");
        m->dVOBitrate = 100;
        m->iOWidth = 64;
        m->iOHeight = 48;
        m->strOResolution = QStringLiteral("64*48");
        m->vOFps = 25;
        m->vOACodecName = QStringLiteral("aac");
        m->dAOBitrate = 64;
        m->dAOSamplerate = 44100;
        m->dTrimLength = 0.2;
        items << m;
    }

    auto mainWindow = std::make_unique<QWidget>();
    mainWindow->resize(700, 500);
    mainWindow->show();
    targets.tools.ffmpegPath = tool;
    auto* ctl = new ConvertWndCtl(mainWindow.get(), targets);
    ctl->flushAndBeginConvert(items);
    ctl->beginSheet(mainWindow.get());
    ASSERT_EQ(ctl->queueConvertTask().maxConcurrentOperationCount(), 4);

    // The clicks: about every 10 ms one row, most often a running one; one
    // click in fifty cancels (fifty at most), one in three pauses a running
    // row. A paused row is resumed when picked or, at the latest, after 15
    // clicks.
    std::mt19937 random(20261211);
    std::uniform_real_distribution<double> chance(0, 1);
    std::map<int, int> pausedAt; // row -> click number
    int clicks = 0, pauses = 0, resumes = 0, cancels = 0, maxActive = 0;
    const bool ended = DBusTest::waitUntil(
        [&] {
            ++clicks;
            std::vector<int> active, waiting;
            for (int row = 0; row < kItems; ++row) {
                const eumCvtState s = items[row]->cvtState();
                if (s == CvtStateConverting || s == CvtStatePaused)
                    active.push_back(row);
                else if (s == CvtStateWaiting)
                    waiting.push_back(row);
            }
            maxActive = std::max(maxActive, int(active.size()));
            for (auto it = pausedAt.begin(); it != pausedAt.end();) {
                if (clicks - it->second >= 15 && items[it->first]->cvtState() == CvtStatePaused) {
                    ctl->rowView(it->first)->togglePlayPauseDown();
                    ++resumes;
                    it = pausedAt.erase(it);
                } else {
                    ++it;
                }
            }
            const std::vector<int>& pool = !active.empty() && (waiting.empty() || chance(random) < 0.8) ? active : waiting;
            if (!pool.empty()) {
                const int row = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
                ZKConvertItemCell* cell = ctl->rowView(row);
                const eumCvtState s = items[row]->cvtState();
                const double roll = chance(random);
                if (roll < 0.02 && cancels < 50) {
                    cell->cancelConvertDown();
                    ++cancels;
                    pausedAt.erase(row);
                } else if (s == CvtStateConverting && roll < 0.35) {
                    cell->togglePlayPauseDown();
                    ++pauses;
                    pausedAt[row] = clicks;
                } else if (s == CvtStatePaused) {
                    cell->togglePlayPauseDown();
                    ++resumes;
                    pausedAt.erase(row);
                }
            }
            QThread::msleep(8);
            return !ctl->isRunning();
        },
        300000);
    std::cout << clicks << " clicks: " << pauses << " pauses, " << resumes << " resumes, " << cancels
              << " cancels" << std::endl;
    ASSERT_TRUE(ended) << "the run did not end";
    EXPECT_GT(pauses, 0);
    EXPECT_GT(cancels, 0);
    EXPECT_LE(maxActive, 4);
    EXPECT_EQ(ctl->queueConvertTask().operationCount(), 0);

    int finished = 0, canceled = 0;
    for (int row = 0; row < kItems; ++row) {
        const eumCvtState s = items[row]->cvtState();
        EXPECT_TRUE(s == CvtStateFinished || s == CvtStateCanceled) << "row " << row << " ends in state " << s;
        const QString output = videoDir + "/" + items[row]->strOutFileName + ".mp4";
        if (s == CvtStateFinished) {
            ++finished;
            EXPECT_GT(QFileInfo(output).size(), 0) << output.toStdString();
        } else {
            ++canceled;
            EXPECT_FALSE(QFileInfo::exists(output)) << output.toStdString();
        }
    }
    EXPECT_GT(finished, 0);
    EXPECT_GT(canceled, 0);
    EXPECT_EQ(QDir(videoDir).entryList(QDir::Files | QDir::Hidden).size(), finished)
        << "nothing but the results in the folder";
    EXPECT_EQ(ctl->iCanceled(), canceled) << "the window counts the cancels that took effect";
    ASSERT_TRUE(notifications.waitForCalls("Notify", 1));
    EXPECT_EQ(notifications.calls("Notify").back().arguments.at(4).toString(), ConvertWndCtl::summaryText(canceled, 0));
    EXPECT_EQ(opened, QStringList { videoDir });

    // Every tool has been reaped: none runs, none is left as a zombie.
    const auto tools = toolChildren();
    for (const ChildProcess& c : tools)
        ADD_FAILURE() << "left behind: " << c.pid << " " << c.name.constData() << " state " << c.state;
    EXPECT_TRUE(tools.empty());

    delete ctl;
    mainWindow.reset();
    for (const QString& key : { AppVideoOutputFolderKey, AppAudioOutputFolderKey, AppMaxConvertNumKey })
        defaults.removeObjectForKey(key);
}

} // namespace
