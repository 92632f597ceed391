#include "App/MacAppHelper.h"

#include "App/ZKReportCtlMgr.h"
#include "Common/WindowController/MainWndController.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAction>
#include "Platform/Workspace.h"

namespace {
MacAppHelper* g_sharedHelper = nullptr;

void openPage(const QUrl& url)
{
    Workspace::sharedWorkspace().openURL(url);
}
}  // namespace

MacAppHelper::MacAppHelper(QObject* parent) : QObject(parent), m_bundleID(GlobalFun::bundleID())
{
    g_sharedHelper = this;
}

MacAppHelper::~MacAppHelper()
{
    if (g_sharedHelper == this)
        g_sharedHelper = nullptr;
}

MacAppHelper* MacAppHelper::sharedInstance()
{
    return g_sharedHelper;
}

QUrl MacAppHelper::homePageUrl()
{
    return QUrl(QStringLiteral("https://www.trelvio.io/"));
}

QUrl MacAppHelper::aboutPageUrl()
{
    return QUrl(QStringLiteral("https://www.trelvio.io/about/"));
}

QUrl MacAppHelper::contactPageUrl()
{
    return QUrl(QStringLiteral("https://www.trelvio.io/contact/"));
}

QUrl MacAppHelper::userGuideUrl()
{
    return QUrl(QStringLiteral("https://www.trelvio.io/guide/"));
}

QUrl MacAppHelper::productPageUrl()
{
    return QUrl(QStringLiteral("https://www.trelvio.io/download/"));
}

void MacAppHelper::setMainWnd(MainWndController* main)
{
    m_mainWnd = main;
    if (main) {
        m_aboutMenuItem = main->aboutMenuItem();
        m_hideMenuItem = main->hideMenuItem();
        m_quitMenuItem = main->quitMenuItem();
        m_helpMenuItem = main->helpMenuItem();
        connect(main, &MainWndController::helpRequested, this, &MacAppHelper::helpClicked);
        connect(main, &MainWndController::websiteRequested, this, &MacAppHelper::websiteDown);
        connect(main, &MainWndController::feedbackRequested, this, &MacAppHelper::feedbackDown);
    }
    updateAppTitle();
}

void MacAppHelper::updateAppTitle()
{
    const QString product = GlobalFun::getProductName();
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

void MacAppHelper::feedbackDown()
{
    ZKReportCtlMgr::sharedMgr()->showFeedBackWindow();
}

void MacAppHelper::rateDown()
{
    openPage(productPageUrl());
}

void MacAppHelper::websiteDown()
{
    openPage(homePageUrl());
}

void MacAppHelper::helpClicked()
{
    openPage(userGuideUrl());
}
