// Loading speed and memory: 500 generated clips through the main window's
// real loading flow (folder listing, unique names, the background loader
// with its probing and thumbnails, insertion into the list), against one
// ffprobe run plus one thumbnail ffmpeg run per file in the same program.
//
// Prints
//   FIGURE load_items_per_sec_ratio <ratio> x target >= 1
//   FIGURE load_peak_rss_mb <value> MB target < 300
// where ratio is our items per second over the reference's, and the memory
// is the process's peak resident size (VmHWM) with the 500 items loaded.
#include "Common/WindowController/MainWndController.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kItems = 500;
constexpr int kReferenceSample = 40;

// A few distinct 4-second clips with a key frame every second, then hard
// links to reach the count (copies where links are not possible).
QStringList makeClips(const QString& dir)
{
    const QString ffmpeg = ZKUtils::getFFMpegPath();
    const QStringList sources{"testsrc2=size=640x360:rate=25:duration=4", "mandelbrot=size=640x360:rate=25",
                              "smptehdbars=size=640x360:rate=25:duration=4", "rgbtestsrc=size=640x360:rate=25:duration=4",
                              "cellauto=size=640x360:rate=25"};
    const QStringList exts{"mp4", "mkv", "mov", "mp4", "mkv"};
    QStringList distinct;
    for (int i = 0; i < sources.size(); ++i) {
        const QString path = QStringLiteral("%1/source%2.%3").arg(dir).arg(i).arg(exts[i]);
        if (!QFileInfo::exists(path)) {
            QProcess p;
            p.start(ffmpeg, {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", sources[i], "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=4", "-t", "4", "-c:v", "libx264", "-preset", "ultrafast",
                             "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                std::fprintf(stderr, "# could not make %s\n", qPrintable(path));
                QFile::remove(path);
                continue;
            }
        }
        distinct << path;
    }
    const QString folder = dir + QStringLiteral("/list");
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kItems && !distinct.isEmpty(); ++i) {
        const QString& source = distinct[i % distinct.size()];
        const QString path = QStringLiteral("%1/clip%2.%3").arg(folder).arg(i, 3, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(source).suffix());
        if (!QFileInfo::exists(path) && ::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(source, path);
        files << path;
    }
    return files;
}

double referenceItemsPerSecond(const QStringList& files, const QString& scratch)
{
    const QString ffmpeg = ZKUtils::getFFMpegPath();
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    const int n = std::min<int>(kReferenceSample, files.size());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i) {
        QProcess probe;
        probe.start(ffprobe, {"-v", "error", "-show_format", "-show_streams", "-of", "json", files[i]});
        probe.waitForFinished(60000);
        probe.readAllStandardOutput();
        QProcess thumb;
        const QString out = QStringLiteral("%1/ref%2.jpg").arg(scratch).arg(i);
        thumb.start(ffmpeg, GlobalFun::thumbnailArguments(files[i], 2.0, 24.0, out));
        thumb.waitForFinished(60000);
        QFile::remove(out);
    }
    return n / (timer.elapsed() / 1000.0);
}

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and the saved list of this run stay out of the user's home.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    FFMpegInit();
    // No alert presenter: an alert is written to the standard error stream
    // and answered with its default button.

    const QString dir = QDir::tempPath() + QStringLiteral("/trelvio-bench-load-v1");
    QDir().mkpath(dir);
    const QStringList files = makeClips(dir);
    if (files.size() != kItems) {
        std::fprintf(stderr, "# could not make the clips\n");
        return 1;
    }

    MainWndController window;
    QElapsedTimer timer;
    timer.start();
    window.iCurInsertIndex = 0;
    window.loadMediasWithPaths({dir + QStringLiteral("/list")});
    while (window.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = timer.elapsed() / 1000.0;
    if (window.mediasCount() != kItems) {
        std::fprintf(stderr, "# loaded %d of %d items\n", window.mediasCount(), kItems);
        return 1;
    }
    const double ours = kItems / seconds;
    const double rss = peakRssMb();
    const int concurrency = LSMediaLoader().concurrency();

    QTemporaryDir scratch;
    const double reference = referenceItemsPerSecond(files, scratch.path());
    std::printf("# %d items in %.1f s (%.1f items/s, %d at once); reference %.1f items/s on %d files\n", kItems,
                seconds, ours, concurrency, reference, kReferenceSample);
    std::printf("FIGURE load_items_per_sec_ratio %.2f x target >= 1\n", ours / reference);
    std::printf("FIGURE load_peak_rss_mb %.0f MB target < 300\n", rss);
    return 0;
}
