#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class AppController;
class MacAppHelper;
#include "Common/WindowController/MainWndController.h"

// The application's answers to the desktop: start-up steps, files handed
// over by a second launch, bringing the window back, and quitting (with a
// confirmation while conversions are queued).
class RADavuraMacAppDelegate : public QObject
{
    Q_OBJECT
public:
    RADavuraMacAppDelegate(AppController* appController, MacAppHelper* helper, QObject* parent = nullptr);
    ~RADavuraMacAppDelegate() override;
    static RADavuraMacAppDelegate* sharedDelegate();

    MainWndController* window() const;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // At launch: when the ffmpeg program cannot be found, one alert says so
    // and names the package to install. True when it warned.
    bool warnIfFFmpegIsMissing();
    // Closing the main window leaves the application running.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Brings the main window to the front.
    bool applicationShouldHandleReopen();
    // Files opened from outside (a second launch): loaded at the top of the
    // list, unless the main window is fully transparent (full-screen preview).
    void applicationOpenFiles(const QStringList& paths);
    // Whether quitting may go ahead now (asks while conversions remain).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Quits when applicationShouldTerminate agrees.
    void requestQuit();

    // Shows the preferences window.
    void preferenceDown();
    // The preferences window: built once when launching has finished, shown
    // by the Preferences menu item.
    void setPreferencesWindow(std::function<void()> buildAtLaunch, std::function<void()> show)
    {
        m_buildPreferences = std::move(buildAtLaunch);
        m_showPreferences = std::move(show);
    }
    // How many conversions are queued or running (the shared queue window
    // answers unless a hook is set).
    void setPendingConversionsHook(std::function<int()> hook) { m_pendingConversions = std::move(hook); }

private:
    QPointer<AppController> m_appController;
    QPointer<MacAppHelper> m_helper;
    std::function<void()> m_buildPreferences;
    std::function<void()> m_showPreferences;
    bool m_preferencesBuilt = false;
    std::function<int()> m_pendingConversions;
};
