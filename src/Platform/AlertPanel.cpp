#include "Platform/AlertPanel.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>

namespace {

QMutex g_mutex;
AlertPanel::Handler g_presenter;
AlertPanel::Handler g_responder;

}  // namespace

int AlertPanel::runModal(const AlertRequest& request)
{
    Handler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_responder ? g_responder : g_presenter;
    }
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

void AlertPanel::setPresenter(Handler presenter)
{
    QMutexLocker lock(&g_mutex);
    g_presenter = std::move(presenter);
}

bool AlertPanel::hasPresenter()
{
    QMutexLocker lock(&g_mutex);
    return bool(g_presenter);
}

void AlertPanel::setResponder(Handler responder)
{
    QMutexLocker lock(&g_mutex);
    g_responder = std::move(responder);
}

bool AlertPanel::hasResponder()
{
    QMutexLocker lock(&g_mutex);
    return bool(g_responder);
}
