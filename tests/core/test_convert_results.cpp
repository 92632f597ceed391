// What a finished or failed conversion tells: the reason of a failure, a
// result shorter than its source, a frame size with one side left to the
// aspect, and the item's settings left to the interface thread.
#include "support/TestWait.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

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
    m->vOVCodecName = QStringLiteral("libx264");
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

class ConvertResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder is made per test, so every path the fixture builds lives inside it
        // and goes away with it.
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        // Both output folders of a job point here unless run() is given another folder.
        QDir().mkpath(m_out);
    }

    void TearDown() override
    {
        // Cancels whatever is still queued or running before the queue is waited on, so a job left
        // over from a failed expectation cannot keep the test from ending.
        m_queue.cancelAllOperations();
        m_queue.waitUntilAllOperationsAreFinished();
    }

    // Runs one job to its end; the test thread's events run meanwhile.
    std::shared_ptr<ConvertOperation> run(const std::shared_ptr<LSMedia>& m, const QString& out = QString())
    {
        auto op = std::make_shared<ConvertOperation>(m, m_tools);
        // An empty out means the fixture's own folder for both output folders; a test passes
        // another path to make the job meet a folder that does not exist.
        op->setOutputFolders(out.isEmpty() ? m_out : out, out.isEmpty() ? m_out : out);
        m_queue.addOperation(op);
        // Waits up to 180 s; the job is returned either way, so the caller checks its state and
        // messages even after a timeout.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return op->isFinished(); }, 180000));
        return op;
    }

    // An 8.3-second Matroska clip and a copy cut to half its bytes with
    // head(1): the cut one's header still promises 8.3 s.
    QString clip(bool cut)
    {
        const QString full = m_dir.filePath("full.mkv");
        // The full clip is made only if it is not already there, so the second pass of a loop
        // reuses the one made by the first.
        if (!QFileInfo::exists(full)) {
            QProcess make;
            make.start(TestMedia::ffmpegPath(),
                { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8.3",
                    "-f", "lavfi", "-i", "sine=duration=8.3", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac", "-shortest",
                    full });
            EXPECT_TRUE(make.waitForFinished(120000) && make.exitCode() == 0);
        }
        if (!cut)
            return full;
        const QString half = m_dir.filePath("half.mkv");
        QProcess head;
        head.setStandardOutputFile(half);
        // The half copy is rewritten on each call, its byte count taken from the full file's size,
        // so the stream stops partway while the header still states the whole length.
        head.start("head", { "-c", QString::number(QFileInfo(full).size() / 2), full });
        EXPECT_TRUE(head.waitForFinished(60000) && head.exitCode() == 0);
        return half;
    }

    QTemporaryDir m_dir;
    FFmpegTools m_tools;
    QString m_out;
    OperationQueue m_queue;
};

} // namespace

// Expectations of isShortResult: 4.4 of 8.3 s and 17 of 20 s are short; 8.28 of 8.3 s and 7.6 of
// 8.0 s (0.4 s, 5 % less) are not; a one-second range is not judged even at half.
TEST(ConvertResultLength, ShortMeansClearlyShort)
{
    struct Case {
        double converted, expected;
        bool isShort;
    } cases[] = {
        { 4.4, 8.3, true },
        { 0.04, 8.0, true }, // almost nothing written
        { 8.28, 8.3, false }, // container rounding
        { 7.6, 8.0, false }, // within a tenth and half a second
        { 0.5, 1.0, false }, // a range of a second or less is not judged
        { 17.0, 20.0, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOperation::isShortResult(c.converted, c.expected), c.isShort)
            << c.converted << " of " << c.expected;
    // The warning gives both lengths to one decimal: 4.366 becomes 4.4 and 8.343 becomes 8.3.
    EXPECT_EQ(ConvertOperation::shortResultWarning(4.366, 8.343),
        QStringLiteral("4.4 s of 8.3 s converted: the source may be damaged"));
}

TEST_F(ConvertResults, ATruncatedSourceFinishesWithAWarningAndAWholeOneWithout)
{
    for (const bool cut : { true, false }) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        // The item as the loader makes it: probed from the file.
        auto m = LSMedia::mediaWithPath(clip(cut));
        ASSERT_TRUE(m->loadValuesSynchronously());
        EXPECT_NEAR(m->duration, 8.3, 0.1) << "the header's length";
        auto settings = videoItem(m->filePath, m->duration);
        // Different output names keep the cut and whole passes from writing the same file.
        m->strOutFileName = cut ? QStringLiteral("cut") : QStringLiteral("whole");
        // The pointer-to-member loop copies the output settings held in QString fields from
        // videoItem; the numeric ones follow one by one, while the probed source fields stay as
        // the loader set them.
        for (QString LSMedia::*field :
            { &LSMedia::strOutFileExt, &LSMedia::vOVCodecName, &LSMedia::strOResolution, &LSMedia::vOACodecName })
            (*m).*field = (*settings).*field;
        m->dVOBitrate = settings->dVOBitrate;
        m->iOWidth = settings->iOWidth;
        m->iOHeight = settings->iOHeight;
        m->vOFps = settings->vOFps;
        m->dAOBitrate = settings->dAOBitrate;
        m->dAOSamplerate = settings->dAOSamplerate;
        // The trim covers the header's full length, so the cut result is measured against 8.3 s
        // and comes out short.
        m->dTrimLength = m->duration;

        auto op = run(m);
        // A short result still finishes; the shortfall is reported through warningMessage, not as
        // a failure.
        EXPECT_EQ(m->cvtState(), CvtStateFinished) << op->failureMessage().toStdString();
        if (cut) {
            const QString warning = op->warningMessage();
            EXPECT_TRUE(warning.endsWith(" s of 8.3 s converted: the source may be damaged")) << warning.toStdString();
            // The first word of the warning is the converted length: under 7 s shows the cut was
            // noticed, over 1 s that the readable part was still converted.
            EXPECT_LT(warning.section(' ', 0, 0).toDouble(), 7.0) << warning.toStdString();
            EXPECT_GT(warning.section(' ', 0, 0).toDouble(), 1.0) << warning.toStdString();
        } else {
            EXPECT_TRUE(op->warningMessage().isEmpty()) << op->warningMessage().toStdString();
        }
    }
}

TEST_F(ConvertResults, AFailureSaysWhy)
{
    // Each case starts from this real clip and changes one thing, so the reason seen belongs to
    // that change alone.
    const QString clipPath = TestMedia::videoWithAudio();
    ASSERT_FALSE(clipPath.isEmpty());
    const QString gone = m_dir.filePath("gone.mp4");
    // A copy of the clip, so the "source removed" case can delete its own file without touching
    // the shared test media.
    QFile::copy(clipPath, gone);
    const QString notMedia = TestMedia::nonMedia();
    struct Case {
        const char* what;
        std::function<void(LSMedia&)> setUp;
        QString tool; // empty: the real one
        QString folder; // empty: the test's own
        QString expected; // the start of the reason
    } cases[] = {
        { "tool missing", [](LSMedia&) {}, "/nonexistent/bin/ffmpeg", {},
            "ffmpeg could not be started: /nonexistent/bin/ffmpeg was not found" },
        { "output folder gone", [](LSMedia&) {}, {}, m_dir.filePath("no/such/folder"),
            "The output folder " + m_dir.filePath("no/such/folder") + " does not exist" },
        { "source removed", [&](LSMedia& m) { m.filePath = gone; QFile::remove(gone); }, {}, {},
            "The source file " + gone + " no longer exists" },
        { "source not media", [&](LSMedia& m) { m.filePath = notMedia; }, {}, {},
            "The source file could not be read: " },
        { "settings refused before the tool", [](LSMedia& m) { m.dVOBitrate = std::nan(""); }, {}, {},
            "The video bit rate nan kbps is not valid." },
        { "settings refused by the tool", [](LSMedia& m) { m.vOVCodecName = "no_such_encoder"; }, {}, {},
            "ffmpeg refused the settings: Unknown encoder 'no_such_encoder'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // m_tools carries over between cases, so every case sets the tool path; an empty path
        // selects the real tool again.
        m_tools.ffmpegPath = c.tool;
        auto m = videoItem(clipPath, 2);
        // The case's change is made before run(), so the job sees the altered item from its start.
        c.setUp(*m);
        // An empty folder falls back to the fixture's own output folder inside run().
        auto op = run(m, c.folder);
        EXPECT_EQ(m->cvtState(), CvtStateFailed);
        // Only the start of the reason is compared, since the tail can hold details from the tool
        // or the loader.
        EXPECT_TRUE(op->failureMessage().startsWith(c.expected))
            << op->failureMessage().toStdString() << "\nexpected: " << c.expected.toStdString();
        // Every reason is expected to be one line, whatever the tool printed.
        EXPECT_FALSE(op->failureMessage().contains('\n'));
    }
}

TEST_F(ConvertResults, AFrameSizeWithOneSideLeftOutIsFittedToTheAspect)
{
    struct Case {
        QString size;
        ZKAVRational dar;
        QString expected;
    } cases[] = {
        { "1280*", { 16, 9 }, "1280*720" },
        { "*720", { 16, 9 }, "1280*720" },
        { "1280*0", { 4, 3 }, "1280*960" },
        { "321*", { 4, 3 }, "320*240" },
    };
    // Worked cases: "1280*" at 16:9 gives 1280·9/16 = 720; "*720" gives 720·16/9 = 1280; a 0 side
    // counts as left out, so "1280*0" at 4:3 gives 960; "321*" at 4:3 comes out as 320*240.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.toStdString());
        auto m = videoItem("/in.mp4", 10);
        m->display_aspect_ratio = c.dar;
        m->strOResolution = c.size;
        ConvertOperation op(m);
        // The filled-in size must not be refused; on failure the reason is printed.
        EXPECT_FALSE(op.settingsProblem().has_value()) << op.settingsProblem().value_or(QString()).toStdString();
        const QStringList args = op.buildArguments();
        // The "-s" option's value is read from the argument after it; a missing "-s" makes indexOf
        // return -1 and reads the first argument instead.
        EXPECT_EQ(args.value(args.indexOf("-s") + 1), c.expected);
    }
    // The bare "*" is still refused.
    auto m = videoItem("/in.mp4", 10);
    m->strOResolution = "*";
    // With both sides left out there is nothing to fit the aspect to, so the settings are refused.
    EXPECT_TRUE(ConvertOperation(m).settingsProblem().has_value());
}

TEST_F(ConvertResults, TheJobFitsItsOwnCopyAndTheItemChangesOnlyOnTheInterfaceThread)
{
    // "1280*" from the settings panel, a 4:3 source: the job converts at
    // 1280*960 and the item learns that size through the interface thread.
    auto m = videoItem(TestMedia::videoWithAudio(), 2);
    // Only the width is given; height 0 goes with the text "1280*".
    m->strOResolution = "1280*";
    m->iOWidth = 1280;
    m->iOHeight = 0;
    auto op = std::make_shared<ConvertOperation>(m);
    op->setOutputFolders(m_out, m_out);
    m_queue.addOperation(op);
    // No events of this thread run while the job works.
    for (int i = 0; i < 180000 && !op->isFinished(); i += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(op->isFinished());
    ASSERT_EQ(m->cvtState(), CvtStateFinished) << op->failureMessage().toStdString();
    // The job fitted the size on its own copy of the settings; the shared item still holds the
    // text the user typed.
    EXPECT_EQ(m->strOResolution, "1280*") << "the worker thread left the item's text alone";
    EXPECT_EQ(m->iOHeight, 0);
    const QByteArray probe = TestMedia::ffprobe({ "-v", "error", "-select_streams", "v:0", "-show_entries",
        "stream=width,height", "-of", "csv=p=0", op->outputPath() });
    // The real output is 1280 wide and 1280·3/4 = 960 high, the source's 4:3 aspect.
    EXPECT_EQ(probe.trimmed(), "1280,960");
    // waitUntil processes this thread's events, which delivers the queued update and rewrites the
    // item's size text and both sides.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m->strOResolution == "1280*960"; }, 10000));
    EXPECT_EQ(m->iOWidth, 1280);
    EXPECT_EQ(m->iOHeight, 960);
}
