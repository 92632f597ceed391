#include "RAZedIruvIvizor/ZKAVURLAsset.h"

#include "RAZedIruvIvizor/FFmpeg.h"
#include "RAZedIruvIvizor/ZKAVStreams.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// Probing reads the container header and lets libavformat look at the first
// packets (avformat_find_stream_info), which decodes only what a codec needs
// to report its parameters. The libraries' default probe limits are kept, so
// the values agree with what the ffmpeg tools report for the same file.

namespace {

struct FormatContextCloser
{
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;

int64_t tagBitrate(const AVStream* st)
{
    // Matroska muxers that write statistics tags store the bit rate as BPS.
    if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "BPS", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        bool ok = false;
        const qlonglong v = QByteArray(e->value).toLongLong(&ok);
        if (ok && v > 0)
            return v;
    }
    return 0;
}

// What the stream states about its bit rate. A statement above the average
// rate of the whole file cannot be the stream's real rate (MPEG-1/2 video
// headers say 104857200 for "variable", Vorbis states a nominal rate) and
// counts as no statement.
int64_t ownBitrate(const AVStream* st, int64_t overall)
{
    int64_t rate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : tagBitrate(st);
    if (overall > 0 && rate > overall)
        rate = 0;
    return rate;
}

QMap<QString, QString> tagsOf(const AVDictionary* dict)
{
    QMap<QString, QString> out;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
        out.insert(QString::fromUtf8(e->key), QString::fromUtf8(e->value));
    return out;
}

// Bytes of each stream in the packets of (about) the first ten seconds,
// demuxed only. Used to share a container bit rate among streams that do not
// state their own.
std::vector<int64_t> packetBytesPerStream(AVFormatContext* fmt)
{
    std::vector<int64_t> bytes(fmt->nb_streams, 0);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return bytes;
    int64_t total = 0;
    for (int n = 0; n < 5000 && total < 8 * 1024 * 1024; ++n) {
        if (av_read_frame(fmt, pkt) < 0)
            break;
        // A stream the demuxer adds while reading (an MPEG-TS whose program
        // changes, a late stream in MPEG-PS or FLV) lies beyond the table
        // sized at the start; it is not one of the streams asked about.
        const unsigned index = static_cast<unsigned>(pkt->stream_index);
        if (pkt->stream_index < 0 || index >= bytes.size() || index >= fmt->nb_streams) {
            av_packet_unref(pkt);
            continue;
        }
        const AVStream* st = fmt->streams[index];
        bytes[index] += pkt->size;
        total += pkt->size;
        const int64_t ts = validTime(pkt->dts) ? pkt->dts : pkt->pts;
        const int64_t start = validTime(st->start_time) ? st->start_time : 0;
        const bool late = validTime(ts) && st->time_base.den > 0 && streamSeconds(ts - start, st->time_base) > 10.0;
        av_packet_unref(pkt);
        if (late)
            break;
    }
    av_packet_free(&pkt);
    return bytes;
}

// The demuxers of single pictures: "image2" and the "<codec>_pipe" family
// (png_pipe, jpeg_pipe, webp_pipe, ...).
bool isStillPictureFormat(const AVInputFormat* format)
{
    if (!format || !format->name)
        return false;
    const QByteArray name(format->name);
    return name == "image2" || name.endsWith("_pipe");
}

QString damagedOrForeignText(const QString& path)
{
    // Look at the first bytes alone (no file name, so no guess from the
    // extension): a file that starts like a known container but cannot be
    // opened is damaged or incomplete; anything else is not media at all.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray head = f.read(64 * 1024);
        const int size = head.size();
        head.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
        AVProbeData pd{};
        pd.filename = "";
        pd.buf = reinterpret_cast<unsigned char*>(head.data());
        pd.buf_size = size;
        int score = 0;
        const AVInputFormat* fmt = av_probe_input_format3(&pd, 1, &score);
        if (fmt && score >= AVPROBE_SCORE_MAX / 2) {
            const QString kind = QString::fromUtf8(fmt->long_name ? fmt->long_name : fmt->name);
            return QStringLiteral("The file is damaged or incomplete: it starts like a %1 file, "
                                  "but its stream information cannot be read.").arg(kind);
        }
    }
    return QStringLiteral("The file is not a media file, or it is damaged beyond recognition.");
}

QString openErrorText(const QString& path, int err)
{
    if (err == AVERROR(ENOENT))
        return QStringLiteral("The file does not exist.");
    if (err == AVERROR(EACCES) || err == AVERROR(EPERM))
        return QStringLiteral("The file cannot be read: permission denied.");
    if (err == AVERROR(EISDIR))
        return QStringLiteral("The path is a folder, not a media file.");
    if (err == AVERROR_INVALIDDATA)
        return damagedOrForeignText(path);
    return QStringLiteral("The file cannot be opened (%1).").arg(avErrorText(err));
}

}  // namespace

void ZKAVURLAsset::resetKeepingPath()
{
    // Start from a clean record, so that a second load leaves nothing of the first.
    const QString path = filePath;
    ZKAVURLAsset::operator=(ZKAVURLAsset());
    filePath = path;
}

bool ZKAVURLAsset::failLoad(const std::function<void(const std::optional<QString>& error)>& callback,
                            const QString& reason)
{
    isLoaded = false;
    if (callback)
        callback(reason);
    return false;
}

bool ZKAVURLAsset::loadValuesSynchronously(const std::function<void(const std::optional<QString>& error)>& callback)
{
    resetKeepingPath();

    auto fail = [&](const QString& reason) { return failLoad(callback, reason); };

    const QFileInfo info(filePath);
    if (filePath.isEmpty())
        return fail(QStringLiteral("No file was given."));
    if (!info.exists()) {
        // Text cannot name a file whose name is not valid in the system's
        // encoding: its invalid bytes came back as replacement characters.
        if (filePath.contains(QChar::ReplacementCharacter))
            return fail(QStringLiteral("The file name is not valid UTF-8 text, so the file cannot be opened by "
                                       "this name; rename the file."));
        return fail(QStringLiteral("The file does not exist."));
    }
    if (info.isDir())
        return fail(QStringLiteral("The path is a folder, not a media file."));
    // A named pipe or a device would block the open (or never end).
    if (!info.isFile())
        return fail(QStringLiteral("The path is not a regular file (a pipe, socket or device)."));
    if (info.size() == 0)
        return fail(QStringLiteral("The file is empty."));

    AVFormatContext* raw = nullptr;
    const int openErr = openMediaFile(filePath, &raw);
    if (openErr < 0)
        return fail(openErrorText(info.absoluteFilePath(), openErr));
    FormatContextPtr fmt(raw);
    return probeOpened(fmt.get(), info.size(), callback);
}

namespace {

// Bytes in memory read through a custom I/O context.
struct MemoryReader
{
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t pos = 0;

    static int read(void* opaque, uint8_t* buf, int want)
    {
        auto* r = static_cast<MemoryReader*>(opaque);
        const int64_t left = r->size - r->pos;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = static_cast<int>(std::min<int64_t>(want, left));
        std::memcpy(buf, r->data + r->pos, static_cast<size_t>(n));
        r->pos += n;
        return n;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* r = static_cast<MemoryReader*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return r->size;
        int64_t to = offset;
        if (whence == SEEK_CUR)
            to = r->pos + offset;
        else if (whence == SEEK_END)
            to = r->size + offset;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        if (to < 0 || to > r->size)
            return AVERROR(EINVAL);
        r->pos = to;
        return to;
    }
};

}  // namespace

bool ZKAVURLAsset::loadValuesFromBytes(const QByteArray& bytes,
                                       const std::function<void(const std::optional<QString>& error)>& callback)
{
    resetKeepingPath();
    auto fail = [&](const QString& reason) { return failLoad(callback, reason); };
    if (bytes.isEmpty())
        return fail(QStringLiteral("The file is empty."));

    MemoryReader reader{reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), 0};
    constexpr int kBufferSize = 32 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer)
        return fail(QStringLiteral("Out of memory."));
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, &reader, &MemoryReader::read, nullptr,
                                         &MemoryReader::seek);
    if (!io) {
        av_free(buffer);
        return fail(QStringLiteral("Out of memory."));
    }
    struct IoCloser
    {
        AVIOContext* io;
        ~IoCloser()
        {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    } ioCloser{io};

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail(QStringLiteral("Out of memory."));
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* rawOptions = nullptr;
    // No protocol at all may be opened from inside the bytes (playlists,
    // references to other files).
    av_dict_set(&rawOptions, "protocol_whitelist", "none", 0);
    av_dict_set(&rawOptions, "scan_all_pmts", "1", 0);
    const int openErr = avformat_open_input(&raw, nullptr, nullptr, &rawOptions);
    av_dict_free(&rawOptions);
    if (openErr < 0)
        return fail(QStringLiteral("The bytes cannot be opened as media (%1).").arg(avErrorText(openErr)));
    FormatContextPtr fmt(raw);
    return probeOpened(fmt.get(), bytes.size(), callback);
}

bool ZKAVURLAsset::probeOpened(AVFormatContext* fmtRaw, int64_t fileSize,
                               const std::function<void(const std::optional<QString>& error)>& callback)
{
    auto fail = [&](const QString& reason) { return failLoad(callback, reason); };
    struct Borrowed
    {
        AVFormatContext* ctx;
        AVFormatContext* get() const { return ctx; }
        AVFormatContext* operator->() const { return ctx; }
    } fmt{fmtRaw};

    const int infoErr = avformat_find_stream_info(fmt.get(), nullptr);
    if (infoErr < 0)
        return fail(QStringLiteral("The streams of the file cannot be read (%1).").arg(avErrorText(infoErr)));

    const int vIndex = pickVideoStream(fmt.get());
    const int aIndex = pickAudioStream(fmt.get());
    if (vIndex < 0 && aIndex < 0)
        return fail(QStringLiteral("The file contains neither video nor audio."));
    // A picture file (read by an image demuxer) has one frame and no length:
    // nothing to convert into a video.
    if (aIndex < 0 && isStillPictureFormat(fmt->iformat))
        return fail(QStringLiteral("The file is a still picture, not a video or audio file."));
    const AVStream* vst = vIndex >= 0 ? fmt->streams[vIndex] : nullptr;
    const AVStream* ast = aIndex >= 0 ? fmt->streams[aIndex] : nullptr;

    mediaType = vst ? MediaTypeVideo : MediaTypeAudioOnly;
    streamCount = static_cast<int>(fmt->nb_streams);
    formatName = QString::fromUtf8(fmt->iformat->name);
    startTime = formatStartTime(fmt.get());
    videoStartTime = vst && validTime(vst->start_time) && vst->time_base.den > 0
        ? std::max(startTime, streamSeconds(vst->start_time, vst->time_base))
        : startTime;

    const ZKAVMediaDuration length = mediaDuration(fmt.get());
    duration = length.seconds;
    const bool durationCorrected = length.corrected;

    // Overall bit rate: the container's, or the file size over the duration.
    bitrate = durationCorrected ? 0 : fmt->bit_rate;
    if (bitrate <= 0 && duration > 0)
        bitrate = static_cast<int64_t>(std::llround(fileSize * 8.0 / duration));

    if (vst) {
        const AVCodecParameters* par = vst->codecpar;
        videoCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
        if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)))
            pixfmtName = QString::fromUtf8(name);
        videoFieldOrder = par->field_order;
        videoDuration = streamOwnDuration(vst);
        if (videoDuration <= 0)
            videoDuration = duration;
        videoFps = streamFrameRate(vst);

        const ZKAVPictureShape shape = uprightPictureShape(fmt.get(), const_cast<AVStream*>(vst));
        rotation = shape.rotation;
        pixWidth = shape.width;
        pixHeight = shape.height;
        sample_aspect_ratio = ZKAVRational{shape.sampleAspect.num, shape.sampleAspect.den};
        display_aspect_ratio = ZKAVRational{shape.displayAspect.num, shape.displayAspect.den};
        m_videoTrack = ZKAVTrack{pixWidth, pixHeight, display_aspect_ratio};
        m_hasVideoTrack = true;
    }

    if (ast) {
        const AVCodecParameters* par = ast->codecpar;
        audioCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
        if (const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par->format)))
            audioSampleFmt = QString::fromUtf8(name);
        audioSamplerate = par->sample_rate;
        audioChannels = par->ch_layout.nb_channels;
        audioDuration = streamOwnDuration(ast);
        if (audioDuration <= 0)
            audioDuration = duration;
    }

    // Stream bit rates: what the stream believably states (codec parameters
    // or a BPS tag). A stream that states none gets what is left of the overall bit
    // rate once the streams that do state one are taken away; when both the
    // video and the audio state none, the rest is shared by their bytes in
    // the first seconds of packets.
    videoBitrate = vst ? ownBitrate(vst, bitrate) : 0;
    audioBitrate = ast ? ownBitrate(ast, bitrate) : 0;
    const bool videoUnknown = vst && videoBitrate <= 0;
    const bool audioUnknown = ast && audioBitrate <= 0;
    if ((videoUnknown || audioUnknown) && bitrate > 0) {
        int64_t known = 0;
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            known += ownBitrate(fmt->streams[i], bitrate);
        const int64_t rest = bitrate - known;
        if (rest > 0) {
            if (videoUnknown && audioUnknown) {
                const std::vector<int64_t> bytes = packetBytesPerStream(fmt.get());
                const int64_t vb = bytes[vIndex];
                const int64_t ab = bytes[aIndex];
                if (vb + ab > 0) {
                    videoBitrate = static_cast<int64_t>(std::llround(double(rest) * vb / double(vb + ab)));
                    audioBitrate = rest - videoBitrate;
                } else {
                    videoBitrate = rest;
                }
            } else if (videoUnknown) {
                videoBitrate = rest;
            } else {
                audioBitrate = rest;
            }
        }
    }

    videoStreamIndex = vIndex;
    audioStreamIndex = aIndex;
    chapterCount = static_cast<int>(fmt->nb_chapters);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            if (coverStreamIndex < 0) {
                coverStreamIndex = static_cast<int>(i);
                coverCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
            }
            continue;
        }
        if (par->codec_type != AVMEDIA_TYPE_AUDIO && par->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        ZKAVTrackInfo s;
        s.index = static_cast<int>(i);
        s.codecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
        if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "language", nullptr, 0))
            s.language = QString::fromUtf8(e->value);
        if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "title", nullptr, 0))
            s.title = QString::fromUtf8(e->value);
        s.isDefault = st->disposition & AV_DISPOSITION_DEFAULT;
        s.isForced = st->disposition & AV_DISPOSITION_FORCED;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.channels = par->ch_layout.nb_channels;
            s.bitRate = st == ast ? audioBitrate : ownBitrate(st, bitrate);
            audioStreams << s;
        } else {
            const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
            s.isPictureSubtitle = d && (d->props & AV_CODEC_PROP_BITMAP_SUB);
            subtitleStreams << s;
        }
    }

    metaData = tagsOf(fmt->metadata);
    if (metaData.isEmpty() && !vst && ast)
        metaData = tagsOf(ast->metadata);  // Ogg and Opus keep their comments on the stream

    isLoaded = true;
    if (callback)
        callback(std::nullopt);
    return true;
}

QImage ZKAVURLAsset::coverPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return {};
    AVFormatContext* raw = nullptr;
    if (openMediaFile(path, &raw) < 0)
        return {};
    FormatContextPtr fmt(raw);
    // The attached picture is read with the header; no packets are needed.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (!(st->disposition & AV_DISPOSITION_ATTACHED_PIC) || st->attached_pic.size <= 0)
            continue;
        // Covers are JPEG or PNG pictures, which Qt reads itself.
        QImage image = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(st->attached_pic.data),
                                                                st->attached_pic.size));
        if (!image.isNull())
            return image.copy();  // detached from the packet's bytes
    }
    return {};
}
