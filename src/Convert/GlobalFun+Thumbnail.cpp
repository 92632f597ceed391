// The one-frame thumbnail: one ffmpeg run that writes the first key frame at
// or after a time into a JPEG, read back as an image. Declared with the shared
// helpers; defined here, beside the runner (TaskWrapper) it uses.
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include "Convert/TaskWrapper.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "submodules/SharedSource/Shared/FileHelper.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>

QStringList GlobalFun::thumbnailArguments(const QString& mediaPath, double seconds, double fps,
                                          const QString& outputPath)
{
    // "-ss" ahead of "-i" seeks before decoding; the filter keeps only
    // intra-coded frames and one frame is written.
    return {QStringLiteral("-ss"),
            QString::asprintf("%.2f", seconds),
            QStringLiteral("-i"),
            mediaPath,
            QStringLiteral("-vf"),
            QString::asprintf("select='eq(pict_type\\,I)',setpts='N/(%.2f*TB)'", fps),
            QStringLiteral("-vframes"),
            QStringLiteral("1"),
            // One file of that very name: a "%" in the temporary folder's
            // path is no numbering pattern.
            QStringLiteral("-update"),
            QStringLiteral("1"),
            QStringLiteral("-y"),
            outputPath};
}

namespace {
std::atomic<bool> g_thumbnailsStopped { false };
constexpr int kThumbnailWaitSliceMs = 100;
}

void GlobalFun::stopThumbnailRuns(bool stop)
{
    g_thumbnailsStopped = stop;
}

bool GlobalFun::thumbnailRunsStopped()
{
    return g_thumbnailsStopped.load();
}

QImage GlobalFun::createThumbnail(const QString& mediaPath, double seconds, double fps, bool* timedOut,
                                  const FFmpegTools& tools)
{
    return runThumbnail(mediaPath, seconds, fps, false, timedOut, tools);
}

QImage GlobalFun::createKeyFrameThumbnail(const QString& mediaPath, double seconds, double fps, bool* timedOut,
                                          const FFmpegTools& tools)
{
    return runThumbnail(mediaPath, seconds, fps, true, timedOut, tools);
}

QImage GlobalFun::runThumbnail(const QString& mediaPath, double seconds, double fps, bool keyFrameAtOrBefore,
                               bool* timedOut, const FFmpegTools& tools)
{
    if (timedOut)
        *timedOut = false;
    const QString ffmpeg = tools.ffmpeg();
    if (ffmpeg.isEmpty() || mediaPath.isEmpty())
        return {};

    // Each call writes its own file in the private temporary folder, so two
    // loads at once never read each other's picture; it goes when we return.
    QTemporaryFile output(FileHelper::getTemporaryPath() + QStringLiteral("/thumbnail-XXXXXX.jpg"));
    if (!output.open())
        return {};
    const QString outputPath = QFileInfo(output.fileName()).absoluteFilePath();
    output.close();

    // An absolute input path is always a file to the tool: never standard
    // input ("-") nor a protocol ("name:...").
    const QString input = QFileInfo(mediaPath).absoluteFilePath();

    // Without an exact seek the tool starts at the key frame the seek lands
    // on (at or before the time), so there is always a frame to write.
    const QStringList seek = keyFrameAtOrBefore ? QStringList{QStringLiteral("-noaccurate_seek")} : QStringList{};
    TaskWrapper task(nullptr, QStringList{ffmpeg} + seek + thumbnailArguments(input, seconds, fps, outputPath));
    task.startProcess();
    // A tool that hangs on a file (a stalled network mount, a damaged
    // stream it spins on) never holds the load up for long: it is killed,
    // and the item gets the default picture.
    // A program on its way out (stopThumbnailRuns) does not wait for it
    // either.
    QDeadlineTimer deadline(tools.thumbnailTimeLimitMs);
    bool ended = false;
    while (!(ended = task.waitUntilTaskExit(int(std::min<qint64>(kThumbnailWaitSliceMs, deadline.remainingTime()))))
           && !deadline.hasExpired() && !g_thumbnailsStopped.load()) {
    }
    if (!ended) {
        task.killProcess();
        task.waitUntilTaskExit();
        if (timedOut)
            *timedOut = true;
        return {};
    }

    QImageReader reader(outputPath, "jpeg");
    return reader.read();
}
