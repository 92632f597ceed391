#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "Online/ZKAboutWndCtl.h"
#include "Common/WindowController/MainWndController.h"
class QAction;
class QLabel;

// The application controller: the menu actions that are not owned by one
// window (convert the list, edit the selected item, about) and the windows
// they open. One instance, reached through getSharedAppCtl.
class AppController : public QObject
{
    Q_OBJECT
public:
    // Initialises the media framework (once per process) and becomes the
    // shared controller.
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    static AppController* getSharedAppCtl();

    void setMainWndController(MainWndController* main);
    MainWndController* wndCtlMain() const { return m_wndCtlMain; }

    // Where the list goes once the folders are checked: the conversion queue
    // window (ConvertWndCtl, made on first use) takes the whole list and
    // shows itself as a sheet on the main window, unless a hook is set.
    using ConvertQueueHook = std::function<void(MainWndController* main)>;
    void setConvertQueueHook(ConvertQueueHook hook) { m_convertQueueHook = std::move(hook); }
    // The edit window opens on a row of the main window's list as a sheet
    // (flushWithSelIndexOfMedias); its end calls main->sheetDidEnd().
    using EditWindowHook = std::function<void(MainWndController* main, int row)>;
    void setEditWindowHook(EditWindowHook hook) { m_editWindowHook = std::move(hook); }

    // Start converting the list: stop the preview, make sure both output
    // folders can be written (else the default folder takes the place and
    // is stored), then hand over to the conversion queue window.
    void convertDown();
    // Converts these items of the main list (the queue sheet opens on them).
    void convertMedias(const QList<LSMediaPtr>& medias);
    // Edit the selected item in the edit window.
    void trimDown();
    void aboutDown();
    ZKAboutWndCtl* wndCtlAbout() const { return m_wndCtlAbout.get(); }

    // Whether a menu item may be used now: convert and edit only while the
    // list holds items; everything else always.
    bool validateUserInterfaceItem(const QAction* item) const;

    // A folder the user can write into (a path that does not exist cannot).
    static bool isWritableFolder(const QString& path);
    // The folder stored under key when writable, else the default folder,
    // which is then created, stored and shown in the label.
    static QString checkedOutputFolder(const QString& key, const QString& defaultPath, QLabel* label);

private:
    void updateMenuValidation();

    QPointer<MainWndController> m_wndCtlMain;
    std::unique_ptr<ZKAboutWndCtl> m_wndCtlAbout;
    ConvertQueueHook m_convertQueueHook;
    EditWindowHook m_editWindowHook;
};
