#include "RAZedIruvIvizor/ZKUtils.h"

#include "RAZedIruvIvizor/FFmpeg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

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
