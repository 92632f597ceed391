#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QString>

#include <deque>
#include <optional>

// The end-of-run notification. One process-wide instance per bus; only the
// newest notification it posted stays on screen.
class ZKLocalNotificationMgr
{
public:
    // The instance that posts on `bus` (nothing: the session bus), told
    // apart by the connection's name. Created once, even when first asked
    // for from two threads at once; it lives as long as the process.
    static ZKLocalNotificationMgr& sharedMgr(const std::optional<QDBusConnection>& bus = std::nullopt);

    // Posts a notification whose text is the title (none: an empty text)
    // under the application's name, with the default sound, after
    // withdrawing the one posted before. The subtitle is not shown.
    // Returns at once: the calls go out asynchronously, in the order posted,
    // on the calling thread's event loop (the interface thread's).
    void postWithTitle(const QString& title, const QString& subTitle);
    // The id of the notification on screen, 0 for none (or none known yet).
    quint32 lastNotificationId();

private:
    explicit ZKLocalNotificationMgr(std::optional<QDBusConnection> bus) : m_bus(std::move(bus)) {}
    void postNext();
    ZKLocalNotificationMgr(const ZKLocalNotificationMgr&) = delete;
    ZKLocalNotificationMgr& operator=(const ZKLocalNotificationMgr&) = delete;

    QMutex m_mutex;
    const std::optional<QDBusConnection> m_bus;
    quint32 m_lastId = 0;   // the notification on screen, 0 for none
    std::deque<QString> m_waiting; // texts posted while one is under way
    bool m_posting = false;
};
