/*
 * Routes the main window's convert, edit and about requests to the windows that carry them out,
 * and keeps the convert and edit menu items enabled only while the list holds items. Nothing is
 * wired until setMainWndController is called; until then convert, edit and validation do nothing.
 * Before any conversion both stored output folders are checked and replaced by their defaults when
 * not writable. The constructor runs the media-framework init once per process and makes this the
 * shared controller; hooks can replace the queue and edit-window steps.
 */
#include "App/AppController.h"

#include "Common/WindowController/ConvertWndCtl.h"
#include "Platform/AlertPanel.h"
#include "Online/WebActions.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <mutex>
#include <unistd.h>

namespace {
AppController* g_sharedAppCtl = nullptr;
std::once_flag g_ffmpegInit;
}  // namespace

AppController::AppController(QObject* parent) : QObject(parent)
{
    // call_once keeps a second AppController from running FFMpegInit again, though the newer
    // instance still takes over the shared pointer.
    std::call_once(g_ffmpegInit, [] { FFMpegInit(); });
    g_sharedAppCtl = this;
    // The edit window opens on the row as a sheet over the main window.
    setEditWindowHook([](MainWndController* main, int row) {
        TCRWndController* edit = TCRWndController::sharedTrimWndCtl(main);
        edit->flushWithSelIndexOfMedias(row);
        edit->beginSheet();
    });
}

AppController::~AppController()
{
    // Cleared only while this is still the shared controller, so destroying an older instance
    // after a newer one was made leaves the newer one reachable.
    if (g_sharedAppCtl == this)
        g_sharedAppCtl = nullptr;
}

AppController* AppController::getSharedAppCtl()
{
    return g_sharedAppCtl;
}

void AppController::setMainWndController(MainWndController* main)
{
    // Drops every connection from the previous window to this object, so a replaced window no
    // longer triggers convert, edit or about here.
    if (m_wndCtlMain)
        disconnect(m_wndCtlMain, nullptr, this, nullptr);
    m_wndCtlMain = main;
    // A null window just clears the pointer; validation and the request slots then return at once.
    if (!main)
        return;
    connect(main, &MainWndController::convertRequested, this, &AppController::convertDown);
    connect(main, &MainWndController::editRequested, this, &AppController::trimDown);
    connect(main, &MainWndController::aboutRequested, this, &AppController::aboutDown);
    connect(main, &MainWndController::contentDidChange, this, &AppController::updateMenuValidation);
    // Sets the enabled state for the current list before the first contentDidChange arrives.
    updateMenuValidation();
}

bool AppController::validateUserInterfaceItem(const QAction* item) const
{
    if (!m_wndCtlMain || !item)
        return true;
    // Compared by pointer identity; only these two actions depend on the list count.
    if (item == m_wndCtlMain->convertMenuItem() || item == m_wndCtlMain->trimMenuItem())
        return m_wndCtlMain->mediasCount() > 0;
    return true;
}

void AppController::updateMenuValidation()
{
    if (!m_wndCtlMain)
        return;
    for (QAction* item : {m_wndCtlMain->convertMenuItem(), m_wndCtlMain->trimMenuItem()})
        item->setEnabled(validateUserInterfaceItem(item));
}

bool AppController::isWritableFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Needs both write and search permission for the real user, since creating a file in a
    // directory needs both; a path naming a plain file fails isDir.
    return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

QString AppController::checkedOutputFolder(const QString& key, const QString& defaultPath, QLabel* label)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString folder = defaults.stringForKey(key);
    if (isWritableFolder(folder))
        return folder;
    // The default folder may have been removed since the start.
    GlobalFun::MakeSureFolderExsist(defaultPath);
    MainWndController::setFolderLabel(label, defaultPath);
    defaults.setString(defaultPath, key);
    defaults.synchronize();
    return defaultPath;
}

void AppController::convertDown()
{
    if (m_wndCtlMain)
        convertMedias(m_wndCtlMain->aryMedias());
}

void AppController::convertMedias(const QList<LSMediaPtr>& medias)
{
    MainWndController* main = m_wndCtlMain;
    // Does nothing with no window, an empty main list or an empty given list.
    if (!main || main->mediasCount() == 0 || medias.isEmpty())
        return;
    main->stopPlayer(false);
    // The returned paths are not used; these calls run for their effect on the stored folders and
    // labels.
    checkedOutputFolder(AppVideoOutputFolderKey, GlobalResources::defaultVideoPath(), main->lblVOutputFolder());
    checkedOutputFolder(AppAudioOutputFolderKey, GlobalResources::defaultAudioPath(), main->lblAOutputFolder());
    // A set hook replaces everything after the folder checks, including the availability filter,
    // and receives only the window, not the items.
    if (m_convertQueueHook) {
        m_convertQueueHook(main);
        return;
    }
    // Items whose file is away (or cannot be opened) are left out of the run.
    QList<LSMediaPtr> convertible;
    // Keeps list order: of three items with the middle one unavailable, the queue gets the first
    // and third.
    for (const LSMediaPtr& media : medias) {
        if (media->isAvailable())
            convertible << media;
    }
    if (convertible.isEmpty()) {
        AlertRequest request;
        request.title = tr("No item of the list can be converted now.");
        request.message = tr("The files of the greyed items are not there or cannot be opened.");
        request.defaultButton = tr("OK");
        request.window = main;
        AlertPanel::runModal(request);
        return;
    }
    ConvertWndCtl* queue = ConvertWndCtl::sharedConvertWndCtl(main);
    // UniqueConnection stops repeated conversions on the same shared queue window from stacking
    // connections, so conversionDidEnd runs once per sheet end.
    connect(queue, &ConvertWndCtl::sheetDidEnd, main, &MainWndController::conversionDidEnd, Qt::UniqueConnection);
    // The sheet blocks the main window and its menus: Quit's shortcut works
    // in the sheet too, and asks before it ends a run.
    if (!queue->findChild<QAction*>(QStringLiteral("quitFromQueue"))) {
        // Parented to the queue and found by object name, so it is made once per queue window; it
        // falls back to Ctrl+Q and forwards to the main Quit action.
        auto* quit = new QAction(main->quitMenuItem()->text(), queue);
        quit->setObjectName(QStringLiteral("quitFromQueue"));
        QList<QKeySequence> keys = main->quitMenuItem()->shortcuts();
        if (keys.isEmpty())
            keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
        quit->setShortcuts(keys);
        QAction* mainQuit = main->quitMenuItem();
        connect(quit, &QAction::triggered, mainQuit, &QAction::trigger);
        queue->addAction(quit);
    }
    queue->flushAndBeginConvert(convertible);
    queue->beginSheet(main);
}

void AppController::trimDown()
{
    MainWndController* main = m_wndCtlMain;
    if (!main)
        return;
    main->stopPlayer(false);
    // The preview stops even when the list is empty.
    if (main->mediasCount() == 0)
        return;
    const int row = main->selectedRowOfMedias();
    // An item whose file is away cannot be shown or edited; it says why.
    const LSMediaPtr media = main->aryMedias().value(row);
    if (media && !media->isAvailable()) {
        AlertRequest request;
        request.title = tr("This item cannot be edited now.");
        request.message = media->strUnavailableReason;
        request.defaultButton = tr("OK");
        request.window = main;
        AlertPanel::runModal(request);
        return;
    }
    // Without a hook nothing opens; the constructor installs one.
    if (m_editWindowHook)
        m_editWindowHook(main, row);
}

void AppController::aboutDown()
{
    if (!m_wndCtlAbout) {
        // Made once and reused by later calls.
        m_wndCtlAbout = std::make_unique<ZKAboutWndCtl>();
        m_wndCtlAbout->setWebsiteURL(WebActions::aboutPageURL());
    }
    m_wndCtlAbout->showWindow();
}
