#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct AVFormatContext;

// A ratio of two signed 32-bit integers; num 0 means no ratio is known.
struct ZKAVRational
{
    int32_t num = 0;
    int32_t den = 0;
    bool operator==(const ZKAVRational&) const = default;
};

// The video track of an asset, as far as callers need it.
struct ZKAVTrack
{
    int32_t pixWidth = 0;
    int32_t pixHeight = 0;
    ZKAVRational display_aspect_ratio;
};

// What a file holds (ZKAVURLAsset::mediaType).
enum ZKAVMediaType : int {
    MediaTypeVideo = 0,      // a picture stream, with or without sound
    MediaTypeAudioOnly = 1,
};

// One audio or subtitle stream of a file.
struct ZKAVTrackInfo
{
    int index = -1;                 // stream index in the file ("-map 0:<index>")
    QString codecName;              // decoder name ("aac", "subrip", "hdmv_pgs_subtitle")
    QString language;               // the "language" tag, empty when none
    QString title;                  // the "title" tag
    bool isDefault = false;
    bool isForced = false;
    bool isPictureSubtitle = false; // bitmap subtitles (DVD, Blu-ray, DVB)
    int channels = 0;               // audio only
    int64_t bitRate = 0;            // audio only, bits per second; 0 when not known
    bool operator==(const ZKAVTrackInfo&) const = default;
};

// One media file, opened and probed with libavformat. A picture attached to
// an audio file (cover art) is not a video stream; a rotated video reports
// its upright size. Probing happens on the calling thread; the object is a
// plain record afterwards and may be read from any thread.
class ZKAVURLAsset
{
public:
    ZKAVURLAsset() = default;
    virtual ~ZKAVURLAsset() = default;

    // A new, not yet opened item of the asked class for the file at path.
    template <typename T = ZKAVURLAsset>
    static std::shared_ptr<T> assetWithUrl(const QString& path)
    {
        auto asset = std::make_shared<T>();
        asset->filePath = path;
        return asset;
    }

    // Opens and probes the file, blocking; calls back once with nothing or a
    // readable error. Returns whether the file opened.
    bool loadValuesSynchronously(const std::function<void(const std::optional<QString>& error)>& callback = {});

    // Probes media given as bytes (read through a custom I/O context; no file
    // and no protocol is opened). filePath is left as it is.
    bool loadValuesFromBytes(const QByteArray& bytes,
                             const std::function<void(const std::optional<QString>& error)>& callback = {});

    // The picture embedded in the file (an audio file's cover), decoded; a
    // null image when there is none or it cannot be read. Opens the file on
    // the calling thread.
    static QImage coverPicture(const QString& path);

    // The video track, or nothing for an audio-only file.
    const ZKAVTrack* videoTrack() const { return m_hasVideoTrack ? &m_videoTrack : nullptr; }
    // The file has sound and no picture (a cover is no picture).
    bool isAudioOnly() const { return mediaType == MediaTypeAudioOnly; }

    // Probed properties (meaningful after a successful load).
    QString filePath;
    int mediaType = MediaTypeVideo;  // a ZKAVMediaType
    double duration = 0;          // seconds
    double startTime = 0;         // first time stamp, seconds
    double videoStartTime = 0;    // first time stamp of the video, seconds (startTime without video)
    double videoDuration = 0;
    double audioDuration = 0;
    int32_t pixWidth = 0;         // upright coded frame size
    int32_t pixHeight = 0;
    ZKAVRational display_aspect_ratio;
    ZKAVRational sample_aspect_ratio;
    int64_t videoBitrate = 0;     // bits per second
    int64_t audioBitrate = 0;
    int64_t bitrate = 0;
    double videoFps = 0;
    int audioSamplerate = 0;      // Hz
    int audioChannels = 0;
    QString videoCodecName;
    QString audioCodecName;
    QString formatName;
    QString pixfmtName;
    int videoFieldOrder = 0;      // AVFieldOrder of the video: 0 unknown, 1 progressive, 2-5 interlaced
    QString audioSampleFmt;
    int streamCount = 0;
    QMap<QString, QString> metaData;
    int rotation = 0;             // display rotation in degrees (0, 90, 180, 270)
    // Every stream a conversion may keep. The audio streams are in file
    // order; audioStreamIndex names the one a player picks (the default).
    int videoStreamIndex = -1;
    int audioStreamIndex = -1;
    QList<ZKAVTrackInfo> audioStreams;
    QList<ZKAVTrackInfo> subtitleStreams;
    int chapterCount = 0;
    int coverStreamIndex = -1;    // the attached picture (cover art), -1 when none
    QString coverCodecName;
    bool isLoaded = false;

private:
    void resetKeepingPath();
    bool failLoad(const std::function<void(const std::optional<QString>& error)>& callback, const QString& reason);
    bool probeOpened(AVFormatContext* fmt, int64_t fileSize,
                     const std::function<void(const std::optional<QString>& error)>& callback);

protected:
    // Copies the probed state (the copy rule of subclasses builds on this).
    ZKAVURLAsset(const ZKAVURLAsset&) = default;
    ZKAVURLAsset& operator=(const ZKAVURLAsset&) = default;

    ZKAVTrack m_videoTrack;
    bool m_hasVideoTrack = false;
};
