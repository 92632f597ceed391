// How far the time-left estimate of a conversion is from the time it really
// took: one conversion of a clip of even complexity (a test pattern, so every
// second costs the encoder about the same), sampled ten times a second. At
// 10 %, 25 % and 50 % of the run the estimate shown is compared with the
// time that was then really left.
//   FIGURE timeleft_error_at_10pct <percent> % target <= 10
//   FIGURE timeleft_error_at_25pct <percent> % target <= 10
//   FIGURE timeleft_error_at_50pct <percent> % target <= 10
#include "Convert/ConvertOperation.h"
#include "Media/LSMedia.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/ZKUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Sample {
    double t; // seconds since the job was queued
    double progress;
    double left; // below 0: no estimate yet
};

double now(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ffmpeg = ZKUtils::getFFMpegPath();
    if (!dir.isValid() || ffmpeg.isEmpty()) {
        std::fprintf(stderr, "no temporary folder or no ffmpeg\n");
        return 1;
    }
    // 60 s at 25 frames/s, made with a fast encoder; the run encodes it with
    // H.264 at a larger size, which takes some tens of seconds.
    const double seconds = 60;
    const QString clip = dir.filePath("even.mp4");
    QProcess make;
    make.start(ffmpeg,
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(seconds), "-f", "lavfi", "-i",
            QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac", clip });
    if (!make.waitForFinished(300000) || make.exitCode() != 0) {
        std::fprintf(stderr, "could not make the clip: %s\n", make.readAllStandardError().constData());
        return 1;
    }

    auto m = std::make_shared<LSMedia>();
    m->filePath = clip;
    m->duration = seconds;
    m->pixWidth = 640;
    m->pixHeight = 360;
    m->display_aspect_ratio = { 16, 9 };
    m->strOutFileName = "out";
    m->strOutFileExt = "mp4";
    m->vOVCodecName = "libx264";
    m->dVOBitrate = 2000;
    m->iOWidth = 1280;
    m->iOHeight = 720;
    m->strOResolution = "1280*720";
    m->vOFps = 25;
    m->vOACodecName = "aac";
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    m->dTrimLength = seconds;

    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    OperationQueue queue;
    auto op = std::make_shared<ConvertOperation>(m);
    op->setOutputFolders(out, out);
    const auto start = std::chrono::steady_clock::now();
    queue.addOperation(op);
    std::vector<Sample> samples;
    while (!op->isFinished()) {
        if (m->cvtState() == CvtStateConverting)
            samples.push_back({ now(start), double(m->dProgress.load()),
                op->hasTimeLeftEstimate() ? m->dLeftTime.load() : -1.0 });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double end = now(start);
    if (m->cvtState() != CvtStateFinished) {
        std::fprintf(stderr, "the conversion did not finish: %s\n", qPrintable(op->failureMessage()));
        return 1;
    }
    std::fprintf(stderr, "conversion took %.1f s, %zu samples\n", end, samples.size());

    int status = 0;
    for (const int percent : { 10, 25, 50 }) {
        const Sample* at = nullptr;
        for (const Sample& s : samples)
            if (s.progress >= percent && s.left >= 0) {
                at = &s;
                break;
            }
        if (!at) {
            std::fprintf(stderr, "no estimate at %d %%\n", percent);
            status = 1;
            continue;
        }
        const double real = end - at->t;
        const double error = std::fabs(at->left - real) / real * 100.0;
        std::fprintf(stderr, "at %d %% (%.1f s): estimate %.1f s, really %.1f s\n", percent, at->t, at->left, real);
        std::printf("FIGURE timeleft_error_at_%dpct %.1f %% target <= 10\n", percent, error);
    }
    return status;
}
