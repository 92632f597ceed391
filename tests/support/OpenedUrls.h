#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace TestSupport {

// While it lives, every location the program hands to the desktop (a web
// page, a folder, a mail address, a software-centre page) is recorded here
// instead of being opened: it is the handler of those schemes in Qt's own
// table (QDesktopServices::setUrlHandler), which QDesktopServices::openUrl
// asks before the desktop.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "record");
    }
    ~OpenedUrls() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

    Q_INVOKABLE void record(const QUrl& url) { urls << url; }

private:
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("mailto"),
                QStringLiteral("appstream")};
    }
};

}  // namespace TestSupport
