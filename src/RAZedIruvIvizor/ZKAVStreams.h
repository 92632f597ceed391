#pragma once

#include "RAZedIruvIvizor/FFmpeg.h"
#include "RAZedIruvIvizor/ZKAVURLAsset.h"

#include <QSizeF>

#include <QString>

// The one place where probing (ZKAVURLAsset) and playback (ZKAVDecoder) open
// a file and read what its streams say, so that the two always agree.

// Opens the file at path with libavformat: "file:" and the absolute path, so
// a name with a colon is never taken for a protocol and a playlist inside
// the file cannot reach the network; every MPEG-TS program table is looked
// at, as the tools do. Returns 0 or the (negative) FFmpeg error; *fmt is set
// only on success and is closed by the caller.
int openMediaFile(const QString& path, AVFormatContext** fmt);

// A readable text of an FFmpeg error code.
QString avErrorText(int err);

// The picture stream of a file: a cover picture (attached picture) is not
// video. -1 when there is none.
int pickVideoStream(AVFormatContext* fmt);
// The sound stream a player picks (the default one). -1 when there is none.
int pickAudioStream(AVFormatContext* fmt);

// Seconds of a time stamp in a time base; whether a time stamp is set.
inline double streamSeconds(int64_t t, AVRational tb)
{
    return static_cast<double>(t) * av_q2d(tb);
}
inline bool validTime(int64_t t)
{
    return t != AV_NOPTS_VALUE;
}

// The file's first time stamp in seconds (0 when unknown).
double formatStartTime(const AVFormatContext* fmt);

// The stream's own length in seconds: its duration field, else the
// "HH:MM:SS.fraction" DURATION tag Matroska writers store. 0 when unknown.
double streamOwnDuration(const AVStream* st);

// How long the file lasts: the container's duration unless it is missing or
// plainly wrong, in which case the streams decide. `corrected` tells that
// the streams decided (the container's bit rate then does not fit either).
struct ZKAVMediaDuration
{
    double seconds = 0;
    bool corrected = false;
};
ZKAVMediaDuration mediaDuration(const AVFormatContext* fmt);

// Frames per second of a video stream (its average rate, else its base
// rate); 0 when neither is known.
double streamFrameRate(const AVStream* st);

// Clockwise display rotation in whole quarter turns (0, 90, 180, 270), from
// the display matrix, else a numeric "rotate" tag.
int streamRotation(const AVStream* st);

// A picture stream's shape as it is shown: its upright size, pixel shape
// and display proportions (turned with the rotation). An unknown pixel
// shape counts as square pixels: sampleAspect stays 0:1 and the picture
// shows at its size. Ratios are 0:1 when the size is unknown.
struct ZKAVPictureShape
{
    int width = 0;
    int height = 0;
    AVRational sampleAspect{0, 1};
    AVRational displayAspect{0, 1};
    int rotation = 0;
};
ZKAVPictureShape uprightPictureShape(AVFormatContext* fmt, AVStream* st);
// The same from what a stream says: its stored size, pixel shape (0:1 or
// any non-positive term: unknown) and clockwise rotation in degrees.
ZKAVPictureShape uprightPictureShape(int width, int height, AVRational sampleAspect, int rotation);

// The size an upright picture of `stored` pixels is shown at: the stored
// height, and the width its display aspect ratio gives it. A ratio with a
// term that is not positive says nothing about the shape: the picture shows
// at its stored size. No picture (a side not positive) shows at 0x0. Every
// view of a picture (the item, the player, the crop view, the watermark
// canvas) measures with this one rule, so they all draw the same shape.
QSizeF displayedPictureSize(const QSizeF& stored, ZKAVRational displayAspect);

// The size a part (`crop`, in stored pixels) of such a picture is shown at:
// its pixels keep the picture's shape, whatever the part's proportions.
QSizeF displayedCropSize(const QSizeF& stored, ZKAVRational displayAspect, const QSizeF& crop);

// How many times wider than stored a pixel is shown, as a reduced fraction
// (display width / stored width); 1:1 when the ratio or size is unknown.
struct ZKAVPixelAspect
{
    int64_t num = 1;
    int64_t den = 1;
};
ZKAVPixelAspect displayedPixelAspect(const QSizeF& stored, ZKAVRational displayAspect);
