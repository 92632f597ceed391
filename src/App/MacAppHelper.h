#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class ZKProductsWindowCtl;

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

    // Launch step: the other-products window opens 2.2 seconds later
    // unless the user turned that off.
    void scheduleProductsAtLaunch();

    void feedbackDown();
    void rateDown();
    void websiteDown();
    void helpClicked();
    // Opens the other-products window (made on first use) while there is a
    // main window.
    void moreProductsDown();
    ZKProductsWindowCtl* recWndCtl() const { return m_recWndCtl.get(); }

    QString bundleID() const { return m_bundleID; }

private:
    QPointer<MainWndController> m_mainWnd;
    QPointer<QAction> m_aboutMenuItem;
    QPointer<QAction> m_hideMenuItem;
    QPointer<QAction> m_quitMenuItem;
    QPointer<QAction> m_helpMenuItem;
    QString m_bundleID;
    std::unique_ptr<ZKProductsWindowCtl> m_recWndCtl;
};
