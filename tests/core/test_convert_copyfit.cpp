// Copying the streams that already fit the output settings: the argument list
// copies them (and encodes everything else), and a real conversion leaves
// the copied stream's packets untouched.
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// H.264 1280*720 29.97 fps 3000 kbps, AAC 128 kbps 44.1 kHz, in MP4.
const QString kProfile = QStringLiteral("Android Phone");

// 2 s MP4, H.264 640x360 at 25 fps (about 300 kbps) + AAC stereo 96 kbps.
QString fittingSource()
{
    return TestMedia::make(QStringLiteral("copyfit_small.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", "-b:v", "300k", "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-shortest" });
}

// 1 s MP4, H.264 1920x1080: larger than the profile's frame.
QString largeSource()
{
    return TestMedia::make(QStringLiteral("copyfit_large.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", "-b:v", "300k", "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-shortest" });
}

std::shared_ptr<LSMedia> loaded(const QString& path)
{
    auto item = LSMedia::mediaWithPath(path);
    QString error;
    EXPECT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = QStringLiteral("result");
    item->bSampeQuality = false;
    FormatUtils::sharedInstance().fillMedia(item, kProfile);
    EXPECT_EQ(item->strFmtName, kProfile);
    return item;
}

QStringList argumentsFor(const std::shared_ptr<LSMedia>& item, std::optional<bool> copyFitting)
{
    ConvertOperation op(item);
    op.setOutputFolders(QDir::tempPath(), QDir::tempPath());
    if (copyFitting)
        op.setCopyFittingStreams(*copyFitting);
    EXPECT_FALSE(op.settingsProblem());
    return op.buildArguments();
}

QString after(const QStringList& args, const QString& option)
{
    const qsizetype i = args.indexOf(option);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// The packets of the first stream of a kind ("v", "a"), one hash each.
QStringList packetHashes(const QString& path, const char* kind)
{
    QProcess p;
    p.start(TestMedia::ffmpegPath(),
        { "-v", "error", "-i", path, "-map", QStringLiteral("0:%1").arg(kind), "-c", "copy", "-f", "framemd5", "-" });
    EXPECT_TRUE(p.waitForFinished(120000));
    QStringList hashes;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1Char('#')) && line.count(QLatin1Char(',')) >= 5)
            hashes << line.section(QLatin1Char(','), 5, 5).trimmed();
    return hashes;
}

// Whether `part` is a run of `whole`'s elements, in order and unbroken.
bool isRunOf(const QStringList& part, const QStringList& whole)
{
    for (qsizetype start = 0; start + part.size() <= whole.size(); ++start)
        if (whole.mid(start, part.size()) == part)
            return true;
    return false;
}

QJsonObject stream(const QString& path, const char* kind)
{
    const QByteArray raw = TestMedia::ffprobe({ "-v", "error", "-select_streams", kind, "-show_entries",
        "stream=codec_name,profile,width,height,pix_fmt,r_frame_rate,sample_rate,channels", "-of", "json", path });
    return QJsonDocument::fromJson(raw).object().value("streams").toArray().first().toObject();
}

} // namespace

// With the preference off the list is the one of before; on, a source within
// the profile is copied, and every setting that needs the picture or the
// sound made anew encodes that stream (and only that one).
TEST(CopyFitting, CopiesWhatFitsAndEncodesWhatDoesNot)
{
    const QString source = fittingSource();
    ASSERT_FALSE(source.isEmpty());
    {
        const auto item = loaded(source);
        const QStringList off = argumentsFor(item, false);
        EXPECT_EQ(after(off, "-vcodec"), "libx264");
        EXPECT_EQ(after(off, "-acodec"), "aac");
        EXPECT_FALSE(off.contains("copy"));
        // Unset for the job: the settings store decides (off unless set).
        UserDefaults::standardUserDefaults().removeObjectForKey(AppCopyFittingStreamsKey);
        EXPECT_EQ(argumentsFor(loaded(source), std::nullopt), off);
    }

    struct Case {
        const char* name;
        std::function<void(LSMedia&)> change;
        bool videoCopied;
        bool audioCopied;
    };
    const std::vector<Case> cases {
        { "fits", [](LSMedia&) {}, true, true },
        { "same quality", [](LSMedia& m) { m.bSampeQuality = true; }, true, true },
        { "crop", [](LSMedia& m) { m.rcCroped = QRectF(0, 0, 320, 180); }, false, true },
        { "watermark", [](LSMedia& m) { m.waterMartText = QStringLiteral("mark"); }, false, true },
        { "smaller size", [](LSMedia& m) { m.strOResolution = QStringLiteral("320*180"); }, false, true },
        { "lower frame rate", [](LSMedia& m) { m.vOFps = 15; }, false, true },
        { "lower video bit rate", [](LSMedia& m) { m.dVOBitrate = 100; }, false, true },
        { "other aspect", [](LSMedia& m) { m.aspectOption = AspectOption4x3; }, false, true },
        { "other video codec", [](LSMedia& m) { m.vOVCodecName = QStringLiteral("mpeg4"); }, false, true },
        { "lower audio bit rate", [](LSMedia& m) { m.dAOBitrate = 64; }, true, false },
        { "other audio codec", [](LSMedia& m) { m.vOACodecName = QStringLiteral("libmp3lame"); }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = loaded(source);
        c.change(*item);
        const QString resolution = item->strOResolution;
        const QStringList args = argumentsFor(item, true);
        EXPECT_EQ(after(args, "-vcodec") == "copy", c.videoCopied) << args.join(' ').toStdString();
        EXPECT_EQ(after(args, "-acodec") == "copy", c.audioCopied) << args.join(' ').toStdString();
        for (const char* option : { "-s", "-r", "-b:v", "-aspect" })
            EXPECT_EQ(args.contains(option), !c.videoCopied) << option;
        for (const char* option : { "-ar", "-b:a", "-ac" })
            EXPECT_EQ(args.contains(option), !c.audioCopied) << option;
        if (c.videoCopied) {
            EXPECT_EQ(item->strOResolution, resolution) << "a copied picture leaves the item's size alone";
        }
    }
}

// Of several audio tracks only those that fit are copied, each by its own
// output number.
TEST(CopyFitting, OnlyTheAudioTracksThatFitAreCopied)
{
    const QString source = TestMedia::make(QStringLiteral("copyfit_two_audio.mkv"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=880:sample_rate=44100:duration=1", "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a:0", "aac", "-b:a:0", "96k", "-c:a:1", "mp2",
            "-b:a:1", "96k" });
    ASSERT_FALSE(source.isEmpty());
    const auto item = loaded(source);
    ASSERT_EQ(item->audioStreams.size(), 2);
    item->strOutFileExt = QStringLiteral("mkv");
    const ConvertOperation::FittingCopy fit = ConvertOperation::fittingCopyFor(*item);
    EXPECT_TRUE(fit.video);
    EXPECT_EQ(fit.audio, QList<int> { 0 });
    EXPECT_FALSE(fit.allAudio);
    const QStringList args = argumentsFor(item, true);
    EXPECT_EQ(after(args, "-acodec"), "aac");
    EXPECT_EQ(after(args, "-c:a:0"), "copy");
    EXPECT_FALSE(args.contains("-c:a:1"));
    EXPECT_TRUE(args.contains("-ac")) << "the encoded track keeps its options";
}

// The real job with the preference stored: the small source comes out with
// the very same video and audio packets; the large one is encoded to the
// profile's frame.
TEST(CopyFitting, TheConversionCopiesAFittingSourceAndEncodesALargeOne)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, AppCopyFittingStreamsKey);
    const auto reset = qScopeGuard([&defaults] { defaults.removeObjectForKey(AppCopyFittingStreamsKey); });
    const QString small = fittingSource();
    const QString large = largeSource();
    ASSERT_FALSE(small.isEmpty());
    ASSERT_FALSE(large.isEmpty());
    QTemporaryDir dir;

    const auto item = loaded(small);
    ConvertOperation job(item);
    job.setOutputFolders(dir.path(), dir.path());
    job.main();
    QCoreApplication::processEvents();
    ASSERT_EQ(item->cvtState(), CvtStateFinished) << qPrintable(job.lastOutputLines().join('\n'));
    EXPECT_TRUE(job.fittingCopy().video);
    EXPECT_TRUE(job.fittingCopy().allAudio);
    const QStringList video = packetHashes(job.outputPath(), "v");
    EXPECT_EQ(video.size(), 50);
    EXPECT_EQ(video, packetHashes(small, "v"));
    // The whole-file range leaves out the encoder's priming packet and the
    // one past the end; the rest are the source's packets as they are.
    const QStringList audio = packetHashes(job.outputPath(), "a");
    const QStringList sourceAudio = packetHashes(small, "a");
    EXPECT_GE(audio.size(), sourceAudio.size() - 2);
    EXPECT_TRUE(isRunOf(audio, sourceAudio));
    EXPECT_EQ(stream(job.outputPath(), "v"), stream(small, "v"));
    EXPECT_EQ(stream(job.outputPath(), "a"), stream(small, "a"));

    const auto big = loaded(large);
    ConvertOperation encode(big);
    encode.setOutputFolders(dir.path(), dir.path());
    encode.main();
    QCoreApplication::processEvents();
    ASSERT_EQ(big->cvtState(), CvtStateFinished) << qPrintable(encode.lastOutputLines().join('\n'));
    EXPECT_FALSE(encode.fittingCopy().video);
    EXPECT_TRUE(encode.fittingCopy().allAudio) << "its sound still fits";
    const QJsonObject v = stream(encode.outputPath(), "v");
    EXPECT_EQ(v.value("width").toInt(), 1280);
    EXPECT_EQ(v.value("height").toInt(), 720);
}
