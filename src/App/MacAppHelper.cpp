/*
 * Names the main window's title and its about, hide, quit and help actions after the product name,
 * and forwards the help, website, feedback and rate requests to WebActions. setMainWnd records the
 * window and those actions in guarded pointers and connects its web-page signals. The
 * other-products window is made on first use, optionally opened after a delay at launch.
 */
#include "App/MacAppHelper.h"

#include "Online/WebActions.h"
#include "Online/ZKProductsWindowCtl.h"
#include "Common/WindowController/MainWndController.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAction>
#include <QTimer>

namespace {
MacAppHelper* g_sharedHelper = nullptr;
}  // namespace

MacAppHelper::MacAppHelper(QObject* parent) : QObject(parent), m_bundleID(GlobalFun::bundleID())
{
    // The latest constructed instance becomes the shared one.
    g_sharedHelper = this;
}

MacAppHelper::~MacAppHelper()
{
    // Cleared only while this is still the shared instance.
    if (g_sharedHelper == this)
        g_sharedHelper = nullptr;
}

MacAppHelper* MacAppHelper::sharedInstance()
{
    return g_sharedHelper;
}

void MacAppHelper::setMainWnd(MainWndController* main)
{
    m_mainWnd = main;
    if (main) {
        m_aboutMenuItem = main->aboutMenuItem();
        m_hideMenuItem = main->hideMenuItem();
        m_quitMenuItem = main->quitMenuItem();
        m_helpMenuItem = main->helpMenuItem();
        connect(main, &MainWndController::onlineHelpRequested, this, &MacAppHelper::helpClicked);
        connect(main, &MainWndController::websiteRequested, this, &MacAppHelper::websiteDown);
        connect(main, &MainWndController::feedbackRequested, this, &MacAppHelper::feedbackDown);
        connect(main, &MainWndController::moreProductsRequested, this, &MacAppHelper::moreProductsDown);
    }
    updateAppTitle();
}

void MacAppHelper::updateAppTitle()
{
    const QString product = GlobalFun::getProductName();
    // Guarded pointers become null once their objects are deleted, so removed items are skipped.
    if (m_mainWnd)
        m_mainWnd->setWindowTitle(product);
    if (m_aboutMenuItem)
        m_aboutMenuItem->setText(tr("About %1").arg(product));
    if (m_hideMenuItem)
        m_hideMenuItem->setText(tr("Hide %1").arg(product));
    if (m_quitMenuItem)
        m_quitMenuItem->setText(tr("Quit %1").arg(product));
    if (m_helpMenuItem)
        m_helpMenuItem->setText(tr("%1 Help").arg(product));
}

void MacAppHelper::scheduleProductsAtLaunch()
{
    // The timer is tied to this object, so it does not fire after the helper is destroyed.
    if (ZKProductsWindowCtl::showAtLaunch())
        QTimer::singleShot(2200, this, &MacAppHelper::moreProductsDown);
}

void MacAppHelper::feedbackDown()
{
    WebActions::feedbackDown();
}

void MacAppHelper::rateDown()
{
    WebActions::rateDown();
}

void MacAppHelper::websiteDown()
{
    WebActions::websiteDown();
}

void MacAppHelper::helpClicked()
{
    WebActions::helpClicked();
}

void MacAppHelper::moreProductsDown()
{
    // Without a main window the products window is neither made nor shown.
    if (!m_mainWnd)
        return;
    if (!m_recWndCtl)
        m_recWndCtl = std::make_unique<ZKProductsWindowCtl>();
    m_recWndCtl->showWindow();
}
