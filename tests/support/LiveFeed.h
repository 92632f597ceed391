#pragma once

#include "support/TestMedia.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <sys/stat.h>

namespace TestSupport {

// A source for the real ffmpeg that lasts: `feeder` (a second ffmpeg) writes
// `seconds` of picture and sound in real time into the named pipe `fifo`, so
// a conversion of it runs as long as the feed does, or until it is stopped.
// The feed is Matroska, which names its streams up front: ffmpeg starts
// converting it at once (from MPEG-TS it would first take five seconds of
// the feed to find its streams). Returns whether the feeder started.
inline bool startLiveFeed(QProcess& feeder, const QString& fifo, double seconds)
{
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return false;
    feeder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    feeder.start(TestMedia::ffmpegPath(),
        { "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds), "-f", "lavfi", "-i",
            QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "mpeg2video", "-c:a", "mp2", "-flush_packets",
            "1", "-f", "matroska", "-y", fifo });
    return feeder.waitForStarted();
}

} // namespace TestSupport
