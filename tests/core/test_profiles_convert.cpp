// Every profile of the shipped catalogue, applied to a short clip with its
// default settings and converted by the real conversion job, gives a file of
// the expected container and codecs; files of the kinds other tools make
// convert with the expected streams and duration. These conversions carry
// the ctest label `slow`.
//
// Quick check on every run: each profile's argument list for the same clips
// is compared with tests/core/golden/profile_arguments.txt. After a deliberate
// change of a profile or of the argument builder, write the file anew with
//   TRELVIO_UPDATE_GOLDEN=1 build/tests/core_tests --gtest_filter='ProfileArguments.*'
// and review its diff.
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMediaLoader.h"
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/FFmpeg.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One profile to test: the catalogue group it was read from and its title, which is the key later
// handed to fmtDictionaryWitName and fillMedia.
struct ProfileCase {
    std::string group;
    std::string title;
};

// Found by Google Test through argument-dependent lookup, so a failing case prints as "group /
// title" rather than as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.group << " / " << c.title;
}

// Reads the three catalogue lists in a fixed order (Devices, Video, Audio), so each profile's
// index, and with it its test name and its place in the golden file, stays put while the catalogue
// does.
std::vector<ProfileCase> shippedProfiles()
{
    const FormatUtils& c = FormatUtils::sharedInstance();
    std::vector<ProfileCase> cases;
    const std::pair<const char*, const QVariantList*> groups[]
        = { { "Devices", &c.aryDevices() }, { "Video", &c.aryVideoFmts() }, { "Audio", &c.aryAudioFmts() } };
    for (const auto& [group, list] : groups)
        for (const QVariant& v : *list)
            cases.push_back({ group, v.toMap().value(QLatin1String(FmtTitleKey)).toString().toStdString() });
    return cases;
}

// Google Test names may hold only letters, digits and underscores; the index keeps two titles that
// reduce to the same text apart. Example: group "Video", index 3, title "MP4 H.264 Video (mp4)"
// gives "Video_3_MP4_H_264_Video_mp4".
std::string caseName(const ::testing::TestParamInfo<ProfileCase>& info)
{
    std::string name = info.param.group + "_" + std::to_string(info.index) + "_";
    // Starts true because the prefix already ends in '_', so punctuation at the start of a title
    // adds no second underscore.
    bool lastWasSep = true;
    for (char ch : info.param.title) {
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (alnum) {
            name += ch;
            lastWasSep = false;
        } else if (!lastWasSep) {
            name += '_';
            lastWasSep = true;
        }
    }
    // Drops the underscore a closing bracket leaves, as in "(mp4)".
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// What ffprobe names the container that ffmpeg writes for an extension.
QString expectedFormatName(const QString& ext)
{
    // ffprobe reports a demuxer's whole alias list, so all ISO-family extensions share one name.
    // An extension missing here gives an empty string, which no probed file matches.
    static const QMap<QString, QString> names {
        { "mp4", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "m4v", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "mov", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "m4a", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "m4r", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "m4b", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "3gp", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "3g2", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "mkv", "matroska,webm" },
        { "webm", "matroska,webm" },
        { "avi", "avi" },
        { "wmv", "asf" },
        { "wma", "asf" },
        { "flv", "flv" },
        { "mpg", "mpeg" },
        { "vob", "mpeg" },
        { "ts", "mpegts" },
        { "m2ts", "mpegts" },
        { "ogv", "ogg" },
        { "ogg", "ogg" },
        { "opus", "ogg" },
        { "mp3", "mp3" },
        { "mp2", "mp3" },
        { "flac", "flac" },
        { "wav", "wav" },
        { "aiff", "aiff" },
        { "ac3", "ac3" },
    };
    return names.value(ext.toLower());
}

QString codecNameOfEncoder(const QString& encoder)
{
    // Looks up the encoder by name and returns the name of its codec, e.g. libx264 gives h264,
    // which is what ffprobe prints; an unknown encoder gives an empty string.
    const AVCodec* enc = avcodec_find_encoder_by_name(encoder.toUtf8().constData());
    return enc ? QString::fromUtf8(avcodec_get_name(enc->id)) : QString();
}


// Probes a result: the container, and the codec and frame size of each stream.
struct ProbedOutput {
    QString formatName;
    // Stream counts; for several streams of one kind, the codec and size fields below hold the
    // last one read.
    int videoStreams = 0;
    int audioStreams = 0;
    QString videoCodec;
    QString audioCodec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    double duration = 0;
    // The unparsed JSON, printed when a stream expectation fails.
    QByteArray raw;
};

ProbedOutput probeOutput(const QString& path)
{
    ProbedOutput out;
    // stream_disposition is asked for so that cover pictures can be told apart from real video
    // below.
    out.raw = TestMedia::ffprobe({ "-v", "error", "-show_entries",
        "format=format_name,duration:stream=codec_type,codec_name,width,height,sample_rate:stream_disposition",
        "-of",
        "json", path });
    const QJsonObject info = QJsonDocument::fromJson(out.raw).object();
    out.formatName = info.value("format").toObject().value("format_name").toString();
    out.duration = info.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue& v : info.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        // Cover art is a video-typed stream with attached_pic set; skipping it lets an MP3 with a
        // cover count as audio only.
        if (s.value("codec_type").toString() == QLatin1String("video")
            && s.value("disposition").toObject().value("attached_pic").toInt() == 0) {
            ++out.videoStreams;
            out.videoCodec = s.value("codec_name").toString();
            out.width = s.value("width").toInt();
            out.height = s.value("height").toInt();
        } else if (s.value("codec_type").toString() == QLatin1String("audio")) {
            ++out.audioStreams;
            out.audioCodec = s.value("codec_name").toString();
            // sample_rate is also a string in ffprobe's JSON.
            out.sampleRate = s.value("sample_rate").toString().toInt();
        }
    }
    return out;
}

// Runs the real conversion job on the calling thread (it spins this thread's
// event loop while the tool runs) into `dir`; returns the output path.
QString convertWithJob(const std::shared_ptr<LSMedia>& item, const QString& dir)
{
    ConvertOperation job(item);
    // Input and output folder are both the temporary directory, so every file the job writes is
    // removed with it.
    job.setOutputFolders(dir, dir);
    job.main();
    // EXPECT, not ASSERT, because ASSERT cannot be used in a function returning a value; on
    // failure the tool's last output lines are printed.
    EXPECT_EQ(item->cvtState(), CvtStateFinished) << qPrintable(job.lastOutputLines().join('\n'));
    return job.outputPath();
}

// 0.6 s sources: a trim length of 1 s or less converts the whole file.
QString shortVideoSource()
{
    return TestMedia::make(QStringLiteral("profile_source.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.6", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=0.6", "-ac", "2", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest" });
}

// The real conversions take a still shorter clip (5 pictures): the file they
// prove (container, codecs, picture size, sample rate) does not depend on
// its length, while the time taken does (about 10 s for the 2880x2160 HEVC
// profile at 0.6 s).
QString tinyVideoSource()
{
    return TestMedia::make(QStringLiteral("profile_source_tiny.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=0.2", "-ac", "2", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest" });
}

QString shortAudioSource()
{
    return TestMedia::make(QStringLiteral("profile_source.m4a"),
        { "-f", "lavfi", "-i", "sine=frequency=523:sample_rate=48000:duration=0.6", "-ac", "2", "-c:a", "aac" });
}

// One argument as a shell would need it written (for reading only: no
// shell ever runs these lists).
QString quoted(const QString& arg)
{
    // Characters a POSIX shell leaves alone; an argument made only of these is written bare.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./*-]+$"));
    if (plain.match(arg).hasMatch())
        return arg;
    QString q = arg;
    // Inside single quotes a quote is written by closing, escaping and reopening: it's becomes
    // 'it'\''s'.
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

TEST(ProfileArguments, EveryShippedProfileGivesItsRecordedArgumentList)
{
    const QString video = shortVideoSource();
    const QString audio = shortAudioSource();
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(audio.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FormatUtils& catalogue = FormatUtils::sharedInstance();

    QString text = QStringLiteral("# Each shipped profile's ffmpeg arguments for a 0.6 s 320x240 clip\n"
                                  "# (audio profiles: a 0.6 s stereo AAC clip). Written by\n"
                                  "# TRELVIO_UPDATE_GOLDEN=1 core_tests --gtest_filter='ProfileArguments.*'\n");
    for (const ProfileCase& c : shippedProfiles()) {
        const QString title = QString::fromStdString(c.title);
        const auto profile = catalogue.fmtDictionaryWitName(title);
        ASSERT_TRUE(profile) << c.title;
        // Audio profiles get the audio clip, all others the video clip, as in the conversion test.
        const bool audioProfile = FormatUtils::formatType(*profile) == DestFmtTypeAudio;
        const QString source = audioProfile ? audio : video;
        auto item = LSMedia::mediaWithPath(source);
        QString error;
        // Loads the source's properties the way the application does before a profile is applied.
        ASSERT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
        // A fixed output name keeps the argument list free of the source's file name.
        item->strOutFileName = QStringLiteral("out");
        // Set the same way in the conversion test, so both tests build from the same settings.
        item->bSampeQuality = false;
        catalogue.fillMedia(item, title);

        ConvertOperation job(item);
        job.setOutputFolders(dir.path(), dir.path());
        // Builds the argument list without running the tool.
        QStringList args = job.buildArguments();
        // Removes the image file that building the arguments may write, since no conversion uses
        // it here.
        if (!job.wmResultImagePath.isEmpty())
            QFile::remove(job.wmResultImagePath);
        ASSERT_FALSE(args.isEmpty()) << c.title;
        // Whatever args[0] holds is replaced by a fixed word, so the golden file does not depend
        // on where the tool is found.
        args[0] = QStringLiteral("ffmpeg");
        QStringList line;
        for (QString arg : args) {
            // Machine-specific paths become placeholders for the same reason.
            arg.replace(source, QStringLiteral("SOURCE"));
            arg.replace(dir.path(), QStringLiteral("OUT"));
            line << quoted(arg);
        }
        text += QStringLiteral("\n[%1] %2\n%3\n")
                    .arg(QString::fromStdString(c.group), title, line.join(QLatin1Char(' ')));
    }

    const QString golden = QStringLiteral(TRELVIO_SOURCE_DIR "/tests/core/golden/profile_arguments.txt");
    // In update mode the file is written and the test reports itself skipped, not passed, so a run
    // that rewrote the file is not mistaken for one that checked it.
    if (qEnvironmentVariableIsSet("TRELVIO_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        GTEST_SKIP() << "wrote " << golden.toStdString();
    }
    QFile in(golden);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << golden.toStdString();
    const QString expected = QString::fromUtf8(in.readAll());
    // Line by line, so that a difference names the profile it is in.
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = text.split(QLatin1Char('\n'));
    // Runs to the longer list; QStringList::value gives an empty string past either end, so extra
    // or missing lines fail too. At i == 0, value(-1) is also empty.
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        // ASSERT stops at the first difference, because the lines after an inserted or removed one
        // would all differ.
        ASSERT_EQ(got.value(i), want.value(i))
            << "line " << i + 1 << " of " << golden.toStdString() << " (after " << got.value(i - 1).toStdString()
            << "); if the change is meant, write the file anew (see the top of this test's file)";
    }
}

class ProfileConversion : public ::testing::TestWithParam<ProfileCase> { };

TEST_P(ProfileConversion, DefaultSettingsGiveTheExpectedFile)
{
    const QString title = QString::fromStdString(GetParam().title);
    const FormatUtils& catalogue = FormatUtils::sharedInstance();
    const auto profile = catalogue.fmtDictionaryWitName(title);
    ASSERT_TRUE(profile);
    const bool audioProfile = FormatUtils::formatType(*profile) == DestFmtTypeAudio;

    // The tiny clip keeps the slowest video profiles short; the audio clip is already short.
    const QString source = audioProfile ? shortAudioSource() : tinyVideoSource();
    ASSERT_FALSE(source.isEmpty());
    auto item = LSMedia::mediaWithPath(source);
    QString error;
    ASSERT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = QStringLiteral("out");
    item->bSampeQuality = false;
    catalogue.fillMedia(item, title);
    // Confirms fillMedia found and applied the profile before anything is converted.
    ASSERT_EQ(item->strFmtName, title);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = convertWithJob(item, dir.path());
    ASSERT_FALSE(output.isEmpty());
    // The file written must carry the extension the profile set.
    EXPECT_TRUE(output.endsWith(QLatin1Char('.') + item->strOutFileExt)) << qPrintable(output);

    const ProbedOutput probed = probeOutput(output);
    EXPECT_EQ(probed.formatName, expectedFormatName(item->strOutFileExt));
    EXPECT_EQ(probed.videoStreams, audioProfile ? 0 : 1) << probed.raw.constData();
    EXPECT_EQ(probed.audioStreams, 1) << probed.raw.constData();
    if (!audioProfile) {
        // Codecs are compared by codec name, since the item holds encoder names and ffprobe prints
        // codec names.
        EXPECT_EQ(probed.videoCodec, codecNameOfEncoder(item->vOVCodecName));
        EXPECT_EQ(probed.width, item->iOWidth);
        EXPECT_EQ(probed.height, item->iOHeight);
    }
    EXPECT_EQ(probed.audioCodec, codecNameOfEncoder(item->vOACodecName));
    // The sample rate is held as a double and truncated for the comparison.
    EXPECT_EQ(probed.sampleRate, int(item->dAOSamplerate));
}

// Files of the kinds people bring (a phone recording, an old AVI, MPEG, WebM,
// a TS segment, MP3 with a cover picture), loaded as the application loads
// them and converted by the job with a device, a video and an audio profile.
struct SourceCase {
    const char* name;
    QString (*make)();
    const char* profile;
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name << " -> " << c.profile;
}

class SourceConversion : public ::testing::TestWithParam<SourceCase> { };

TEST_P(SourceConversion, LoadedFileConvertsWithTheExpectedStreamsAndDuration)
{
    const SourceCase& c = GetParam();
    const QString source = c.make();
    ASSERT_FALSE(source.isEmpty());
    auto item = LSMedia::mediaWithPath(source);
    QString error;
    ASSERT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = QStringLiteral("result");
    const QString title = QString::fromLatin1(c.profile);
    FormatUtils::sharedInstance().fillMedia(item, title);
    // Audio output is expected either from an audio profile or when the item reports itself as
    // audio only, even if the profile is a video one.
    const bool audioOutput = item->eumDestFmtType == DestFmtTypeAudio || item->isAudioOnly();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = convertWithJob(item, dir.path());
    const ProbedOutput probed = probeOutput(output);
    EXPECT_EQ(probed.formatName, expectedFormatName(item->strOutFileExt));
    EXPECT_EQ(probed.videoStreams, audioOutput ? 0 : 1) << probed.raw.constData();
    EXPECT_EQ(probed.audioStreams, 1) << probed.raw.constData();
    if (!audioOutput) {
        EXPECT_EQ(probed.width, item->iOWidth);
        EXPECT_EQ(probed.height, item->iOHeight);
    }
    // The result may differ from the loaded duration by up to a quarter second, allowing for
    // container and encoder padding.
    EXPECT_NEAR(probed.duration, item->duration, 0.25) << probed.raw.constData();
}

// Each source is paired with two profiles, mixing device, video and audio targets.
const SourceCase kSources[] = {
    { "phone", &TestMedia::rotatedPhoneClip, "new iPhone" },
    { "phone", &TestMedia::rotatedPhoneClip, "MKV Matroska Video (mkv)" },
    { "avi", &TestMedia::aviClip, "new iPhone" },
    { "avi", &TestMedia::aviClip, "MP3 Audio (mp3)" },
    { "mpeg", &TestMedia::anamorphic, "new iPhone" },
    { "mpeg", &TestMedia::anamorphic, "FLV Flash Video (flv)" },
    { "webm", &TestMedia::webmClip, "MP4 H.264 Video (mp4)" },
    { "webm", &TestMedia::webmClip, "AAC Audio (m4a)" },
    { "ts", &TestMedia::mpegTsClip, "new iPhone" },
    { "ts", &TestMedia::mpegTsClip, "AVI Xvid Video (avi)" },
    { "mp3cover", &TestMedia::audioWithCover, "AAC Audio (m4a)" },
    { "mp3cover", &TestMedia::audioWithCover, "FLAC Lossless Audio (flac)" },
};

INSTANTIATE_TEST_SUITE_P(Sources, SourceConversion, ::testing::ValuesIn(kSources),
    [](const ::testing::TestParamInfo<SourceCase>& info) {
        // Source names repeat, so the index is added to keep each test name unique.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

// shippedProfiles is read when the suite is registered, so the list of cases follows the catalogue
// at that moment.
INSTANTIATE_TEST_SUITE_P(Catalogue, ProfileConversion, ::testing::ValuesIn(shippedProfiles()), caseName);

} // namespace
