#pragma once

#include "Common/WindowController/WindowServices.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Media/MediaListStore.h"
#include "Media/ProbeGuard.h"
#include "RAZedIruvIvizor/ZKAVPlaybackState.h"
#include "Views/BaseSliderView.h"
#include "Views/MyTableView.h"
#include "Views/P_ZKPlayerViewAction.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "Views/ZKTableCellView.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MainTableView;
class MediaListModel;
class LSMediaPlayer;
class LSPreviewController;
class ZKMediaInfoWndCtl;
class ProgressSliderView;
class QAction;
#include <QFileDialog>
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class Workspace;
class ZKLoadingWndCtl;
class ZKPlayerCtlWnd;

// The embedded format settings panel, as the main window drives it. The
// panel's view goes into the host area `_fmtBgView`; each operation is
// optional.
struct SettingsPanelHooks
{
    // Show this item (none: show nothing); on every selection change, for
    // the settings command and when stepping to the next or previous item.
    std::function<void(const LSMediaPtr& media)> flushWithMedia;
    // Focus the format pop-up and open it (custom-format command, row button).
    std::function<void()> focusOnFmtPopUpButton;
    // Open the media information window for the panel's item.
    std::function<void()> moreInfoClicked;
    // Store the chosen profile as the default for new items (window closing).
    std::function<void()> saveSettinsToDefaults;
};

// The main window: the list of media items with its commands, drag and
// drop, the loading of files, the status line and the host areas of the
// settings panel, the information view and the preview. It owns the list
// (`aryMedias`); every other window works on the same items through the one
// shared instance.
class MainWndController : public QMainWindow,
                          public MyTableViewDelegate,
                          public ZKTableCellViewDelegate,
                          public LSMediaLoaderDelegate,
                          public ZKFmtSettingsViewCtlDelegate,
                          public SliderViewDelegate,
                          public P_ZKPlayerViewAction
{
    Q_OBJECT
public:
    // Builds the window with the embedded settings panel and information
    // view (withPanels false: empty host areas, for hosting other panels).
    // `services` goes to what the window makes (loads, the queue and edit
    // windows, their jobs).
    explicit MainWndController(QWidget* parent = nullptr, bool withPanels = true,
                               WindowServices services = WindowServices());
    // Read when used: a change reaches what is made or run afterwards.
    WindowServices& services() { return m_services; }
    const WindowServices& services() const { return m_services; }
    ~MainWndController() override;

    // The instance registered at the end of its set-up; none before, and
    // none after it is gone.
    static MainWndController* sharedMainWndController();

    // ---- The list ----
    const QList<LSMediaPtr>& aryMedias() const { return m_aryMedias; }
    // Replaces the whole list (reloads the view, then notifyContentChange).
    void setAryMedias(const QList<LSMediaPtr>& medias);
    LSMediaPtr selectedItem() const;
    QList<LSMediaPtr> selectedItems() const;
    QList<int> selectedRows() const;
    // The selected row when it is an index of the list; otherwise row 0
    // becomes selected and 0 is returned.
    int selectedRowOfMedias();
    int indexOfMedia(const LSMediaPtr& media) const;
    int indexOfMedia(const LSMedia* media) const;
    int mediasCount() const { return int(m_aryMedias.size()); }
    void selectMediaAtIndex(int index);
    // Inserts one item and reloads the list view (the edit window's split).
    void insertMediaAtIndex(const LSMediaPtr& media, int index);
    void notifyContentChange();
    // Another window changed these items' settings or edits (none: the
    // selected ones): their rows are redrawn and the list is saved.
    void noteMediasChanged(const QList<LSMediaPtr>& medias = {});
    // A conversion run is over: every row is redrawn, the settings panel and
    // the information view show the selected item again (a job may have
    // fitted its output size to the aspect) and the list is saved.
    void conversionDidEnd();

    // ---- Host areas for the panels built elsewhere ----
    // The settings panel's view fills `_fmtBgView` (a previous panel is
    // deleted); it is shown the selected item at once.
    void setSettingsPanel(QWidget* panel, SettingsPanelHooks hooks = {});
    QWidget* settingViewCtl() const { return m_settingsPanel; }
    QWidget* fmtBgView() const { return m_fmtBgView; }
    // The information view fills the info host; flushWithItem shows an item
    // (none: nothing) and is called whenever the selection or list changes.
    void setInfoView(QWidget* view, std::function<void(const LSMediaPtr& media)> flushWithItem = {});
    QWidget* infoHostView() const { return m_infoHost; }
    // The trusted-folders service: told about every folder dropped or opened
    // (the shared trusted-folders pane, when there is one, unless set).
    void setTrustedFolderHook(std::function<void(const QString& folder)> hook) { m_trustedFolderHook = std::move(hook); }

    // ---- Loading (files to items) ----
    int iCurInsertIndex = 0;
    bool bOpenedFromDock = false;
    void loadFromDockWithPaths(const QStringList& paths, int index);
    void loadMediasWithPaths(const QStringList& paths);
    static bool isSupportedForExtension(const QString& extension);
    void cancelLoadMedias();
    bool isLoading() const;
    LSMediaLoader* mediaLoader() const;
    ZKLoadingWndCtl* loadWndCtl() const { return m_loadWndCtl; }
    // Called with each new loader before it starts (concurrency, test hooks).
    void setLoaderConfigurator(std::function<void(LSMediaLoader&)> configure) { m_loaderConfigurator = std::move(configure); }
    // The output name of a new item for a file: its name without folder and
    // extension, with "(n)" added while an item of the list has that name.
    QString uniqueOutFileName(const QString& filePath) const;

    // ---- The saved list ----
    // Saves the list after every change into `folder`, and (restore) puts
    // the list saved there back first. Files that are gone are named once
    // and left out.
    void enableListPersistence(const QString& folder, bool restore = true);
    // Items of the saved list that cannot be used now (file away, opening it
    // failed or stopped the program) stay in the list, greyed, with the
    // reason. They are looked at again when the window is activated and
    // every `interval` ms; an item whose file is back (or changed) is opened
    // again and takes its place with its saved settings.
    void setAwayCheckInterval(int ms);
    // Writes a pending save now and waits until it is on disk.
    void flushSavedList();
    QString savedListPath() const;
    bool isRestoring() const { return m_restoring; }

    // ---- Commands ----
    void importMediaDown();
    void importFolderDown();
    void deleteDown();
    void clearLibraryDown();
    void renameDown();
    void revealFinderDown();
    void bottomSegmentDown(int segment);
    void segmentAddRemoveClicked(int segment);
    void settingsDown();
    void formatIconDidClicked() { settingsDown(); }
    void didClickMenuCustomFmt();
    void showFileInfo();
    void formatWndNextDown();
    void formatWndPrevDown();
    // End of the edit sheet: the selected rows are redrawn.
    void sheetDidEnd(int returnCode = 0);
    void showMainWindow();
    // Opens the product's online user guide.
    void showAppHelp();
    static QUrl userGuideURL();
    // The open panel while it is shown.
    QFileDialog* importPanel() const { return m_importPanel; }

    // ---- Preview (MainWndController+Player.cpp) ----
    // The preview item is shown as it will be converted (cropped, with its
    // watermark) and only its trimmed range plays. Slider values are seconds
    // from the item's trim start; player times are seconds on the file's own
    // time line, as the item's times. The rules (range, end, drag throttle)
    // are the shared preview controller's.
    void playMedia(const LSMediaPtr& media);
    // Play/pause buttons, Space in the list or the player, window closing.
    void togglePlayDown();
    // Seeks the player to the preview item's trim start.
    void laterSeekPlayer();
    void resumeTimerPrg();
    void invalidateTimerPrg();
    bool bPlayFinished() const;
    void refreshSliderWithTime();
    // The 1-second position update.
    void updatePlayTime();
    // Ends the preview; keepView leaves the player view in the player area
    // (the preview is about to switch to another item).
    void stopPlayer(bool keepView);
    void stopDown() { stopPlayer(false); }
    void refreshPlayBtnState();
    void updateMenuWithWillPopup();
    void menuPlayDown();
    void playerWndPrevDown();
    void playerWndNextDown();
    void setPlayerVolume(double volume);
    void minVolumeDown();
    void maxVolumeDown();
    void volSliderDown();
    void fullscreenDown();
    void showFullControlView(bool show);
    void deactiveFired();
    void snapShotDown();
    // The snapshot file name for an output name and a slider value.
    static QString snapshotFileName(const QString& outFileName, double seconds);

    // PlaybackStateNone or PlaybackStateStopped: nothing plays.
    PlaybackState playbackState() const;
    LSMediaPtr pMedia() const { return m_pMedia; }
    void setPMedia(const LSMediaPtr& media) { m_pMedia = media; }
    LSMediaPlayer* mediaPlayer() const { return m_pMediaPlayer.get(); }
    bool isInFullscreenMode() const { return m_isInFullscreenMode; }
    QWidget* boxPlayer() const { return m_boxPlayer; }
    // What the player area shows now (the player view or the stopped picture).
    QWidget* boxPlayerContent() const;
    QWidget* playerStopedView() const { return m_playerStopedView; }
    ProgressSliderView* prgPlay() const { return m_prgPlay; }
    QLabel* lblCurTime() const { return m_lblCurTime; }
    QToolButton* btnPlayPause() const { return m_btnPlayPause; }
    QToolButton* btnSnapShot() const { return m_btnSnapShot; }
    QToolButton* btnFullscreen() const { return m_btnFullscreen; }
    QSlider* slideVolume() const { return m_slideVolume; }
    ZKPlayerCtlWnd* playerCtlWnd() const { return m_playerCtlWnd; }
    QTimer* timerPrg() const { return m_timerPrg; }
    QTimer* timerDeactive() const { return m_timerDeactive; }
    // The window that holds the picture in full screen.
    QWidget* fullscreenHost() const { return m_fullscreenHost; }
    // Where snapshots are shown selected (none: the shared workspace).
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }
    // The clock in microseconds that throttles the seeks of a drag (tests
    // put a clock of their own in place; empty: the monotonic clock).
    void setProcessorClock(std::function<int64_t()> clock);
    LSPreviewController* previewController() const { return m_preview; }

    // ---- Play bar sliders (SliderViewDelegate) ----
    void sliderViewBeginDragAt(BaseSliderView* slider, double value) override;
    void sliderViewDidChangeValue(BaseSliderView* slider, double value) override;
    void sliderViewEndDragAt(BaseSliderView* slider, double value) override;

    // ---- Player view (P_ZKPlayerViewAction) ----
    void mouseDoubleClickedOnPlayerView() override;
    void mouseMovedOnPlayerView(LSAVPlayerActionView* view, QMouseEvent* event) override;
    void spaceKeyDown() override;
    void escKeyDown() override;

    // ---- Drag and drop (the list's data source) ----
    static QString innerDragType();
    QMimeData* tableViewWriteRows(MyTableView* view, const QList<int>& rows) override;
    Qt::DropAction tableViewValidateDrop(MyTableView* view, const QMimeData* data, int row, LSDropOperation op) override;
    bool tableViewAcceptDrop(MyTableView* view, const QMimeData* data, int row, LSDropOperation op) override;
    // Moves the dragged rows to stand before row r as one block.
    void moveDraggedRows(const QList<int>& rows, int r);
    const QList<int>& draggingIndexset() const { return m_draggingIndexset; }

    // ---- MyTableViewDelegate, ZKTableCellViewDelegate ----
    QMenu* menuForRightClick() override;
    void deleteFileDown(MyTableView* view) override;
    void spaceKeyDown(MyTableView* view) override;
    void tableViewDidDoubleClicked(MyTableView* view) override;
    void zkTableCellViewDidClickFmtBtn(ZKTableCellView* cell, int row) override;
    void moreActionDown(ZKTableCellView* cell, int row, const QPoint& globalPos) override;
    void zkTableCellViewDidRename(ZKTableCellView* cell, int row) override;

    // ---- The settings panel tells the window ----
    void fmtSettingsViewCtlSettingsDidChanged();
    void fmtSettingsViewCtlSettingsDidChanged(ZKFmtSettingsViewCtl* panel) override;
    // The information window opened from the panel: one, made on first use
    // and kept; it shows the panel's item as the panel changes items.
    void fmtSettingsViewCtlShowMediaInfo(ZKFmtSettingsViewCtl* panel, const LSMediaPtr& media) override;
    void fmtSettingsViewCtlDidShowMedia(ZKFmtSettingsViewCtl* panel, const LSMediaPtr& media) override;
    ZKMediaInfoWndCtl* mediaInfoWndCtl() const;

    // ---- Parts of the window ----
    MainTableView* tbViewMedias() const { return m_tbViewMedias; }
    QLabel* lblBottomInfo() const { return m_lblBottomInfo; }
    QLabel* lblVOutputFolder() const { return m_lblVOutputFolder; }
    QLabel* lblAOutputFolder() const { return m_lblAOutputFolder; }
    // Shows a folder in its label (the full path in the tool tip).
    static void setFolderLabel(QLabel* label, const QString& path);
    QToolButton* segmentButton(int segment) const { return m_segmentCtl.value(segment); }
    QToolButton* segAddRemoveButton(int segment) const { return m_segAddRemove.value(segment); }
    QAction* tbFileInfo() const { return m_tbFileInfo; }
    QAction* tbStartConvert() const { return m_tbStartConvert; }
    QAction* tbEditMedia() const { return m_tbEditMedia; }
    QAction* tbActions() const { return m_tbActions; }
    QPushButton* btnConvert() const { return m_btnConvert; }
    QMenu* actionsMenu() const { return m_actionsMenu; }
    QAction* menuPlayItem() const { return m_menuPlayItem; }
    QList<QWidget*> playerButtons() const;

    // Menu items the application shell names and enables.
    QAction* aboutMenuItem() const { return m_aboutMenuItem; }
    QAction* hideMenuItem() const { return m_hideMenuItem; }
    QAction* quitMenuItem() const { return m_quitMenuItem; }
    QAction* helpMenuItem() const { return m_helpMenuItem; }
    QAction* preferencesMenuItem() const { return m_preferencesMenuItem; }
    QAction* convertMenuItem() const { return m_convertMenuItem; }
    QAction* trimMenuItem() const { return m_trimMenuItem; }
    QAction* websiteMenuItem() const { return m_websiteMenuItem; }
    QAction* feedbackMenuItem() const { return m_feedbackMenuItem; }

    // The status line for n items whose durations add up to totalSeconds.
    static QString statusBarInfoText(int count, double totalSeconds);

signals:
    // The selection changed: the selected item (or none) and all selected items.
    void selectionDidChange(const LSMediaPtr& selected, const QList<LSMediaPtr>& selection);
    // The list changed (load, delete, clear, split); count is the new size.
    void contentDidChange(int count);
    // Commands the application shell carries out.
    void convertRequested();
    void editRequested();
    void preferencesRequested();
    void aboutRequested();
    // The drop tip's help button.
    void onlineHelpRequested();
    void websiteRequested();
    void moreProductsRequested();
    void feedbackRequested();
    void quitRequested();
    // The saved list has been put back at the start (also when it was
    // empty or unreadable), after any alert about it.
    void savedListRestored();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    WindowServices m_services;

    // One load: its loader, where its items go, and (restoring) the saved
    // record of each item, read by the loading threads.
    struct ActiveLoad
    {
        std::unique_ptr<LSMediaLoader> loader;
        int insertIndex = 0;
        bool restoring = false;
        bool completed = false;
        QHash<const LSMedia*, MediaListStore::Record> records;
        QStringList crashedFiles;
        // Why each item that failed could not be opened, written by the
        // loader's threads.
        struct Reasons {
            std::mutex mutex;
            QHash<const LSMedia*, QString> byItem;
        };
        std::shared_ptr<Reasons> reasons = std::make_shared<Reasons>();
        // Links to folders that could not be followed: "name: reason" lines.
        QStringList unfollowed;
    };

    // Set-up, by area (MainWndController+Layout.cpp).
    void awakeFromNib(bool withPanels);
    void installPanels();
    void buildToolbar();
    void buildMenus();
    void buildActionsMenu();
    QWidget* buildListArea();
    QWidget* buildRightArea();
    QWidget* buildBottomBar();
    void refreshPlaceholders();
    // The snapshot buttons are enabled only while a picture is on screen.
    void refreshSnapshotButtons();
    // The window's least size: what its layout needs, at least 980 x 600.
    void fitMinimumSize();
    // The information view, the settings panel and their placeholders show this item.
    void showItemInPanels(const LSMediaPtr& item);
    void refreshFolderLabels();

    void tableViewSelectionDidChange();
    void windowWillClose();
    void removeRows(QList<int> rows);
    void reloadRows(const QList<int>& rows);
    void reloadSelectedRows();

    // Loading (MainWndController+Loading.cpp).
    void startLoad(const QList<LSMediaPtr>& items, int insertIndex, bool restoring,
                   const QHash<const LSMedia*, MediaListStore::Record>& records = {},
                   const QStringList& crashedFiles = {});
    void mediaLoaderDidReceiveProgress(LSMediaLoader* loader, double progress, const QString& filePath) override;
    void mediaLoaderDidCompleteLoadMedias(LSMediaLoader* loader, const QList<LSMediaPtr>& medias,
                                          const QList<int>& failedIndex) override;
    void loaderDidComplete(LSMediaLoader* loader, const QList<LSMediaPtr>& medias, const QList<int>& failedIndex);
    void startNextPendingLoad();
    void dropFinishedLoaders();

    // The saved list (MainWndController+Persistence.cpp).
    void restoreSavedList();
    void scheduleSave();
    void saveNow();

    // Items that cannot be used now (MainWndController+Availability.cpp).
    struct AwayItem
    {
        MediaListStore::Record record;   // written back as it was
        QString signature;               // the file's state when it last failed
        bool crashed = false;            // never opened again by itself
        bool reviving = false;
    };
    static QString fileSignature(const QString& path);
    static QString awayReason(const QString& path);
    // Saved-list key of an item whose opening stopped the program.
    static constexpr const char* kProbeCrashedKey = "probeCrashed";
    void keepAway(const LSMediaPtr& media, const MediaListStore::Record& record, bool crashed);
    void checkAwayItems();
    void reviveFinished(const LSMediaPtr& away, const LSMediaPtr& fresh, bool ok, const QString& error);

    QList<LSMediaPtr> m_aryMedias;
    MediaListModel* m_model = nullptr;
    MainTableView* m_tbViewMedias = nullptr;
    ZKTableCellView* m_cellView = nullptr;

    // Loads: the current one and any replaced one still running.
    std::vector<std::unique_ptr<ActiveLoad>> m_loads;
    ActiveLoad* m_currentLoad = nullptr;
    struct PendingLoad
    {
        QStringList paths;
        int insertIndex = 0;
        bool fromDock = false;
    };
    QList<PendingLoad> m_pendingLoads;
    ZKLoadingWndCtl* m_loadWndCtl = nullptr;
    std::function<void(LSMediaLoader&)> m_loaderConfigurator;
    std::function<void(const QString&)> m_trustedFolderHook;

    std::unique_ptr<MediaListStore> m_store;
    QThreadPool m_savePool;
    bool m_saveQueued = false;
    bool m_restoring = false;

    QList<int> m_draggingIndexset;
    QPointer<QFileDialog> m_importPanel;

    // Host areas.
    QTabWidget* m_panelTabs = nullptr;
    QWidget* m_fmtBgView = nullptr;
    QWidget* m_infoHost = nullptr;
    QPointer<QWidget> m_settingsPanel;
    QPointer<QWidget> m_infoView;
    QWidget* m_fmtPlaceholder = nullptr;
    QWidget* m_infoPlaceholder = nullptr;
    SettingsPanelHooks m_settingsHooks;
    std::function<void(const LSMediaPtr&)> m_infoFlush;
    QPointer<ZKMediaInfoWndCtl> m_mediaInfoWndCtl;

    // Preview (MainWndController+Player.cpp).
    void setupPlayback();
    void showInBoxPlayer(QWidget* content);
    void enterFullscreen();
    void exitFullscreen();
    void setButtonImage(QToolButton* button, const QString& image, const QString& alternate, const QString& icon);
    void seekToSliderValue(double value);
    void shutDownPlayback();

    std::unique_ptr<LSMediaPlayer> m_pMediaPlayer;
    LSMediaPtr m_pMedia;
    QWidget* m_boxPlayer = nullptr;
    QWidget* m_playerStopedView = nullptr;
    QWidget* m_playCtlView = nullptr;
    QToolButton* m_btnPlayPause = nullptr;
    QToolButton* m_btnSnapShot = nullptr;
    QToolButton* m_btnFullscreen = nullptr;
    QToolButton* m_btnMinVolume = nullptr;
    QToolButton* m_btnMaxVolume = nullptr;
    QSlider* m_slideVolume = nullptr;
    ProgressSliderView* m_prgPlay = nullptr;
    QLabel* m_lblCurTime = nullptr;
    ZKPlayerCtlWnd* m_playerCtlWnd = nullptr;
    QWidget* m_fullscreenHost = nullptr;
    QTimer* m_timerPrg = nullptr;
    QTimer* m_timerDeactive = nullptr;
    LSPreviewController* m_preview = nullptr;
    bool m_isInFullscreenMode = false;
    Workspace* m_workspace = nullptr;

    // Bars.
    QList<QToolButton*> m_segmentCtl;
    QList<QToolButton*> m_segAddRemove;
    QLabel* m_lblBottomInfo = nullptr;
    QLabel* m_lblVOutputFolder = nullptr;
    QLabel* m_lblAOutputFolder = nullptr;
    QPushButton* m_btnConvert = nullptr;
    QAction* m_tbFileInfo = nullptr;
    QAction* m_tbStartConvert = nullptr;
    QAction* m_tbEditMedia = nullptr;
    QAction* m_tbActions = nullptr;
    QMenu* m_actionsMenu = nullptr;
    QAction* m_menuPlayItem = nullptr;

    // Menu items.
    QAction* m_aboutMenuItem = nullptr;
    QAction* m_hideMenuItem = nullptr;
    QAction* m_quitMenuItem = nullptr;
    QAction* m_helpMenuItem = nullptr;
    QAction* m_preferencesMenuItem = nullptr;
    QAction* m_convertMenuItem = nullptr;
    QAction* m_trimMenuItem = nullptr;
    QAction* m_websiteMenuItem = nullptr;
    QAction* m_feedbackMenuItem = nullptr;
    QList<QAction*> m_itemActions;   // enabled only while the list has items

    // Unavailable items and the reopening of those whose file came back.
    std::unique_ptr<ProbeGuard> m_probeGuard;
    QHash<const LSMedia*, AwayItem> m_away;
    QTimer* m_awayTimer = nullptr;
    QThreadPool m_revivePool;   // last: its tasks end before anything they use goes
};
