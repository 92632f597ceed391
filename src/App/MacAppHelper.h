#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include "Common/WindowController/MainWndController.h"
#include <QAction>

// The application-menu titles and the web pages of the product (help,
// website, feedback). The latest instance made is the shared one.
class MacAppHelper : public QObject
{
    Q_OBJECT
public:
    explicit MacAppHelper(QObject* parent = nullptr);
    ~MacAppHelper() override;
    static MacAppHelper* sharedInstance();

    // Takes the window's application-menu items and names them.
    void setMainWnd(MainWndController* main);
    // The window title and "About %@", "Hide %@", "Quit %@", "%@ Help".
    void updateAppTitle();

    void feedbackDown();
    void rateDown();
    void websiteDown();
    void helpClicked();

    QString bundleID() const { return m_bundleID; }

    static QUrl homePageUrl();
    static QUrl aboutPageUrl();
    static QUrl contactPageUrl();
    static QUrl userGuideUrl();
    static QUrl productPageUrl();

private:
    QPointer<MainWndController> m_mainWnd;
    QPointer<QAction> m_aboutMenuItem;
    QPointer<QAction> m_hideMenuItem;
    QPointer<QAction> m_quitMenuItem;
    QPointer<QAction> m_helpMenuItem;
    QString m_bundleID;
};
