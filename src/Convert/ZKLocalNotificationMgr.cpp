#include "Convert/ZKLocalNotificationMgr.h"

#include "Platform/UserNotificationCenter.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QMutexLocker>

ZKLocalNotificationMgr& ZKLocalNotificationMgr::sharedMgr()
{
    static ZKLocalNotificationMgr instance;
    return instance;
}

void ZKLocalNotificationMgr::postWithTitle(const QString& title, const QString& subTitle)
{
    Q_UNUSED(subTitle);
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.push_back(title);
        if (m_posting)
            return; // goes out when the one under way is answered
        m_posting = true;
        generation = m_generation;
    }
    postNext(generation);
}

void ZKLocalNotificationMgr::postNext(quint64 generation)
{
    QString text;
    quint32 previous = 0;
    std::optional<QDBusConnection> bus;
    {
        QMutexLocker lock(&m_mutex);
        if (generation != m_generation)
            return;
        if (m_waiting.empty()) {
            m_posting = false;
            return;
        }
        text = m_waiting.front();
        m_waiting.pop_front();
        previous = m_lastId;
        m_lastId = 0;
        bus = m_testBus;
    }
    UserNotificationCenter center(bus ? *bus : QDBusConnection::sessionBus());
    center.closeAsync(previous);
    center.postAsync(GlobalFun::getProductName(), text, [this, generation](quint32 id) {
        {
            QMutexLocker lock(&m_mutex);
            if (generation != m_generation)
                return;
            m_lastId = id;
        }
        postNext(generation);
    });
}

quint32 ZKLocalNotificationMgr::lastNotificationId()
{
    QMutexLocker lock(&m_mutex);
    return m_lastId;
}

void ZKLocalNotificationMgr::setSessionBusForTesting(const std::optional<QDBusConnection>& bus)
{
    ZKLocalNotificationMgr& mgr = sharedMgr();
    QMutexLocker lock(&mgr.m_mutex);
    mgr.m_testBus = bus;
    mgr.m_lastId = 0;
    mgr.m_waiting.clear();
    mgr.m_posting = false;
    ++mgr.m_generation;
}
