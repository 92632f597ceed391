// One time base: item times are the file's own (its first time stamp is not
// 0 for MPEG-TS, camcorder and broadcast files); the player takes and
// reports them; the conversion turns them into "-ss" counted from the
// file's first time stamp, and starts with the picture shown at the trim
// start also where the container's own seek is not exact.
#include "support/TestWait.h"
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr double kFps = 25;

// 14 s at 25 pictures a second, each picture one flat colour that names its
// number (up to 255), with sound, a key frame every 2 s, in MPEG-TS whose time stamps
// start after 1000 s.
QString colourTs()
{
    return TestMedia::make(
        QStringLiteral("timebase-colours-14s-1000.ts"),
        {"-f", "lavfi", "-i",
         "color=c=black:size=160x120:rate=25:duration=14,format=rgb24,"
         "geq=r='mod(N*7\\,256)':g='mod(N*13\\,256)':b='mod(N*29\\,256)'",
         "-f", "lavfi", "-i", "sine=frequency=440:duration=14", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-output_ts_offset", "1000"});
}

// The picture's number from its colour (-1 when nothing comes near).
int pictureNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = img.height() / 3; y < img.height() * 2 / 3; ++y)
        for (int x = img.width() / 3; x < img.width() * 2 / 3; ++x) {
            const QRgb p = img.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
        }
    r /= n, g /= n, b /= n;
    int best = -1;
    double bestDistance = 1e9;
    for (int k = 0; k < 256; ++k) {  // the colours repeat after 256 pictures
        const double dr = r - (k * 7) % 256, dg = g - (k * 13) % 256, db = b - (k * 29) % 256;
        const double d = std::sqrt(dr * dr + dg * dg + db * db);
        if (d < bestDistance)
            bestDistance = d, best = k;
    }
    return bestDistance < 16 ? best : -1;
}

LSMediaPtr loadedItem(const QString& path)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    QString error;
    if (!LSMediaLoader::prepareMedia(*m, &error, false))
        return nullptr;
    m->strOutFileName = QStringLiteral("out");
    m->strOutFileExt = QStringLiteral("mp4");
    m->eumDestFmtType = DestFmtTypeVideo;
    m->vOVCodecName = QStringLiteral("libx264");
    m->dVOBitrate = 600;
    m->vOFps = kFps;
    m->iOWidth = 160;
    m->iOHeight = 120;
    m->strOResolution = QStringLiteral("160*120");
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 96;
    m->dAOSamplerate = 44100;
    return m;
}

class TimeBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }
};

}  // namespace

TEST_F(TimeBase, ALoadedItemCoversTheFileFromItsFirstTimeStamp)
{
    const LSMediaPtr m = loadedItem(colourTs());
    ASSERT_TRUE(m);
    EXPECT_GT(m->startTime, 1000.0);
    EXPECT_NEAR(m->videoStartTime - m->startTime, 0.0232, 0.01);  // sound starts a little earlier
    EXPECT_DOUBLE_EQ(m->dSplitStart, m->startTime);
    EXPECT_DOUBLE_EQ(m->dSplitLength, m->duration);
    EXPECT_DOUBLE_EQ(m->dTrimStart, m->startTime);
    EXPECT_DOUBLE_EQ(m->dTrimLength, m->duration);
}

TEST_F(TimeBase, ThePlayerTakesAndReportsTheFilesOwnTimes)
{
    const LSMediaPtr m = loadedItem(colourTs());
    ASSERT_TRUE(m);
    auto player = ZKAVPlayer::playerWithPlayerItem(ZKAVPlayerItem::playerItemWithAsset(m), false);
    player->pause();
    // Pictures at the start, between key frames, and far in.
    for (int k : {0, 37, 149, 251}) {
        SCOPED_TRACE(k);
        const double t = m->videoStartTime + k / kFps;
        player->seekto(t);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !player->isSeeking(); }, 20000));
        EXPECT_NEAR(player->currentPlaybackTime(), t, 1e-6);
        EXPECT_NEAR(player->displayedFrameTime(), t, 1e-3);
        EXPECT_EQ(pictureNumber(player->curDisplayingImage()), k);
    }
    // The end time is a file time too.
    player->seekto(m->videoStartTime + 4.0);
    player->setPlaybackEndTime(m->videoStartTime + 4.4);
    EXPECT_DOUBLE_EQ(player->playbackEndTime(), m->videoStartTime + 4.4);
    player->play();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player->isPlayFinished(); }, 20000));
    EXPECT_NEAR(player->currentPlaybackTime(), m->videoStartTime + 4.4, 1e-6);
}

TEST_F(TimeBase, TrimArgumentsCountFromTheFirstTimeStamp)
{
    struct Case {
        const char* name;
        QString format;
        double startTime, trimStart;
        QStringList before, after;  // around "-i <file>"
    };
    const Case cases[] = {
        { "MP4 at 0", "mov,mp4,m4a,3gp,3g2,mj2", 0, 10, { "-ss", "10.0000", "-t", "2.5000" }, {} },
        { "MP4 with an edit list", "mov,mp4,m4a,3gp,3g2,mj2", 0.021, 10.021, { "-ss", "10.0000", "-t", "2.5000" },
            {} },
        { "rounded down, never past the picture", "matroska,webm", 0, 1.02322,
            { "-ss", "1.0232", "-t", "2.5000" }, {} },
        { "TS near the start: decoded from the start", "mpegts", 1001.376778, 1004.36,
            { "-ss", "0.0000" }, { "-ss", "2.9832", "-t", "2.5000" } },
        { "TS later: entered 10 s before", "mpegts", 1001.376778, 1031.876778, { "-ss", "20.5000" },
            { "-ss", "10.0000", "-t", "2.5000" } },
        { "MPEG-PS", "mpeg", 0.5, 40.5, { "-ss", "30.0000" }, { "-ss", "10.0000", "-t", "2.5000" } },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<LSMedia>();
        m->filePath = QStringLiteral("/media/in/clip.ts");
        m->formatName = c.format;
        m->mediaType = 0;
        m->duration = 120;
        m->startTime = c.startTime;
        m->pixWidth = 320;
        m->pixHeight = 240;
        m->display_aspect_ratio = { 4, 3 };
        m->strOutFileName = QStringLiteral("clip");
        m->strOutFileExt = QStringLiteral("mp4");
        m->vOVCodecName = QStringLiteral("libx264");
        m->dVOBitrate = 500;
        m->iOWidth = 320;
        m->iOHeight = 240;
        m->strOResolution = QStringLiteral("320*240");
        m->vOFps = 25;
        m->vOACodecName = QStringLiteral("aac");
        m->dAOBitrate = 96;
        m->dAOSamplerate = 44100;
        m->dTrimStart = c.trimStart;
        m->dTrimLength = 2.5;
        ConvertOperation op(m);
        op.setOutputFolders(dir.path(), dir.path());
        const QStringList args = op.buildArguments();
        const qsizetype input = args.indexOf("-i");
        ASSERT_GT(input, 0);
        EXPECT_EQ(args.mid(1, input - 1), c.before);
        EXPECT_EQ(args.mid(input + 2, c.after.size()), c.after);
    }
}

TEST_F(TimeBase, ATrimStartingAtAPictureConvertsFromThatPicture)
{
    const LSMediaPtr source = loadedItem(colourTs());
    ASSERT_TRUE(source);
    QTemporaryDir out;
    // Pictures just after a key frame, just before one, and after the
    // first 10 s (where the input is entered before the trim start).
    for (int k : {51, 99, 253}) {
        SCOPED_TRACE(k);
        const LSMediaPtr m = loadedItem(colourTs());
        m->strOutFileName = QStringLiteral("from-%1").arg(k);
        m->dTrimStart = m->videoStartTime + k / kFps;
        m->dTrimLength = 1.5;
        OperationQueue queue;
        auto op = std::make_shared<ConvertOperation>(m);
        op->setOutputFolders(out.path(), out.path());
        queue.addOperation(op);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return op->isFinished(); }, 180000));
        ASSERT_EQ(m->cvtState(), CvtStateFinished) << op->lastOutputLines().join('\n').toStdString();
        const QString png = out.filePath(QStringLiteral("first-%1.png").arg(k));
        QProcess ffmpeg;
        ffmpeg.start(TestMedia::ffmpegPath(),
                     { "-nostdin", "-v", "error", "-i", op->outputPath(), "-frames:v", "1", "-y", png });
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(pictureNumber(QImage(png)), k);
        LSMediaPtr result = LSMedia::mediaWithPath(op->outputPath());
        ASSERT_TRUE(result->loadValuesSynchronously());
        EXPECT_NEAR(result->duration, 1.5, 0.2);
    }
}
