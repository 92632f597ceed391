// Picture size, frame rate and deinterlacing: sizes that follow the source,
// the never-enlarge rule, the deinterlacing filter, the look at a file's
// fields, and one thumbnail run per item.
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Media/MediaListStore.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A video item as the loader leaves it with the default profile (1920*1080).
std::shared_ptr<LSMedia> item(int w, int h, ZKAVRational dar)
{
    // The source is 10 s long at 25 fps. The output defaults are libx264 at 4000 kbps, 1920*1080,
    // 29.97 fps, and aac at 128 kbps and 44100 Hz.
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/media/in/clip.mp4");
    m->duration = 10;
    m->dTrimLength = 10;
    m->dSplitLength = 10;
    m->pixWidth = w;
    m->pixHeight = h;
    m->display_aspect_ratio = dar;
    m->videoFps = 25;
    m->strOutFileName = QStringLiteral("clip");
    m->strOutFileExt = QStringLiteral("mp4");
    m->vOVCodecName = QStringLiteral("libx264");
    m->dVOBitrate = 4000;
    m->iOWidth = 1920;
    m->iOHeight = 1080;
    m->strOResolution = QStringLiteral("1920*1080");
    m->vOFps = 29.97;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    return m;
}

QString valueAfter(const QStringList& args, const QString& option)
{
    // Returns the argument that follows option. It gives an empty string when option is absent or
    // is the last argument, which is how the tests check that no -vf is present.
    const qsizetype i = args.indexOf(option);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QStringList build(const std::shared_ptr<LSMedia>& m, std::optional<bool> neverEnlarge = std::nullopt)
    {
        // Both output folders point at the test's temporary folder, so no output path leaves it.
        ConvertOperation op(m);
        op.setOutputFolders(m_dir.path(), m_dir.path());
        // The setting is applied only when given, so calls without it exercise the operation's
        // default.
        if (neverEnlarge)
            op.setNeverEnlarge(*neverEnlarge);
        const QStringList args = op.buildArguments();
        // Any watermark image written while the arguments were built is deleted, so it does not
        // stay in the folder between builds.
        if (!op.wmResultImagePath.isEmpty())
            QFile::remove(op.wmResultImagePath);
        return args;
    }

    QTemporaryDir m_dir;
    // Tests that need ffmpeg to be logged point ffmpegPath at a wrapper script.
    FFmpegTools m_tools;
};

} // namespace

TEST_F(Picture, NeverEnlargeTakesTheOutputSizeAsTheLargest)
{
    struct Case {
        int w, h;
        ZKAVRational dar;
        int aspectOption;
        bool neverEnlarge;
        const char* size;
    };
    // With the setting on, the output size acts only as a bound. 400x170 stays 400*170, and
    // 2000x1000 at 2:1 shrinks to 1920*960. Sides come out even: 1919x1079 gives 1918*1078, and
    // 720x576 at 16:9 gives 720*9/16 = 405, stored as 404.
    const Case cases[] = {
        // Off (the default): today's fit to the aspect, enlarging.
        { 400, 170, { 40, 17 }, AspectOptionSource, false, "1920*814" },
        { 400, 170, { 40, 17 }, AspectOptionSource, true, "400*170" },
        { 2000, 1000, { 2, 1 }, AspectOptionSource, true, "1920*960" },
        { 1919, 1079, { 1919, 1079 }, AspectOptionSource, true, "1918*1078" },
        // An anamorphic 16:9 source is never wider or taller than its pixels.
        { 720, 576, { 16, 9 }, AspectOptionSource, true, "720*404" },
        // 16:9 asked for a small 4:3 source: inside the source's pixels.
        { 320, 240, { 4, 3 }, AspectOption16x9, true, "320*180" },
        { 3840, 2160, { 16, 9 }, AspectOptionSource, true, "1920*1080" },
    };
    for (const Case& c : cases) {
        auto m = item(c.w, c.h, c.dar);
        m->aspectOption = c.aspectOption;
        EXPECT_EQ(valueAfter(build(m, c.neverEnlarge), "-s"), QString::fromLatin1(c.size))
            << c.w << "x" << c.h << " never enlarge " << c.neverEnlarge;
    }
}

TEST_F(Picture, SameAsSourceTakesTheSourcesSizeAndFrameRate)
{
    auto m = item(640, 360, { 16, 9 });
    // A rate of 23.976 is written with two decimals as 23.98.
    m->videoFps = 23.976;
    m->bSameSizeAsSource = true;
    m->bSameFpsAsSource = true;
    QStringList args = build(m);
    EXPECT_EQ(valueAfter(args, "-s"), "640*360");
    EXPECT_EQ(valueAfter(args, "-r"), "23.98");

    // Cropped: the size of the part that is kept.
    m->rcCroped = QRectF(0, 0, 480, 360);
    // With a crop, the size comes from the kept rectangle, and the filter reads
    // crop=width:height:x:y.
    m->aspectOption = AspectOptionOutputSize;
    args = build(m);
    EXPECT_EQ(valueAfter(args, "-s"), "480*360");
    EXPECT_EQ(valueAfter(args, "-vf"), "crop=480:360:0:0");

    // Off again: the item's own size.
    auto plain = item(640, 360, { 16, 9 });
    // A fresh item without the same-as-source flags falls back to the default profile's size and
    // rate.
    EXPECT_EQ(valueAfter(build(plain), "-s"), "1920*1080");
    EXPECT_EQ(valueAfter(build(plain), "-r"), "29.97");
}

TEST_F(Picture, DeinterlacingComesBeforeEveryOtherFilter)
{
    struct Case {
        int fieldOrder; // AVFieldOrder: 0 unknown, 1 progressive, 2 tt, 3 bb
        eumFieldLook look;
        eumDeinterlace choice;
        bool crop;
        const char* filter; // "" for no -vf
    };
    // A known top-first (2) or bottom-first (3) order deinterlaces with no parity, ahead of any
    // crop. Never and Always override the order. With an unknown order (0) the field look decides
    // and sets the parity explicitly. A progressive or failed look adds no filter.
    const Case cases[] = {
        { 1, FieldLookNotDone, DeinterlaceAutomatic, false, "" },
        { 2, FieldLookNotDone, DeinterlaceAutomatic, false, "bwdif=mode=send_frame" },
        { 3, FieldLookNotDone, DeinterlaceAutomatic, true, "bwdif=mode=send_frame,crop=320:240:0:0" },
        { 2, FieldLookNotDone, DeinterlaceNever, false, "" },
        { 1, FieldLookNotDone, DeinterlaceAlways, false, "bwdif=mode=send_frame" },
        { 0, FieldLookBottomFirst, DeinterlaceAutomatic, false, "bwdif=mode=send_frame:parity=bff" },
        { 0, FieldLookTopFirst, DeinterlaceAutomatic, false, "bwdif=mode=send_frame:parity=tff" },
        { 0, FieldLookProgressive, DeinterlaceAutomatic, false, "" },
        { 0, FieldLookFailed, DeinterlaceAutomatic, false, "" },
    };
    for (const Case& c : cases) {
        auto m = item(720, 576, { 16, 9 });
        m->videoFieldOrder = c.fieldOrder;
        m->eumFieldLook = c.look;
        m->eumDeinterlace = c.choice;
        if (c.crop)
            m->rcCroped = QRectF(0, 0, 320, 240);
        // The stream carries the three inputs, so a failure names the row.
        EXPECT_EQ(valueAfter(build(m), "-vf"), QString::fromLatin1(c.filter))
            << "order " << c.fieldOrder << " look " << c.look << " choice " << c.choice;
    }

    // With a watermark the source picture is deinterlaced before the overlay.
    auto marked = item(720, 576, { 16, 9 });
    marked->videoFieldOrder = 2;
    marked->waterMartText = QStringLiteral("mark");
    const QString graph = valueAfter(build(marked), "-vf");
    // With a watermark the filter becomes a labelled graph. Deinterlacing must feed the overlay,
    // not run after it.
    EXPECT_TRUE(graph.contains("[in] bwdif=mode=send_frame [deinterlaced]; [deinterlaced][watermark] overlay=0:0"))
        << graph.toStdString();

    // A copied or absent picture is never filtered.
    auto copied = item(720, 576, { 16, 9 });
    copied->videoFieldOrder = 2;
    // With a copy codec no video filter may appear at all, since the picture is not re-encoded.
    copied->vOVCodecName = QStringLiteral("copy");
    EXPECT_FALSE(build(copied).contains("-vf"));
}

TEST(PictureLook, IdetSummaryGivesTheFieldOrder)
{
    // Builds idet output with a fixed single-frame line and a multi-frame line holding the given
    // counts. The expected results follow the multi-frame counts.
    auto summary = [](int tff, int bff, int prog, int und) {
        return QStringLiteral("[Parsed_idet_0 @ 0x55] Single frame detection: TFF: 1 BFF: 0 Progressive: 9 "
                              "Undetermined: 0\n[Parsed_idet_0 @ 0x55] Multi frame detection: TFF: %1 BFF: %2 "
                              "Progressive: %3 Undetermined: %4\n")
            .arg(tff)
            .arg(bff)
            .arg(prog)
            .arg(und);
    };
    // 70 top-first against 0 bottom-first gives top-first. 60 bottom-first against 1 gives
    // bottom-first. 97 progressive out of 100 gives progressive.
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput(summary(70, 0, 3, 2)), FieldLookTopFirst);
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput(summary(1, 60, 0, 10)), FieldLookBottomFirst);
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput(summary(2, 1, 97, 0)), FieldLookProgressive);
    // Too few interlaced pictures to tell: progressive.
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput(summary(3, 0, 0, 40)), FieldLookProgressive);
    // With no picture classed, or with no summary in the text, the look fails.
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput(summary(0, 0, 0, 40)), FieldLookFailed);
    EXPECT_EQ(LSMediaLoader::fieldLookFromIdetOutput("Conversion failed!"), FieldLookFailed);
}

TEST_F(Picture, AFileThatDoesNotSayItsFieldOrderIsLookedAtOnceAndTheLookIsSaved)
{
    // MPEG-4 part 2 in AVI does not say how its fields are ordered. The
    // picture is softened: idet takes the one-pixel lines of the bare test
    // pattern for combing.
    const QString interlaced = TestMedia::make("interlaced-unknown-order.avi",
        { "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50:duration=2,gblur=sigma=1.5", "-vf",
            "interlace=scan=tff", "-c:v", "mpeg4", "-q:v", "2" });
    // Both clips are MPEG-4 part 2 in AVI: the first is interlaced top-field-first at 50 fields,
    // the second progressive at 25 fps.
    const QString progressive = TestMedia::make("progressive-unknown-order.avi",
        { "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=2,gblur=sigma=1.5", "-c:v", "mpeg4", "-q:v",
            "2" });
    ASSERT_FALSE(interlaced.isEmpty());
    ASSERT_FALSE(progressive.isEmpty());

    // Every look is logged by a stand-in that then runs the real tool.
    const QString log = m_dir.filePath("runs.log");
    // The script logs its arguments and then runs the real ffmpeg with them. The log shows how
    // many idet passes ran.
    const QString standIn = m_dir.filePath("ffmpeg");
    {
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec '%2' \"$@\"\n")
                    .arg(log, TestMedia::ffmpegPath())
                    .toUtf8());
        f.close();
        // The owner-execute bit is set so the script can be run as the tool.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_tools.ffmpegPath = standIn;

    LSMedia a, b;
    a.filePath = interlaced;
    b.filePath = progressive;
    ASSERT_TRUE(a.loadValuesSynchronously());
    ASSERT_TRUE(b.loadValuesSynchronously());
    // Only a file whose order is unknown needs a look, which is what makes the lookAtFields calls
    // meaningful.
    ASSERT_EQ(a.videoFieldOrder, 0) << "the file does not say";
    ASSERT_TRUE(a.needsFieldLook());
    LSMediaLoader::lookAtFields(a, m_tools);
    LSMediaLoader::lookAtFields(b, m_tools);
    EXPECT_EQ(a.eumFieldLook, FieldLookTopFirst);
    EXPECT_EQ(b.eumFieldLook, FieldLookProgressive);
    EXPECT_TRUE(a.needsDeinterlacing());
    EXPECT_FALSE(b.needsDeinterlacing());

    // Kept with the item in the saved list, with the choice: the restored
    // item is not looked at again.
    a.eumDeinterlace = DeinterlaceNever;
    // Non-default values are set, so the round trip below can show they are kept rather than
    // reset.
    a.bSameSizeAsSource = true;
    const MediaListStore::Record record = MediaListStore::recordForMedia(a);
    LSMedia restored;
    restored.filePath = interlaced;
    ASSERT_TRUE(restored.loadValuesSynchronously());
    // The record is applied to an item that was loaded afresh. The saved look must carry over so
    // the item needs no new look.
    MediaListStore::applyRecord(record, restored);
    EXPECT_EQ(restored.eumFieldLook, FieldLookTopFirst);
    EXPECT_EQ(restored.eumDeinterlace, DeinterlaceNever);
    EXPECT_TRUE(restored.bSameSizeAsSource);
    EXPECT_FALSE(restored.needsFieldLook());
    LSMediaLoader::lookAtFields(restored, m_tools);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text idet appears once per logged run, so 2 means the two first looks ran and the
    // restored item caused none.
    EXPECT_EQ(f.readAll().count("idet"), 2) << "one look per file, none after the restore";

    // Absurd stored values are refused; the item keeps its own.
    MediaListStore::Record absurd = record;
    // The out-of-range enum values and a string in place of a bool must all be refused. The item
    // keeps its own defaults.
    absurd.fields[QStringLiteral("eumDeinterlace")] = 7;
    absurd.fields[QStringLiteral("eumFieldLook")] = -3;
    absurd.fields[QStringLiteral("bSameSizeAsSource")] = QStringLiteral("yes");
    LSMedia again;
    MediaListStore::applyRecord(absurd, again);
    EXPECT_EQ(again.eumDeinterlace, DeinterlaceAutomatic);
    EXPECT_EQ(again.eumFieldLook, FieldLookNotDone);
    EXPECT_FALSE(again.bSameSizeAsSource);
}

TEST_F(Picture, EveryItemsThumbnailRunsTheToolOnce)
{
    // A clip shorter than the 2-second seek, one whose only key frame is its
    // first (the seek to 2 s finds no key frame after it), and a plain one.
    const QString shortClip = TestMedia::make("short-1.5s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1.5", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p" });
    // A long key-frame interval with scene cuts turned off leaves the first frame as the only key
    // frame.
    const QString oneKeyFrame = TestMedia::make("one-key-frame-4s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", "-g", "1000", "-x264-params", "keyint=1000:scenecut=0" });
    const QString plain = TestMedia::counterClip();
    // The log is removed before each item, so each count covers one thumbnail only.
    const QString log = m_dir.filePath("thumbnail-runs.log");
    const QString standIn = m_dir.filePath("ffmpeg");
    {
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n")
                    .arg(log, TestMedia::ffmpegPath())
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const QString& clip : { shortClip, oneKeyFrame, plain }) {
        ASSERT_FALSE(clip.isEmpty());
        LSMedia m;
        m.filePath = clip;
        ASSERT_TRUE(m.loadValuesSynchronously());
        QFile::remove(log);
        m_tools.ffmpegPath = standIn;
        // Each clip must give a thumbnail in one tool run, even when the short or single-key-frame
        // clip defeats the 2-second seek.
        const QImage thumbnail = LSMediaLoader::thumbnailForMedia(m, m_tools);
        EXPECT_FALSE(thumbnail.isNull()) << clip.toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << clip.toStdString();
        EXPECT_EQ(f.readAll().count("run"), 1) << clip.toStdString();
    }
}
