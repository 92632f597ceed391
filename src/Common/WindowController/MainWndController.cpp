// The main window controller: the list, the selection, the list commands,
// drag and drop, and the host areas of the panels.
#include "Common/WindowController/MainWndController.h"

#include "Common/WindowController/MainWndController+Model.h"
#include "Common/WindowController/ZKLoadingWndCtl.h"
#include "Common/WindowController/ZKMediaInfoWndCtl.h"
#include "Media/MediaListStore.h"
#include "Platform/AlertPanel.h"
#include "Platform/Localizable.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Preferences/ZKTrustedPathViewCtl.h"
#include "Views/LSMediaPlayer.h"
#include "Views/MainTableView.h"
#include "Views/VQMediaInfoViewCtl.h"
#include "Views/ZKPlayerCtlWnd.h"
#include "Views/ZKTableRowView+Theme.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set at the end of awakeFromNib. The destructor clears it only while it still points at that
// window, so with several windows the last one built is the shared one.
MainWndController* g_sharedMainWndController = nullptr;

}  // namespace

MainWndController::MainWndController(QWidget* parent, bool withPanels, WindowServices services)
    : QMainWindow(parent)
    , m_services(std::move(services))
{
    // One thread for saving, so list writes never run at the same time; the destructor waits for
    // them.
    m_savePool.setMaxThreadCount(1);
    awakeFromNib(withPanels);
}

MainWndController::~MainWndController()
{
    if (g_sharedMainWndController == this)
        g_sharedMainWndController = nullptr;
    // Observers are removed first, so no notification handler runs on a window being torn down.
    NotificationCenter::defaultCenter().removeObserver(this);
    shutDownPlayback();
    // Loads still running stop before their next item; their reports are dropped.
    for (auto& load : m_loads) {
        // The delegate is cleared before cancel, so any report sent during or after cancelling
        // reaches nobody.
        load->loader->setDelegate(nullptr);
        load->loader->cancel();
    }
    m_loads.clear();
    m_currentLoad = nullptr;
    // While m_restoring is set, no final flush is made and the saved list is left as it is.
    if (!m_restoring)
        flushSavedList();
    // Waits for every queued save, including the flush just above, before the members are
    // destroyed.
    m_savePool.waitForDone();
}

MainWndController* MainWndController::sharedMainWndController()
{
    return g_sharedMainWndController;
}

void MainWndController::awakeFromNib(bool withPanels)
{
    setObjectName(QStringLiteral("MainWndController"));
    setWindowTitle(GlobalFun::getProductName());
    setWindowIcon(UiTheme::colorIcon(QStringLiteral("AppIcon")));
    setUnifiedTitleAndToolBarOnMac(true);
    GlobalResources::prepareGlobalRes();

    buildActionsMenu();
    buildToolbar();
    buildMenus();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildListArea());
    splitter->addWidget(buildRightArea());
    // Extra width is split 5:4 between the list and the right area, starting from 640 and 520
    // pixels.
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 4);
    splitter->setSizes({640, 520});
    layout->addWidget(splitter, 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);
    resize(1200, 760);

    // withPanels false leaves the placeholders in place; setSettingsPanel and setInfoView can
    // install panels later.
    if (withPanels)
        installPanels();
    fitMinimumSize();
    // The hook bookmarks a folder with the trusted-path controller when one exists; when none
    // does, nothing happens.
    m_trustedFolderHook = [](const QString& folder) {
        if (ZKTrustedPathViewCtl* trusted = ZKTrustedPathViewCtl::sharedInstance())
            trusted->addToBookmarkWithURL(QUrl::fromLocalFile(folder));
    };

    // Selection changes and current-index changes both run the handler. A click can send both; the
    // second run finds the preview already on the item, so it only refreshes the panels and
    // signals again.
    connect(m_tbViewMedias->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWndController::tableViewSelectionDidChange);
    connect(m_tbViewMedias->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWndController::tableViewSelectionDidChange);
    connect(m_tbViewMedias, &MyTableView::onlineHelpClicked, this, &MainWndController::onlineHelpRequested);
    connect(m_tbViewMedias, &MainTableView::playButtonClicked, this, [this](int row) {
        const LSMediaPtr before = m_pMedia;
        selectMediaAtIndex(row);
        // A preview that just followed the selection to this row is playing
        // it already; toggling now would pause it.
        if (m_pMedia != before && playbackState() == PlaybackStatePlaying)
            return;
        togglePlayDown();
    });
    m_tbViewMedias->reloadData();

    refreshFolderLabels();

    // Registered as the shared controller before the first content refresh and the preview reset
    // below.
    g_sharedMainWndController = this;
    notifyContentChange();
    // The window starts with the stopped view, disabled sliders and empty times.
    stopPlayer(false);
    m_btnConvert->setToolTip(tr("Start Convert"));

    m_loadWndCtl = new ZKLoadingWndCtl(this);
    NotificationCenter::defaultCenter().addObserver(ZKLoadingPrgWndCanceledNotification, this,
                                                    [this](const Notification&) { cancelLoadMedias(); });
    // The rows show which streams are copied when that preference changes.
    NotificationCenter::defaultCenter().addObserver(AppCopyFittingStreamsDidChangeNotification, this,
                                                    [this](const Notification&) {
                                                        // Only a repaint of the rows is requested; no data
                                                        // is reloaded.
                                                        if (m_tbViewMedias)
                                                            m_tbViewMedias->viewport()->update();
                                                    });
}

void MainWndController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The styled, translated controls know their sizes now.
    fitMinimumSize();
    // Labels elide to their real width once the window is laid out.
    refreshFolderLabels();
}

void MainWndController::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The folders may have been changed in the preferences meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        refreshFolderLabels();
        // A drive plugged in meanwhile brings its items back.
        checkAwayItems();
    }
}

void MainWndController::fitMinimumSize()
{
    // Never smaller than every control and list needs in the user's language
    // (longer German texts make it wider), and at least 980 x 600.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(980, 600)));
}

void MainWndController::refreshFolderLabels()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    setFolderLabel(m_lblVOutputFolder, defaults.stringForKey(AppVideoOutputFolderKey));
    setFolderLabel(m_lblAOutputFolder, defaults.stringForKey(AppAudioOutputFolderKey));
}

// ---------------------------------------------------------------- list ----

void MainWndController::setAryMedias(const QList<LSMediaPtr>& medias)
{
    // The model is replaced wholesale; notifyContentChange then refreshes controls and schedules a
    // save.
    m_model->resetWith(medias);
    m_tbViewMedias->reloadData();
    notifyContentChange();
}

QList<int> MainWndController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_tbViewMedias->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted ascending, so callers get rows from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

LSMediaPtr MainWndController::selectedItem() const
{
    const QItemSelectionModel* sel = m_tbViewMedias->selectionModel();
    int row = -1;
    const QModelIndex current = sel->currentIndex();
    // The current row wins when it is selected; otherwise the topmost selected row is used. With
    // rows 2 and 5 selected, a current row of 5 gives 5, while a current row of 7 (not selected)
    // gives 2.
    if (current.isValid() && sel->isSelected(current))
        row = current.row();
    else if (const QList<int> rows = selectedRows(); !rows.isEmpty())
        row = rows.first();
    // A row outside the list yields null rather than an out-of-range access.
    if (row < 0 || row >= mediasCount())
        return nullptr;
    return m_aryMedias[row];
}

QList<LSMediaPtr> MainWndController::selectedItems() const
{
    QList<LSMediaPtr> items;
    for (int row : selectedRows()) {
        if (row >= 0 && row < mediasCount())
            items << m_aryMedias[row];
    }
    return items;
}

int MainWndController::selectedRowOfMedias()
{
    const LSMediaPtr item = selectedItem();
    if (item)
        return indexOfMedia(item);
    // With nothing selected, row 0 is selected and 0 is returned, even for an empty list, where
    // selectMediaAtIndex ignores the index.
    selectMediaAtIndex(0);
    return 0;
}

int MainWndController::indexOfMedia(const LSMediaPtr& media) const
{
    return indexOfMedia(media.get());
}

int MainWndController::indexOfMedia(const LSMedia* media) const
{
    if (!media)
        return -1;
    // A linear search by pointer identity; -1 when the item is not in the list or is null.
    for (int i = 0; i < mediasCount(); ++i) {
        if (m_aryMedias[i].get() == media)
            return i;
    }
    return -1;
}

void MainWndController::selectMediaAtIndex(int index)
{
    if (index < 0 || index >= mediasCount())
        return;
    const QModelIndex idx = m_model->index(index);
    // ClearAndSelect makes this the only selected row, which runs tableViewSelectionDidChange.
    m_tbViewMedias->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    m_tbViewMedias->scrollTo(idx);
}

void MainWndController::insertMediaAtIndex(const LSMediaPtr& media, int index)
{
    if (!media)
        return;
    // The index is clamped into 0..count: -3 becomes 0, and with 4 items, 9 becomes 4, an append.
    index = std::clamp(index, 0, mediasCount());
    m_model->insertBlock(index, {media});
    m_tbViewMedias->reloadData();
    scheduleSave();
}

void MainWndController::notifyContentChange()
{
    const int n = mediasCount();
    const bool any = n > 0;
    // Segment 0 (add) stays enabled; the others need at least one item. In m_segAddRemove, index 1
    // is the remove segment.
    for (int i = 1; i < m_segmentCtl.size(); ++i)
        m_segmentCtl[i]->setEnabled(any);
    if (m_segAddRemove.size() > 1)
        m_segAddRemove[1]->setEnabled(any);
    for (QAction* action : {m_tbFileInfo, m_tbStartConvert, m_tbEditMedia, m_tbActions})
        action->setEnabled(any);
    for (QWidget* button : playerButtons())
        button->setEnabled(any);
    refreshSnapshotButtons();
    for (QAction* action : m_itemActions)
        action->setEnabled(any);
    m_btnConvert->setEnabled(any);
    // An empty list also stops the preview and brings back the stopped view.
    if (!any) {
        refreshPlayBtnState();
        stopPlayer(false);
    }

    if (any) {
        double total = 0;
        // The total adds up each item's full duration, not its trim length.
        for (const LSMediaPtr& media : m_aryMedias)
            total += media->duration;
        m_lblBottomInfo->setText(statusBarInfoText(n, total));
    } else {
        m_lblBottomInfo->clear();
    }

    if (m_infoFlush)
        m_infoFlush(selectedItem());
    m_tbViewMedias->refreshState(false);
    // A non-empty list with no selection gets row 0 selected, so the panels always show an item.
    if (any && !m_tbViewMedias->selectionModel()->hasSelection())
        selectMediaAtIndex(0);
    refreshPlaceholders();
    emit contentDidChange(n);
    // Every content change also schedules a save of the list.
    scheduleSave();
}

void MainWndController::refreshSnapshotButtons()
{
    // Snapshots are enabled only while a video item's picture is on screen: in full screen, or
    // when the box shows something other than the stopped view.
    const bool showing = m_pMediaPlayer && m_pMedia && !m_pMedia->isAudioOnly() && mediasCount() > 0
        && (m_isInFullscreenMode || boxPlayerContent() != m_playerStopedView);
    if (m_btnSnapShot)
        m_btnSnapShot->setEnabled(showing);
    if (m_playerCtlWnd)
        m_playerCtlWnd->btnSnapShotFull()->setEnabled(showing);
}

QString MainWndController::statusBarInfoText(int count, double totalSeconds)
{
    //: English: "%1 item(s), total duration %2"; %1 is the item count, %2 the total duration
    const QString format
        = localizedKey(QT_TRANSLATE_NOOP("Localizable", "StatusBarInfo"), "%1 item(s), total duration %2");
    // %1 is the count and %2 the time string of the total seconds; for example, 3 items totalling
    // 125 s fill both fields.
    return format.arg(count).arg(GlobalFun::getTimeStringBySecond(totalSeconds));
}

void MainWndController::showItemInPanels(const LSMediaPtr& item)
{
    if (m_infoFlush)
        m_infoFlush(item);
    if (m_settingsHooks.flushWithMedia)
        m_settingsHooks.flushWithMedia(item);
    refreshPlaceholders();
}

void MainWndController::tableViewSelectionDidChange()
{
    const LSMediaPtr item = selectedItem();
    showItemInPanels(item);
    // The preview follows the selection while something plays or is paused.
    const PlaybackState state = playbackState();
    // stopPlayer(true) keeps the old picture until playMedia replaces it, so the box does not
    // flash the stopped view between items.
    if (state != PlaybackStateNone && state != PlaybackStateStopped && item != m_pMedia) {
        stopPlayer(true);
        m_pMedia = item;
        playMedia(item);
    }
    emit selectionDidChange(item, selectedItems());
}

void MainWndController::reloadRows(const QList<int>& rows)
{
    // Only the listed rows are redrawn from the model.
    m_model->rowsChanged(rows);
}

void MainWndController::reloadSelectedRows()
{
    reloadRows(selectedRows());
    refreshPlaceholders();
}

void MainWndController::noteMediasChanged(const QList<LSMediaPtr>& medias)
{
    // An empty list stands for "the selected rows changed".
    if (medias.isEmpty()) {
        reloadSelectedRows();
    } else {
        QList<int> rows;
        for (const LSMediaPtr& m : medias)
            rows << indexOfMedia(m);
        reloadRows(rows);
        refreshPlaceholders();
    }
    scheduleSave();
}

void MainWndController::conversionDidEnd()
{
    QList<int> rows;
    // After a conversion every row is refreshed, since any item's state may have changed.
    for (int row = 0; row < mediasCount(); ++row)
        rows << row;
    reloadRows(rows);
    showItemInPanels(selectedItem());
    scheduleSave();
}

// ------------------------------------------------------------ commands ----

void MainWndController::importMediaDown()
{
    // A second press while a dialog is open does nothing.
    if (m_importPanel)
        return;
    QStringList patterns;
    for (const QString& ext : GlobalFun::getSupportedFmts())
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    auto* panel = new QFileDialog(this, tr("Add Video or Audio Files"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal with open(): the dialog returns at once, and the chosen files arrive through
    // filesSelected.
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilters({tr("Video and audio files (%1)").arg(patterns.join(QLatin1Char(' '))), tr("All files (*)")});
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        // Files from the dialog get insert index 0, while a drop sets it to the drop row.
        iCurInsertIndex = 0;
        loadMediasWithPaths(files);
    });
    m_importPanel = panel;
    panel->open();
}

void MainWndController::importFolderDown()
{
    if (m_importPanel)
        return;
    auto* panel = new QFileDialog(this, tr("Add a Folder of Video or Audio Files"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& folders) {
        iCurInsertIndex = 0;
        loadMediasWithPaths(folders);
    });
    m_importPanel = panel;
    panel->open();
}

void MainWndController::removeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Sorted and deduplicated, so a row listed twice is removed only once.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The preview of an item that leaves the list ends with it; it does not
    // pass on to the item selected next.
    if (m_pMedia && rows.contains(indexOfMedia(m_pMedia))) {
        stopPlayer(false);
        m_pMedia.reset();
    }
    // From the bottom up, one contiguous range at a time.
    int i = int(rows.size()) - 1;
    // Removing from the bottom keeps the lower indices valid. For rows {2, 3, 4, 7}: first 7..7 is
    // removed, then the run 4, 3, 2 gathers into 2..4.
    while (i >= 0) {
        int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1) {
            --i;
            --first;
        }
        // Ranges that fall outside the list are skipped.
        if (first >= 0 && last < mediasCount())
            m_model->removeRange(first, last);
        --i;
    }
}

void MainWndController::deleteDown()
{
    const QList<int> rows = selectedRows();
    if (mediasCount() == 0 || rows.isEmpty())
        return;
    removeRows(rows);
    notifyContentChange();
}

void MainWndController::deleteFileDown(MyTableView*)
{
    deleteDown();
    notifyContentChange();
}

void MainWndController::clearLibraryDown()
{
    if (mediasCount() == 0)
        return;
    // Every item's settings and edits go with it: the user confirms first.
    AlertRequest request;
    request.title = tr("Clear the list?");
    request.message = tr("Every item leaves the list with its settings, trims, crops and watermarks. "
                         "The files themselves are kept.");
    request.defaultButton = tr("Clear List");
    request.alternateButton = tr("Cancel");
    request.window = this;
    // Only the alternate button (Cancel) backs out; any other result clears the list.
    if (AlertPanel::runModal(request) == AlertAlternateReturn)
        return;
    // An empty reset, after which notifyContentChange stops the preview and disables the item
    // controls.
    m_model->resetWith({});
    m_tbViewMedias->reloadData();
    notifyContentChange();
}

void MainWndController::renameDown()
{
    const LSMediaPtr item = selectedItem();
    if (!item)
        return;
    const QModelIndex index = m_model->index(indexOfMedia(item));
    m_tbViewMedias->scrollTo(index);
    m_tbViewMedias->setFocus();
    // Starts inline editing of the row's name; zkTableCellViewDidRename reloads the row and saves
    // afterwards.
    m_tbViewMedias->edit(index);
}

void MainWndController::revealFinderDown()
{
    const LSMediaPtr item = selectedItem();
    if (!item)
        return;
    Workspace::sharedWorkspace().selectFile(item->filePath);
}

void MainWndController::bottomSegmentDown(int segment)
{
    // Segments map in order to add, remove, clear and reveal; any other index does nothing.
    switch (segment) {
    case 0:
        importMediaDown();
        break;
    case 1:
        deleteDown();
        break;
    case 2:
        clearLibraryDown();
        break;
    case 3:
        revealFinderDown();
        break;
    default:
        break;
    }
}

void MainWndController::segmentAddRemoveClicked(int segment)
{
    if (segment == 0)
        importMediaDown();
    else if (segment == 1)
        deleteDown();
}

void MainWndController::settingsDown()
{
    const LSMediaPtr item = selectedItem();
    if (mediasCount() == 0 || !item)
        return;
    m_panelTabs->setCurrentWidget(m_fmtBgView);
    if (m_settingsHooks.flushWithMedia)
        m_settingsHooks.flushWithMedia(item);
}

void MainWndController::didClickMenuCustomFmt()
{
    m_panelTabs->setCurrentWidget(m_fmtBgView);
    if (m_settingsHooks.focusOnFmtPopUpButton)
        m_settingsHooks.focusOnFmtPopUpButton();
}

void MainWndController::showFileInfo()
{
    // The panel's own info action takes precedence when a panel is installed.
    if (m_settingsHooks.moreInfoClicked) {
        m_settingsHooks.moreInfoClicked();
        return;
    }
    // Until the panel is in place, the window's own information view shows it.
    m_panelTabs->setCurrentWidget(m_infoHost);
}

void MainWndController::formatWndNextDown()
{
    const LSMediaPtr item = selectedItem();
    if (mediasCount() == 0 || !item)
        return;
    // Wraps to the first row after the last.
    int row = indexOfMedia(item) + 1;
    if (row >= mediasCount())
        row = 0;
    // The panel is refreshed with the next item before it is selected; the selection change
    // refreshes it again through showItemInPanels.
    if (m_settingsHooks.flushWithMedia)
        m_settingsHooks.flushWithMedia(m_aryMedias[row]);
    selectMediaAtIndex(row);
}

void MainWndController::formatWndPrevDown()
{
    const LSMediaPtr item = selectedItem();
    if (mediasCount() == 0 || !item)
        return;
    int row = indexOfMedia(item);
    // Wraps to the last row from the first, or when the item is missing.
    row = row <= 0 ? mediasCount() - 1 : row - 1;
    if (m_settingsHooks.flushWithMedia)
        m_settingsHooks.flushWithMedia(m_aryMedias[row]);
    selectMediaAtIndex(row);
}

void MainWndController::sheetDidEnd(int)
{
    reloadSelectedRows();
    scheduleSave();
}

void MainWndController::installPanels()
{
    // The hooks capture the panel's raw pointer. setSettingsPanel swaps them together with the
    // panel, so stored hooks always belong to the current panel.
    auto* panel = new ZKFmtSettingsViewCtl(ZKFmtSettingsViewCtl::Presentation::Embedded, m_fmtBgView);
    panel->setDelegate(this);
    SettingsPanelHooks hooks;
    hooks.flushWithMedia = [panel](const LSMediaPtr& media) { panel->flushWithMedia(media); };
    hooks.focusOnFmtPopUpButton = [panel] { panel->focusOnFmtPopUpButton(); };
    hooks.moreInfoClicked = [panel] { panel->moreInfoClicked(); };
    hooks.saveSettinsToDefaults = [panel] { panel->saveSettinsToDefaults(); };
    setSettingsPanel(panel, hooks);

    auto* info = new VQMediaInfoViewCtl(m_infoHost);
    setInfoView(info, [info](const LSMediaPtr& media) { info->flushWithItem(media); });
}

void MainWndController::fmtSettingsViewCtlSettingsDidChanged(ZKFmtSettingsViewCtl*)
{
    fmtSettingsViewCtlSettingsDidChanged();
}

void MainWndController::fmtSettingsViewCtlShowMediaInfo(ZKFmtSettingsViewCtl* panel, const LSMediaPtr& media)
{
    // Created on the first request, parented to the panel that asked, and reused after that.
    if (!m_mediaInfoWndCtl)
        m_mediaInfoWndCtl = new ZKMediaInfoWndCtl(panel);
    m_mediaInfoWndCtl->showWindow();
    m_mediaInfoWndCtl->flushWithMedia(media);
}

ZKMediaInfoWndCtl* MainWndController::mediaInfoWndCtl() const
{
    return m_mediaInfoWndCtl;
}

void MainWndController::fmtSettingsViewCtlDidShowMedia(ZKFmtSettingsViewCtl*, const LSMediaPtr& media)
{
    // Refreshes only an existing window; this never creates one.
    if (m_mediaInfoWndCtl)
        m_mediaInfoWndCtl->flushWithMedia(media);
}

void MainWndController::fmtSettingsViewCtlSettingsDidChanged()
{
    reloadSelectedRows();
    scheduleSave();
}

void MainWndController::showMainWindow()
{
    // A minimized window is restored before it is shown and raised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

QUrl MainWndController::userGuideURL()
{
    return QUrl(QStringLiteral("https://trelvio.io/guide"));
}

void MainWndController::showAppHelp()
{
    Workspace::sharedWorkspace().openURL(userGuideURL());
}

void MainWndController::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    QMainWindow::closeEvent(event);
}

void MainWndController::windowWillClose()
{
    // A playing preview is paused by toggling, not stopped.
    if (playbackState() == PlaybackStatePlaying)
        togglePlayDown();
    // Panel settings are saved before the list is flushed.
    if (m_settingsHooks.saveSettinsToDefaults)
        m_settingsHooks.saveSettinsToDefaults();
    flushSavedList();
}

// ------------------------------------------------------------ hosts ----

void MainWndController::setSettingsPanel(QWidget* panel, SettingsPanelHooks hooks)
{
    // The old panel goes through deleteLater, so it is removed only once control returns to the
    // event loop, not during this call.
    if (m_settingsPanel && m_settingsPanel != panel)
        m_settingsPanel->deleteLater();
    m_settingsPanel = panel;
    m_settingsHooks = std::move(hooks);
    // The placeholder shows only when null is passed.
    m_fmtPlaceholder->setVisible(!panel);
    if (panel) {
        panel->setParent(m_fmtBgView);
        m_fmtBgView->layout()->addWidget(panel);
        panel->show();
    }
    fitMinimumSize();
    // The new panel is filled with the current selection at once.
    if (m_settingsHooks.flushWithMedia)
        m_settingsHooks.flushWithMedia(selectedItem());
}

void MainWndController::setInfoView(QWidget* view, std::function<void(const LSMediaPtr&)> flushWithItem)
{
    if (m_infoView && m_infoView != view)
        m_infoView->deleteLater();
    m_infoView = view;
    m_infoFlush = std::move(flushWithItem);
    m_infoPlaceholder->setVisible(!view);
    if (view) {
        view->setParent(m_infoHost);
        m_infoHost->layout()->addWidget(view);
        view->show();
    }
    fitMinimumSize();
    if (m_infoFlush)
        m_infoFlush(selectedItem());
}

// ------------------------------------------------------- context menu ----

QMenu* MainWndController::menuForRightClick()
{
    return m_actionsMenu;
}

void MainWndController::zkTableCellViewDidClickFmtBtn(ZKTableCellView*, int row)
{
    if (row < 0 || row >= mediasCount())
        return;
    selectMediaAtIndex(row);
    m_panelTabs->setCurrentWidget(m_fmtBgView);
    if (m_settingsHooks.focusOnFmtPopUpButton)
        m_settingsHooks.focusOnFmtPopUpButton();
}

void MainWndController::moreActionDown(ZKTableCellView*, int row, const QPoint& globalPos)
{
    if (row < 0 || row >= mediasCount())
        return;
    selectMediaAtIndex(row);
    m_actionsMenu->popup(globalPos);
}

void MainWndController::zkTableCellViewDidRename(ZKTableCellView*, int row)
{
    reloadRows({row});
    scheduleSave();
}

// ------------------------------------------------------ drag and drop ----

QString MainWndController::innerDragType()
{
    // A private MIME type that marks a drag from inside this table. It carries no data; the rows
    // are kept in m_draggingIndexset.
    return QStringLiteral("LSMainTableInnerMediaDragType");
}

QMimeData* MainWndController::tableViewWriteRows(MyTableView*, const QList<int>& rows)
{
    auto* data = new QMimeData;
    data->setData(innerDragType(), QByteArray());
    // Stored sorted, because tableViewAcceptDrop compares the drop row with the last dragged row.
    m_draggingIndexset = rows;
    std::sort(m_draggingIndexset.begin(), m_draggingIndexset.end());
    return data;
}

Qt::DropAction MainWndController::tableViewValidateDrop(MyTableView* view, const QMimeData* data, int, LSDropOperation op)
{
    // The drag highlight is switched on here and switched off again in tableViewAcceptDrop.
    m_tbViewMedias->refreshState(true);
    // Only drops between rows (Above) are taken; drops onto a row are refused.
    if (op != LSDropOperation::Above || !data)
        return Qt::IgnoreAction;
    // Internal moves are also reported as copy actions.
    if (data->hasFormat(innerDragType()) || data->hasUrls())
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool MainWndController::tableViewAcceptDrop(MyTableView*, const QMimeData* data, int row, LSDropOperation op)
{
    m_tbViewMedias->refreshState(false);
    if (!data || op != LSDropOperation::Above)
        return false;
    if (data->hasFormat(innerDragType())) {
        // Dropping inside the dragged block, or just below its last row, would leave the order
        // unchanged. For example, with rows 3 and 4 dragged, drops above row 4 or row 5 are
        // refused.
        if (m_draggingIndexset.isEmpty() || m_draggingIndexset.contains(row)
            || row == m_draggingIndexset.last() + 1)
            return false;
        moveDraggedRows(m_draggingIndexset, row);
        return true;
    }
    if (data->hasUrls()) {
        QStringList paths;
        // Only local files count; when no local file remains, the drop is refused.
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        if (paths.isEmpty())
            return false;
        iCurInsertIndex = row;
        loadMediasWithPaths(paths);
        return true;
    }
    return false;
}

void MainWndController::moveDraggedRows(const QList<int>& rows, int r)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const int n = mediasCount();
    // r may equal the count, which means below the last row.
    if (r < 0 || r > n)
        return;
    // a counts the rows above r already moved, and each later index is reduced by a. For rows {1,
    // 2} and r = 5, the calls are moveRow(1, 4) and then moveRow(1, 4), giving a = 2.
    int a = 0;
    for (int i : sorted) {
        if (i < r && i >= 0 && i < n) {
            m_model->moveRow(i - a, r - 1);
            ++a;
        }
    }
    // b counts the rows below r already placed, and each goes one slot further down. For rows {7,
    // 8} and r = 2, the calls are moveRow(7, 2) and moveRow(8, 3).
    int b = 0;
    for (int i : sorted) {
        if (i > r && i < n) {
            m_model->moveRow(i, r + b);
            ++b;
        }
    }
    QItemSelection selection;
    if (a + b > 0)
        selection.select(m_model->index(r - a), m_model->index(r + b - 1));
    m_tbViewMedias->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (a + b > 0)
        m_tbViewMedias->selectionModel()->setCurrentIndex(m_model->index(r - a), QItemSelectionModel::NoUpdate);
    scheduleSave();
}
