// The conversion job's output path and ffmpeg argument list.
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets gtest print a QString as quoted text when an EXPECT_EQ between QStrings fails, instead of
// an unreadable byte dump.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A 1920x1080 16:9 video item with the example profile: H.264 1500 kbit/s
// 1280*720 at 29.97 frames/s, AAC 128 kbit/s 44100 Hz, loaded as the loader
// leaves it (trim range = the whole 60 s file).
std::shared_ptr<LSMedia> exampleItem()
{
    // Every test starts from this item and changes only the fields it is about, so each expected
    // list differs from the exact list in TrimExampleGivesTheExactList only where a case says so.
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/media/in/clip.mov");
    m->mediaType = 0;
    m->duration = 60;
    m->startTime = 0;
    m->pixWidth = 1920;
    m->pixHeight = 1080;
    m->display_aspect_ratio = { 16, 9 };
    m->videoBitrate = 8000000;
    // Name and extension together give the output file "clip.mp4" in the video folder, because the
    // destination type is video.
    m->strOutFileName = QStringLiteral("clip");
    m->strOutFileExt = QStringLiteral("mp4");
    m->eumDestFmtType = DestFmtTypeVideo;
    m->vOVCodecName = QStringLiteral("libx264");
    // The bit rates are in kbit/s: 1500 appears as "1500.00k" after "-b:v", and 128 as "128.00k"
    // after "-b:a".
    m->dVOBitrate = 1500;
    m->iOWidth = 1280;
    m->iOHeight = 720;
    // The text form must agree with iOWidth and iOHeight; the cases that change the output size
    // set all three together.
    m->strOResolution = QStringLiteral("1280*720");
    m->vOFps = 29.97;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    m->dTrimStart = 0;
    // Trim start 0 and length 60 match the loaded 60 s duration, so "never trimmed" still produces
    // "-ss 0.0000 -t 60.0000".
    m->dTrimLength = 60;
    m->dSplitLength = 60;
    return m;
}

// Each test gets its own temporary directory with a "video" and an "audio" subfolder, and these
// are handed to every operation as its two output folders.
class ConvertArguments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any path built from an invalid directory is
        // used.
        ASSERT_TRUE(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("video"));
        m_audio = m_dir.filePath(QStringLiteral("audio"));
        // Both folders must exist before tests such as ATakenNameGetsANumberBeforeTheExtension
        // create files in them.
        QDir().mkpath(m_video);
        QDir().mkpath(m_audio);
    }

    // Builds a fresh operation on each call and replaces the previous one in m_op, which destroys
    // it. A pointer returned through keep is therefore valid only until the next build call or the
    // end of the test.
    QStringList build(const std::shared_ptr<LSMedia>& m, ConvertOperation** keep = nullptr)
    {
        m_op = std::make_unique<ConvertOperation>(m);
        m_op->setOutputFolders(m_video, m_audio);
        const QStringList args = m_op->buildArguments();
        // Any watermark picture the operation wrote is recorded so that TearDown can delete it.
        if (!m_op->wmResultImagePath.isEmpty())
            m_overlays << m_op->wmResultImagePath;
        if (keep)
            *keep = m_op.get();
        return args;
    }

    void TearDown() override
    {
        for (const QString& p : m_overlays)
            QFile::remove(p);
    }

    // Looks at the first occurrence only. For {"-s", "640*480"} and "-s" it returns "640*480"; it
    // returns an empty string when the option is missing or is the last element.
    static QString valueAfter(const QStringList& args, const QString& option)
    {
        const qsizetype i = args.indexOf(option);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    }

    // Declared first, so it exists before SetUp runs; QTemporaryDir deletes the directory and
    // everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_video;
    QString m_audio;
    std::unique_ptr<ConvertOperation> m_op;
    QStringList m_overlays;
};

// Traces the whole list: times use four decimals, "-g 15" follows libx264 directly, the aspect
// comes from the 16:9 display ratio, "-ac 2" is always present, and "-y" comes just before the
// absolute output path.
TEST_F(ConvertArguments, TrimExampleGivesTheExactList)
{
    auto m = exampleItem();
    m->dTrimStart = 10;
    m->dTrimLength = 30;
    const QStringList expected
        = { GlobalFun::getFFMpegPath(), "-ss", "10.0000", "-t", "30.0000", "-i", "/media/in/clip.mov", "-vcodec",
              "libx264", "-g", "15", "-b:v", "1500.00k", "-s", "1280*720", "-r", "29.97", "-aspect", "16:9", "-acodec",
              "aac", "-ar", "44100.00", "-b:a", "128.00k", "-ac", "2", "-y", m_video + "/clip.mp4" };
    EXPECT_EQ(build(m), expected);
}

TEST_F(ConvertArguments, TrimOptionsFollowTheLengthAndTheFirstTimeStamp)
{
    struct Case {
        const char* name;
        double startTime, trimStart, trimLength;
        QStringList expectedTrim; // empty: no "-ss"/"-t"
    };
    // A length of one second or less drops both "-ss" and "-t", while 1.0001 keeps them. In the
    // last case the first time stamp is subtracted from the start: 11.4 - 1.4 = 10.
    const Case cases[] = {
        { "never trimmed: whole file", 0, 0, 60, { "-ss", "0.0000", "-t", "60.0000" } },
        { "length exactly one second", 0, 5, 1.0, {} },
        { "length below one second", 0, 5, 0.5, {} },
        { "just over one second", 0, 5, 1.0001, { "-ss", "5.0000", "-t", "1.0001" } },
        { "first time stamp subtracted", 1.4, 11.4, 30, { "-ss", "10.0000", "-t", "30.0000" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->startTime = c.startTime;
        m->dTrimStart = c.trimStart;
        m->dTrimLength = c.trimLength;
        const QStringList args = build(m);
        const qsizetype input = args.indexOf("-i");
        ASSERT_GT(input, 0);
        // Takes everything between the ffmpeg path at index 0 and "-i". For example, if "-i" is at
        // index 5, this is elements 1 to 4, the two trim options and their values.
        EXPECT_EQ(args.mid(1, input - 1), c.expectedTrim);
        EXPECT_EQ(args.last(), m_video + "/clip.mp4");
        EXPECT_EQ(args.at(args.size() - 2), "-y");
    }
}

TEST_F(ConvertArguments, OutputSizeFitsTheAspectRatio)
{
    struct Case {
        const char* name;
        int pixW, pixH;
        ZKAVRational dar;
        int aspectOption;
        int outW, outH;
        QString expectedSize, expectedAspect;
    };
    // Worked numbers: 480 × 16/9 ≈ 853.3 gives the width 852; 720 × 9/16 = 405 gives the height
    // 404; the 4:3 option turns 1280 into 1280*960. Option 7 and unusable ratios fall back to
    // pixel proportions: 1280 × 1080/1440 = 960, and 720 × 640/480 = 960.
    const Case cases[] = {
        { "640*480 at 16:9 keeps the height", 1920, 1080, { 16, 9 }, AspectOptionSource, 640, 480, "852*480", "16:9" },
        { "720*576 at 16:9 keeps the width, made even", 720, 576, { 16, 9 }, AspectOption16x9, 720, 576, "720*404",
            "16:9" },
        { "1280*720 already fits 16:9", 1920, 1080, { 16, 9 }, AspectOption16x9, 1280, 720, "1280*720", "16:9" },
        { "4:3 option keeps the width", 1920, 1080, { 16, 9 }, AspectOption4x3, 1280, 720, "1280*960", "4:3" },
        { "output-size option keeps the size", 1920, 1080, { 16, 9 }, AspectOptionOutputSize, 640, 480, "640*480",
            "640:480" },
        { "other option: pixel proportions", 1440, 1080, { 16, 9 }, 7, 1280, 720, "1280*960", "1440:1080" },
        { "no display ratio: pixel proportions", 1920, 1080, { 0, 0 }, AspectOptionSource, 640, 480, "852*480",
            "1920:1080" },
        { "ratio with zero denominator", 1920, 1080, { 16, 0 }, AspectOptionSource, 640, 480, "852*480", "1920:1080" },
        { "ratio with zero numerator", 640, 480, { 0, 1 }, AspectOptionSource, 1280, 720, "960*720", "640:480" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->pixWidth = c.pixW;
        m->pixHeight = c.pixH;
        m->display_aspect_ratio = c.dar;
        m->aspectOption = c.aspectOption;
        m->iOWidth = c.outW;
        m->iOHeight = c.outH;
        m->strOResolution = QStringLiteral("%1*%2").arg(c.outW).arg(c.outH);
        const QStringList args = build(m);
        EXPECT_EQ(valueAfter(args, "-s"), c.expectedSize);
        EXPECT_EQ(valueAfter(args, "-aspect"), c.expectedAspect);
        // Building the arguments also writes the adjusted size back into the item, so its width
        // and height must match the "-s" value.
        EXPECT_EQ(QStringLiteral("%1*%2").arg(m->iOWidth).arg(m->iOHeight), c.expectedSize);
    }
}

// Zero, zero-denominator and negative ratios must leave all three size fields as they were, even
// when applied one after another to the same operation.
TEST_F(ConvertArguments, AdjustmentIsSkippedForAnUnusableRatio)
{
    auto m = exampleItem();
    m->iOWidth = 640;
    m->iOHeight = 480;
    m->strOResolution = "640*480";
    ConvertOperation op(m);
    for (ZKAVRational r :
        { ZKAVRational { 0, 0 }, ZKAVRational { 16, 0 }, ZKAVRational { 0, 9 }, ZKAVRational { -16, 9 } }) {
        op.adjustOuputResolution(r);
        EXPECT_EQ(m->strOResolution, "640*480");
        EXPECT_EQ(m->iOWidth, 640);
        EXPECT_EQ(m->iOHeight, 480);
    }
}

// The aspect still reads 16:9 because the display ratio is unchanged; only the size adjustment is
// skipped for these encoders.
TEST_F(ConvertArguments, FixedSizeEncodersKeepTheProfileSize)
{
    // H.263 takes only its standard sizes; fitting 176*144 to 16:9 would make
    // the encoder refuse to start.
    for (const char* encoder : { "h263", "h261" }) {
        auto m = exampleItem();
        m->vOVCodecName = QString::fromLatin1(encoder);
        m->iOWidth = 176;
        m->iOHeight = 144;
        m->strOResolution = "176*144";
        const QStringList args = build(m);
        EXPECT_EQ(valueAfter(args, "-s"), "176*144") << encoder;
        EXPECT_EQ(valueAfter(args, "-aspect"), "16:9") << encoder;
    }
}

TEST_F(ConvertArguments, OnlyLibx264GetsTheKeyFrameInterval)
{
    // The match is exact and case-sensitive: "LIBX264" and "libx264rgb" are passed through as
    // given but get no "-g".
    for (const char* codec : { "libx264", "libx265", "mpeg4", "libx264rgb", "LIBX264" }) {
        SCOPED_TRACE(codec);
        auto m = exampleItem();
        m->vOVCodecName = codec;
        const QStringList args = build(m);
        EXPECT_EQ(valueAfter(args, "-vcodec"), codec);
        if (QString(codec) == "libx264") {
            EXPECT_EQ(valueAfter(args, "-vcodec"), "libx264");
            // "-g" must come straight after the codec name, at the position two past "-vcodec".
            EXPECT_EQ(args.at(args.indexOf("-vcodec") + 2), "-g");
            EXPECT_EQ(valueAfter(args, "-g"), "15");
        } else {
            EXPECT_FALSE(args.contains("-g"));
        }
    }
}

TEST_F(ConvertArguments, AudioOutputHasNoVideoOptionsAndGoesToTheAudioFolder)
{
    // Every one of these options must be missing from audio-only output, including "-vf" even when
    // a crop rectangle is set.
    const QStringList videoOptions = { "-vcodec", "-g", "-b:v", "-s", "-r", "-aspect", "-vf" };
    struct Case {
        const char* name;
        int mediaType, destType;
        QString ext, expectedFolderKey;
    };
    const Case cases[] = {
        { "audio profile for a video file", 0, DestFmtTypeAudio, "m4a", "audio" },
        { "audio profile for an audio file", 1, DestFmtTypeAudio, "mp3", "audio" },
        // The user picked that container: its extension and the video folder stay.
        { "video profile for an audio file", 1, DestFmtTypeVideo, "mp4", "video" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->mediaType = c.mediaType;
        m->eumDestFmtType = c.destType;
        m->strOutFileExt = c.ext;
        m->rcCroped = QRectF(0, 0, 100, 100); // no crop either
        const QStringList args = build(m);
        for (const QString& opt : videoOptions)
            EXPECT_FALSE(args.contains(opt)) << opt.toStdString();
        const qsizetype vn = args.indexOf("-vn");
        ASSERT_GT(vn, 0);
        // "-vn" must come directly after the input path, and only the audio options, "-y" and the
        // output path may follow it.
        EXPECT_EQ(args.at(vn - 1), "/media/in/clip.mov");
        EXPECT_EQ(args.mid(vn + 1),
            (QStringList { "-acodec", "aac", "-ar", "44100.00", "-b:a", "128.00k", "-ac", "2", "-y",
                (c.expectedFolderKey == "audio" ? m_audio : m_video) + "/clip." + c.ext }));
    }
}

TEST_F(ConvertArguments, AnExtensionThatIsNoContainerNamesTheMuxer)
{
    struct Case {
        QString ext;
        QStringList beforeOutput;
    };
    // Only "m4r" needs an explicit "-f ipod" between "-ac 2" and "-y"; the other extensions leave
    // that part unchanged.
    const Case cases[] = {
        { "m4r", { "-ac", "2", "-f", "ipod", "-y" } },
        { "m4a", { "-ac", "2", "-y" } },
        { "mp3", { "-ac", "2", "-y" } },
    };
    for (const Case& c : cases) {
        auto m = exampleItem();
        m->eumDestFmtType = DestFmtTypeAudio;
        m->strOutFileExt = c.ext;
        const QStringList args = build(m);
        // Takes the n elements just before the output path. For "m4r" n is 5, so the slice starts
        // at size - 6.
        EXPECT_EQ(args.mid(args.size() - 1 - c.beforeOutput.size(), c.beforeOutput.size()), c.beforeOutput);
        EXPECT_EQ(args.last(), m_audio + "/clip." + c.ext);
    }
}

TEST_F(ConvertArguments, ATakenNameGetsANumberBeforeTheExtension)
{
    // The temporary QFile creates an empty file and closes it at the end of the statement, which
    // is enough to make the name taken.
    QFile(m_video + "/clip.mp4").open(QIODevice::WriteOnly);
    auto m = exampleItem();
    // The counter goes before the extension and keeps rising past names already taken: clip.mp4,
    // then clip(1).mp4, then clip(2).mp4.
    EXPECT_EQ(build(m).last(), m_video + "/clip(1).mp4");
    QFile(m_video + "/clip(1).mp4").open(QIODevice::WriteOnly);
    EXPECT_EQ(build(m).last(), m_video + "/clip(2).mp4");
}

TEST_F(ConvertArguments, OutputNamesStayInsideTheirFolder)
{
    struct Case {
        QString name, expected;
    };
    // Separators, control characters and NUL become "_", leading dots are replaced, and an empty
    // name becomes "untitled". Spaces and quotes are kept because the arguments are passed as a
    // list.
    const Case cases[] = {
        { "clip", "clip" },
        { "../../etc/passwd", "___.._etc_passwd" },
        { "..", "__" },
        { ".hidden", "_hidden" },
        { "a/b", "a_b" },
        { QString("line\nbreak"), "line_break" },
        { QString("nul") + QChar(0) + "x", "nul_x" },
        { "", "untitled" },
        { "spaces and 'quotes'", "spaces and 'quotes'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ConvertOperation::sanitizedFileName(c.name), c.expected);
        auto m = exampleItem();
        m->strOutFileName = c.name;
        const QString out = build(m).last();
        // Whatever the name, the output path must resolve to a file directly inside the video
        // folder.
        EXPECT_EQ(QFileInfo(out).absolutePath(), m_video);
    }
}

TEST_F(ConvertArguments, InputAndOutputAreAbsolutePaths)
{
    // A name beginning with "-" is not taken for an option, nor "a:b" for a protocol.
    for (const char* name : { "-x.mp4", "a:b.mp4", "sub/-y.mov" }) {
        SCOPED_TRACE(name);
        auto m = exampleItem();
        m->filePath = name;
        const QStringList args = build(m);
        EXPECT_EQ(valueAfter(args, "-i"), QDir::current().absoluteFilePath(name));
        EXPECT_TRUE(valueAfter(args, "-i").startsWith('/'));
        EXPECT_TRUE(args.last().startsWith('/'));
    }
}

TEST_F(ConvertArguments, CropIsGivenInSourcePixels)
{
    struct Case {
        const char* name;
        QRectF crop;
        QString expected;
    };
    // Values are rounded to whole source pixels: 10.4 → 10, 20.6 → 21, 640.4 → 640, 359.6 → 360.
    // The output size of 640*360 does not scale them.
    const Case cases[] = {
        { "inner rectangle", QRectF(100, 50, 960, 540), "crop=960:540:100:50" },
        { "fractions rounded", QRectF(10.4, 20.6, 640.4, 359.6), "crop=640:360:10:21" },
        { "whole frame", QRectF(0, 0, 1920, 1080), "crop=1920:1080:0:0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->rcCroped = c.crop;
        m->iOWidth = 640; // output size differs from the source
        m->iOHeight = 360;
        m->strOResolution = "640*360";
        const QStringList args = build(m);
        EXPECT_EQ(valueAfter(args, "-vf"), c.expected);
        // The crop filter comes right after the aspect value.
        EXPECT_EQ(args.indexOf("-vf"), args.indexOf("-aspect") + 2);
    }
    auto m = exampleItem();
    ConvertOperation op(m);
    // Both the default rectangle and a rectangle of zero size give no crop string at all.
    EXPECT_FALSE(op.getMediaCropString().has_value());
    m->rcCroped = QRectF(10, 10, 0, 0);
    EXPECT_FALSE(op.getMediaCropString().has_value());
}

TEST_F(ConvertArguments, AspectOfACropFollowsTheCropAndThePixelShape)
{
    struct Case {
        const char* name;
        int pixW, pixH;
        ZKAVRational dar;
        int option;
        QRectF crop;
        ZKAVRational expected;
    };
    // With 720*576 shown at 16:9, each pixel is (16 × 576)/(9 × 720) wide, so a crop 360 wide and
    // 576 high displays as 8:9. Without a ratio, the crop's proportions are truncated: 800.7 → 800
    // and 600.2 → 600.
    const Case cases[] = {
        { "square pixels, source option", 1920, 1080, { 16, 9 }, AspectOptionSource, QRectF(0, 0, 1080, 1080),
            { 1, 1 } },
        { "anamorphic half frame", 720, 576, { 16, 9 }, AspectOptionSource, QRectF(0, 0, 360, 576), { 8, 9 } },
        { "output-size option uses the crop", 1920, 1080, { 16, 9 }, AspectOptionOutputSize, QRectF(0, 0, 800, 600),
            { 800, 600 } },
        { "fixed option wins", 1920, 1080, { 16, 9 }, AspectOption4x3, QRectF(0, 0, 800, 800), { 4, 3 } },
        { "no ratio: crop proportions", 1920, 1080, { 0, 0 }, AspectOptionSource, QRectF(0, 0, 800.7, 600.2),
            { 800, 600 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->pixWidth = c.pixW;
        m->pixHeight = c.pixH;
        m->display_aspect_ratio = c.dar;
        m->aspectOption = c.option;
        m->rcCroped = c.crop;
        ConvertOperation op(m);
        EXPECT_EQ(op.getOutputAspect(), c.expected);
    }
}

TEST_F(ConvertArguments, WatermarkFilterWithAndWithoutCrop)
{
    struct Case {
        const char* name;
        QRectF crop;
        QString tail;
    };
    const Case cases[] = {
        { "watermark only", QRectF(), " [out]" },
        { "watermark and crop", QRectF(100, 50, 960, 540), ",crop=960:540:100:50 [out]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exampleItem();
        m->waterMarkType = WaterMarkTypeText;
        m->waterMartText = "Trelvio";
        m->rcCroped = c.crop;
        ConvertOperation* op = nullptr;
        const QStringList args = build(m, &op);
        // ASSERT rather than EXPECT, because the lines below read from the file at this path.
        ASSERT_FALSE(op->wmResultImagePath.isEmpty());
        EXPECT_TRUE(
            QFileInfo(op->wmResultImagePath).fileName().contains(QRegularExpression("^resultWaterMark\\d+\\.png$")));
        EXPECT_EQ(args.count("-vf"), 1);
        // The watermark and the crop share one "-vf" filtergraph: the overlay is applied first and
        // the crop follows after a comma.
        const QString expected = "movie=" + ConvertOperation::escapeFilterPath(op->wmResultImagePath)
            + ":f=png_pipe [watermark]; [in][watermark] overlay=0:0" + c.tail;
        EXPECT_EQ(valueAfter(args, "-vf"), expected);
        // The overlay picture is written, with the frame's pixel size.
        const QImage overlay(op->wmResultImagePath);
        // The overlay picture is made at the source frame size of 1920x1080, not at the 1280*720
        // output size.
        EXPECT_EQ(overlay.size(), QSize(1920, 1080));
    }
}

// Three builds in a row must give three different picture paths, so that jobs do not overwrite
// each other's overlay.
TEST_F(ConvertArguments, EveryWatermarkPictureHasItsOwnName)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        auto m = exampleItem();
        m->waterMarkType = WaterMarkTypeText;
        m->waterMartText = "x";
        ConvertOperation* op = nullptr;
        build(m, &op);
        names << op->wmResultImagePath;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
}

// A cached result image without watermark text must not add a "-vf" or write a picture.
TEST_F(ConvertArguments, NoWatermarkMeansNoOverlayWhateverTheCache)
{
    auto m = exampleItem();
    m->resultWaterMarkImg = QImage(1920, 1080, QImage::Format_ARGB32);
    m->waterMartText.clear();
    ConvertOperation* op = nullptr;
    const QStringList args = build(m, &op);
    EXPECT_FALSE(args.contains("-vf"));
    EXPECT_TRUE(op->wmResultImagePath.isEmpty());
}

TEST(ConvertFilterEscaping, EscapesBothLevels)
{
    struct Case {
        QString path, expected;
    };
    // Worked example: ":" is escaped once as a filter option, giving "\:", and then its backslash
    // is escaped again for the graph, giving "\\:". A space gets three backslashes in the same
    // way, while "," and brackets, which only the graph treats specially, get one.
    const Case cases[] = {
        { "/tmp/a.png", "/tmp/a.png" },
        { "/tmp/a:b.png", "/tmp/a\\\\:b.png" },
        { "/tmp/a,b.png", "/tmp/a\\,b.png" },
        { "/tmp/a b.png", "/tmp/a\\\\\\ b.png" },
        { "/tmp/it's.png", "/tmp/it\\\\\\'s.png" },
        { "/tmp/[x];y.png", "/tmp/\\[x\\]\\;y.png" },
        { "/tmp/a=b.png", "/tmp/a\\\\=b.png" },
        { "/tmp/back\\slash.png", "/tmp/back\\\\\\\\slash.png" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOperation::escapeFilterPath(c.path), c.expected) << c.path.toStdString();
}

TEST(ConvertFilterEscaping, FfmpegOpensTheOverlayAtAnAwkwardPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder name includes a character from each escaped group, plus "%" sequences that must
    // reach ffmpeg as plain text.
    const QString folder = dir.filePath("we'ird [dir], x;y=z: a\\b %25d %s");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString png = folder + "/resultWaterMark1.png";
    QImage overlay(64, 48, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    ASSERT_TRUE(overlay.save(png));

    const QString filter = "movie=" + ConvertOperation::escapeFilterPath(png)
        + ":f=png_pipe [watermark]; [in][watermark] overlay=0:0,crop=32:24:0:0 [out]";
    QProcess ffmpeg;
    // Merging the channels lets readAll show ffmpeg's error text when the exit code is not 0.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // A 0.2 s red 64x48 source is filtered for one frame into the null muxer. Exit code 0 shows
    // that the escaped path opened and that the crop after the overlay parsed.
    ffmpeg.start(TestMedia::ffmpegPath(),
        { "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=0.2", "-vf", filter, "-frames:v", "1", "-f",
            "null", "-" });
    // If ffmpeg does not finish within 30 s, the test fails here instead of hanging.
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
}

} // namespace
