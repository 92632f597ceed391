// Tracks beyond one picture and one sound: every audio and subtitle track,
// the chapters and the cover picture are kept where the output container
// holds them, by the real conversion job, and the results are probed.
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Media/MediaListStore.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Prints QString values as quoted text in googletest failures.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// 4 s Matroska: H.264, AAC "eng" (titled "English", default) and AAC "fra"
// ("Français"), a forced "deu" SubRip track, chapters 0-2 s and 2-4 s.
QString multiTrackSource()
{
    // The cache folder is shared, so the chapter and subtitle texts are written only when missing
    // and later calls reuse them.
    const QString dir = TestMedia::cacheDir();
    const QString chapters = dir + QStringLiteral("/tracks_chapters.txt");
    const QString subtitles = dir + QStringLiteral("/tracks_subtitles.srt");
    for (const auto& [path, text] : { std::pair { chapters,
                                          QByteArray(";FFMETADATA1\ntitle=Two languages\n"
                                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=First\n"
                                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\ntitle=Second\n") },
             std::pair { subtitles,
                 QByteArray("1\n00:00:01,500 --> 00:00:02,000\nHello\n\n2\n00:00:02,500 --> 00:00:03,000\nWorld\n") } }) {
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    // Inputs 0–3 give the picture, two tones and the subtitles, all mapped; chapters and the file
    // title come from the metadata text in input 4.
    return TestMedia::make(QStringLiteral("tracks_source.mkv"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=4", "-f", "lavfi", "-i",
            "sine=frequency=880:sample_rate=44100:duration=4", "-i", subtitles, "-i", chapters, "-map", "0", "-map",
            "1", "-map", "2", "-map", "3", "-map_chapters", "4", "-map_metadata", "4", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=eng",
            "-metadata:s:a:0", "title=English", "-metadata:s:a:1", "language=fra", "-metadata:s:a:1",
            "title=Français", "-metadata:s:s:0", "language=deu", "-disposition:a:0", "default", "-disposition:a:1",
            "0", "-disposition:s:0", "forced" });
}

std::shared_ptr<LSMedia> loaded(const QString& path, const QString& profile)
{
    // The loader probes the file; on failure its error text is printed with the expectation.
    auto item = LSMedia::mediaWithPath(path);
    QString error;
    EXPECT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = QStringLiteral("result");
    if (!profile.isEmpty()) {
        // A profile name fills the item's output settings, and the item must end up named after
        // that profile.
        FormatUtils::sharedInstance().fillMedia(item, profile);
        EXPECT_EQ(item->strFmtName, profile);
    }
    return item;
}

QString convertWithJob(const std::shared_ptr<LSMedia>& item, const QString& dir)
{
    // The job works on the item shared with the caller, so its notes and learnt values are visible
    // after it ends.
    ConvertOperation job(item);
    job.setOutputFolders(dir, dir);
    // main() runs the whole job on this thread, without a queue, and returns when it ends.
    job.main();
    EXPECT_EQ(item->cvtState(), CvtStateFinished) << qPrintable(job.lastOutputLines().join('\n'));
    // The job hands what it learnt back to the item on this (the main) thread.
    QCoreApplication::processEvents();
    // The final path is returned for probing.
    return job.outputPath();
}

// Lists follow stream order in the file; the durations are those of the last video and last audio
// stream seen.
struct ProbedTracks {
    QStringList audioLanguages;
    QStringList audioTitles;
    QStringList subtitleCodecs;
    QStringList subtitleLanguages;
    int covers = 0;
    QList<double> chapterStarts;
    QList<double> chapterEnds;
    double videoDuration = 0;
    double audioDuration = 0;
    QJsonObject tags;
    // The raw probe output, printed with failures so the whole result can be read.
    QByteArray raw;
};

ProbedTracks probeTracks(const QString& path)
{
    ProbedTracks out;
    // ffprobe writes JSON with the format's duration and tags, each stream's type, codec,
    // duration, cover flag and tags, and the chapters.
    out.raw = TestMedia::ffprobe({ "-v", "error", "-show_entries",
        "format=duration:format_tags:stream=codec_type,codec_name,duration:stream_disposition=attached_pic:stream_tags",
        "-show_chapters", "-of", "json", path });
    const QJsonObject info = QJsonDocument::fromJson(out.raw).object();
    out.tags = info.value("format").toObject().value("tags").toObject();
    // Matroska states no stream durations: the file's stands for them.
    const double fileDuration = info.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue& v : info.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s.value("codec_type").toString();
        const QJsonObject tags = s.value("tags").toObject();
        const double duration = s.contains("duration") ? s.value("duration").toString().toDouble() : fileDuration;
        if (type == QLatin1String("video")) {
            // A video stream flagged as an attached picture counts as a cover, not as the video.
            if (s.value("disposition").toObject().value("attached_pic").toInt())
                ++out.covers;
            else
                out.videoDuration = duration;
        } else if (type == QLatin1String("audio")) {
            out.audioLanguages << tags.value("language").toString();
            out.audioTitles << tags.value("title").toString();
            out.audioDuration = duration;
            // Ogg keeps its tags on the stream.
            for (auto it = tags.begin(); it != tags.end(); ++it)
                out.tags.insert(it.key(), it.value());
        } else if (type == QLatin1String("subtitle")) {
            out.subtitleCodecs << s.value("codec_name").toString();
            out.subtitleLanguages << tags.value("language").toString();
        }
    }
    for (const QJsonValue& v : info.value("chapters").toArray()) {
        // Chapter times are in seconds, read from their string form.
        out.chapterStarts << v.toObject().value("start_time").toString().toDouble();
        out.chapterEnds << v.toObject().value("end_time").toString().toDouble();
    }
    return out;
}

// index is the stream's number in the file, as used in "-map 0:index".
ZKAVTrackInfo track(int index, const char* codec, const char* language = "")
{
    ZKAVTrackInfo t;
    t.index = index;
    t.codecName = QString::fromLatin1(codec);
    t.language = QString::fromLatin1(language);
    return t;
}

TEST(ConvertTracks, TheProbeReportsEveryTrackChaptersAndTheCover)
{
    const auto item = loaded(multiTrackSource(), {});
    ASSERT_EQ(item->audioStreams.size(), 2);
    EXPECT_EQ(item->audioStreams.at(0).language, "eng");
    EXPECT_EQ(item->audioStreams.at(0).title, "English");
    EXPECT_TRUE(item->audioStreams.at(0).isDefault);
    EXPECT_EQ(item->audioStreams.at(1).language, "fra");
    EXPECT_EQ(item->audioStreams.at(1).title, "Français");
    EXPECT_FALSE(item->audioStreams.at(1).isDefault);
    // The track flagged default is the one chosen as the audio stream.
    EXPECT_EQ(item->audioStreamIndex, item->audioStreams.at(0).index);
    ASSERT_EQ(item->subtitleStreams.size(), 1);
    EXPECT_EQ(item->subtitleStreams.at(0).codecName, "subrip");
    EXPECT_EQ(item->subtitleStreams.at(0).language, "deu");
    EXPECT_TRUE(item->subtitleStreams.at(0).isForced);
    EXPECT_FALSE(item->subtitleStreams.at(0).isPictureSubtitle);
    EXPECT_EQ(item->chapterCount, 2);
    // -1 means the source has no cover picture.
    EXPECT_EQ(item->coverStreamIndex, -1);

    const auto song = loaded(TestMedia::audioWithCover(), {});
    // The song's cover is found as a png picture, and no video stream is reported for it (-1).
    EXPECT_GE(song->coverStreamIndex, 0);
    EXPECT_EQ(song->coverCodecName, "png");
    EXPECT_EQ(song->audioStreams.size(), 1);
    EXPECT_EQ(song->videoStreamIndex, -1);
}

// The source trimmed to 1 s .. 3.5 s, so the chapters come out as 0-1 s and
// 1-2.5 s.
struct TracksCase {
    const char* name;
    const char* profile;
    QStringList audioLanguages;
    QStringList audioTitles;
    QStringList subtitleCodecs;
    // The number of chapters expected in the output; the avi case expects none.
    int chapters;
    // The expected strTrackNote, empty when everything fits in the container.
    const char* note;
};

void PrintTo(const TracksCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracksConversion : public ::testing::TestWithParam<TracksCase> { };

TEST_P(TracksConversion, KeepsWhatTheContainerHolds)
{
    const TracksCase& c = GetParam();
    const auto item = loaded(multiTrackSource(), QString::fromLatin1(c.profile));
    // The trim runs from 1 s to 3.5 s, moving the chapters 1 s earlier: 0-2 s becomes 0-1 s, and
    // 2-4 s becomes 1-2.5 s.
    item->dTrimStart = 1;
    item->dTrimLength = 2.5;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProbedTracks out = probeTracks(convertWithJob(item, dir.path()));
    EXPECT_EQ(out.audioLanguages, c.audioLanguages) << out.raw.constData();
    EXPECT_EQ(out.audioTitles, c.audioTitles) << out.raw.constData();
    EXPECT_EQ(out.subtitleCodecs, c.subtitleCodecs) << out.raw.constData();
    if (!c.subtitleCodecs.isEmpty()) {
        // The forced German subtitle keeps its language wherever a subtitle is kept.
        EXPECT_EQ(out.subtitleLanguages, QStringList { "deu" });
    }
    ASSERT_EQ(out.chapterStarts.size(), c.chapters) << out.raw.constData();
    if (c.chapters == 2) {
        EXPECT_NEAR(out.chapterStarts.at(0), 0, 0.01);
        EXPECT_NEAR(out.chapterEnds.at(0), 1, 0.01);
        EXPECT_NEAR(out.chapterStarts.at(1), 1, 0.01);
        EXPECT_NEAR(out.chapterEnds.at(1), 2.5, 0.01);
    }
    // The 0.15 s tolerance allows for frame and audio packet rounding at the trim edges.
    EXPECT_NEAR(out.videoDuration, 2.5, 0.15) << out.raw.constData();
    EXPECT_NEAR(out.audioDuration, 2.5, 0.15) << out.raw.constData();
    // The note tells the user what the container could not hold.
    EXPECT_EQ(item->strTrackNote, QString::fromUtf8(c.note));
}

// mkv keeps every audio track with its title, the text subtitles and the chapters; mp4 turns the
// subtitles into mov_text; avi keeps only the default English track, with no language, and leaves
// out the subtitles with a note.
const TracksCase kTracksCases[] = {
    { "mkv", "MKV Matroska Video (mkv)", { "eng", "fra" }, { "English", "Français" }, { "subrip" }, 2, "" },
    // MP4 stores no track titles.
    { "mp4", "MP4 H.264 Video (mp4)", { "eng", "fra" }, { "", "" }, { "mov_text" }, 2, "" },
    // AVI takes one audio track (the default) and stores neither languages
    // nor chapters.
    { "avi", "AVI Xvid Video (avi)", { "" }, { "English" }, {}, 0,
        "Subtitles left out: AVI files cannot hold them." },
};

// Instances are named after each case's name, so results read as
// Profiles/TracksConversion.KeepsWhatTheContainerHolds/mkv.
INSTANTIATE_TEST_SUITE_P(Profiles, TracksConversion, ::testing::ValuesIn(kTracksCases),
    [](const ::testing::TestParamInfo<TracksCase>& info) { return std::string(info.param.name); });

TEST(ConvertTracks, AnAudioOutputKeepsTheCoverAndTheTagsWhereItCan)
{
    struct Case {
        const char* profile;
        int covers;
        const char* note;
    };
    const Case cases[] = {
        { "AAC Audio (m4a)", 1, "" },
        { "FLAC Lossless Audio (flac)", 1, "" },
        { "OGG Vorbis Audio (ogg)", 0, "Cover picture left out: OGG files cannot hold it." },
    };
    // The mp3 source copies every stream of the cover song and adds a title and an artist tag.
    const QString source = TestMedia::make(QStringLiteral("tracks_tagged_cover.mp3"),
        { "-i", TestMedia::audioWithCover(), "-map", "0", "-c", "copy", "-metadata", "title=Song", "-metadata",
            "artist=Band" });
    ASSERT_FALSE(source.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const auto item = loaded(source, QString::fromLatin1(c.profile));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ProbedTracks out = probeTracks(convertWithJob(item, dir.path()));
        // m4a and flac keep the cover; ogg keeps none, and the note says so.
        EXPECT_EQ(out.covers, c.covers) << out.raw.constData();
        EXPECT_EQ(out.audioLanguages.size(), 1);
        EXPECT_EQ(item->strTrackNote, QString::fromUtf8(c.note));
        // Tag names differ in case between containers.
        QStringList values;
        // Only tag values are compared, since containers spell tag names in different case.
        for (auto it = out.tags.begin(); it != out.tags.end(); ++it)
            values << it.value().toString();
        EXPECT_TRUE(values.contains("Song") && values.contains("Band")) << out.raw.constData();
    }
}

class TrackArguments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Builds the argument list without running anything; the output path is recorded for the
    // expected list, and any file at that path is removed.
    QStringList build(const std::shared_ptr<LSMedia>& m)
    {
        ConvertOperation op(m);
        op.setOutputFolders(m_dir.path(), m_dir.path());
        const QStringList args = op.buildArguments();
        m_output = op.outputPath();
        QFile::remove(m_output);
        return args;
    }
    QTemporaryDir m_dir;
    QString m_output;
};

TEST_F(TrackArguments, OneVideoAndOneAudioStreamGiveTheListOfBefore)
{
    const auto item = loaded(TestMedia::videoWithAudio(), {});
    ASSERT_EQ(item->audioStreams.size(), 1);
    item->strOutFileExt = QStringLiteral("mp4");
    item->eumDestFmtType = DestFmtTypeVideo;
    item->vOVCodecName = QStringLiteral("libx264");
    item->dVOBitrate = 500;
    item->iOWidth = 320;
    item->iOHeight = 240;
    item->strOResolution = QStringLiteral("320*240");
    item->vOFps = 25;
    item->vOACodecName = QStringLiteral("aac");
    item->dAOBitrate = 128;
    item->dAOSamplerate = 44100;
    const QStringList args = build(item);
    // With one video and one audio stream there are no -map options: trim start and length get
    // four decimals, bit rates and sample rate two, size uses '*', aspect comes from the source,
    // and two channels.
    const QStringList expected { GlobalFun::getFFMpegPath(), "-ss", "0.0000", "-t",
        QString::asprintf("%0.4f", item->dTrimLength), "-i", item->filePath, "-vcodec", "libx264", "-g", "15", "-b:v",
        "500.00k", "-s", "320*240", "-r", "25.00", "-aspect", "4:3", "-acodec", "aac", "-ar", "44100.00", "-b:a",
        "128.00k", "-ac", "2", "-y", m_output };
    EXPECT_EQ(args, expected);
    EXPECT_TRUE(item->strTrackNote.isEmpty());
}

// Hand-made items: picture subtitles (which ffmpeg cannot make from text)
// and the tracks a user picks.
TEST_F(TrackArguments, ChosenTracksAndPictureSubtitlesByContainer)
{
    struct Case {
        const char* ext;
        QList<int> audio;
        QList<int> subtitles;
        bool noSubtitles;
        QStringList maps; // everything after "-ac 2" up to "-y"
        const char* note;
    };
    // Audio choices are 1-based positions in audioStreams, so {2} maps stream 0:2 and subtitle {1}
    // maps 0:3. An empty list keeps every audio track in mkv and mp4, but in flv only the default
    // 0:2. The picture subtitle is copied in mkv and dropped with a note in mp4.
    const Case cases[] = {
        { "mkv", {}, {}, false,
            { "-map", "0:0", "-map", "0:1", "-map", "0:2", "-map", "0:3", "-c:s:0", "copy", "-map", "0:4", "-c:s:1",
                "copy" },
            "" },
        { "mp4", {}, {}, false, { "-map", "0:0", "-map", "0:1", "-map", "0:2", "-map", "0:3", "-c:s:0", "mov_text" },
            "Picture subtitles (track 2) left out: MP4 files cannot hold them." },
        { "webm", { 2 }, { 1 }, false, { "-map", "0:0", "-map", "0:2", "-map", "0:3", "-c:s:0", "webvtt" }, "" },
        { "mp4", { 2, 1 }, {}, true,
            { "-map", "0:0", "-map", "0:2", "-map", "0:1", "-disposition:a:0", "default", "-disposition:a:1", "0" },
            "" },
        { "avi", { 2 }, {}, true, { "-map", "0:0", "-map", "0:2" }, "" },
        { "flv", {}, {}, false, { "-map", "0:0", "-map", "0:2" }, "Subtitles left out: FLV files cannot hold them." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        auto m = std::make_shared<LSMedia>();
        m->filePath = QStringLiteral("/media/in/film.mkv");
        m->duration = 10;
        m->pixWidth = 320;
        m->pixHeight = 240;
        m->display_aspect_ratio = { 4, 3 };
        m->strOutFileName = QStringLiteral("film");
        m->strOutFileExt = QString::fromLatin1(c.ext);
        m->vOVCodecName = QStringLiteral("mpeg4");
        m->dVOBitrate = 500;
        m->iOWidth = 320;
        m->iOHeight = 240;
        m->strOResolution = QStringLiteral("320*240");
        m->vOFps = 25;
        m->vOACodecName = QStringLiteral("aac");
        m->dAOBitrate = 128;
        m->dAOSamplerate = 44100;
        m->videoStreamIndex = 0;
        // Matches the stream index of the track flagged default just below.
        m->audioStreamIndex = 2; // the second audio track is the default
        m->audioStreams = { track(1, "aac", "eng"), track(2, "ac3", "fra") };
        m->audioStreams[1].isDefault = true;
        m->subtitleStreams = { track(3, "ass", "eng"), track(4, "hdmv_pgs_subtitle", "fra") };
        // The pgs track is marked as a picture subtitle, which mp4 and webm cannot hold.
        m->subtitleStreams[1].isPictureSubtitle = true;
        m->aryAudioTracks = c.audio;
        m->arySubtitleTracks = c.subtitles;
        m->bNoSubtitles = c.noSubtitles;
        const QStringList args = build(m);
        // The slice between "-ac 2" and "-y" holds only the track options.
        const qsizetype from = args.indexOf("-ac") + 2;
        const qsizetype to = args.indexOf("-y");
        EXPECT_EQ(args.mid(from, to - from), c.maps);
        EXPECT_EQ(m->strTrackNote, QString::fromUtf8(c.note));
    }
}

TEST_F(TrackArguments, ATrackTheFileDoesNotHaveIsRefusedWithItsReason)
{
    auto m = std::make_shared<LSMedia>();
    m->strOutFileExt = QStringLiteral("m4a");
    m->eumDestFmtType = DestFmtTypeAudio;
    m->vOACodecName = QStringLiteral("aac");
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    m->audioStreams = { track(0, "aac") };
    ConvertOperation op(m);
    // With no track chosen the settings are accepted.
    EXPECT_FALSE(op.settingsProblem());
    // The same job is asked again after the item changes, so settingsProblem reads the item each
    // time it is called.
    m->aryAudioTracks = { 3 };
    // Track 3 is refused because the file has only one audio track.
    EXPECT_EQ(op.settingsProblem().value_or(QString()), "Audio track 3 does not exist: the file has 1 audio tracks.");
    m->aryAudioTracks.clear();
    m->arySubtitleTracks = { 1 };
    EXPECT_EQ(
        op.settingsProblem().value_or(QString()), "Subtitle track 1 does not exist: the file has 0 subtitle tracks.");
}

// "copy" passes the source's streams through: no encoding options, and a
// reason when the container, a crop, a watermark, the size or the frame
// rate needs the picture (or sound) encoded.
TEST_F(TrackArguments, CopiedStreamsHaveNoEncodingOptionsAndAReasonWhenTheyCannotBeCopied)
{
    const auto item = loaded(TestMedia::videoWithAudio(), QStringLiteral("MKV Matroska Video (mkv)"));
    item->vOVCodecName = QStringLiteral("copy");
    item->vOACodecName = QStringLiteral("copy");
    item->strOResolution = QStringLiteral("320*240");
    item->iOWidth = 320;
    item->iOHeight = 240;
    // The output frame rate equals the source's, so the rate gives no reason to encode.
    item->vOFps = item->videoFps;
    {
        // A separate job checks that the baseline settings give neither a copy reason nor a
        // settings reason.
        ConvertOperation op(item);
        EXPECT_FALSE(op.copyProblem());
        EXPECT_FALSE(op.settingsProblem());
    }
    const QStringList args = build(item);
    // Copying adds no bit rate, size, rate or aspect options, only the two copy codecs.
    const QStringList expected { GlobalFun::getFFMpegPath(), "-ss", "0.0000", "-t",
        QString::asprintf("%0.4f", item->dTrimLength), "-i", item->filePath, "-vcodec", "copy", "-acodec", "copy",
        "-y", m_output };
    EXPECT_EQ(args, expected);

    struct Case {
        const char* name;
        std::function<void(LSMedia&)> change;
        const char* reason;
    };
    // Each case changes one thing; the webm cases show that with the video encoded (libvpx) the
    // audio reason is reported, and with both copied the video reason is given.
    const Case cases[] = {
        { "crop", [](LSMedia& m) { m.rcCroped = QRectF(0, 0, 160, 120); },
            "The video cannot be copied with a crop: cropping needs it encoded." },
        { "watermark", [](LSMedia& m) { m.waterMartText = QStringLiteral("mark"); },
            "The video cannot be copied with a watermark: the watermark needs it encoded." },
        { "size", [](LSMedia& m) { m.strOResolution = QStringLiteral("640*480"); },
            "The video cannot be copied at another size (640x480, the source is 320x240)." },
        { "rate", [](LSMedia& m) { m.vOFps = 30; },
            "The video cannot be copied at another frame rate (30, the source has 25)." },
        { "container", [](LSMedia& m) { m.strOutFileExt = QStringLiteral("webm"); m.vOVCodecName = QStringLiteral("libvpx"); },
            "The audio cannot be copied: WEBM files cannot hold aac audio." },
        { "video container", [](LSMedia& m) { m.strOutFileExt = QStringLiteral("webm"); },
            "The video cannot be copied: WEBM files cannot hold h264 video." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so its change does not carry over into the next case.
        auto changed = item->copy();
        c.change(*changed);
        ConvertOperation op(changed);
        EXPECT_EQ(op.settingsProblem().value_or(QString()), QString::fromUtf8(c.reason));
    }
}

// The saved list keeps each item's choice of tracks; numbers the file no
// longer has are dropped when the list is read back.
TEST(ConvertTracks, TheSavedListKeepsTheChosenTracks)
{
    const auto item = loaded(multiTrackSource(), {});
    item->aryAudioTracks = { 2 };
    item->bNoSubtitles = true;
    // The record is taken from the item after its choices are set.
    const MediaListStore::Record record = MediaListStore::recordForMedia(*item);

    const auto reloaded = loaded(multiTrackSource(), {});
    // Applied to a fresh load of the same file, the choice of audio track 2 and the "no subtitles"
    // choice are kept.
    MediaListStore::applyRecord(record, *reloaded);
    EXPECT_EQ(reloaded->aryAudioTracks, QList<int> { 2 });
    EXPECT_TRUE(reloaded->bNoSubtitles);
    EXPECT_TRUE(reloaded->arySubtitleTracks.isEmpty());

    // Audio tracks 2 and 5 and subtitle track 1 are chosen for a file with one audio track and no
    // subtitles.
    item->aryAudioTracks = { 2, 5 };
    item->bNoSubtitles = false;
    item->arySubtitleTracks = { 1 };
    const auto plain = loaded(TestMedia::videoWithAudio(), {});
    MediaListStore::applyRecord(MediaListStore::recordForMedia(*item), *plain);
    // The whole audio list is dropped, not only 5, since track 2 is missing as well; the subtitle
    // choice goes too.
    EXPECT_TRUE(plain->aryAudioTracks.isEmpty());
    EXPECT_TRUE(plain->arySubtitleTracks.isEmpty());
    EXPECT_FALSE(plain->bNoSubtitles);
}

} // namespace
