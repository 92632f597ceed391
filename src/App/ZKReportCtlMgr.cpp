#include "App/ZKReportCtlMgr.h"

#include "App/MacAppHelper.h"

#include "Platform/Workspace.h"

ZKReportCtlMgr* ZKReportCtlMgr::sharedMgr()
{
    static ZKReportCtlMgr* instance = new ZKReportCtlMgr;
    return instance;
}

QString ZKReportCtlMgr::applicationSecret()
{
    return QStringLiteral("6f1c2a4e-93b7-4d1a-8e55-2b7c9d0e4f13");
}

void ZKReportCtlMgr::registWithAppIdentitifier(const QString& secret)
{
    m_secret = secret;
}

void ZKReportCtlMgr::reportEventID(const QString&, const QVariantMap&)
{
}

void ZKReportCtlMgr::showFeedBackWindow()
{
    Workspace::sharedWorkspace().openURL(MacAppHelper::contactPageUrl());
}
