#include "RAZedIruvIvizor/ZKUtils.h"

#include "RAZedIruvIvizor/FFmpeg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr size_t kLargestLibraryAllocation = size_t(512) * 1024 * 1024;
}

void FFMpegInit()
{
    // Modern libavformat registers its formats by itself; what is left is to
    // keep the libraries quiet on the terminal: the application reports
    // failures in its own words.
    static bool done = false;
    if (done)
        return;
    done = true;
    av_log_set_level(AV_LOG_ERROR);
    // No single allocation of the libraries may exceed this. A header can
    // claim any size (a 300-byte WAV whose tag list claims a 1.8 GB name had
    // the demuxer allocate and clear 1.8 GB); the largest real need, one
    // picture of an 8K video in RGBA, is about 130 MB.
    av_max_alloc(kLargestLibraryAllocation);
}

QString ZKUtils::getFFMpegPath()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
        const QFileInfo info(beside);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}
