// Constant quality and target size: the encoder options of each mode, the
// two-pass run (one progress, private pass logs removed at the end and on
// cancel), the saved list's values and the clean-up after a killed run.
#include "Convert/ConvertOperation.h"
#include "Convert/VideoRateControl.h"
#include "Media/LSMedia.h"
#include "Media/MediaListStore.h"
#include "Platform/OperationQueue.h"
#include "submodules/SharedSource/Shared/FileHelper.h"
#include "support/LiveFeed.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds an item that looks already probed: 320x240 at 25 fps, 400 kbit/s video, 96 kbit/s AAC at
// 44100 Hz, trimmed to its whole length. Each test then varies only the path, the duration, the
// encoder and the extension. The output name "out" plus the extension gives the "out.mp4" that the
// run tests look for.
std::shared_ptr<LSMedia> item(const QString& path, double length, const QString& encoder, const QString& ext)
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = path;
    m->mediaType = 0;
    m->duration = length;
    m->pixWidth = 320;
    m->pixHeight = 240;
    m->display_aspect_ratio = { 4, 3 };
    m->audioStreamIndex = 1;
    m->strOutFileName = QStringLiteral("out");
    m->strOutFileExt = ext;
    m->vOVCodecName = encoder;
    m->dVOBitrate = 400;
    m->iOWidth = 320;
    m->iOHeight = 240;
    m->strOResolution = QStringLiteral("320*240");
    m->vOFps = 25;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 96;
    m->dAOSamplerate = 44100;
    m->dTrimLength = length;
    return m;
}

// The options between the encoder's name and "-s".
QStringList rateOptions(const QStringList& args)
{
    // Adding 2 to the index skips both "-vcodec" and the encoder's name. For example, from
    // "-vcodec libx264 -crf 23 -preset fast -s 320*240" this returns "-crf 23 -preset fast".
    const qsizetype from = args.indexOf(QStringLiteral("-vcodec")) + 2;
    const qsizetype to = args.indexOf(QStringLiteral("-s"));
    return args.mid(from, to - from);
}

// 20 s of detail and motion with noisy sound, made once per build.
QString detailedClip()
{
    // Noise on both the picture and the sound keeps the clip hard to compress. The run at the
    // target bit rate therefore has to fill its budget, which gives meaning to the 3 % size check
    // in the two-pass run.
    return TestMedia::make(QStringLiteral("detail-20s.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=20,noise=alls=18:allf=t+u", "-f", "lavfi", "-i",
            "anoisesrc=color=pink:amplitude=0.3:duration=20:sample_rate=44100", "-c:v", "libx264", "-preset",
            "ultrafast", "-crf", "14", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest" });
}

QStringList passFolders()
{
    // Lists the pass-* folders under the temporary path. Several tests expect this list to be
    // empty once a job has ended, so any job's leftover folder fails them.
    return QDir(FileHelper::getTemporaryPath()).entryList({ "pass-*" }, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

TEST(VideoRate, OptionsOfEachMode)
{
    // A quality of -1 asks for the encoder's default. Mode and quality are copied onto the item
    // before the operation is built.
    struct Case {
        const char* name;
        QString encoder;
        int mode;
        double quality;
        QStringList expected;
    };
    // Worked values: 17.6 rounds to crf 18, and 63 is held at x264's top of 51. An MPEG-4 quality
    // of 1 becomes q:v 2. prores_ks has no scale, so it falls back to dVOBitrate 400, written with
    // two decimals as "400.00k".
    const Case cases[] = {
        { "a bit rate keeps x264's key-frame interval", "libx264", VRateModeBitrate, -1,
            { "-g", "15", "-b:v", "400.00k" } },
        { "x264 quality: its default rate factor, no key-frame interval", "libx264", VRateModeQuality, -1,
            { "-crf", "23", "-preset", "fast" } },
        { "x264 quality, chosen and rounded", "libx264", VRateModeQuality, 17.6, { "-crf", "18", "-preset", "fast" } },
        { "a quality past the scale is kept within it", "libx264", VRateModeQuality, 63,
            { "-crf", "51", "-preset", "fast" } },
        { "x265", "libx265", VRateModeQuality, -1, { "-crf", "28" } },
        { "VP9 needs no bit rate", "libvpx-vp9", VRateModeQuality, 40, { "-crf", "40", "-b:v", "0", "-row-mt", "1" } },
        { "VP8 aims past any bit rate", "libvpx", VRateModeQuality, 12, { "-crf", "12", "-b:v", "100M" } },
        { "AV1", "libaom-av1", VRateModeQuality, -1, { "-crf", "32", "-b:v", "0" } },
        { "MPEG-4 takes its quantiser scale", "mpeg4", VRateModeQuality, 1, { "-q:v", "2" } },
        { "MPEG-2", "mpeg2video", VRateModeQuality, 6, { "-q:v", "6" } },
        { "an encoder without a scale keeps the bit rate", "prores_ks", VRateModeQuality, 20, { "-b:v", "400.00k" } },
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = item("/in/a.mp4", 10, c.encoder, "mkv");
        m->eumVRateMode = c.mode;
        m->dVQuality = c.quality;
        // Each case gets a fresh operation. An empty first-pass list shows that neither the
        // bit-rate mode nor the quality mode runs two passes.
        ConvertOperation op(m);
        op.setOutputFolders(out.path(), out.path());
        EXPECT_EQ(rateOptions(op.buildArguments()), c.expected);
        EXPECT_TRUE(op.firstPassArguments().isEmpty());
        // Removes whatever is at the output path so files do not pile up in the shared folder from
        // case to case.
        QFile::remove(op.outputPath());
    }
}

TEST(VideoRate, TargetSizeTakesTheSoundAndContainerOffTheBudget)
{
    // 10 MB for 100 s with 128 kbit/s of sound: 800 kbit/s in all, 128 of
    // them sound, and 0.3 % plus 6 kB for the container.
    const double kbps = VideoRateControl::targetVideoKbps(10, 100, 128, "mp4").value();
    // Worked numbers: 10 MB is 80000 kbit. The container takes 0.3 % of that, 240 kbit, plus 6 kB,
    // 48 kbit. The sound takes 128 × 100 = 12800 kbit. That leaves 66912 kbit over 100 s, or
    // 669.12 kbit/s for the picture.
    EXPECT_NEAR(kbps, (80000 - 80000 * 0.003 - 48 - 12800) / 100.0, 1e-9);
    // Transport streams pay more for their packets.
    EXPECT_LT(VideoRateControl::targetVideoKbps(10, 100, 128, "ts").value(), kbps);
    // No room for the picture, or no usable numbers.
    EXPECT_FALSE(VideoRateControl::targetVideoKbps(1, 100, 128, "mp4"));
    // 1 MB is 8000 kbit, less than the sound's 12800 kbit. A zero size, a zero length or a NaN
    // size also gives no value.
    EXPECT_FALSE(VideoRateControl::targetVideoKbps(0, 100, 0, "mp4"));
    EXPECT_FALSE(VideoRateControl::targetVideoKbps(10, 0, 0, "mp4"));
    EXPECT_FALSE(VideoRateControl::targetVideoKbps(std::nan(""), 10, 0, "mp4"));

    auto m = item("/in/a.mp4", 100, "libx264", "mp4");
    m->eumVRateMode = VRateModeSize;
    m->dVTargetSize = 1;
    ConvertOperation small(m);
    ASSERT_TRUE(small.settingsProblem().has_value());
    // The sound figure comes from the item's 96 kbit/s: 96 × 100 s = 9600 kbit, which is 1.20 MB
    // at 8000 kbit per MB.
    EXPECT_EQ(*small.settingsProblem(),
        "The target size 1 MB is too small for 100.0 s of video: the sound alone takes 1.20 MB.");
    m->dVTargetSize = -3;
    EXPECT_EQ(ConvertOperation(m).settingsProblem().value_or(QString()), "The target size -3 MB is not valid.");
}

TEST(VideoRate, TwoPassListsShareAPrivatePassLogThatIsRemoved)
{
    QTemporaryDir out;
    auto m = item("/in/a.mp4", 100, "libx264", "mp4");
    m->eumVRateMode = VRateModeSize;
    m->dVTargetSize = 10;
    {
        // The operation lives only inside this block. The check after the block shows that its
        // pass-log folder goes away with it.
        ConvertOperation op(m);
        op.setOutputFolders(out.path(), out.path());
        const QStringList second = op.buildArguments();
        const QStringList first = op.firstPassArguments();
        const QString folder = op.passLogFolder();
        ASSERT_FALSE(folder.isEmpty());
        // In the private temporary folder, for us alone.
        EXPECT_EQ(QFileInfo(folder).absolutePath(), FileHelper::getTemporaryPath());
        // The folder mode must be exactly 0700, so only the owner can read the pass statistics.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // The expected rate uses 96 kbit/s of sound, the item's audio bit rate, so the test
        // derives it the same way the operation must.
        const QString rate = QString::asprintf("%0.2fk", VideoRateControl::targetVideoKbps(10, 100, 96, "mp4").value());
        EXPECT_EQ(rateOptions(second), QStringList({ "-b:v", rate, "-pass", "2", "-passlogfile", folder + "/pass" }));
        EXPECT_EQ(rateOptions(first), QStringList({ "-b:v", rate, "-pass", "1", "-passlogfile", folder + "/pass" }));
        // The first pass throws away sound, subtitles and data and writes to a null muxer. Only
        // the pass log is produced, and the real output file is never touched.
        EXPECT_EQ(first.mid(first.size() - 7), QStringList({ "-an", "-sn", "-dn", "-f", "null", "-y", "/dev/null" }));
        EXPECT_EQ(second.last(), op.outputPath());
        EXPECT_FALSE(first.contains(op.outputPath()));
        QFile::remove(op.outputPath());
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    // The job's end removes the folder, even when the lists never ran.
    EXPECT_TRUE(passFolders().isEmpty()) << passFolders().join(' ').toStdString();

    // x265 keeps statistics of its own: one pass at the bit rate.
    m->vOVCodecName = "libx265";
    // The same item, switched to libx265, must give a single-pass list that still aims at the size
    // through the bit rate alone.
    ConvertOperation one(m);
    one.setOutputFolders(out.path(), out.path());
    EXPECT_FALSE(one.buildArguments().contains("-pass"));
    EXPECT_TRUE(one.firstPassArguments().isEmpty());
    QFile::remove(one.outputPath());
}

// Members are destroyed in reverse order of declaration. The temporary folder therefore outlives
// the queue, the operations and the feeder that write into it. TearDown cancels every started
// operation before waiting on the queue. A test that fails early then cannot leave a conversion or
// the live feed running.
class TwoPassRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        QDir().mkpath(m_out);
    }
    void TearDown() override
    {
        for (auto& op : m_ops)
            op->cancel();
        m_queue.waitUntilAllOperationsAreFinished();
        if (m_feeder.state() != QProcess::NotRunning) {
            m_feeder.kill();
            m_feeder.waitForFinished();
        }
    }
    std::shared_ptr<ConvertOperation> start(const std::shared_ptr<LSMedia>& m)
    {
        // Each operation is kept in m_ops as well as queued, so that TearDown can cancel it.
        auto op = std::make_shared<ConvertOperation>(m);
        op->setOutputFolders(m_out, m_out);
        m_ops.push_back(op);
        m_queue.addOperation(op);
        return op;
    }
    // Hidden files are listed too, so a dot-named temporary output left behind still fails the
    // "only out.mp4" checks.
    QStringList outputFiles() const { return QDir(m_out).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString m_out;
    OperationQueue m_queue;
    std::vector<std::shared_ptr<ConvertOperation>> m_ops;
    QProcess m_feeder;
};

TEST_F(TwoPassRun, OneProgressFromZeroToHundredAndTheSizeAsked)
{
    const QString source = detailedClip();
    ASSERT_FALSE(source.isEmpty());
    auto m = item(source, 20, "libx264", "mp4");
    m->eumVRateMode = VRateModeSize;
    m->dVTargetSize = 1.5;
    auto op = start(m);
    std::vector<float> seen;
    bool sawTool = false;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Only changes in progress are recorded. The monotonic check then compares distinct
            // readings instead of long runs of equal ones.
            const float p = m->dProgress.load();
            if (seen.empty() || seen.back() != p)
                seen.push_back(p);
            // A tool process id seen at any reading proves the encoder really ran as a child
            // process.
            sawTool = sawTool || op->toolProcessId() > 0;
            return op->isFinished();
        },
        600000));
    EXPECT_EQ(m->cvtState(), CvtStateFinished) << op->failureMessage().toStdString();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]) << "progress went back at reading " << i;
    // Both passes share one bar. It must end at exactly 100, show at least one value strictly
    // between 0 and 100, and never step back when the second pass begins.
    EXPECT_FLOAT_EQ(seen.back(), 100.0f);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 100; }));
    EXPECT_TRUE(sawTool);
    EXPECT_DOUBLE_EQ(m->dLeftTime.load(), 0.0);

    const double size = QFileInfo(op->outputPath()).size();
    // 1.5 MB is taken as 1.5e6 bytes, and the file may differ from it by at most 3 %.
    EXPECT_NEAR(size / 1.5e6, 1.0, 0.03) << size << " bytes";
    EXPECT_EQ(outputFiles(), QStringList({ "out.mp4" }));
    EXPECT_TRUE(passFolders().isEmpty()) << passFolders().join(' ').toStdString();
}

TEST_F(TwoPassRun, CancelDuringTheFirstPassLeavesNothing)
{
    // A source fed in real time: the first pass runs until cancelled.
    const QString fifo = m_dir.filePath("feed.mkv");
    ASSERT_TRUE(TestSupport::startLiveFeed(m_feeder, fifo, 60));
    auto m = item(fifo, 60, "libx264", "mp4");
    m->eumVRateMode = VRateModeSize;
    m->dVTargetSize = 3;
    auto op = start(m);
    // Waits until the encoder has been started and has reported some progress, so the cancel below
    // lands during a running first pass.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return op->toolProcessId() > 0 && m->dProgress.load() > 0; }, 120000));
    // Still the first pass: its share of the bar is not used up.
    EXPECT_LT(m->dProgress.load(), 30.0f);
    // Exactly one pass folder, this job's, exists while it runs, and a temporary output is already
    // reserved.
    EXPECT_EQ(passFolders().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(op->temporaryOutputPath()));

    op->cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return op->isFinished(); }, 60000));
    EXPECT_EQ(m->cvtState(), CvtStateCanceled);
    // After the cancel, neither the reserved temporary output nor the pass folder may remain.
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(' ').toStdString();
    EXPECT_TRUE(passFolders().isEmpty()) << passFolders().join(' ').toStdString();
}

TEST(VideoRate, PassLogsOfAKilledRunAreRemovedAtTheNextStart)
{
    const QString base = FileHelper::getTemporaryPath();
    // A process that has ended: a child that exited.
    QProcess gone;
    // Starting and reaping a short child yields the process id of a process known to have ended.
    gone.start("/bin/sleep", { "0.1" });
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_GT(deadPid, 0);
    ASSERT_TRUE(gone.waitForFinished());
    // Folder names carry a process id and a suffix. The one for the ended process must be removed,
    // and the one for this process must be kept.
    const QString stale = base + QStringLiteral("/pass-%1-abcdef").arg(deadPid);
    const QString ours = base + QStringLiteral("/pass-%1-ghijkl").arg(::getpid());
    ASSERT_TRUE(QDir().mkpath(stale));
    ASSERT_TRUE(QDir().mkpath(ours));
    // A log inside the stale folder shows that the removal takes the folder together with its
    // contents.
    QFile(stale + "/pass-0.log").open(QIODevice::WriteOnly);
    VideoRateControl::removeStalePassLogFolders();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(ours));
    // The folder for this process is left alone by the call, so the test removes it itself.
    QDir(ours).removeRecursively();
}

TEST(VideoRate, SavedListKeepsTheModeAndRefusesAbsurdValues)
{
    LSMedia m;
    m.eumVRateMode = VRateModeQuality;
    m.dVQuality = 21;
    m.dVTargetSize = 700;
    // Saves the three rate fields into a record and applies it to a blank item. All three must
    // come back, and copy() must keep them too.
    MediaListStore::Record record = MediaListStore::recordForMedia(m);
    LSMedia back;
    MediaListStore::applyRecord(record, back);
    EXPECT_EQ(back.eumVRateMode, VRateModeQuality);
    EXPECT_DOUBLE_EQ(back.dVQuality, 21);
    EXPECT_DOUBLE_EQ(back.dVTargetSize, 700);
    // A copy of the item keeps them too.
    EXPECT_EQ(back.copy()->eumVRateMode, VRateModeQuality);
    EXPECT_DOUBLE_EQ(back.copy()->dVTargetSize, 700);

    struct Bad {
        const char* key;
        QJsonValue value;
    };
    // Out-of-range modes, huge, negative or text qualities, and negative, huge or null sizes.
    const Bad bad[] = { { "eumVRateMode", 7 }, { "eumVRateMode", -1 }, { "dVQuality", 1e300 }, { "dVQuality", -5 },
        { "dVQuality", "20" }, { "dVTargetSize", -1 }, { "dVTargetSize", 1e12 }, { "dVTargetSize", QJsonValue() } };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.key);
        // Each case starts from the good record and spoils one field only. Anything that changes
        // on the fresh item is therefore down to that field.
        MediaListStore::Record r = record;
        r.fields[QLatin1String(b.key)] = b.value;
        LSMedia fresh;
        MediaListStore::applyRecord(r, fresh);
        // A refused field keeps the fresh item's value: the bit-rate mode, a quality of -1 or a
        // size of 0.
        if (QLatin1String(b.key) == QLatin1String("eumVRateMode"))
            EXPECT_EQ(fresh.eumVRateMode, VRateModeBitrate);
        else if (QLatin1String(b.key) == QLatin1String("dVQuality"))
            EXPECT_DOUBLE_EQ(fresh.dVQuality, -1);
        else
            EXPECT_DOUBLE_EQ(fresh.dVTargetSize, 0);
    }
}
