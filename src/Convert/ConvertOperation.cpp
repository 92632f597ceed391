// The conversion job: running the tool, progress, pause, resume and cancel.
#include "Convert/ConvertOperation.h"

#include "Convert/ConversionJournal.h"
#include "Convert/ScriptBridgeHelper.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/FileHelper.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kLeftTimeCap = 100000.0;
// The share of a new measurement in the time-left estimate.
constexpr double kLeftTimeSmoothing = 0.3;
constexpr size_t kKeptOutputLines = 20;


// Reads "frame=%d" at the very start of the text: blanks after the equals
// sign are skipped, then an optional sign and digits.
std::optional<long long> leadingFrameNumber(const QString& text)
{
    static const QLatin1String prefix("frame=");
    if (!text.startsWith(prefix))
        return std::nullopt;
    qsizetype i = prefix.size();
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype numberStart = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && text.at(i).isDigit() && i - digitsStart < 18)
        ++i;
    if (i == digitsStart)
        return std::nullopt;
    bool ok = false;
    const long long value = text.mid(numberStart, i - numberStart).toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// The media position after the first "time=": eight characters of hours,
// minutes and seconds. Anything else ("N/A", a cut chunk) gives nothing.
std::optional<double> firstTimePosition(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("time="));
    if (at < 0)
        return std::nullopt;
    const QString stamp = text.mid(at + 5, 8);
    static const QRegularExpression pattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    if (!pattern.match(stamp).hasMatch())
        return std::nullopt;
    return GlobalFun::getSecondsByTimeString(stamp);
}

// The tool's own words for an output it could not write. It goes on (and
// may end with status 0) after a failed trailer or close.
bool isWriteFailure(const QString& line)
{
    return line.startsWith(QLatin1String("Error writing trailer of "))
        || line.startsWith(QLatin1String("Error closing file "))
        || line.startsWith(QLatin1String("av_interleaved_write_frame(): "));
}

bool somethingExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name without its extension, and the extension with its dot.
std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return { name, QString() };
    return { name.left(dot), name.mid(dot) };
}

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ConvertOperation::ConvertOperation(std::shared_ptr<LSMedia> media, ToolLimits limits, DesktopServices services)
    : m_item(std::move(media))
    , m_media(m_item)
    , m_limits(std::move(limits))
    , m_services(std::move(services))
{
    m_item->setCvtState(CvtStateWaiting);
    dLastLeftTime = 1000.0;
    noteJournal(false, false);
}

ConvertOperation::~ConvertOperation()
{
    removePassLogs();
    ConversionJournal::shared().jobGone(this);
}

void ConvertOperation::noteJournal(bool withOutput, bool ended)
{
    ConversionJournal& journal = ConversionJournal::shared();
    // The item, not the job's copy of its settings, holds the state; the
    // copy is replaced on the worker thread while the interface may report.
    if (journal.isOpen())
        journal.jobChanged(
            this, m_item->filePath, m_item->cvtState(), withOutput ? m_temporaryPath : QString(), ended);
}

bool ConvertOperation::isEligibleForSync(const LSMedia& media)
{
    return media.eumDestFmtType == DestFmtTypeVideo || media.strOutFileExt.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0
        || media.strOutFileExt.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0;
}

double ConvertOperation::progressTotalSeconds() const
{
    // Without trim options the tool converts the whole file.
    const LSMedia& m = *m_media;
    if (m.dTrimLength > 1.0)
        return m.dTrimLength;
    return m.duration > 0 ? m.duration : m.dTrimLength;
}

void ConvertOperation::takeSettingsSnapshot()
{
    if (m_media != m_item)
        return;
    // Reading the item here is safe: while the run lasts only this job
    // writes it, and only its atomic state, progress and time left.
    auto copy = m_item->copy();
    copy->aspectOption = m_item->aspectOption;
    copy->strProfileName = m_item->strProfileName;
    copy->strProfileType = m_item->strProfileType;
    copy->resultWaterMarkImg = m_item->resultWaterMarkImg;
    m_itemResolution = m_item->strOResolution;
    m_media = std::move(copy);
}

void ConvertOperation::handOverFittedSettings()
{
    if (m_media == m_item)
        return;
    const std::shared_ptr<LSMedia> item = m_item;
    const LSMedia& fitted = *m_media;
    auto apply = [item, before = m_itemResolution, w = fitted.iOWidth, h = fitted.iOHeight,
                     size = fitted.strOResolution, overlay = fitted.resultWaterMarkImg,
                     note = fitted.strTrackNote] {
        // Settings changed meanwhile are the user's and stay.
        if (item->strOResolution == before && item->strOResolution != size) {
            item->iOWidth = w;
            item->iOHeight = h;
            item->strOResolution = size;
        }
        if (item->resultWaterMarkImg.isNull() && !overlay.isNull())
            item->resultWaterMarkImg = overlay;
        // What this run left out of its output.
        item->strTrackNote = note;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
}

void ConvertOperation::main()
{
    const auto journalAtEnd = qScopeGuard([this] { noteJournal(false, true); });
    if (m_userCancelled.load() || isCancelled()) {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_item->setCvtState(CvtStateCanceled);
        return;
    }

    takeSettingsSnapshot();
    // An item that follows the source's size or frame rate is checked with them.
    m_media->followSource();

    // Values no tool run can honour end the job here, with the reason,
    // rather than as a run that fails obscurely or quietly does otherwise.
    if (const std::optional<QString> problem = settingsProblem()) {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        rememberOutput(*problem + QLatin1Char('\n'));
        setFailureMessage(*problem);
        m_item->setCvtState(CvtStateFailed);
        return;
    }

    QStringList args = buildArguments();
    const QString chosenPath = m_outputPath;
    const int reserveError = reserveOutputPath();
    if (reserveError == 0) {
        // The tool writes the hidden file; the list as built (and shown)
        // names the output itself.
        const qsizetype at = args.lastIndexOf(chosenPath);
        if (at > 0)
            args[at] = m_temporaryPath;
    } else {
        if (!wmResultImagePath.isEmpty())
            FileHelper::deleteFileWithPath(wmResultImagePath);
        args.clear();
    }
    if (args.isEmpty()) {
        // The tool could not write there either (missing or read-only folder).
        std::lock_guard lock(m_mutex);
        m_ended = true;
        const QString reason = QString::fromLocal8Bit(std::strerror(reserveError));
        rememberOutput(QStringLiteral("%1: %2\n").arg(m_outputPath, reason));
        const QString folder = QFileInfo(m_outputPath).absolutePath();
        if (reserveError == ENOENT || reserveError == ENOTDIR)
            setFailureMessage(QStringLiteral("The output folder %1 does not exist").arg(folder));
        else if (reserveError == EACCES || reserveError == EPERM || reserveError == EROFS)
            setFailureMessage(QStringLiteral("The output folder %1 is not writable").arg(folder));
        else if (reserveError == ENOSPC || reserveError == EDQUOT)
            setFailureMessage(QStringLiteral("The output disk is full: %1").arg(reason));
        else
            setFailureMessage(QStringLiteral("The output file %1 could not be created: %2").arg(m_outputPath, reason));
        m_item->setCvtState(CvtStateFailed);
        return;
    }

    handOverFittedSettings();
    if (m_firstPass.isEmpty())
        runTool(args);
    else
        runTwoPasses(args);
    removePassLogs();

    if (!wmResultImagePath.isEmpty())
        FileHelper::deleteFileWithPath(wmResultImagePath);
}

void ConvertOperation::runTool(const QStringList& args)
{
    if (!launchTool(args, true))
        return;
    waitForTool();
    finishRun();
}

bool ConvertOperation::launchTool(const QStringList& args, bool freshClock)
{
    std::lock_guard lock(m_mutex);
    if (wraperTask) {
        wraperTask->stopProcess();
        wraperTask.reset();
    }
    if (m_userCancelled.load()) {
        // Cancelled while the arguments were being built (or between two
        // passes): the tool never starts.
        m_ended = true;
        m_item->setCvtState(CvtStateCanceled);
        bIsConverting = false;
        removeOutput();
        return false;
    }
    iExitCode = 0;
    if (freshClock) {
        dLastTime = 0;
        dLastPrg = 0;
        m_hasEstimate = false;
        m_rateStartClock = -1;
        m_rateStartPrg = 0;
        // No figure until one is measured: the row says "Estimating".
        m_item->dLeftTime = -1.0;
        m_clockStartNs = steadyNanoseconds();
        m_pausedTotalNs = 0;
        m_pausedSinceNs = 0;
        m_lastOutputClock = 0;
    } else if (const int64_t since = m_pausedSinceNs.exchange(0)) {
        // Paused as the first pass ended: the second one starts running.
        m_pausedTotalNs += steadyNanoseconds() - since;
    }
    m_stopRequestedNs = 0;
    m_killSent = false;
    m_stalled = false;
    // A runner destroyed with its tool still running gives it the same
    // grace as a stop request.
    wraperTask = std::make_unique<TaskWrapper>(this, args, int(m_limits.stopGraceSeconds * 1000));
    // Set before the launch: a program that cannot start reports its end
    // from inside startProcess.
    m_item->setCvtState(CvtStateConverting);
    bIsConverting = true;
    noteJournal(true, false);
    wraperTask->startProcess();
    return true;
}

void ConvertOperation::waitForTool()
{
    // The runner's callbacks reach this thread only while its event loop
    // runs; the loop runs in slices of the watch interval (a second by
    // default), and the end of the tool ends the current slice at once.
    const int slice = std::max(10, m_limits.watchIntervalMs);
    while (bIsConverting.load()) {
        QEventLoop loop;
        m_waitLoop = &loop;
        QTimer::singleShot(slice, &loop, &QEventLoop::quit);
        loop.exec();
        m_waitLoop = nullptr;
        if (bIsConverting.load())
            watchRunningTool();
    }
}

void ConvertOperation::requestStopLocked()
{
    if (m_stopRequestedNs.load() == 0)
        m_stopRequestedNs = steadyNanoseconds();
    wraperTask->stopProcess();
}

void ConvertOperation::watchRunningTool()
{
    std::lock_guard lock(m_mutex);
    if (!wraperTask || m_ended)
        return;
    if (const int64_t since = m_stopRequestedNs.load()) {
        // A tool that ignores the termination request (or is stuck) is
        // killed, so that the job always ends.
        if (!m_killSent && double(steadyNanoseconds() - since) / 1e9 >= m_limits.stopGraceSeconds) {
            m_killSent = true;
            wraperTask->killProcess();
        }
        return;
    }
    // A paused tool is silent on purpose; its clock stands still meanwhile.
    if (m_pausedSinceNs.load() != 0)
        return;
    const double silent = runningClock() - m_lastOutputClock.load();
    const double limit = m_limits.stallSeconds;
    if (limit > 0 && silent >= limit) {
        m_stalled = true;
        setFailureMessage(
            QStringLiteral("ffmpeg stopped responding: no output for %1 seconds").arg(std::round(silent)));
        requestStopLocked();
    }
}

QString ConvertOperation::exitMessageLocked() const
{
    const int code = iExitCode;
    // The runner reports a program it could not start as a shell would
    // (127 missing, 126 not executable); the file itself tells which.
    const QString program = wraperTask ? wraperTask->arguments().value(0) : QString();
    const QFileInfo programFile(program);
    const bool launchFailed = (code == 127 && !programFile.exists())
        || (code == 126 && (!programFile.isFile() || !programFile.isExecutable()));
    if (launchFailed) {
        if (program.isEmpty())
            return QStringLiteral("ffmpeg could not be started: it is not installed (install the \"ffmpeg\" package)");
        return code == 127 ? QStringLiteral("ffmpeg could not be started: %1 was not found").arg(program)
                           : QStringLiteral("ffmpeg could not be started: %1 is not an executable program").arg(program);
    }
    if (code > 128 && code < 128 + 65) {
        const int signal = code - 128;
        return QStringLiteral("ffmpeg was ended by signal %1 (%2)")
            .arg(signal)
            .arg(QString::fromLocal8Bit(::strsignal(signal)));
    }
    // A full disk is the most common cause of a write failure; it gets its
    // own words.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStringList lines = lastOutputLines();
    const QString writeFailure = writeFailureLine();
    if (!writeFailure.isEmpty())
        lines.prepend(writeFailure);
    for (const QString& line : std::as_const(lines)) {
        if (line.contains(noSpace) || line.contains(QLatin1String("No space left on device")))
            return QStringLiteral("The output disk is full: %1").arg(line);
    }
    if (!writeFailure.isEmpty())
        return QStringLiteral("ffmpeg could not write the output: %1").arg(writeFailure);
    // The source: gone or unreadable since it was loaded, or refused by the
    // tool (damaged, not media).
    const QString source = m_media->filePath;
    const QFileInfo sourceFile(source);
    const QString absoluteSource = sourceFile.absoluteFilePath();
    for (const QString& line : std::as_const(lines)) {
        if (source.isEmpty()
            || !(line.startsWith(absoluteSource + QLatin1Char(':')) || line.startsWith(source + QLatin1Char(':'))))
            continue;
        if (!sourceFile.exists())
            return QStringLiteral("The source file %1 no longer exists").arg(source);
        if (!sourceFile.isReadable())
            return QStringLiteral("The source file %1 cannot be read").arg(source);
        return QStringLiteral("The source file could not be read: %1").arg(line);
    }
    // Settings the encoder or the container does not take.
    static const QLatin1String refusals[] = { QLatin1String("Error while opening encoder"),
        QLatin1String("Unknown encoder"), QLatin1String("Error initializing output stream"),
        QLatin1String("Could not write header"), QLatin1String("Error selecting an encoder"),
        QLatin1String("Invalid argument"), QLatin1String("Error opening output") };
    for (const QString& line : std::as_const(lines)) {
        for (const QLatin1String& refusal : refusals)
            if (line.contains(refusal))
                return QStringLiteral("ffmpeg refused the settings: %1").arg(line);
    }
    return QStringLiteral("ffmpeg failed with exit status %1").arg(code);
}

void ConvertOperation::setFailureMessage(const QString& message)
{
    {
        std::lock_guard lock(m_outputMutex);
        if (!m_failureMessage.isEmpty())
            return;
        m_failureMessage = message;
    }
}

QString ConvertOperation::failureMessage() const
{
    std::lock_guard lock(m_outputMutex);
    return m_failureMessage;
}

bool ConvertOperation::isShortResult(double converted, double expected)
{
    // Container rounding and the last frame's length make small gaps normal.
    return std::isfinite(converted) && std::isfinite(expected) && expected > 1.0 && converted >= 0
        && converted < expected * 0.9 && expected - converted >= 0.5;
}

QString ConvertOperation::shortResultWarning(double converted, double expected)
{
    return QString::asprintf("%.1f s of %.1f s converted: the source may be damaged", converted, expected);
}

QString ConvertOperation::warningMessage() const
{
    std::lock_guard lock(m_outputMutex);
    return m_warningMessage;
}

void ConvertOperation::checkResultLength()
{
    // Only a result the tool reported as complete is measured.
    if (m_userCancelled.load() || iExitCode != 0 || m_stalled.load() || !writeFailureLine().isEmpty())
        return;
    // Measured before the result takes its name.
    const QFileInfo result(m_temporaryPath);
    if (!result.isFile() || result.size() == 0)
        return;
    const LSMedia& m = *m_media;
    double expected = progressTotalSeconds();
    if (m.dTrimLength > 1.0 && m.duration > 0)
        expected = std::min(expected, m.duration - std::max(0.0, m.dTrimStart - m.startTime));
    if (!(expected > 1.0))
        return;
    auto probe = LSMedia::mediaWithPath(m_temporaryPath);
    // A result that cannot be read back is not judged here.
    if (!probe->loadValuesSynchronously() || !(probe->duration > 0))
        return;
    if (isShortResult(probe->duration, expected)) {
        std::lock_guard lock(m_outputMutex);
        m_warningMessage = shortResultWarning(probe->duration, expected);
    }
}

void ConvertOperation::finishRun()
{
    checkResultLength();
    std::unique_ptr<TaskWrapper> runner;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        if (m_userCancelled.load()) {
            m_item->setCvtState(CvtStateCanceled);
            removeOutput();
        } else if (iExitCode != 0 || m_stalled.load()) {
            setFailureMessage(exitMessageLocked());
            removeOutput();
            m_item->setCvtState(CvtStateFailed);
        } else if (!writeFailureLine().isEmpty()) {
            // iExitCode keeps the tool's own status.
            setFailureMessage(exitMessageLocked());
            removeOutput();
            m_item->setCvtState(CvtStateFailed);
        } else if (const QFileInfo result(m_temporaryPath); !result.isFile() || result.size() == 0) {
            // The folder was removed (or the file replaced) while the tool
            // wrote into it: success without a result is a failure.
            setFailureMessage(
                QStringLiteral("ffmpeg reported success, but the output file %1 is missing or empty").arg(m_outputPath));
            removeOutput();
            m_item->setCvtState(CvtStateFailed);
        } else if (const int moveError = moveResultIntoPlace()) {
            const QString folder = QFileInfo(m_outputPath).absolutePath();
            const QString reason = QString::fromLocal8Bit(std::strerror(moveError));
            rememberOutput(QStringLiteral("\n%1 -> %2: %3\n").arg(m_temporaryPath, m_outputPath, reason));
            if (moveError == EEXIST)
                setFailureMessage(
                    QStringLiteral("The output file %1 was created by another program during the conversion; it was "
                                   "left as it is")
                        .arg(m_outputPath));
            else if (moveError == EACCES || moveError == EPERM || moveError == EROFS)
                setFailureMessage(
                    QStringLiteral("The output folder %1 became read-only during the conversion; the result could not "
                                   "be saved")
                        .arg(folder));
            else if (moveError == ENOENT || moveError == ENOTDIR)
                setFailureMessage(QStringLiteral("The output folder %1 no longer exists").arg(folder));
            else
                setFailureMessage(QStringLiteral("The result could not be saved as %1: %2").arg(m_outputPath, reason));
            removeOutput();
            m_item->setCvtState(CvtStateFailed);
        } else {
            m_item->dProgress = 100.0f;
            m_item->dLeftTime = 0.0;
            UserDefaults& defaults = UserDefaults::standardUserDefaults();
            QCoreApplication* app = QCoreApplication::instance();
            if (app && defaults.boolForKey(AppBSyncToiTunesKey) && isEligibleForSync(*m_media)) {
                m_item->setCvtState(CvtStateSyncing);
                QString playlist = defaults.stringForKey(PlaylistNameKey);
                if (playlist.isEmpty())
                    playlist = GlobalFun::getProductName();
                // The hand-over runs on the interface thread; the job does
                // not wait for it.
                QMetaObject::invokeMethod(
                    app,
                    [playlist, path = m_outputPath, root = m_services.musicLibraryRoot] {
                        ScriptBridgeHelper::syncItunesLibrary(playlist, path, root);
                    },
                    Qt::QueuedConnection);
            }
            m_item->setCvtState(CvtStateFinished);
        }
        runner = std::move(wraperTask);
    }
    // The runner goes on the thread that started it, outside any callback.
    runner.reset();
}

QString ConvertOperation::temporaryPathFor(const QString& outputPath)
{
    const QFileInfo info(outputPath);
    const auto parts = splitName(info.fileName());
    QString base = parts.first;
    const QString ext = parts.second;
    // A name the file system does not take loses the end of its base.
    auto name = [&] { return QStringLiteral(".%1 (converting)%2").arg(base, ext); };
    while (QFile::encodeName(name()).size() > NAME_MAX && !base.isEmpty()) {
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    }
    return info.path() + QLatin1Char('/') + name();
}

int ConvertOperation::reserveOutputPath()
{
    // Creating the hidden file at once claims the output name: a parallel
    // job (or another run of the program) that chose the same free name
    // finds it taken and goes on to the next one, "name(1)", "name(2)"...
    const QString chosen = m_outputPath;
    const QFileInfo info(chosen);
    const auto [base, ext] = splitName(info.fileName());
    for (int n = 0; n < 1000; ++n) {
        const QString candidate
            = n == 0 ? chosen : QStringLiteral("%1/%2(%3)%4").arg(info.path(), base).arg(n).arg(ext);
        if (somethingExists(candidate))
            continue;
        const QString temporary = temporaryPathFor(candidate);
        const int fd
            = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno ? errno : EIO;
        }
        ::close(fd);
        // A job that held this claim may have put its result under the name
        // between the look above and the claim: its rename frees the claim
        // and fills the name at once, so a second look sees it.
        if (somethingExists(candidate)) {
            ::unlink(QFile::encodeName(temporary).constData());
            continue;
        }
        m_outputPath = candidate;
        m_temporaryPath = temporary;
        m_outputReserved = true;
        return 0;
    }
    return EEXIST;
}

void ConvertOperation::removeOutput()
{
    if (m_outputReserved && !m_temporaryPath.isEmpty() && !QFile::remove(m_temporaryPath)) {
        // A folder made read-only keeps its entries: the unfinished file is
        // at least emptied.
        const QFileInfo info(m_temporaryPath);
        if (info.isFile() && !info.isSymLink()) {
            QFile file(m_temporaryPath);
            const bool emptied = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            rememberOutput(QStringLiteral("\nThe unfinished output file %1 could not be removed%2\n")
                    .arg(m_temporaryPath, emptied ? QStringLiteral("; it was emptied") : QString()));
        }
    }
    m_outputReserved = false;
}

int ConvertOperation::moveResultIntoPlace()
{
    const QByteArray from = QFile::encodeName(m_temporaryPath);
    const QByteArray to = QFile::encodeName(m_outputPath);
    // Never over a file that took the name meanwhile: the user's files stay.
    int error = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        m_outputReserved = false;
        return 0;
    }
    error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without that rename: a second name, then the hidden
        // one goes. Linking fails too when the name is taken.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            m_outputReserved = false;
            return 0;
        }
        error = errno;
    }
    return error ? error : EIO;
}

void ConvertOperation::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended) {
            m_userCancelled = true;
            if (wraperTask) {
                // A stopped process cannot act on the termination request.
                if (m_item->cvtState() == CvtStatePaused)
                    wraperTask->resume();
                m_item->setCvtState(CvtStateCanceled);
                requestStopLocked();
            } else {
                m_item->setCvtState(CvtStateCanceled);
                bIsConverting = false;
                noteJournal(false, false);
            }
        }
    }
    // Marks the operation itself, so that a waiting job is never started.
    Operation::cancel();
}

void ConvertOperation::pause()
{
    std::lock_guard lock(m_mutex);
    if (!wraperTask || m_ended || m_item->cvtState() != CvtStateConverting)
        return;
    m_item->setCvtState(CvtStatePaused);
    m_pausedSinceNs = steadyNanoseconds();
    wraperTask->suspend();
    noteJournal(false, false);
}

void ConvertOperation::resume()
{
    std::lock_guard lock(m_mutex);
    if (!wraperTask || m_ended || m_item->cvtState() != CvtStatePaused)
        return;
    m_item->setCvtState(CvtStateConverting);
    if (const int64_t since = m_pausedSinceNs.exchange(0))
        m_pausedTotalNs += steadyNanoseconds() - since;
    wraperTask->resume();
    noteJournal(false, false);
}

double ConvertOperation::runningClock() const
{
    // Lock-free: the runner's callbacks read it while the interface thread
    // may hold m_mutex to pause or cancel.
    const int64_t since = m_pausedSinceNs.load();
    const int64_t now = since ? since : steadyNanoseconds();
    return double(now - m_clockStartNs.load() - m_pausedTotalNs.load()) / 1e9;
}

qint64 ConvertOperation::toolProcessId() const
{
    std::lock_guard lock(m_mutex);
    return wraperTask ? wraperTask->processId() : 0;
}

void ConvertOperation::processStarted()
{
    bIsConverting = true;
}

void ConvertOperation::processFinished() { }

void ConvertOperation::launcherDidTerminatedWithCode(int code)
{
    iExitCode = code;
    bIsConverting = false;
    if (m_waitLoop)
        m_waitLoop->quit();
}

void ConvertOperation::appendOutput(const QString& output)
{
    if (output.isEmpty())
        return;
    const double clock = runningClock();
    m_lastOutputClock = clock;
    rememberOutput(output);
    handleOutput(output, clock);
}

void ConvertOperation::handleOutput(const QString& text, double clock)
{
    if (text.isEmpty())
        return;
    const LSMedia& m = *m_media;
    const double total = progressTotalSeconds();
    double ratio = 0;
    if (producesAudioOnly()) {
        const std::optional<double> position = firstTimePosition(text);
        if (!position || !(total > 0))
            return;
        ratio = *position / total;
    } else {
        if (!text.contains(QLatin1String("frame=")))
            return;
        const std::optional<long long> frames = leadingFrameNumber(text);
        if (!frames || *frames == 0)
            return;
        const double expected = m.vOFps * total;
        if (!(expected > 0) || !std::isfinite(expected))
            return;
        ratio = double(*frames) / expected;
    }
    if (!std::isfinite(ratio))
        return;
    // A probed length that is too short must not run the bar past its end.
    const double p = overallProgress(std::clamp(ratio * 100.0, 0.0, 100.0));
    m_item->dProgress = static_cast<float>(p);

    if (p >= 100.0) {
        m_item->dLeftTime = 0.0;
        return;
    }
    // The rate is measured over the run so far (the running clock leaves
    // paused time out), from the first reading on, so that the tool's
    // start-up does not count as slow progress.
    if (m_rateStartClock < 0) {
        m_rateStartClock = clock;
        m_rateStartPrg = p;
    }
    const double elapsed = clock - m_rateStartClock;
    const double done = p - m_rateStartPrg;
    if (!(elapsed >= 1.0) || !(done >= 0.1)) {
        if (!m_hasEstimate.load())
            m_item->dLeftTime = -1.0;
        return;
    }
    const double measured = std::min((100.0 - p) * elapsed / done, kLeftTimeCap);
    double left = measured;
    if (m_hasEstimate.load()) {
        // Smoothed: the last estimate, counted down by the time since, moves
        // part of the way toward the new measurement.
        const double predicted = std::max(0.0, dLastLeftTime - (clock - dLastTime));
        left = predicted + kLeftTimeSmoothing * (measured - predicted);
    }
    m_item->dLeftTime = left;
    dLastPrg = p;
    dLastTime = clock;
    dLastLeftTime = left;
    m_hasEstimate = true;
}

void ConvertOperation::rememberOutput(const QString& text)
{
    // Progress lines end with a carriage return, messages with a line feed.
    std::lock_guard lock(m_outputMutex);
    QString pending = m_partialLine + text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        const QString line = pending.mid(start, i - start).trimmed();
        if (m_writeFailureLine.isEmpty() && isWriteFailure(line))
            m_writeFailureLine = line;
        if (!line.isEmpty()) {
            m_lastLines.push_back(line);
            if (m_lastLines.size() > kKeptOutputLines)
                m_lastLines.pop_front();
        }
        start = i + 1;
    }
    m_partialLine = pending.mid(start);
    if (m_partialLine.size() > 4096)
        m_partialLine = m_partialLine.right(4096);
}

QString ConvertOperation::writeFailureLine() const
{
    std::lock_guard lock(m_outputMutex);
    if (m_writeFailureLine.isEmpty() && isWriteFailure(m_partialLine.trimmed()))
        return m_partialLine.trimmed();
    return m_writeFailureLine;
}

QStringList ConvertOperation::lastOutputLines() const
{
    std::lock_guard lock(m_outputMutex);
    QStringList lines(m_lastLines.begin(), m_lastLines.end());
    const QString rest = m_partialLine.trimmed();
    if (!rest.isEmpty())
        lines << rest;
    while (lines.size() > qsizetype(kKeptOutputLines))
        lines.removeFirst();
    return lines;
}
