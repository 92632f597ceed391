/*
 * Posts and withdraws desktop notifications by D-Bus calls to the notification service on the
 * connection given at construction. The blocking post asks for the server's capabilities once,
 * caches the answer in m_serverReadsMarkup, then sends Notify and returns the id from the reply.
 * postAsync chains the same two calls through pending-call watchers, asks for the capabilities on
 * every post and leaves the cache alone. close and closeAsync send CloseNotification, and in every
 * path an id of 0 means no notification.
 */
#include "Platform/UserNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Notification servers answer at once; this only bounds a server that hangs.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(const QDBusConnection& bus)
    : m_bus(bus)
{
}

bool UserNotificationCenter::serverReadsMarkup()
{
    // Only the first call waits on the bus; later calls reuse the cached answer. A failed or empty
    // reply is cached as false, so the body then goes unescaped for the rest of this object's
    // life.
    if (!m_serverReadsMarkup) {
        const QDBusMessage reply = m_bus.call(call(QStringLiteral("GetCapabilities")), QDBus::Block, kCallTimeoutMs);
        m_serverReadsMarkup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                              && reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    }
    return *m_serverReadsMarkup;
}

namespace {

QDBusMessage notifyCall(const QString& title, const QString& shownBody)
{
    // The urgency is wrapped as a uchar so that it travels as a D-Bus byte rather than an int.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("io.trelvio.Trelvio3")},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
    };
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // The arguments follow the positional order of Notify; replaces_id 0 asks for a new
    // notification instead of replacing an existing one.
    notify << QStringLiteral("Trelvio 3")       // app_name
           << quint32(0)                        // replaces_id
           << QStringLiteral("trelvio")         // app_icon
           << title << shownBody
           << QStringList()                     // actions
           << hints
           << qint32(-1);                       // expire_timeout: the server's default
    return notify;
}

// Runs `then` with the reply of an asynchronous call, on the calling thread.
void whenAnswered(const QDBusPendingCall& pending, std::function<void(const QDBusMessage& reply)> then)
{
    // The watcher has no parent. The lambda deletes it after its single run, and using the watcher
    // as the context ties the slot to the thread that created it.
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* w) {
                         then(w->reply());
                         w->deleteLater();
                     });
}

}  // namespace

void UserNotificationCenter::postAsync(const QString& title, const QString& body, std::function<void(quint32)> done)
{
    if (!m_bus.isConnected()) {
        if (done)
            done(0);
        return;
    }
    // The connection is copied because both lambdas run after this call has returned, possibly
    // after this object is gone; neither lambda touches this.
    QDBusConnection bus = m_bus;
    whenAnswered(m_bus.asyncCall(call(QStringLiteral("GetCapabilities")), kCallTimeoutMs),
                 [bus, title, body, done](const QDBusMessage& caps) mutable {
                     const bool markup = caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty()
                                         && caps.arguments().constFirst().toStringList().contains(
                                             QStringLiteral("body-markup"));
                     // The capability check is repeated for every async post instead of reading
                     // m_serverReadsMarkup. A failed check sends the body unescaped.
                     whenAnswered(bus.asyncCall(notifyCall(title, markup ? body.toHtmlEscaped() : body),
                                                kCallTimeoutMs),
                                  [done](const QDBusMessage& reply) {
                                      const bool ok = reply.type() == QDBusMessage::ReplyMessage
                                                      && !reply.arguments().isEmpty();
                                      if (done)
                                          done(ok ? reply.arguments().constFirst().toUInt() : 0);
                                  });
                 });
}

void UserNotificationCenter::closeAsync(quint32 id)
{
    // Id 0 is what a failed post returns, so there is nothing to withdraw. The empty lambda only
    // lets the watcher clean itself up.
    if (id == 0 || !m_bus.isConnected())
        return;
    QDBusMessage closeCall = call(QStringLiteral("CloseNotification"));
    closeCall << id;
    whenAnswered(m_bus.asyncCall(closeCall, kCallTimeoutMs), [](const QDBusMessage&) {});
}

quint32 UserNotificationCenter::post(const QString& title, const QString& body)
{
    if (!m_bus.isConnected())
        return 0;
    // A server that reads markup in the body would take "<" or "&" of a file
    // name for a tag; escaped, the text shows as given.
    const QString shownBody = serverReadsMarkup() ? body.toHtmlEscaped() : body;
    const QDBusMessage reply = m_bus.call(notifyCall(title, shownBody), QDBus::Block, kCallTimeoutMs);
    // An error reply, a timeout after kCallTimeoutMs and a reply without arguments all come back
    // as 0.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().toUInt();
}

bool UserNotificationCenter::close(quint32 id)
{
    if (id == 0 || !m_bus.isConnected())
        return false;
    QDBusMessage closeCall = call(QStringLiteral("CloseNotification"));
    closeCall << id;
    const QDBusMessage reply = m_bus.call(closeCall, QDBus::Block, kCallTimeoutMs);
    // Any non-error reply counts as success; the reply's arguments are not read.
    return reply.type() == QDBusMessage::ReplyMessage;
}
