// A look at a video's fields (ffmpeg's idet) when its file does not say
// whether it is interlaced.
#include "Media/LSMediaLoader.h"

#include "Convert/TaskWrapper.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int kWaitSliceMs = 100;
// Pictures looked at: a few seconds of video.
constexpr int kLookFrames = 120;

class OutputCollector : public TaskWrapperController
{
public:
    void appendOutput(const QString& output) override
    {
        // idet prints its summary at the end; only the tail is kept.
        text += output;
        if (text.size() > 64 * 1024)
            text = text.right(32 * 1024);
    }
    QString text;
};

} // namespace

::eumFieldLook LSMediaLoader::fieldLookFromIdetOutput(const QString& output)
{
    static const QRegularExpression line(QStringLiteral(
        R"(Multi frame detection:\s*TFF:\s*(\d+)\s*BFF:\s*(\d+)\s*Progressive:\s*(\d+)\s*Undetermined:\s*(\d+))"));
    QRegularExpressionMatchIterator it = line.globalMatch(output);
    QRegularExpressionMatch last;
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return FieldLookFailed;
    const qint64 tff = last.captured(1).toLongLong();
    const qint64 bff = last.captured(2).toLongLong();
    const qint64 progressive = last.captured(3).toLongLong();
    // Interlaced when most decided pictures show combing, and enough of them.
    const qint64 interlaced = tff + bff;
    if (interlaced >= 5 && interlaced > progressive)
        return tff >= bff ? FieldLookTopFirst : FieldLookBottomFirst;
    if (interlaced + progressive == 0)
        return FieldLookFailed;
    return FieldLookProgressive;
}

void LSMediaLoader::lookAtFields(LSMedia& media, const FFmpegTools& tools)
{
    if (!media.needsFieldLook())
        return;
    const QString ffmpeg = tools.ffmpeg();
    if (ffmpeg.isEmpty())
        return;
    // A few seconds from a quarter into the clip (titles and black leaders
    // say little), at most a minute in.
    const double at = media.duration > 8 ? std::min(media.duration / 4, 60.0) : 0.0;
    const QStringList args { ffmpeg, QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
        QStringLiteral("-ss"), QString::asprintf("%.2f", at), QStringLiteral("-i"),
        QFileInfo(media.filePath).absoluteFilePath(), QStringLiteral("-map"), QStringLiteral("0:v:0"),
        QStringLiteral("-an"), QStringLiteral("-sn"), QStringLiteral("-dn"), QStringLiteral("-vf"),
        QStringLiteral("idet"), QStringLiteral("-frames:v"), QString::number(kLookFrames), QStringLiteral("-f"),
        QStringLiteral("null"), QStringLiteral("-") };
    OutputCollector output;
    TaskWrapper task(&output, args);
    task.startProcess();
    // Like the thumbnail run: a tool that hangs on the file is killed, and
    // the look counts as failed.
    QDeadlineTimer deadline(tools.fieldLookTimeLimitMs);
    bool ended = false;
    while (!(ended = task.waitUntilTaskExit(int(std::min<qint64>(kWaitSliceMs, deadline.remainingTime()))))
        && !deadline.hasExpired() && !GlobalFun::thumbnailRunsStopped()) {
    }
    if (!ended) {
        task.killProcess();
        task.waitUntilTaskExit();
        media.eumFieldLook = FieldLookFailed;
        return;
    }
    media.eumFieldLook = fieldLookFromIdetOutput(output.text);
}
