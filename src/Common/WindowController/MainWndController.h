#pragma once

#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Media/MediaListStore.h"
#include "Views/MyTableView.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "Views/ZKTableCellView.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class MainTableView;
class MediaListModel;
class QAction;
#include <QFileDialog>
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class ZKLoadingWndCtl;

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
                          public ZKFmtSettingsViewCtlDelegate
{
    Q_OBJECT
public:
    // Builds the window with the embedded settings panel and information
    // view (withPanels false: empty host areas, for hosting other panels).
    explicit MainWndController(QWidget* parent = nullptr, bool withPanels = true);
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

    // ---- Preview (the player area is a stand-in until the player lands) ----
    void stopPlayer(bool keepView);
    void refreshPlayBtnState();
    void togglePlayDown();
    // 0 and 3: nothing plays; 1 playing; 2 paused.
    int playbackState() const { return 0; }
    QWidget* boxPlayer() const { return m_boxPlayer; }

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One load: its loader, where its items go, and (restoring) the saved
    // record of each item, read by the loading threads.
    struct ActiveLoad
    {
        std::unique_ptr<LSMediaLoader> loader;
        int insertIndex = 0;
        bool restoring = false;
        bool completed = false;
        QHash<const LSMedia*, MediaListStore::Record> records;
        QStringList goneFiles;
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
    void refreshFolderLabels();

    void tableViewSelectionDidChange();
    void windowWillClose();
    void removeRows(QList<int> rows);
    void reloadRows(const QList<int>& rows);
    void reloadSelectedRows();

    // Loading (MainWndController+Loading.cpp).
    void startLoad(const QList<LSMediaPtr>& items, int insertIndex, bool restoring,
                   const QHash<const LSMedia*, MediaListStore::Record>& records = {},
                   const QStringList& goneFiles = {});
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

    // Player area stand-in.
    QWidget* m_boxPlayer = nullptr;
    QWidget* m_playerStopedView = nullptr;
    QToolButton* m_btnPlayPause = nullptr;
    QToolButton* m_btnSnapShot = nullptr;
    QToolButton* m_btnFullscreen = nullptr;
    QSlider* m_prgPlay = nullptr;
    QLabel* m_lblCurTime = nullptr;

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
};
