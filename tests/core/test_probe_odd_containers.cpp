// Probing files whose streams change while they are read: a transport stream
// whose program changes part-way (as broadcast recordings do), streams that
// start late, streams without packets, and headers that claim huge sizes.
// The corpus is made here with ffmpeg; each file is probed from disk, as
// bytes, and through the loader. Run under AddressSanitizer in CI, so any
// read or write past a per-stream table fails the test.
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/TestMedia.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A broadcast recording whose program changes for a while: 8 s of program 1
// (320x240 H.264 + Opus), 3 s of program 2 (other service, table and stream
// ids, 640x360), then program 1 again for 4 s, the clock going on; made by
// three ffmpeg runs and joined byte for byte. Program 2's streams appear only
// after the libraries' first look at the file, while the probe reads on.
QString programChangeTs()
{
    const QString target = TestMedia::cacheDir() + QStringLiteral("/program_change.ts");
    if (QFileInfo::exists(target))
        return target;
    auto part = [](const QString& name, const QString& video, int seconds, const QStringList& ids) {
        QStringList args{"-f", "lavfi", "-i", QStringLiteral("%1:rate=25:duration=%2").arg(video).arg(seconds),
                         "-f", "lavfi", "-i", QStringLiteral("sine=sample_rate=48000:duration=%1").arg(seconds),
                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libopus"};
        return TestMedia::make(name, args + ids + QStringList{"-f", "mpegts"});
    };
    const QString first = part(QStringLiteral("program_change_1.ts"), QStringLiteral("testsrc2=size=320x240"), 8,
                               {"-mpegts_service_id", "1"});
    const QString second = part(QStringLiteral("program_change_2.ts"), QStringLiteral("testsrc=size=640x360"), 3,
                                {"-mpegts_service_id", "2", "-mpegts_pmt_start_pid", "0x1100", "-mpegts_start_pid",
                                 "0x200", "-output_ts_offset", "8"});
    const QString third = part(QStringLiteral("program_change_3.ts"), QStringLiteral("testsrc2=size=320x240"), 4,
                               {"-mpegts_service_id", "1", "-output_ts_offset", "11", "-b:v", "1M"});
    if (first.isEmpty() || second.isEmpty() || third.isEmpty())
        return {};
    const QString partial = target + QStringLiteral(".partial");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly) || out.write(readAll(first) + readAll(second) + readAll(third)) <= 0)
        return {};
    out.close();
    QFile::remove(target);
    return QFile::rename(partial, target) ? target : QString();
}

// Two transport streams of different programs one after the other (3 s,
// then 4 s with the clock going on): the second program is only at the end.
QString programChangeAtTheEndTs()
{
    const QString target = TestMedia::cacheDir() + QStringLiteral("/program_change_end.ts");
    if (QFileInfo::exists(target))
        return target;
    const QString first = TestMedia::make(QStringLiteral("program_change_end_1.ts"),
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-mpegts_service_id", "1", "-f", "mpegts"});
    const QString second = TestMedia::make(QStringLiteral("program_change_end_2.ts"),
        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=4", "-f", "lavfi", "-i",
         "sine=frequency=880:sample_rate=44100:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-mpegts_service_id", "2", "-mpegts_pmt_start_pid", "0x1100",
         "-mpegts_start_pid", "0x200", "-output_ts_offset", "3", "-f", "mpegts"});
    if (first.isEmpty() || second.isEmpty())
        return {};
    QFile out(target + QStringLiteral(".partial"));
    if (!out.open(QIODevice::WriteOnly) || out.write(readAll(first) + readAll(second)) <= 0)
        return {};
    out.close();
    QFile::remove(target);
    return QFile::rename(target + QStringLiteral(".partial"), target) ? target : QString();
}

// A file whose bytes are patched: `at` is found by looking for `marker`.
QString patched(const QString& name, const QString& source, const QByteArray& marker, int offset,
                const QByteArray& bytes)
{
    const QString target = TestMedia::cacheDir() + QLatin1Char('/') + name;
    QByteArray data = readAll(source);
    const qsizetype at = data.indexOf(marker);
    if (at < 0)
        return {};
    data.replace(at + offset, bytes.size(), bytes);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(data);
    return target;
}

// A file with `bytes` put in just before the first `marker`.
QString inserted(const QString& name, const QString& source, const QByteArray& marker, const QByteArray& bytes)
{
    const QString target = TestMedia::cacheDir() + QLatin1Char('/') + name;
    QByteArray data = readAll(source);
    const qsizetype at = data.indexOf(marker);
    if (at < 0)
        return {};
    data.insert(at, bytes);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(data);
    return target;
}

// The process's peak resident size so far, in megabytes.
double peakResidentMb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct OddFile
{
    const char* what;
    std::function<QString()> make;
};

std::vector<OddFile> oddFiles()
{
    using TestMedia::make;
    return {
        {"a transport stream whose program changes for a while", programChangeTs},
        {"a transport stream whose program changes for good", programChangeAtTheEndTs},
        {"a program stream whose picture starts after 2 s of sound", [] {
             return make(QStringLiteral("late_video.mpg"),
                 {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=4", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25:duration=2", "-filter_complex", "[1:v]tpad=start_duration=2[v]",
                  "-map", "0:a", "-map", "[v]", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"});
         }},
        {"an FLV whose sound starts after 3 s", [] {
             return make(QStringLiteral("late_audio.flv"),
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
                  "sine=sample_rate=44100:duration=1", "-filter_complex", "[1:a]adelay=3000|3000[a]",
                  "-map", "0:v", "-map", "[a]", "-c:v", "flv1", "-c:a", "mp3", "-f", "flv"});
         }},
        {"a transport stream with a second sound stream without packets", [] {
             return make(QStringLiteral("empty_stream.ts"),
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                  "sine=sample_rate=48000:duration=2", "-f", "lavfi", "-i", "anullsrc=r=48000:d=2", "-map", "0:v",
                  "-map", "1:a", "-map", "2:a", "-frames:a:1", "0", "-c:v", "mpeg2video", "-c:a", "mp2",
                  "-f", "mpegts"});
         }},
        {"a Matroska file with an empty sound stream", [] {
             return make(QStringLiteral("empty_stream.mkv"),
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                  "anullsrc=r=48000:d=2", "-map", "0:v", "-map", "1:a", "-frames:a", "0", "-c:v", "mpeg4",
                  "-c:a", "flac"});
         }},
        {"a WAV whose header claims 4 GB of samples", [] {
             const QString wav = make(QStringLiteral("small.wav"),
                 {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-c:a", "pcm_s16le"});
             return patched(QStringLiteral("huge_header.wav"), wav, "data", 4, QByteArray("\xff\xff\xff\xff", 4));
         }},
        {"a WAV whose tag list claims a 1.8 GB software name", [] {
             const QString wav = make(QStringLiteral("small.wav"),
                 {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-c:a", "pcm_s16le"});
             // LIST, its claimed size, INFO, then ISFT with a claimed size of
             // 0x70000000 bytes and four bytes of it.
             return inserted(QStringLiteral("huge_tag.wav"), wav, "data",
                             QByteArray("LIST\xf0\xff\xff\x7f" "INFO" "ISFT\x00\x00\x00\x70" "Lavf", 24));
         }},
        {"an MP4 whose movie header claims 2^32-1 time units", [] {
             return patched(QStringLiteral("huge_duration.mp4"), TestMedia::videoWithAudio(), "mvhd", 20,
                            QByteArray("\xff\xff\xff\xff", 4));
         }},
        {"a raw video stream header claiming 100000x100000 pictures", [] {
             const QString target = TestMedia::cacheDir() + QStringLiteral("/huge_frame.y4m");
             QFile out(target);
             if (!out.open(QIODevice::WriteOnly))
                 return QString();
             out.write("YUV4MPEG2 W100000 H100000 F25:1 Ip A1:1 C420jpeg\nFRAME\n");
             out.write(QByteArray(4096, '\x80'));
             return target;
         }},
    };
}

class OddContainers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }
};

void expectUsable(const ZKAVURLAsset& asset)
{
    EXPECT_TRUE(std::isfinite(asset.duration));
    EXPECT_GE(asset.duration, 0);
    EXPECT_TRUE(std::isfinite(asset.videoFps));
    EXPECT_GE(asset.bitrate, 0);
    EXPECT_GT(asset.streamCount, 0);
}

TEST_F(OddContainers, EveryFileOfTheCorpusIsProbedWithoutHarm)
{
    for (const OddFile& odd : oddFiles()) {
        SCOPED_TRACE(odd.what);
        const QString path = odd.make();
        ASSERT_FALSE(path.isEmpty());
        // What a header claims is never allocated in one piece: the
        // libraries refuse any single allocation over a limit (FFMpegInit).
        const double peakBefore = peakResidentMb();
        // From disk, then the same bytes through memory; each says why when
        // it fails, and gives usable numbers when it opens.
        LSMedia fromDisk;
        fromDisk.filePath = path;
        std::optional<QString> diskError;
        const bool diskOk = fromDisk.loadValuesSynchronously([&](const std::optional<QString>& e) { diskError = e; });
        EXPECT_EQ(diskOk, !diskError.has_value());
        if (diskOk)
            expectUsable(fromDisk);
        else
            EXPECT_FALSE(diskError->isEmpty());

        LSMedia fromBytes;
        std::optional<QString> bytesError;
        const bool bytesOk = fromBytes.loadValuesFromBytes(readAll(path),
                                                           [&](const std::optional<QString>& e) { bytesError = e; });
        EXPECT_EQ(bytesOk, diskOk) << (bytesError ? bytesError->toStdString() : std::string());
        if (bytesOk) {
            expectUsable(fromBytes);
            EXPECT_EQ(fromBytes.streamCount, fromDisk.streamCount);
            EXPECT_NEAR(fromBytes.duration, fromDisk.duration, 0.05);
        }
        EXPECT_LT(peakResidentMb() - peakBefore, 700.0) << "probing a small file took that much memory";
    }
}

TEST_F(OddContainers, TransportStreamWhoseProgramChangesHasItsStreamsAndItsWholeLength)
{
    const QString path = programChangeTs();
    ASSERT_FALSE(path.isEmpty());
    const QByteArray probed = TestMedia::ffprobe({"-v", "error", "-show_entries", "format=duration,nb_streams",
                                                  "-of", "default=nw=1", "file:" + path});
    // Through the loader, as a file added to the list is (this overran a
    // per-stream table and crashed).
    LSMedia media;
    media.filePath = path;
    QString error;
    ASSERT_TRUE(LSMediaLoader::prepareMedia(media, &error, false)) << error.toStdString();
    EXPECT_TRUE(probed.contains("nb_streams=" + QByteArray::number(media.streamCount))) << probed.toStdString();
    EXPECT_EQ(media.streamCount, 2) << "the streams known when the file is opened: program 1's";
    EXPECT_NEAR(media.duration, 15.0, 0.1) << "8 s, 3 s and 4 s";
    EXPECT_TRUE(probed.contains("duration=15.0")) << probed.toStdString();
    EXPECT_EQ(media.mediaType, 0);
    EXPECT_EQ(media.formatName, QStringLiteral("mpegts"));
    EXPECT_EQ(media.videoCodecName, QStringLiteral("h264"));
    EXPECT_EQ(media.pixWidth, 320);
    EXPECT_EQ(media.pixHeight, 240);
    EXPECT_EQ(media.audioCodecName, QStringLiteral("opus"));
    EXPECT_NEAR(media.dTrimLength, media.duration, 1e-9);
    EXPECT_GT(media.videoBitrate, 0);
    EXPECT_GT(media.audioBitrate, 0);
    EXPECT_EQ(media.videoBitrate + media.audioBitrate, media.bitrate);

    // A change for good: every stream of both programs, and the 7 s they
    // span (the container states the longer program, 4 s).
    LSMedia changed;
    changed.filePath = programChangeAtTheEndTs();
    ASSERT_TRUE(LSMediaLoader::prepareMedia(changed, &error, false)) << error.toStdString();
    EXPECT_EQ(changed.streamCount, 4);
    EXPECT_NEAR(changed.duration, 7.0, 0.2);
}

TEST_F(OddContainers, SecondAudioTrackLongerThanThePictureGivesTheContainersLength)
{
    // 2 s of picture and sound, and a second sound track of 5 s: the file
    // lasts 5 s, as the container (and ffprobe) say.
    const QString path = TestMedia::make(QStringLiteral("long_second_audio.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
         "sine=sample_rate=48000:duration=2", "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=5",
         "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "flac"});
    ASSERT_FALSE(path.isEmpty());
    const QByteArray probed = TestMedia::ffprobe({"-v", "error", "-show_entries", "format=duration", "-of",
                                                  "default=nw=1:nk=1", "file:" + path});
    LSMedia media;
    media.filePath = path;
    ASSERT_TRUE(media.loadValuesSynchronously());
    EXPECT_NEAR(media.duration, probed.trimmed().toDouble(), 0.05);
    EXPECT_NEAR(media.duration, 5.0, 0.1);
    EXPECT_NEAR(media.videoDuration, 2.0, 0.1);
}

}  // namespace
