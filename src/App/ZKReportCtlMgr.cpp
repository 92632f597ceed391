/*
 * Keeps usage events and crash reports in files under the user's state folder. installCrashHandler
 * prepares, ahead of time, everything crashHandler reads (the open folder descriptor, the header
 * text, an alternate stack and a warmed-up unwinder), so the handler only formats numbers into
 * fixed buffers and writes. The shared manager's mutex guards the started flag and the secret;
 * events are appended only after registWithAppIdentitifier has started the service.
 */
#include "App/ZKReportCtlMgr.h"

#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ----------------------------------------------------------- crash handler --
// Filled once by installCrashHandler; the handler only reads them.
int g_crashFolderFd = -1;
// Report header "<product> <version> crash report\n", cut to fit with its terminator.
char g_header[256];
// Length of the header without the terminator, so the handler needs no strlen.
size_t g_headerLength = 0;
// The signals that get a report; crashHandler names each of them.
constexpr int kCrashSignals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL };
// Size of the alternate signal stack, allocated once.
constexpr size_t kAltStackSize = 64 * 1024;
// Set on the first entry, so a crash inside the handler skips the report and goes straight to the
// default action.
volatile sig_atomic_t g_inHandler = 0;

// Appends a decimal number; async-signal-safe.
size_t appendNumber(char* out, size_t at, size_t capacity, unsigned long long value)
{
    // Digits are collected least significant first and copied back reversed: 407 is gathered as
    // "704" and written as "407". Copying stops one short of capacity to leave room for the
    // terminator; the new end index is returned so calls chain.
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value && count < sizeof digits);
    // A value whose digits do not fit is cut after its leading digits.
    while (count && at + 1 < capacity)
        out[at++] = digits[--count];
    out[at] = '\0';
    return at;
}

size_t appendText(char* out, size_t at, size_t capacity, const char* text)
{
    // Copies until the text ends or only the terminator's place is left.
    while (*text && at + 1 < capacity)
        out[at++] = *text++;
    out[at] = '\0';
    return at;
}

// Repeats partial writes until all is written; an error or a zero-byte write ends it silently.
void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        // Any other signal is reported just as "signal".
        return "signal";
    }
}

void crashHandler(int signal)
{
    // A signal that arrives while a report is being written skips the report and only gets the
    // default action.
    if (!g_inHandler) {
        g_inHandler = 1;
        const unsigned long long now = (unsigned long long)::time(nullptr);
        const unsigned long long pid = (unsigned long long)::getpid();
        char name[96];
        // Name built from seconds since the epoch and the pid: time 1234 and pid 56 give
        // "crash-1234-56.txt".
        size_t at = appendText(name, 0, sizeof name, "crash-");
        at = appendNumber(name, at, sizeof name, now);
        at = appendText(name, at, sizeof name, "-");
        at = appendNumber(name, at, sizeof name, pid);
        appendText(name, at, sizeof name, ".txt");

        // Opened relative to the folder descriptor kept from installCrashHandler; O_EXCL makes the
        // open fail, so no report is written, when a file of that name exists.
        const int fd = ::openat(g_crashFolderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[160];
            writeAll(fd, g_header, g_headerLength);
            size_t n = appendText(line, 0, sizeof line, "signal: ");
            n = appendNumber(line, n, sizeof line, (unsigned long long)signal);
            n = appendText(line, n, sizeof line, " (");
            n = appendText(line, n, sizeof line, signalName(signal));
            n = appendText(line, n, sizeof line, ")\npid: ");
            n = appendNumber(line, n, sizeof line, pid);
            n = appendText(line, n, sizeof line, "\ntime: ");
            n = appendNumber(line, n, sizeof line, now);
            n = appendText(line, n, sizeof line, "\n\nbacktrace:\n");
            writeAll(fd, line, n);
            void* frames[128];
            // At most 128 frames; backtrace_symbols_fd writes them straight to the file without
            // allocating.
            const int count = ::backtrace(frames, 128);
            ::backtrace_symbols_fd(frames, count, fd);
            ::fsync(fd);
            ::close(fd);
        }
    }
    // Let the signal end the process as it would have without us.
    struct sigaction standard { };
    // Resetting to SIG_DFL before raise() makes the repeated signal take its default action (core
    // dump or termination) once the handler returns, instead of coming back here.
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

} // namespace

bool ZKReportCtlMgr::installCrashHandler(const QString& folder)
{
    // Creates the folder and any missing parents; failure means no handler is installed.
    if (!QDir().mkpath(folder))
        return false;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A repeated call moves reports to the new folder and closes the old descriptor.
    if (g_crashFolderFd >= 0)
        ::close(g_crashFolderFd);
    g_crashFolderFd = fd;

    // The header is fixed here because building a QString inside the handler would allocate.
    const QByteArray header = QStringLiteral("%1 %2 crash report\n")
                                  .arg(GlobalFun::getProductName(), GlobalFun::getAppBuildVersion())
                                  .toUtf8()
                                  .left(sizeof g_header - 1);
    std::memcpy(g_header, header.constData(), size_t(header.size()));
    g_header[header.size()] = '\0';
    g_headerLength = size_t(header.size());

    // The first backtrace() loads the unwinder (which allocates); do it now,
    // not inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // A stack of its own, so a stack overflow can still be reported.
    static void* altStack = nullptr;
    // The stack is allocated and registered on the first call only; sigaltstack sets it for the
    // calling thread.
    if (!altStack) {
        altStack = ::malloc(kAltStackSize);
        stack_t stack {};
        stack.ss_sp = altStack;
        stack.ss_size = kAltStackSize;
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action { };
    action.sa_handler = crashHandler;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK makes the handler run on the alternate stack; the empty mask blocks no other
    // signals during it.
    action.sa_flags = SA_ONSTACK;
    for (int signal : kCrashSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

// ----------------------------------------------------------------- service --

ZKReportCtlMgr& ZKReportCtlMgr::sharedMgr()
{
    // A function-local static is initialised exactly once, even under races.
    static ZKReportCtlMgr instance;
    return instance;
}

QString ZKReportCtlMgr::stateFolder()
{
    // XDG_STATE_HOME counts only when set and absolute; "state" or an unset variable give
    // ~/.local/state/trelvio.
    QString base = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/trelvio");
}

QString ZKReportCtlMgr::eventsFilePath()
{
    return stateFolder() + QStringLiteral("/events.jsonl");
}

QString ZKReportCtlMgr::crashFolder()
{
    return stateFolder() + QStringLiteral("/crashes");
}

bool ZKReportCtlMgr::sendingAllowed()
{
    return UserDefaults::standardUserDefaults().boolForKey(ZKReportSendingAllowedKey);
}

void ZKReportCtlMgr::registWithAppIdentitifier(const QString& secret)
{
    // The secret changes on every call; only the first call installs the crash handler and the
    // feedback handler.
    QMutexLocker lock(&m_mutex);
    m_secret = secret;
    if (m_started)
        return;
    m_started = true;
    installCrashHandler(crashFolder());
    WebActions::setFeedbackHandler([] { ZKReportCtlMgr::sharedMgr().showFeedBackWindow(); });
}

bool ZKReportCtlMgr::reportEventID(const QString& name, const QVariantMap& params)
{
    QMutexLocker lock(&m_mutex);
    // Events before the service starts, or with an empty name, are refused, not queued.
    if (!m_started || name.isEmpty())
        return false;
    // The folder is created on each event, so a deleted folder comes back.
    if (!QDir().mkpath(stateFolder()))
        return false;
    QJsonObject record;
    record.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    record.insert(QStringLiteral("event"), name);
    record.insert(QStringLiteral("version"), GlobalFun::getAppBuildVersion());
    record.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(params));
    QFile file(eventsFilePath());
    // Append mode keeps earlier lines; the file is created on the first event and then limited to
    // owner read and write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One compact JSON object per line; QJsonObject writes its keys in sorted order (event,
    // params, time, version).
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // True only when the whole line, newline included, was written.
    return file.write(line) == line.size();
}

void ZKReportCtlMgr::showFeedBackWindow()
{
    Workspace::sharedWorkspace().openURL(QUrl(ZKContactPageURL));
}
