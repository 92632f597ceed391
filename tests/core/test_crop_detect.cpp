// Automatic crop: the rule that picks one rectangle from the sampled spots,
// detection on real letterboxed, pillarboxed, turned and unpadded clips, the
// sample runs ffmpeg gets, and the failures with their one-line reasons.
#include "Convert/CropDetector.h"
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/BarsMedia.h"
#include "support/FakeFfmpeg.h"
#include "support/TestMedia.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Gives gtest a readable form for QRect, so a failed EXPECT_EQ on crops prints (x, y, width,
// height).
static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

using Kind = CropDetector::Result::Kind;

// A sample that read five cropdetect lines and found a picture at the given rectangle.
CropDetector::Sample bright(int x, int y, int w, int h)
{
    return CropDetector::Sample { 5, QRect(x, y, w, h) };
}
// A sample that read five lines but found no picture, as parseSample reports when every frame of
// the spot is black.
CropDetector::Sample dark()
{
    return CropDetector::Sample { 5, std::nullopt };
}

// Returns null when loading fails, so callers can ASSERT on it. The trim is set to the whole clip,
// so detect looks at all of it unless a test narrows the trim afterwards.
std::shared_ptr<LSMedia> loaded(const QString& path)
{
    auto m = LSMedia::mediaWithPath(path);
    if (!m->loadValuesSynchronously())
        return nullptr;
    m->dTrimStart = m->startTime;
    m->dTrimLength = m->duration;
    return m;
}

// Writes a shell script that only its owner may run. A failed open is recorded as a test failure,
// but the path is still returned.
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

class CropDetectTool : public ::testing::Test {
protected:
    FFmpegTools m_tools;
};

} // namespace

TEST(CropDetect, ReadsTheLastCropOfARun)
{
    // The crop field reads w:h:x:y. The first line's crop=-638:-358:640:360 has negative sizes (a
    // black frame) and gives no picture. The crop after the \r, 640:272:0:44, gives QRect(0, 44,
    // 640, 272), and it is the last one, so it is the one kept.
    const QSize frame(640, 360);
    // Black frames first (negative sizes), then the picture; a progress
    // line may share a line with a crop.
    const QString output = QStringLiteral(
        "[Parsed_cropdetect_0 @ 0x1] x1:639 x2:0 y1:359 y2:0 w:-638 h:-358 x:640 y:360 pts:1 t:0.0 crop=-638:-358:640:360\n"
        "frame=    1 fps=0.0 q=-0.0 size=N/A\r[Parsed_cropdetect_0 @ 0x1] x1:0 x2:639 y1:44 y2:315 w:640 h:272 x:0 y:44 "
        "pts:2 t:0.1 crop=640:272:0:44\n");
    const CropDetector::Sample s = CropDetector::parseSample(output, frame);
    EXPECT_EQ(s.lines, 2);
    ASSERT_TRUE(s.picture.has_value());
    EXPECT_EQ(*s.picture, QRect(0, 44, 640, 272));

    // Both lines are counted even though neither gives a picture, which is how a dark sample
    // differs from one that read nothing.
    const CropDetector::Sample black = CropDetector::parseSample(
        QStringLiteral("x1:639 x2:0 crop=-638:-358:640:360\ncrop=-638:-358:640:360\n"), frame);
    EXPECT_EQ(black.lines, 2);
    EXPECT_FALSE(black.picture.has_value());
    // Output with no crop line counts zero lines, the same as a default Sample.
    EXPECT_EQ(CropDetector::parseSample(QStringLiteral("Invalid data found when processing input\n"), frame).lines, 0);
    // Reaching past the frame is clipped to it.
    EXPECT_EQ(*CropDetector::parseSample(QStringLiteral("crop=700:300:-4:30"), frame).picture, QRect(0, 30, 640, 300));
}

TEST(CropDetect, PicksTheWidestRectangleTwoBrightSamplesAgreeOn)
{
    const QSize frame(640, 360);
    struct Case {
        const char* what;
        QList<CropDetector::Sample> samples;
        Kind kind;
        QRect crop;
    };
    // 44 rows of bar above and 44 below: 44 + 272 + 44 = 360, the frame height.
    const QRect box(0, 44, 640, 272);
    // Worked cases. The caption case has 640x300 once against 640x272 three times, and the 272 box
    // wins. In the odd-edges case, x 3 moves in to 4 and the right edge 3 + 633 = 636 stays,
    // giving width 632. y 45 moves in to 46 and the bottom 45 + 271 = 316 stays, giving height
    // 270.
    const Case cases[] = {
        { "bars in every sample", { bright(0, 44, 640, 272), bright(0, 44, 640, 272), bright(0, 44, 640, 272) },
          Kind::Found, box },
        { "dark and fading spots give smaller rectangles",
          { dark(), bright(200, 150, 100, 40), bright(0, 44, 640, 272), bright(40, 60, 560, 200), dark(),
            bright(0, 44, 640, 272), bright(0, 44, 640, 272) },
          Kind::Found, box },
        { "one caption in the lower bar is outvoted",
          { bright(0, 44, 640, 272), bright(0, 44, 640, 300), bright(0, 44, 640, 272), bright(0, 44, 640, 272) },
          Kind::Found, box },
        { "pillarbox", { bright(80, 0, 480, 360), bright(80, 0, 480, 360), bright(96, 20, 400, 300) }, Kind::Found,
          QRect(80, 0, 480, 360) },
        { "odd edges are rounded inwards to even offsets and sizes",
          { bright(3, 45, 633, 271), bright(3, 45, 633, 271), bright(3, 45, 633, 271) }, Kind::Found,
          QRect(4, 46, 632, 270) },
        { "a single bright sample is taken as it is", { dark(), bright(0, 44, 640, 272), dark() }, Kind::Found, box },
        { "the picture fills the frame", { bright(0, 0, 640, 360), bright(0, 0, 640, 360), bright(0, 0, 640, 360) },
          Kind::NoBars, {} },
        { "dark edges of a few pixels are no bars",
          { bright(2, 4, 636, 352), bright(4, 2, 634, 354), bright(2, 2, 636, 356) }, Kind::NoBars, {} },
        { "every frame black", { dark(), dark(), dark() }, Kind::NoBars, {} },
        { "nothing read", { CropDetector::Sample {}, CropDetector::Sample {} }, Kind::Failed, {} },
    };
    // SCOPED_TRACE tags every failure in the loop with the case's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CropDetector::Result r = CropDetector::chooseCrop(c.samples, frame);
        // The kinds are compared as ints so a mismatch prints numbers, and the reason is printed
        // with it.
        EXPECT_EQ(int(r.kind), int(c.kind)) << r.reason.toStdString();
        EXPECT_EQ(r.crop, c.crop);
        // Every Found result, whatever the case, must have an even width and height.
        if (r.kind == Kind::Found) {
            EXPECT_EQ(r.crop.width() % 2, 0);
            EXPECT_EQ(r.crop.height() % 2, 0);
        }
    }
}

TEST(CropDetect, FindsThePictureInsideTheBarsOfRealClips)
{
    struct Case {
        const char* what;
        QString path;
        Kind kind;
        QRect crop;
    };
    const Case cases[] = {
        { "letterbox with a dark middle", BarsMedia::letterboxed(), Kind::Found, BarsMedia::letterboxedPicture() },
        { "pillarbox", BarsMedia::pillarboxed(), Kind::Found, BarsMedia::pillarboxedPicture() },
        { "turned letterbox, in the upright frame", BarsMedia::rotatedLetterboxed(), Kind::Found,
          BarsMedia::rotatedLetterboxedPicture() },
        { "no bars", BarsMedia::unpadded(), Kind::NoBars, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty path means the test clip could not be made, which ends the test here.
        ASSERT_FALSE(c.path.isEmpty());
        const auto m = loaded(c.path);
        ASSERT_TRUE(m);
        const CropDetector::Result r = CropDetector::detect(*m);
        EXPECT_EQ(int(r.kind), int(c.kind)) << r.reason.toStdString();
        EXPECT_EQ(r.crop, c.crop);
    }

    // Only the trimmed part is looked at: inside the black stretch every
    // frame is black, so nothing is cropped.
    const auto m = loaded(BarsMedia::letterboxed());
    ASSERT_TRUE(m);
    // Five seconds in, and just over a second long, so that the trim is used as it is.
    m->dTrimStart = m->startTime + 5.0;
    m->dTrimLength = 1.05;
    const CropDetector::Result inBlack = CropDetector::detect(*m);
    EXPECT_EQ(int(inBlack.kind), int(Kind::NoBars)) << inBlack.reason.toStdString();
    EXPECT_TRUE(inBlack.crop.isNull());
    // A trim of a second or less converts the whole file, so the whole file is looked at.
    m->dTrimLength = 0.8;
    EXPECT_EQ(CropDetector::detect(*m).crop, BarsMedia::letterboxedPicture());
}

TEST_F(CropDetectTool, SpotsAreSpreadOverTheTrimAndSeekTheInput)
{
    QTemporaryDir dir;
    // Each run appends its arguments, each followed by '|', and then a newline, so the log holds
    // one line per run.
    const QString log = dir.filePath("runs");
    // One line of arguments per run, and a crop answer.
    m_tools.ffmpegPath = writeScript(dir.filePath("ffmpeg"),
        QStringLiteral("for a; do printf '%s|' \"$a\" >> '%1'; done\necho >> '%1'\n"
                       "echo '[Parsed_cropdetect_0 @ 0x1] crop=640:272:0:44'\n")
            .arg(log));
    const auto m = loaded(BarsMedia::letterboxed());
    ASSERT_TRUE(m);
    m->dTrimStart = m->startTime + 2;
    m->dTrimLength = 6;
    const CropDetector::Result r = CropDetector::detect(*m, m_tools);
    EXPECT_EQ(int(r.kind), int(Kind::Found)) << r.reason.toStdString();
    EXPECT_EQ(r.crop, BarsMedia::letterboxedPicture());

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per run, so the number of lines must equal kSampleCount.
    const QStringList runs = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), CropDetector::kSampleCount);
    double last = -1;
    for (const QString& run : runs) {
        const QStringList args = run.split('|', Qt::SkipEmptyParts);
        // -ss must come before -i, so ffmpeg seeks in the input instead of decoding up to the
        // spot.
        const qsizetype ss = args.indexOf("-ss"), in = args.indexOf("-i");
        ASSERT_GE(ss, 0);
        ASSERT_GT(in, ss) << "an input seek";
        EXPECT_EQ(args.at(in + 1), m->filePath);
        // The trim runs from 2 s to 8 s after the start, and every seek must fall strictly inside
        // it and come later than the one before.
        const double seek = args.at(ss + 1).toDouble();
        EXPECT_GT(seek, 2.0);
        EXPECT_LT(seek, 8.0);
        EXPECT_GT(seek, last);
        last = seek;
        // -map selects the item's video stream by its index in the input.
        EXPECT_EQ(args.at(args.indexOf("-map") + 1), QStringLiteral("0:%1").arg(m->videoStreamIndex));
        EXPECT_TRUE(args.at(args.indexOf("-vf") + 1).startsWith("cropdetect="));
        EXPECT_EQ(args.at(args.indexOf("-frames:v") + 1), QString::number(CropDetector::kFramesPerSample));
    }
}

TEST_F(CropDetectTool, FailuresSayWhyInOneLine)
{
    QTemporaryDir dir;
    const auto clip = loaded(BarsMedia::letterboxed());
    ASSERT_TRUE(clip);

    // The file went away after it was loaded.
    const QString gone = dir.filePath("gone.mp4");
    // The copy is loaded while it still exists, so the item has metadata, and it is then deleted
    // before detect runs.
    ASSERT_TRUE(QFile::copy(clip->filePath, gone));
    const auto goneItem = loaded(gone);
    ASSERT_TRUE(goneItem);
    QFile::remove(gone);
    CropDetector::Result r = CropDetector::detect(*goneItem, m_tools);
    EXPECT_EQ(int(r.kind), int(Kind::Failed));
    EXPECT_TRUE(r.reason.startsWith("ffmpeg could not read the file: ")) << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains("No such file or directory")) << r.reason.toStdString();
    // The ffmpeg error text is folded into a single line.
    EXPECT_FALSE(r.reason.contains('\n'));

    // No tool.
    m_tools.ffmpegPath = dir.filePath("no-such-ffmpeg");
    r = CropDetector::detect(*clip, m_tools);
    EXPECT_EQ(int(r.kind), int(Kind::Failed));
    EXPECT_EQ(r.reason, "ffmpeg was not found");

    // A tool that hangs is stopped at the time limit.
    m_tools.ffmpegPath = TestSupport::fakeFfmpeg(dir.path(), "hang", { "hang" });
    // With 1000 ms, the reason gives the limit as "1 s".
    m_tools.cropSampleTimeLimitMs = 1000;
    r = CropDetector::detect(*clip, m_tools);
    EXPECT_EQ(int(r.kind), int(Kind::Failed));
    EXPECT_EQ(r.reason, "ffmpeg did not finish reading the file within 1 s");

    // Sound only.
    const auto song = loaded(TestMedia::audioOnly());
    ASSERT_TRUE(song);
    // The tool is left unset, and the expected reason depends only on the item having no video.
    m_tools.ffmpegPath = {};
    r = CropDetector::detect(*song, m_tools);
    EXPECT_EQ(int(r.kind), int(Kind::Failed));
    EXPECT_EQ(r.reason, "the item has no picture");
}
