/*
 * Sends suspend, power-off and inhibit calls to logind over the given bus. Suspend and power-off
 * are sent without waiting for a reply. The inhibit calls take a reply carrying a file descriptor,
 * duplicate it, and wrap the copy in a SleepInhibitor. That object owns the copy and closes it on
 * release, destruction or move-assignment, and the inhibitor lasts as long as the descriptor stays
 * open.
 */
#include "Platform/PowerManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
// The "who" argument of every inhibitor, sent together with the caller's "why".
const QString kWho = QStringLiteral("Trelvio 3");
// logind answers Inhibit at once; this only bounds a bus that hangs.
constexpr int kInhibitTimeoutMs = 5000;

}  // namespace

// The source is left at -1, so its destructor closes nothing and only one object owns the
// descriptor.
PowerManager::SleepInhibitor::SleepInhibitor(SleepInhibitor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

PowerManager::SleepInhibitor& PowerManager::SleepInhibitor::operator=(SleepInhibitor&& other) noexcept
{
    // The self-check keeps a move onto itself from closing the descriptor it would then keep.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void PowerManager::SleepInhibitor::release()
{
    // Resetting to -1 makes a second release, and the destructor after it, do nothing.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

PowerManager::PowerManager(const QDBusConnection& bus)
    : m_bus(bus)
{
}

bool PowerManager::sendManagerCall(const QString& method)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // interactive: let polkit ask the user when the session may not do it alone.
    call << true;
    // The answer is of no use: nothing is examined after the request.
    return m_bus.send(call);
}

bool PowerManager::suspend()
{
    return sendManagerCall(QStringLiteral("Suspend"));
}

bool PowerManager::powerOff()
{
    return sendManagerCall(QStringLiteral("PowerOff"));
}

namespace {

PowerManager::SleepInhibitor inhibitorFromReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!descriptor.isValid())
        return {};
    // The reply owns its descriptor and closes it with the message; keep our own.
    const int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    // F_DUPFD_CLOEXEC makes a copy that is not inherited across exec, so a program started later
    // does not keep the inhibitor alive. A failed copy gives an invalid handle.
    return fd >= 0 ? PowerManager::SleepInhibitor(fd) : PowerManager::SleepInhibitor();
}

}  // namespace

void PowerManager::inhibitIdleSleepAsync(const QString& why, std::function<void(SleepInhibitor)> done)
{
    // Without descriptor passing the handle in the reply cannot arrive, so the call is not made.
    // `done` then runs before this function returns, not from the event loop.
    if (!m_bus.isConnected() || !(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        if (done)
            done({});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    // The arguments are what, who, why and mode; "block" holds off idle sleep outright for as long
    // as the descriptor stays open.
    call << QStringLiteral("idle:sleep") << kWho << why << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kInhibitTimeoutMs));
    // The watcher is its own context object, so the lambda runs on the thread the watcher lives on
    // and deletes it once the handle has been passed on.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         SleepInhibitor held = inhibitorFromReply(w->reply());
                         if (done)
                             done(std::move(held));
                         w->deleteLater();
                     });
}

PowerManager::SleepInhibitor PowerManager::inhibitIdleSleep(const QString& why)
{
    if (!m_bus.isConnected() || !(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << kWho << why << QStringLiteral("block");
    // Blocks the calling thread for up to kInhibitTimeoutMs. A timeout or an error reply is not a
    // ReplyMessage and gives an invalid handle.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kInhibitTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!descriptor.isValid())
        return {};
    // The reply owns its descriptor and closes it with the message; keep our own.
    const int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    return fd >= 0 ? SleepInhibitor(fd) : SleepInhibitor();
}
