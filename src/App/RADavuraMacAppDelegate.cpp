/*
 * Carries the application's launch, reopen, open-files and quit steps. Launch runs in two calls:
 * applicationWillFinishLaunching fetches the online configuration and registers reporting;
 * applicationDidFinishLaunching builds preferences once, enables their menu item and checks for
 * ffmpeg. Quitting goes through requestQuit: applicationShouldTerminate may ask while conversions
 * remain, then the list and settings are saved before the application quits. The window comes from
 * the AppController, held by guarded pointer.
 */
#include "App/RADavuraMacAppDelegate.h"

#include "App/AppController.h"
#include "App/MacAppHelper.h"
#include "App/ZKReportCtlMgr.h"
#include "Common/WindowController/ConvertWndCtl.h"
#include "Common/WindowController/MainWndController.h"
#include "Online/ZKConfigManager.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"

#include <QAction>
#include <QApplication>

namespace {
RADavuraMacAppDelegate* g_sharedDelegate = nullptr;
}

RADavuraMacAppDelegate::RADavuraMacAppDelegate(AppController* appController, MacAppHelper* helper, QObject* parent)
    : QObject(parent), m_appController(appController), m_helper(helper)
{
    g_sharedDelegate = this;
    // Signals are connected only if the controller already has a main window at construction.
    if (MainWndController* main = window()) {
        connect(main, &MainWndController::preferencesRequested, this, &RADavuraMacAppDelegate::preferenceDown);
        connect(main, &MainWndController::quitRequested, this, &RADavuraMacAppDelegate::requestQuit);
    }
}

RADavuraMacAppDelegate::~RADavuraMacAppDelegate()
{
    // Cleared only while this is still the shared delegate.
    if (g_sharedDelegate == this)
        g_sharedDelegate = nullptr;
}

RADavuraMacAppDelegate* RADavuraMacAppDelegate::sharedDelegate()
{
    return g_sharedDelegate;
}

MainWndController* RADavuraMacAppDelegate::window() const
{
    return m_appController ? m_appController->wndCtlMain() : nullptr;
}

void RADavuraMacAppDelegate::applicationWillFinishLaunching()
{
    ZKConfigManager::sharedInstance().getOnlineConfig();
    ZKReportCtlMgr::sharedMgr().registWithAppIdentitifier(ZKReportAppSecret);
}

void RADavuraMacAppDelegate::applicationDidFinishLaunching()
{
    // The flag is shared with preferenceDown, so the build runs once, whichever comes first.
    if (!m_preferencesBuilt && m_buildPreferences) {
        m_preferencesBuilt = true;
        m_buildPreferences();
    }
    if (MainWndController* main = window())
        main->preferencesMenuItem()->setEnabled(bool(m_showPreferences));
    warnIfFFmpegIsMissing();
}

bool RADavuraMacAppDelegate::warnIfFFmpegIsMissing()
{
    // A found path means no alert and false.
    if (!ZKUtils::getFFMpegPath().isEmpty())
        return false;
    // Nothing can be converted without it: one alert at launch says so.
    AlertRequest request;
    request.title = tr("ffmpeg was not found");
    request.message = tr("Trelvio 3 converts with the ffmpeg program, which is not installed or not on the "
                         "search path. Install the \"ffmpeg\" package with your distribution's package "
                         "manager, then start Trelvio 3 again.");
    request.defaultButton = tr("OK");
    request.window = window();
    AlertPanel::runModal(request);
    return true;
}

bool RADavuraMacAppDelegate::applicationShouldHandleReopen()
{
    // Uses the shared main window controller rather than window().
    if (MainWndController* main = MainWndController::sharedMainWndController())
        main->showMainWindow();
    return true;
}

void RADavuraMacAppDelegate::applicationOpenFiles(const QStringList& paths)
{
    MainWndController* main = window();
    // Files arriving while the window is fully transparent are dropped, not kept for later.
    if (!main || main->windowOpacity() == 0.0)
        return;
    main->loadFromDockWithPaths(paths, 0);
}

bool RADavuraMacAppDelegate::applicationShouldTerminate()
{
    int pending = 0;
    // The hook takes precedence; with no hook and no existing queue window, pending stays 0.
    if (m_pendingConversions)
        pending = m_pendingConversions();
    else if (ConvertWndCtl* queue = ConvertWndCtl::existingConvertWndCtl())
        pending = queue->queueConvertTask().operationCount();
    // Zero or a negative count lets quitting proceed without asking.
    if (pending <= 0)
        return true;
    return ConvertWndCtl::confirmUnfinished(window());
}

void RADavuraMacAppDelegate::applicationWillTerminate()
{
    if (MainWndController* main = window())
        main->flushSavedList();
    UserDefaults::standardUserDefaults().synchronize();
}

void RADavuraMacAppDelegate::requestQuit()
{
    // A refusal leaves everything running and unsaved.
    if (!applicationShouldTerminate())
        return;
    applicationWillTerminate();
    // The list and settings are saved before the event loop is asked to end.
    QApplication::quit();
}

void RADavuraMacAppDelegate::preferenceDown()
{
    if (!m_preferencesBuilt && m_buildPreferences) {
        m_preferencesBuilt = true;
        m_buildPreferences();
    }
    if (m_showPreferences)
        m_showPreferences();
}
