// Black-bar detection: ffmpeg's "cropdetect" on short spots of the item, and
// the rule that turns the spots' answers into one crop rectangle.
#include "Convert/CropDetector.h"

#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKUtils.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Enough of a run's output to find its last lines.
constexpr qsizetype kOutputKept = 64 * 1024;

// The n-th (from 1) smallest of the values.
int nthSmallest(QList<int> values, int n)
{
    std::sort(values.begin(), values.end());
    return values.at(std::clamp(n, 1, int(values.size())) - 1);
}

QString lastLine(const QString& output)
{
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

CropDetector::CropDetector(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<CropDetector::Result>();
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (!m_task)
            return;
        m_timedOut = true;
        m_task->killProcess();
    });
}

CropDetector::~CropDetector()
{
    cancel();
}

int CropDetector::sampleTimeLimitMs() const
{
    return m_tools.cropSampleTimeLimitMs > 0 ? m_tools.cropSampleTimeLimitMs : 20000;
}

QList<double> CropDetector::samplePositions(double start, double length, int count)
{
    QList<double> times;
    if (count < 1)
        return times;
    if (!std::isfinite(start))
        start = 0;
    if (!std::isfinite(length) || length < 0)
        length = 0;
    for (int i = 0; i < count; ++i)
        times << start + length * (i + 0.5) / count;
    return times;
}

QStringList CropDetector::sampleArguments(const QString& path, int streamIndex, double seek)
{
    // "-ss" before "-i" seeks in the input; without accurate seeking the
    // frames are taken from the key frame found, so nothing is decoded only
    // to be dropped. The limit is a share of the full range (24 of 255 in 8
    // bits), so deeper formats are measured alike; reset=0 makes each line
    // the bright area of all the run's frames so far.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-noaccurate_seek"),
            QStringLiteral("-ss"),
            QString::asprintf("%.3f", std::max(0.0, std::isfinite(seek) ? seek : 0.0)),
            QStringLiteral("-i"),
            path,
            QStringLiteral("-map"),
            streamIndex >= 0 ? QStringLiteral("0:%1").arg(streamIndex) : QStringLiteral("0:v:0"),
            QStringLiteral("-an"),
            QStringLiteral("-sn"),
            QStringLiteral("-dn"),
            QStringLiteral("-vf"),
            QStringLiteral("cropdetect=limit=0.094:round=2:skip=0:reset=0"),
            QStringLiteral("-frames:v"),
            QString::number(kFramesPerSample),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

CropDetector::Sample CropDetector::parseSample(const QString& output, const QSize& frame)
{
    static const QRegularExpression cropLine(QStringLiteral("crop=(-?\\d+):(-?\\d+):(-?\\d+):(-?\\d+)"));
    Sample sample;
    QRegularExpressionMatchIterator it = cropLine.globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        ++sample.lines;
        const int w = match.captured(1).toInt();
        const int h = match.captured(2).toInt();
        const int x = match.captured(3).toInt();
        const int y = match.captured(4).toInt();
        // All-black frames give negative sizes: no picture seen (yet).
        QRect rect(x, y, w, h);
        if (frame.isValid())
            rect = rect.intersected(QRect(QPoint(0, 0), frame));
        sample.picture = (w > 0 && h > 0 && !rect.isEmpty()) ? std::optional<QRect>(rect) : std::nullopt;
    }
    return sample;
}

CropDetector::Result CropDetector::chooseCrop(const QList<Sample>& samples, const QSize& frame)
{
    Result result;
    QList<QRect> pictures;
    int lines = 0;
    for (const Sample& s : samples) {
        lines += s.lines;
        if (s.picture)
            pictures << *s.picture;
    }
    if (pictures.isEmpty()) {
        if (lines == 0) {
            result.reason = QStringLiteral("no picture could be read from the file");
            return result;
        }
        result.kind = Result::Kind::NoBars;
        result.reason = QStringLiteral("every sampled frame is black");
        return result;
    }

    // Dark and fading scenes only show part of the picture, so they give
    // smaller rectangles; the bars stay black in every frame. Each edge is
    // therefore the outermost one that at least two samples reach (one when
    // fewer than three samples show a picture): dark spots never pull the
    // crop into the picture as long as two spots are bright, and one flash or
    // caption in a bar does not keep that bar.
    const int agree = pictures.size() >= 3 ? 2 : 1;
    QList<int> lefts, tops, rights, bottoms;
    for (const QRect& r : std::as_const(pictures)) {
        lefts << r.x();
        tops << r.y();
        rights << -(r.x() + r.width());
        bottoms << -(r.y() + r.height());
    }
    const int W = frame.width() > 0 ? frame.width() : -nthSmallest(rights, 1);
    const int H = frame.height() > 0 ? frame.height() : -nthSmallest(bottoms, 1);
    // Even sizes and offsets (chroma is halved in most formats), rounded
    // inwards so that no line of a bar stays.
    const int left = (std::max(0, nthSmallest(lefts, agree)) + 1) & ~1;
    const int top = (std::max(0, nthSmallest(tops, agree)) + 1) & ~1;
    const int right = std::min(W, -nthSmallest(rights, agree)) & ~1;
    const int bottom = std::min(H, -nthSmallest(bottoms, agree)) & ~1;
    const QRect crop(left, top, right - left, bottom - top);

    const bool barsSeen = left > kNoBarsTolerance || top > kNoBarsTolerance || W - right > kNoBarsTolerance
        || H - bottom > kNoBarsTolerance;
    if (crop.width() < 2 || crop.height() < 2 || !barsSeen) {
        result.kind = Result::Kind::NoBars;
        result.reason = QStringLiteral("the picture fills the frame");
        return result;
    }
    result.kind = Result::Kind::Found;
    result.crop = crop;
    return result;
}

bool CropDetector::start(const LSMedia& media, const FFmpegTools& tools)
{
    if (m_running)
        return false;
    ++m_generation;
    m_running = true;
    m_samples.clear();
    m_next = 0;
    m_tools = tools;
    m_ffmpeg = m_tools.ffmpeg();
    // An absolute path is always a file to the tool: never standard input
    // ("-") nor a protocol ("name:...").
    m_path = QFileInfo(media.filePath).absoluteFilePath();
    m_streamIndex = media.videoStreamIndex;
    m_frame = QSize(media.pixWidth, media.pixHeight);

    // The spots lie in the part that is converted (a trim of a second or
    // less converts the whole file); "-ss" counts from the file's first time
    // stamp.
    double start = media.dTrimStart;
    double length = media.dTrimLength;
    if (!(length > 1.0)) {
        start = media.startTime;
        length = media.duration;
    }
    m_seeks.clear();
    for (const double t : samplePositions(start, length))
        m_seeks << t - media.startTime;

    Result early;
    if (media.isAudioOnly() || media.pixWidth <= 0 || media.pixHeight <= 0)
        early.reason = QStringLiteral("the item has no picture");
    else if (m_ffmpeg.isEmpty())
        early.reason = QStringLiteral("ffmpeg was not found");
    else if (media.filePath.isEmpty())
        early.reason = QStringLiteral("the item has no file");
    if (!early.reason.isEmpty()) {
        const unsigned generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, early] {
                if (generation == m_generation && m_running)
                    finish(early);
            },
            Qt::QueuedConnection);
        return true;
    }
    runNextSample();
    return true;
}

void CropDetector::cancel()
{
    ++m_generation;
    m_running = false;
    m_limit.stop();
    if (m_task) {
        m_task->killProcess();
        m_task.reset();
    }
}

void CropDetector::runNextSample()
{
    if (m_next >= m_seeks.size()) {
        finish(chooseCrop(m_samples, m_frame));
        return;
    }
    m_output.clear();
    m_exitCode = 0;
    m_timedOut = false;
    m_task = std::make_unique<TaskWrapper>(
        this, QStringList {m_ffmpeg} + sampleArguments(m_path, m_streamIndex, m_seeks.at(m_next)));
    ++m_next;
    m_limit.start(sampleTimeLimitMs());
    m_task->startProcess();
}

void CropDetector::appendOutput(const QString& output)
{
    m_output += output;
    if (m_output.size() > kOutputKept)
        m_output.remove(0, m_output.size() - kOutputKept);
}

void CropDetector::launcherDidTerminatedWithCode(int code)
{
    m_exitCode = code;
    // The runner is not destroyed inside its own callback.
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_generation && m_running)
                sampleDidEnd();
        },
        Qt::QueuedConnection);
}

void CropDetector::sampleDidEnd()
{
    m_limit.stop();
    m_task.reset();
    Result failure;
    if (m_timedOut) {
        failure.reason = QStringLiteral("ffmpeg did not finish reading the file within %1 s")
                             .arg(std::max(1, sampleTimeLimitMs() / 1000));
    } else if (m_exitCode == 127) {
        failure.reason = QStringLiteral("ffmpeg was not found");
    } else if (m_exitCode == 126) {
        failure.reason = QStringLiteral("ffmpeg cannot be run");
    } else if (m_exitCode != 0) {
        // ffmpeg names the input before its complaint: the reason is enough.
        QString line = lastLine(m_output);
        if (line.startsWith(m_path + QLatin1String(": ")))
            line = line.mid(m_path.size() + 2);
        failure.reason = line.isEmpty()
            ? QStringLiteral("ffmpeg could not read the file (exit status %1)").arg(m_exitCode)
            : QStringLiteral("ffmpeg could not read the file: %1").arg(line);
    }
    if (!failure.reason.isEmpty()) {
        finish(failure);
        return;
    }
    m_samples << parseSample(m_output, m_frame);
    runNextSample();
}

void CropDetector::finish(const Result& result)
{
    m_running = false;
    m_limit.stop();
    m_task.reset();
    emit finished(result);
}

CropDetector::Result CropDetector::detect(const LSMedia& media, const FFmpegTools& tools)
{
    CropDetector detector;
    Result result;
    QEventLoop loop;
    connect(&detector, &CropDetector::finished, &loop, [&](const Result& r) {
        result = r;
        loop.quit();
    });
    detector.start(media, tools);
    if (detector.isRunning())
        loop.exec();
    return result;
}
