#include "RAZedIruvIvizor/ZKAVStreams.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace {

// "HH:MM:SS.fraction", as Matroska writers store the per-track DURATION tag.
double parseDurationTag(const char* text)
{
    if (!text)
        return 0;
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(text, "%d:%d:%lf", &h, &m, &s) != 3 || h < 0 || m < 0 || s < 0)
        return 0;
    return h * 3600.0 + m * 60.0 + s;
}

// Where the stream ends, measured from the file's first time stamp.
double streamEnd(const AVFormatContext* fmt, const AVStream* st)
{
    const double length = streamOwnDuration(st);
    if (length <= 0)
        return 0;
    double offset = 0;
    if (validTime(st->start_time) && validTime(fmt->start_time) && st->time_base.den > 0)
        offset = std::max(0.0, streamSeconds(st->start_time, st->time_base) - fmt->start_time / double(AV_TIME_BASE));
    return offset + length;
}

}  // namespace

int openMediaFile(const QString& path, AVFormatContext** fmt)
{
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // An MPEG-TS may announce programs late; look at every table, as the tools do.
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    AVFormatContext* raw = nullptr;
    const int err = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (err >= 0)
        *fmt = raw;
    return err;
}

QString avErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

int pickVideoStream(AVFormatContext* fmt)
{
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && !(fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return best;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

int pickAudioStream(AVFormatContext* fmt)
{
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return best >= 0 ? best : -1;
}

double formatStartTime(const AVFormatContext* fmt)
{
    return validTime(fmt->start_time) ? fmt->start_time / double(AV_TIME_BASE) : 0.0;
}

double streamOwnDuration(const AVStream* st)
{
    if (validTime(st->duration) && st->duration > 0 && st->time_base.den > 0)
        return streamSeconds(st->duration, st->time_base);
    if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "DURATION", nullptr, AV_DICT_IGNORE_SUFFIX))
        return parseDurationTag(e->value);
    return 0;
}

ZKAVMediaDuration mediaDuration(const AVFormatContext* fmt)
{
    // The container's, unless it is missing, or plainly wrong (longer than
    // every stream by more than a second and a tenth), in which case the
    // longest stream decides. Every stream counts (a second audio track may
    // outlast the video), but not a cover picture, which has no length of
    // its own.
    double streamsEnd = 0;
    bool allStreamsKnown = true;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        const AVMediaType type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        const double end = streamEnd(fmt, st);
        if (end <= 0)
            allStreamsKnown = false;
        streamsEnd = std::max(streamsEnd, end);
    }
    const double containerDuration =
        validTime(fmt->duration) && fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0.0;
    if (containerDuration <= 0)
        return {streamsEnd, streamsEnd > 0};
    if (allStreamsKnown && streamsEnd > 0 && containerDuration > streamsEnd + std::max(1.0, 0.1 * streamsEnd))
        return {streamsEnd, true};
    if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_PTS
        && streamsEnd > containerDuration + std::max(1.0, 0.1 * containerDuration)) {
        // A stream clock (MPEG-TS, MPEG-PS) gives each program its own span;
        // when the streams run clearly longer than that, the programs came one
        // after the other (a recording whose program changed), and the file
        // lasts as long as all of them.
        return {streamsEnd, true};
    }
    return {containerDuration, false};
}

double streamFrameRate(const AVStream* st)
{
    const AVRational fps = (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) ? st->avg_frame_rate
                                                                                     : st->r_frame_rate;
    return (fps.num > 0 && fps.den > 0) ? av_q2d(fps) : 0.0;
}

int streamRotation(const AVStream* st)
{
    double ccw = 0;
    bool found = false;
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    const AVPacketSideData* sd = av_packet_side_data_get(st->codecpar->coded_side_data,
                                                         st->codecpar->nb_coded_side_data,
                                                         AV_PKT_DATA_DISPLAYMATRIX);
    if (sd && sd->size >= 9 * sizeof(int32_t)) {
        ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(sd->data));
        found = !std::isnan(ccw);
    }
#else
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
        ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        found = !std::isnan(ccw);
    }
#endif
    double cw = 0;
    if (found) {
        cw = -ccw;
    } else if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        // Only a number counts ("90"); any other text ("90 degrees") is no
        // rotation, as the conversion tool does not turn the picture for it.
        bool ok = false;
        cw = QByteArray(e->value).trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    } else {
        return 0;
    }
    // Round to the nearest quarter turn; a display matrix with a small skew
    // still shows the picture upright, sideways or upside down.
    int quarter = static_cast<int>(std::lround(cw / 90.0)) % 4;
    if (quarter < 0)
        quarter += 4;
    return quarter * 90;
}

ZKAVPictureShape uprightPictureShape(AVFormatContext* fmt, AVStream* st)
{
    return uprightPictureShape(st->codecpar->width, st->codecpar->height,
                               av_guess_sample_aspect_ratio(fmt, st, nullptr), streamRotation(st));
}

ZKAVPictureShape uprightPictureShape(int w, int h, AVRational sar, int rotation)
{
    ZKAVPictureShape shape;
    AVRational dar{0, 1};
    if (sar.num > 0 && sar.den > 0) {
        if (w > 0 && h > 0)
            av_reduce(&dar.num, &dar.den, int64_t(w) * sar.num, int64_t(h) * sar.den, 1024 * 1024);
    } else {
        // Unknown pixel shape: square pixels, so the picture shows at its size.
        sar = AVRational{0, 1};
        if (w > 0 && h > 0)
            av_reduce(&dar.num, &dar.den, w, h, 1024 * 1024);
    }
    shape.rotation = rotation;
    if (shape.rotation == 90 || shape.rotation == 270) {
        std::swap(w, h);
        if (sar.num > 0)
            std::swap(sar.num, sar.den);
        if (dar.num > 0)
            std::swap(dar.num, dar.den);
    }
    shape.width = w;
    shape.height = h;
    shape.sampleAspect = sar;
    shape.displayAspect = dar;
    return shape;
}

namespace {

bool knownShape(const QSizeF& stored, ZKAVRational dar)
{
    return stored.width() > 0 && stored.height() > 0 && dar.num > 0 && dar.den > 0;
}

}  // namespace

QSizeF displayedPictureSize(const QSizeF& stored, ZKAVRational dar)
{
    if (!(stored.width() > 0 && stored.height() > 0))
        return QSizeF(0, 0);
    if (!knownShape(stored, dar))
        return stored;
    return QSizeF(stored.height() * dar.num / dar.den, stored.height());
}

QSizeF displayedCropSize(const QSizeF& stored, ZKAVRational dar, const QSizeF& crop)
{
    if (!(crop.width() > 0 && crop.height() > 0))
        return QSizeF(0, 0);
    if (!knownShape(stored, dar))
        return crop;
    const double pixelWidth = displayedPictureSize(stored, dar).width() / stored.width();
    return QSizeF(crop.width() * pixelWidth, crop.height());
}

ZKAVPixelAspect displayedPixelAspect(const QSizeF& stored, ZKAVRational dar)
{
    const int64_t w = int64_t(std::trunc(stored.width()));
    const int64_t h = int64_t(std::trunc(stored.height()));
    if (!knownShape(stored, dar) || w < 1 || h < 1)
        return {};
    // Display width / stored width = (h * num / den) / w.
    ZKAVPixelAspect pixel{h * dar.num, w * dar.den};
    const int64_t g = std::gcd(pixel.num, pixel.den);
    pixel.num /= g;
    pixel.den /= g;
    return pixel;
}
