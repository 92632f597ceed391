#pragma once

#include "Platform/AlertPanel.h"
#include "Platform/OperationQueue.h"
#include "Platform/PowerManager.h"

#include <QDBusConnection>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ConvertOperation;
class LSMedia;
class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class ZKConvertItemCell;
struct Notification;

// The conversion queue window: one job per item on an operation queue, a
// row per item with its progress, and what happens when the run is over
// (summary notification, output folders, sleep or power-off). Shown as a
// window-modal sheet over the main window; everything here runs on the
// interface thread.
class ConvertWndCtl : public QDialog {
    Q_OBJECT

public:
    // The after-conversion choices, by tag.
    enum AfterTag { AfterNotify = 0, AfterSleep = 1, AfterShutDown = 2 };

    // A new controller becomes the shared one.
    explicit ConvertWndCtl(QWidget* parentWindow = nullptr);
    ~ConvertWndCtl() override;

    // The shared controller, created on first use with that parent window.
    static ConvertWndCtl* sharedConvertWndCtl(QWidget* parentWindow = nullptr);
    // The shared controller if one was made; never creates one.
    static ConvertWndCtl* existingConvertWndCtl();

    // The application's quit check: true when it may quit now. With jobs
    // still queued it asks ("OK" quits, "Cancel" keeps running).
    static bool confirmQuitIfBusy(QWidget* parent);
    // The question itself, asked over parent through AlertPanel: true for "OK".
    static bool confirmUnfinished(QWidget* parent);

    OperationQueue& queueConvertTask() { return m_queue; }

    // Starts a run of the whole list: every item is queued, whatever its state.
    void flushAndBeginConvert(const QList<std::shared_ptr<LSMedia>>& medias);
    // Shows the window as a window-modal sheet over the parent window.
    void beginSheet(QWidget* parentWindow);

    std::shared_ptr<ConvertOperation> operationWithMedia(const std::shared_ptr<LSMedia>& media) const;
    void convertDidTogglePausePlay(const Notification& note);
    void convertDidClickCancel(const Notification& note);
    void stopDown();
    // Ends the run without summary.
    void clearAllTasks();
    void refreshTimeFired();

    // Controls and state, for the shell and tests.
    QTableView* tbView() const { return m_tbView; }
    QComboBox* pBtnAfterDown() const { return m_pBtnAfterDown; }
    QPushButton* stopButton() const { return m_btnStop; }
    const QList<std::shared_ptr<LSMedia>>& aryMedias() const { return m_aryMedias; }
    // The row view of a row, nullptr when none was made.
    ZKConvertItemCell* rowView(int row) const;
    int iCanceled() const { return m_iCanceled; }
    bool bHasVideo() const { return m_bHasVideo; }
    bool bHasAudio() const { return m_bHasAudio; }
    bool isRunning() const { return m_timerToRefresh != nullptr; }
    bool holdsSleepInhibitor() const { return m_inhibitor.isValid(); }
    // The warning up before a sleep or power-off request; nullptr when none.
    OpenAlert* powerAlert() const { return m_powerWarning; }
    // The window that shows it; nullptr when none does.
    QMessageBox* powerWarning() const
    {
        return m_powerWarning ? qobject_cast<QMessageBox*>(m_powerWarning->window()) : nullptr;
    }
    // The end-of-run summary text for these counts; `shortResults` counts
    // finished jobs whose result is shorter than the range converted, and
    // each of `details` ("name: why") is added on a line of its own.
    static QString summaryText(int canceled, int failed, int shortResults = 0, const QStringList& details = {});
    // The job of a row for the whole run (it stays after it has finished);
    // nullptr when none.
    std::shared_ptr<ConvertOperation> jobOfRow(int row) const;

    // Where the end of a run goes; tests put fakes in place. Unset members
    // mean the session bus, the system bus, the workspace's folder opener
    // and a 30-second warning.
    struct EndOfRunTargets {
        std::optional<QDBusConnection> sessionBus; // notifications
        std::optional<QDBusConnection> systemBus; // login manager: sleep, power-off, inhibitor
        std::function<bool(const QString& folder)> openFolder;
        int powerWarningMs = 30000;
    };
    static void setEndOfRunTargetsForTesting(const EndOfRunTargets& targets);

signals:
    // The sheet went away (the run ended or was stopped): the items' states,
    // and the output sizes the jobs fitted to the aspect, may have changed.
    void sheetDidEnd();

protected:
    // Esc and the window's close button ask the Stop button's question.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void awakeFromNib();
    void showJobNotes(int row, ZKConvertItemCell* cell);
    void reloadData();
    void refreshVisibleRows();
    void endSheet();
    void runEnded();
    void warnBeforePowerRequest(int tag);
    void performPowerRequest(int tag);
    void releaseInhibitor();

    OperationQueue m_queue;
    QList<std::shared_ptr<LSMedia>> m_aryMedias;
    QList<std::shared_ptr<ConvertOperation>> m_jobs; // by row
    QTableView* m_tbView = nullptr;
    QStandardItemModel* m_model = nullptr;
    QComboBox* m_pBtnAfterDown = nullptr;
    QPushButton* m_btnStop = nullptr;
    QTimer* m_timerToRefresh = nullptr;
    QPointer<OpenAlert> m_powerWarning;
    QTimer* m_powerTimer = nullptr;
    int m_iCanceled = 0;
    bool m_bHasVideo = false;
    bool m_bHasAudio = false;
    PowerManager::SleepInhibitor m_inhibitor;
    quint64 m_runNumber = 0;
};
