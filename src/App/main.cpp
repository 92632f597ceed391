// trelvio: the desktop application.
#include "App/AlertPresenter.h"
#include "App/AppController.h"
#include "App/AppInstanceChannel.h"
#include "App/MacAppHelper.h"
#include "App/RADavuraMacAppDelegate.h"
#include "App/Translations.h"
#include "App/UnfinishedConversions.h"
#include "Common/WindowController/MainWndController.h"
#include "Convert/ConversionJournal.h"
#include "Media/MediaListStore.h"
#include "Platform/AlertPanel.h"
#include "Platform/UnixSignalWatcher.h"
#include "Platform/UserDefaults.h"
#include "Preferences/ZKPreferencesWndCtl.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <csignal>
#include <memory>
#include <cstdio>

namespace {

// A settings file that could not be read was set aside (or, when even that
// failed, left alone and not written): the user hears of it once, at start.
void reportUnreadableSettings(QWidget* window)
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.loadFailed())
        return;
    AlertRequest request;
    request.title = QCoreApplication::translate("main", "The settings could not be read; the factory settings are used.");
    request.message = defaults.setAsidePath().isEmpty()
        ? defaults.loadFailureReason() + QLatin1Char('.')
        : QCoreApplication::translate("main", "%1. It was set aside as %2.")
              .arg(defaults.loadFailureReason(), defaults.setAsidePath());
    request.defaultButton = QCoreApplication::translate("main", "OK");
    request.window = window;
    AlertPanel::runModal(request);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trelvio"));
    QApplication::setApplicationDisplayName(GlobalFun::getProductName());
    QApplication::setApplicationVersion(GlobalFun::getAppVersion());
    QApplication::setDesktopFileName(GlobalFun::bundleID());
    // Closing the main window leaves the application running; a second
    // launch brings the window back.
    QApplication::setQuitOnLastWindowClosed(false);
    // The texts of the system's language, before the first text is made.
    Translations::installForSystemLocale();

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", "Convert video and audio files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QCoreApplication::translate("main", "Files or folders to add."),
                                 QStringLiteral("[files...]"));
    parser.process(app);
    QStringList paths;
    for (const QString& arg : parser.positionalArguments())
        paths << QDir::cleanPath(QDir::current().absoluteFilePath(arg));

    AppInstanceChannel channel;
    if (!channel.becomePrimary()) {
        if (channel.handOff(paths))
            return 0;
        std::fprintf(stderr, "trelvio: %s\n",
                     qPrintable(QCoreApplication::translate("main", "another instance is running but does not answer")));
        return 1;
    }

    installWidgetAlertPresenter();
    AppController appController;
    // The real tool, buses, folder opener and clock: every member at its default.
    const WindowServices services;
    MainWndController mainWindow(nullptr, true, services);
    appController.setMainWndController(&mainWindow);
    MacAppHelper helper;
    helper.setMainWnd(&mainWindow);
    helper.scheduleProductsAtLaunch();
    RADavuraMacAppDelegate delegate(&appController, &helper);
    std::unique_ptr<ZKPreferencesWndCtl> preferences;
    delegate.setPreferencesWindow(
        [&preferences] {
            // Built once; loading it restores the trusted folders.
            preferences = std::make_unique<ZKPreferencesWndCtl>();
            preferences->loadAtLaunch();
        },
        [&preferences] {
            if (preferences)
                preferences->showWindow();
        });
    delegate.applicationWillFinishLaunching();

    // What a killed or crashed earlier run left: its half-written outputs
    // go now, its unfinished conversions are offered once the list is back.
    const QString dataFolder = MediaListStore::defaultFolder();
    UnfinishedConversions unfinished(ConversionJournal::recover(dataFolder, QStringLiteral("trelvio")), &mainWindow,
        [&appController](const QList<LSMediaPtr>& medias) { appController.convertMedias(medias); });
    ConversionJournal::shared().open(dataFolder, QStringLiteral("trelvio"));

    mainWindow.enableListPersistence(dataFolder, true);
    mainWindow.show();
    reportUnreadableSettings(&mainWindow);
    delegate.applicationDidFinishLaunching();
    if (!paths.isEmpty())
        delegate.applicationOpenFiles(paths);

    QObject::connect(&channel, &AppInstanceChannel::openRequested, &delegate, [&delegate](const QStringList& files) {
        delegate.applicationShouldHandleReopen();
        if (!files.isEmpty())
            delegate.applicationOpenFiles(files);
    });

    // A session logout or `kill` ends the program through its event loop, so
    // the list and the settings are written and child processes are stopped.
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    // Conversions stopped by such a signal are offered again at the next start.
    // exit(), not quit(): no window is asked to close, so no question
    // ("Some task is not completed! Sure to quit?") holds the program.
    QObject::connect(&signalWatcher, &UnixSignalWatcher::unixSignal, &app, [] {
        ConversionJournal::shared().freeze();
        QCoreApplication::exit(0);
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
        GlobalFun::stopThumbnailRuns();
        delegate.applicationWillTerminate();
    });
    const int status = app.exec();
    ConversionJournal::shared().close();
    return status;
}
