/*
 * Plays one player's sound through Qt Multimedia. A sink pulls bytes from the shared
 * ZKAVAudioBuffer through a read-only, sequential device. The sink's processed time is turned back
 * into a media time stamp by asking the buffer which media time sits at that byte offset. start()
 * builds a new sink and device each time and stop() frees both; suspend() and resume() act only
 * after a successful start. The volume is kept here so that every new sink gets it.
 */
#include "RAZedIruvIvizor/ZKAVAudioOutput.h"

#include "RAZedIruvIvizor/ZKAVAudioBuffer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <cstdlib>
#include <cstring>

namespace {

// What the sink reads: the buffer's bytes, silence when it runs dry.
class PullDevice : public QIODevice
{
public:
    explicit PullDevice(ZKAVAudioBuffer* buffer)
        : m_buffer(buffer)
    {
    }
    bool isSequential() const override { return true; }
    // Claims a second of sound on top of Qt's own buffered bytes, so the sink always finds
    // something to pull.
    qint64 bytesAvailable() const override { return m_buffer->bytesPerSecond() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxlen) override { return m_buffer->read(data, maxlen); }
    // Writing is refused: this device only feeds the sink.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZKAVAudioBuffer* m_buffer;
};

}  // namespace

bool ZKAVAudioOutput::isAudioOutputEnabled()
{
    // The environment is read once per process; only the exact value "1" turns sound off.
    static const bool enabled = [] {
        const char* env = std::getenv("TRELVIO_PLAYER_NO_AUDIO");
        return !(env && std::strcmp(env, "1") == 0);
    }();
    return enabled;
}

std::optional<QAudioFormat> ZKAVAudioOutput::preferredFormat()
{
    if (!isAudioOutputEnabled())
        return std::nullopt;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return std::nullopt;
    QAudioFormat format = device.preferredFormat();
    // A device that reports no rate or no channels gets 48000 Hz stereo; more than two channels
    // are cut to two.
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) {
        format.setSampleRate(48000);
        format.setChannelCount(2);
    }
    if (format.channelCount() > 2)
        format.setChannelCount(2);
    // 16-bit samples are tried first, then float; a device that takes neither gets no output.
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return std::nullopt;
    }
    return format;
}

ZKAVAudioOutput::ZKAVAudioOutput(const QAudioFormat& format, ZKAVAudioBuffer* buffer)
    : m_format(format)
    , m_buffer(buffer)
{
}

ZKAVAudioOutput::~ZKAVAudioOutput()
{
    stop();
}

bool ZKAVAudioOutput::start()
{
    // Calling start() again drops the old sink and device before new ones are made.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    m_pull = std::make_unique<PullDevice>(m_buffer);
    m_pull->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, m_format);
    // About a fifth of a second in the device: short enough that pausing
    // and seeking feel immediate.
    m_sink->setBufferSize(static_cast<qsizetype>(m_format.bytesForDuration(200000)));
    // The stored volume carries a setVolume() made before start, or before a restart, over to the
    // new sink.
    m_sink->setVolume(m_volume);
    m_sink->start(m_pull.get());
    // A sink that errs or stays stopped at once counts as refused; both objects are freed and
    // m_started stays false.
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        m_sink.reset();
        m_pull.reset();
        return false;
    }
    m_started = true;
    return true;
}

void ZKAVAudioOutput::suspend()
{
    if (m_sink && m_started)
        m_sink->suspend();
}

void ZKAVAudioOutput::resume()
{
    if (m_sink && m_started)
        m_sink->resume();
}

void ZKAVAudioOutput::stop()
{
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_pull.reset();
    m_started = false;
}

bool ZKAVAudioOutput::hasFailed() const
{
    // stop() clears m_started, so a stop asked for by the player is never reported as a failure.
    return m_started && m_sink && m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError;
}

void ZKAVAudioOutput::setVolume(double linear)
{
    m_volume = linear;
    if (m_sink)
        m_sink->setVolume(linear);
}

std::optional<double> ZKAVAudioOutput::playedPts() const
{
    if (!m_sink || !m_started)
        return std::nullopt;
    const qint64 usecs = m_sink->processedUSecs();
    if (usecs <= 0)
        return std::nullopt;
    // 64-bit arithmetic: the format's own helper is 32-bit and overflows
    // after a few hours of sound.
    const int64_t frames = usecs * int64_t(m_format.sampleRate()) / 1000000;
    return m_buffer->ptsAtDeviceOffset(frames * m_format.bytesPerFrame());
}
