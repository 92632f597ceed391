/*
 * Sends end-of-run notifications one at a time. postWithTitle queues the text and calls postNext
 * only when no post is running. postNext takes the oldest text, closes the previous notification
 * and posts the new one; the post's callback stores the new id and calls postNext again, so the
 * chain empties the queue and then clears m_posting. m_mutex guards the queue, m_posting and
 * m_lastId, and is released before any call to the notification center.
 */
#include "Convert/ZKLocalNotificationMgr.h"

#include "Platform/UserNotificationCenter.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QMutexLocker>

#include <map>
#include <memory>

ZKLocalNotificationMgr& ZKLocalNotificationMgr::sharedMgr(const std::optional<QDBusConnection>& bus)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<ZKLocalNotificationMgr>> instances;
    // With no bus the key is the empty name, so every caller that passes nothing shares one
    // instance.
    const QString key = bus ? bus->name() : QString();
    QMutexLocker lock(&mutex);
    std::unique_ptr<ZKLocalNotificationMgr>& instance = instances[key];
    if (!instance)
        instance.reset(new ZKLocalNotificationMgr(bus));
    return *instance;
}

void ZKLocalNotificationMgr::postWithTitle(const QString& title, const QString& subTitle)
{
    Q_UNUSED(subTitle);
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.push_back(title);
        if (m_posting)
            return; // goes out when the one under way is answered
        m_posting = true;
    }
    postNext();
}

void ZKLocalNotificationMgr::postNext()
{
    QString text;
    quint32 previous = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_waiting.empty()) {
            m_posting = false;
            return;
        }
        text = m_waiting.front();
        m_waiting.pop_front();
        previous = m_lastId;
        // Zeroed before the close, so lastNotificationId gives 0 until the new post's callback
        // stores its id.
        m_lastId = 0;
    }
    UserNotificationCenter center(m_bus ? *m_bus : QDBusConnection::sessionBus());
    center.closeAsync(previous);
    center.postAsync(GlobalFun::getProductName(), text, [this](quint32 id) {
        {
            QMutexLocker lock(&m_mutex);
            m_lastId = id;
        }
        postNext();
    });
}

quint32 ZKLocalNotificationMgr::lastNotificationId()
{
    QMutexLocker lock(&m_mutex);
    return m_lastId;
}
