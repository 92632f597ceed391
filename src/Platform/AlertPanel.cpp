/*
 * Keeps both presenters in file-level globals behind one mutex and routes alerts to them. runModal
 * and open copy the presenter under the lock and call the copy after releasing it. Without a
 * presenter, the alert is printed to standard error and is either answered with the default button
 * or returned as an UnshownAlert.
 */
#include "Platform/AlertPanel.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>

namespace {

QMutex g_mutex;
AlertPanel::Handler g_presenter;
AlertPanel::OpenHandler g_openPresenter;

// An open alert with nobody to show it to: it keeps its message, and is
// taken down by whoever opened it.
class UnshownAlert : public OpenAlert
{
public:
    explicit UnshownAlert(const AlertRequest& request)
        : m_message(request.message)
    {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(request.title), qPrintable(request.message));
    }
    void setMessage(const QString& message) override { m_message = message; }
    QString message() const override { return m_message; }
    // It never emits answered, so a dismiss from whoever holds it is the only way it goes away.
    void dismiss() override { deleteLater(); }

private:
    QString m_message;
};

}  // namespace

int AlertPanel::runModal(const AlertRequest& request)
{
    Handler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_presenter;
    }
    // Called outside the lock, so a presenter may set a presenter or raise another alert without
    // deadlocking on the non-recursive mutex.
    if (handler)
        return handler(request);
    std::fprintf(stderr, "%s\n%s\n", qPrintable(request.title), qPrintable(request.message));
    return AlertDefaultReturn;
}

void AlertPanel::runInformational(const QString& title, const QString& message, QObject* window)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.defaultButton = QCoreApplication::translate("AlertPanel", "OK");
    request.style = AlertRequest::Style::Informational;
    request.window = window;
    runModal(request);
}

OpenAlert* AlertPanel::open(const AlertRequest& request)
{
    OpenHandler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_openPresenter;
    }
    if (handler) {
        // A presenter that returns null also falls back to the unshown alert, so the caller always
        // receives an object.
        if (OpenAlert* alert = handler(request))
            return alert;
    }
    return new UnshownAlert(request);
}

void AlertPanel::setOpenPresenter(OpenHandler presenter)
{
    QMutexLocker lock(&g_mutex);
    g_openPresenter = std::move(presenter);
}

void AlertPanel::setPresenter(Handler presenter)
{
    QMutexLocker lock(&g_mutex);
    g_presenter = std::move(presenter);
}

bool AlertPanel::hasPresenter()
{
    QMutexLocker lock(&g_mutex);
    // Only the modal presenter is checked; an open presenter alone gives false.
    return bool(g_presenter);
}
