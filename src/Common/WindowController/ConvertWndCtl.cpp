/*
 * Dialog that runs one batch of conversions and shows their progress. flushAndBeginConvert makes
 * one ConvertOperation per item, gives each item a ZKConvertItemCell row and feeds the jobs into
 * an operation queue. A one-second timer refreshes the visible rows and, once the queue holds no
 * operations, runEnded writes a summary, opens the output folders and may start a warning before
 * sleep or shutdown. Pause and cancel clicks arrive as notifications from the cells and are routed
 * to the job whose item matches. One dialog is shared through a guarded pointer that the
 * constructor sets and the destructor clears.
 */
#include "Common/WindowController/ConvertWndCtl.h"

#include "Common/WindowController/MainWndController.h"
#include "Convert/ConvertOperation.h"
#include "Convert/ScriptBridgeHelper.h"
#include "Convert/ZKLocalNotificationMgr.h"
#include "Media/LSMedia.h"
#include "Platform/AlertPanel.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Settings/SettingsKeys.h"
#include "Views/ZKConvertItemCell.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every row has this fixed height (the vertical header cannot be resized), which keeps the rowAt()
// lookups in refreshVisibleRows consistent.
constexpr int kRowHeight = 66;

// A QPointer turns null by itself when the dialog is deleted, so callers never get a dangling
// dialog.
QPointer<ConvertWndCtl>& sharedPointer()
{
    static QPointer<ConvertWndCtl> shared;
    return shared;
}

// An opener supplied in the services takes precedence; without one the workspace opens the folder.
bool openFolder(const DesktopServices& services, const QString& folder)
{
    if (services.openFolder)
        return services.openFolder(folder);
    return Workspace::sharedWorkspace().openFolder(folder);
}

} // namespace

ConvertWndCtl::ConvertWndCtl(QWidget* parentWindow, WindowServices services)
    : QDialog(parentWindow)
    , m_services(std::move(services))
{
    // Only a starting value: each run sets its own limit from the settings.
    m_queue.setMaxConcurrentOperationCount(2);
    // The most recently constructed dialog becomes the shared one.
    sharedPointer() = this;
    awakeFromNib();
}

ConvertWndCtl::~ConvertWndCtl()
{
    // Cancels every job, then blocks until running ones have ended, so no job is still running
    // once the dialog is gone.
    clearAllTasks();
    m_queue.cancelAllOperations();
    m_queue.waitUntilAllOperationsAreFinished();
    if (sharedPointer() == this)
        sharedPointer() = nullptr;
}

ConvertWndCtl* ConvertWndCtl::sharedConvertWndCtl(QWidget* parentWindow)
{
    if (!sharedPointer()) {
        auto* main = qobject_cast<MainWndController*>(parentWindow);
        // The new dialog registers itself in its constructor, so the pointer returned below is
        // this one. A parent that is not a MainWndController gets default services.
        new ConvertWndCtl(parentWindow, main ? main->services() : WindowServices());
    }
    return sharedPointer();
}

ConvertWndCtl* ConvertWndCtl::existingConvertWndCtl()
{
    return sharedPointer();
}

bool ConvertWndCtl::confirmQuitIfBusy(QWidget* parent)
{
    ConvertWndCtl* shared = existingConvertWndCtl();
    // True, meaning quitting may go on, when no dialog exists or its queue is empty; otherwise the
    // user decides.
    if (!shared || shared->queueConvertTask().operationCount() == 0)
        return true;
    return confirmUnfinished(parent);
}

bool ConvertWndCtl::confirmUnfinished(QWidget* parent)
{
    AlertRequest request;
    request.title = tr("Alert");
    request.message = tr("Some task is not completed! Sure to quit?");
    request.defaultButton = tr("OK");
    request.alternateButton = tr("Cancel");
    request.window = parent;
    // True only for the default button (OK); Cancel or closing the alert keeps the program
    // running.
    return AlertPanel::runModal(request) == AlertDefaultReturn;
}

void ConvertWndCtl::awakeFromNib()
{
    setWindowTitle(tr("Converting"));
    setObjectName(QStringLiteral("ConvertWnd"));
    resize(560, 420);

    m_model = new QStandardItemModel(0, 1, this);
    m_model->setHorizontalHeaderLabels({ tr("Progress") });
    m_tbView = new QTableView(this);
    m_tbView->setModel(m_model);
    m_tbView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tbView->setFocusPolicy(Qt::NoFocus);
    m_tbView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tbView->horizontalHeader()->hide();
    m_tbView->horizontalHeader()->setStretchLastSection(true);
    m_tbView->verticalHeader()->hide();
    m_tbView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tbView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tbView->setShowGrid(false);
    m_tbView->setAlternatingRowColors(true);
    m_tbView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows that scroll into view show their item afresh.
    connect(m_tbView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshVisibleRows(); });

    m_pBtnAfterDown = new QComboBox(this);
    // The item data holds the After* tag that runEnded reads to choose what happens after the run.
    m_pBtnAfterDown->addItem(tr("Notify me when done"), int(AfterNotify));
    m_pBtnAfterDown->addItem(tr("Sleep when done"), int(AfterSleep));
    m_pBtnAfterDown->addItem(tr("Shut down when done"), int(AfterShutDown));
    m_btnStop = new QPushButton(tr("Stop"), this);
    m_btnStop->setAutoDefault(false);
    connect(m_btnStop, &QPushButton::clicked, this, [this] { stopDown(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("After conversion:"), this));
    bottom->addWidget(m_pBtnAfterDown);
    bottom->addStretch(1);
    bottom->addWidget(m_btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tbView, 1);
    layout->addLayout(bottom);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        LSConvertDidTogglePausePlayNotification, this, [this](const Notification& n) { convertDidTogglePausePlay(n); });
    center.addObserver(
        LSConvertDidClickCancelNotification, this, [this](const Notification& n) { convertDidClickCancel(n); });
}

void ConvertWndCtl::reloadData()
{
    // Dropping every row first means each row then gets a new cell bound to the item at the same
    // index.
    m_model->setRowCount(0);
    m_model->setRowCount(int(m_aryMedias.size()));
    for (int row = 0; row < m_aryMedias.size(); ++row) {
        auto* cell = new ZKConvertItemCell;
        cell->setObjectValue(m_aryMedias.at(row));
        m_tbView->setIndexWidget(m_model->index(row, 0), cell);
    }
}

ZKConvertItemCell* ConvertWndCtl::rowView(int row) const
{
    // Null for a row out of range or a row without a cell.
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    return dynamic_cast<ZKConvertItemCell*>(m_tbView->indexWidget(m_model->index(row, 0)));
}

void ConvertWndCtl::flushAndBeginConvert(const QList<std::shared_ptr<LSMedia>>& medias)
{
    // A run is under way: a second Convert would queue every item again.
    if (isRunning()) {
        // When jobs are still queued the call is ignored and the current items and rows stay as
        // they are.
        if (m_queue.operationCount() > 0)
            return;
        // Its jobs are all done, but its end has not been noticed yet.
        runEnded();
    }

    // A warning left from the previous run must not act on this one.
    if (m_powerTimer)
        m_powerTimer->stop();
    if (m_powerWarning)
        m_powerWarning->dismiss();

    m_aryMedias = medias;
    m_iCanceled = 0;
    // A stored limit that is not a positive number runs one job at a time.
    const qint64 limit = UserDefaults::standardUserDefaults().integerForKey(AppMaxConvertNumKey);
    // Clamped to 1..64: a stored 0 or -3 gives 1, 100 gives 64, 4 stays 4.
    m_queue.setMaxConcurrentOperationCount(int(std::clamp<qint64>(limit, 1, 64)));
    // These flags decide which output folders open at the end; every type that is not audio counts
    // as video.
    m_bHasAudio = m_bHasVideo = false;
    // The jobs are made (their items say Waiting again) before the rows, so
    // that a second run shows progress and buttons on every row.
    m_jobs.clear();
    for (const auto& media : std::as_const(m_aryMedias)) {
        if (media->eumDestFmtType == DestFmtTypeAudio)
            m_bHasAudio = true;
        else
            m_bHasVideo = true;
        // Progress resets to 0 and the time left to -1 before each job is made.
        media->dProgress = 0.0f;
        media->dLeftTime = -1.0;
        m_jobs << std::make_shared<ConvertOperation>(media, m_services.tools, m_services.desktop);
    }
    reloadData();
    for (const auto& job : std::as_const(m_jobs))
        m_queue.addOperation(job);

    // A sleep inhibitor is asked for only when none is held and there is something to convert.
    if (!m_inhibitor.isValid() && !m_aryMedias.isEmpty()) {
        // Asked without waiting: a login manager that hangs must not freeze
        // the window. An answer that comes after the run is dropped.
        PowerManager power(m_services.desktop.system());
        // Each request bumps the run number; the callback keeps the inhibitor only if the run is
        // the same, still running and holds none. For example, an answer for run 3 that arrives
        // after run 4 began is not kept.
        const quint64 run = ++m_runNumber;
        QPointer<ConvertWndCtl> self(this);
        power.inhibitIdleSleepAsync(tr("Converting %n files", nullptr, int(m_aryMedias.size())),
            [self, run](PowerManager::SleepInhibitor held) {
                if (self && self->m_runNumber == run && self->isRunning() && !self->m_inhibitor.isValid())
                    self->m_inhibitor = std::move(held);
            });
    }

    // The previous run's timer is deleted so only one refresh timer ticks.
    delete m_timerToRefresh;
    m_timerToRefresh = new QTimer(this);
    m_timerToRefresh->setInterval(1000);
    connect(m_timerToRefresh, &QTimer::timeout, this, [this] { refreshTimeFired(); });
    m_timerToRefresh->start();
}

void ConvertWndCtl::beginSheet(QWidget* parentWindow)
{
    // Reparented only when the parent's top-level window differs; the Sheet flag is added to the
    // existing flags.
    if (parentWindow && parentWidget() != parentWindow->window())
        setParent(parentWindow->window(), windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
}

void ConvertWndCtl::endSheet()
{
    hide();
    // Hides the dialog and signals the end of the sheet; running jobs are not touched.
    emit sheetDidEnd();
}

std::shared_ptr<ConvertOperation> ConvertWndCtl::operationWithMedia(const std::shared_ptr<LSMedia>& media) const
{
    if (!media)
        return nullptr;
    // Only jobs still held by the queue are found; null for a null item or no match.
    for (const auto& op : m_queue.operations()) {
        auto job = std::dynamic_pointer_cast<ConvertOperation>(op);
        if (job && job->mediaToConvert() == media)
            return job;
    }
    return nullptr;
}

void ConvertWndCtl::convertDidTogglePausePlay(const Notification& note)
{
    // The sender is compared with the rows' own cells before use, so a notification from a cell
    // that is not a row here is ignored.
    auto* cell = static_cast<ZKConvertItemCell*>(const_cast<void*>(note.object));
    const ZKConvertItemCell* known = nullptr;
    for (int row = 0; row < m_model->rowCount() && !known; ++row)
        if (rowView(row) == cell)
            known = cell;
    if (!known || !known->objectValue())
        return;
    const std::shared_ptr<LSMedia> media = known->objectValue();
    const eumCvtState state = media->cvtState();
    // Waiting, failed and cancelled items cannot be paused or resumed.
    if (state == CvtStateWaiting || state == CvtStateFailed || state == CvtStateCanceled)
        return;
    const std::shared_ptr<ConvertOperation> job = operationWithMedia(media);
    if (!job)
        return;
    // Paused resumes and converting pauses; for any other state (such as finished) the job is left
    // alone and the row is still redrawn.
    if (state == CvtStatePaused)
        job->resume();
    else if (state == CvtStateConverting)
        job->pause();
    const_cast<ZKConvertItemCell*>(known)->refreshDisplay();
}

void ConvertWndCtl::convertDidClickCancel(const Notification& note)
{
    const ZKConvertItemCell* known = nullptr;
    for (int row = 0; row < m_model->rowCount() && !known; ++row)
        if (rowView(row) == note.object)
            known = rowView(row);
    if (!known || !known->objectValue())
        return;
    const std::shared_ptr<LSMedia> media = known->objectValue();
    const eumCvtState state = media->cvtState();
    // Items that already ended cannot be cancelled again.
    if (state == CvtStateFinished || state == CvtStateFailed || state == CvtStateCanceled)
        return;
    if (const std::shared_ptr<ConvertOperation> job = operationWithMedia(media)) {
        job->cancel();
        // Counted only when a queued job was found; runEnded recounts from the items' states
        // anyway.
        ++m_iCanceled;
    }
    const_cast<ZKConvertItemCell*>(known)->refreshDisplay();
}

void ConvertWndCtl::reject()
{
    // Esc goes through stopDown, so a busy queue asks before anything stops.
    stopDown();
}

void ConvertWndCtl::closeEvent(QCloseEvent* event)
{
    // The close is always refused here; stopDown hides the dialog itself once the user confirms.
    event->ignore();
    stopDown();
}

std::shared_ptr<ConvertOperation> ConvertWndCtl::jobOfRow(int row) const
{
    // Rows and jobs share indexes because both are built from m_aryMedias in the same order.
    return row >= 0 && row < m_jobs.size() ? m_jobs.at(row) : nullptr;
}

void ConvertWndCtl::showJobNotes(int row, ZKConvertItemCell* cell)
{
    const std::shared_ptr<ConvertOperation> job = jobOfRow(row);
    if (!job || !cell)
        return;
    // A cell without an item counts as waiting and gets no note.
    const eumCvtState state = cell->objectValue() ? cell->objectValue()->cvtState() : CvtStateWaiting;
    if (state == CvtStateFailed) {
        QString reason = job->failureMessage();
        const QStringList lines = job->lastOutputLines();
        if (reason.isEmpty())
            reason = lines.isEmpty() ? tr("unknown reason") : lines.last();
        const int shown = int(std::min<qsizetype>(lines.size(), 8));
        cell->setStatusNote(reason, lines.mid(lines.size() - shown).join(QLatin1Char('\n')));
    } else if (state == CvtStateFinished) {
        // A finished job shows its warning (such as a result shorter than its source) as both the
        // note and its detail.
        cell->setStatusNote(job->warningMessage(), job->warningMessage());
    }
}

void ConvertWndCtl::stopDown()
{
    // Asks only when jobs remain; Cancel keeps the run going and the dialog open.
    if (m_queue.operationCount() > 0 && !confirmUnfinished(this))
        return;
    clearAllTasks();
    endSheet();
}

void ConvertWndCtl::clearAllTasks()
{
    // The refresh timer goes first, so no tick reads the lists while they are emptied; the rows
    // are rebuilt empty and the sleep inhibitor is released last.
    delete m_timerToRefresh;
    m_timerToRefresh = nullptr;
    m_queue.cancelAllOperations();
    m_aryMedias.clear();
    m_jobs.clear();
    if (m_model)
        reloadData();
    releaseInhibitor();
}

void ConvertWndCtl::releaseInhibitor()
{
    m_inhibitor.release();
}

void ConvertWndCtl::refreshVisibleRows()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int viewportHeight = m_tbView->viewport()->height();
    // A negative first row means no row is at the top of the viewport; a negative last row means
    // the rows end above the bottom, so all rows to the end are refreshed.
    int first = m_tbView->rowAt(0);
    int last = m_tbView->rowAt(viewportHeight - 1);
    if (first < 0)
        return; // nothing visible
    if (last < 0)
        last = rows - 1;
    for (int row = first; row <= last; ++row)
        if (ZKConvertItemCell* cell = rowView(row)) {
            cell->refreshDisplay();
            showJobNotes(row, cell);
        }
}

void ConvertWndCtl::refreshTimeFired()
{
    refreshVisibleRows();
    // Only the queue's own count decides that the run is over.
    if (m_queue.operationCount() > 0)
        return;
    runEnded();
}

// %d is replaced by hand, not by arg(): canceled 2 and failed 1 give "All tasks finished, Except 2
// tasks were canceled! 1 tasks failed!", and canceled 0 with failed 3 gives "All tasks finished, 3
// tasks failed!". Each detail follows on its own line.
QString ConvertWndCtl::summaryText(int canceled, int failed, int shortResults, const QStringList& details)
{
    QString title = tr("All tasks finished");
    if (canceled > 0)
        title += tr(", Except %d tasks were canceled!").replace(QLatin1String("%d"), QString::number(canceled));
    if (failed > 0) {
        const QString piece = canceled > 0 ? tr(" %d tasks failed!") : tr(", %d tasks failed!");
        title += QString(piece).replace(QLatin1String("%d"), QString::number(failed));
    }
    if (shortResults > 0)
        title += tr(" %n results are shorter than their source!", nullptr, shortResults);
    for (const QString& line : details)
        title += QLatin1Char('\n') + line;
    return title;
}

void ConvertWndCtl::runEnded()
{
    // The timer, the inhibitor and the sheet end before the summary, so nothing ticks or stays up
    // while folders open.
    delete m_timerToRefresh;
    m_timerToRefresh = nullptr;
    releaseInhibitor();
    endSheet();

    // A cancel clicked while the tool was already finishing its file does not
    // take effect: the summary counts the jobs that really ended cancelled.
    m_iCanceled = int(std::count_if(
        m_aryMedias.cbegin(), m_aryMedias.cend(), [](const auto& m) { return m->cvtState() == CvtStateCanceled; }));
    const int count = int(m_aryMedias.size());
    // Also true for an empty run (0 of 0): then no notification, folder or power step follows.
    if (m_iCanceled == count) {
        // Every job was cancelled by the user: nothing more to do.
        clearAllTasks();
        return;
    }
    int failed = 0, shortResults = 0;
    QStringList details;
    for (int row = 0; row < m_aryMedias.size(); ++row) {
        const auto& media = m_aryMedias.at(row);
        const std::shared_ptr<ConvertOperation> job = jobOfRow(row);
        if (!job)
            continue;
        // Named "<output name>.<extension>" in the details.
        const QString name = media->strOutFileName + QLatin1Char('.') + media->strOutFileExt;
        if (media->cvtState() == CvtStateFailed) {
            ++failed;
            QString reason = job->failureMessage();
            if (reason.isEmpty() && !job->lastOutputLines().isEmpty())
                reason = job->lastOutputLines().last();
            details << QStringLiteral("%1: %2").arg(name, reason.isEmpty() ? tr("unknown reason") : reason);
        } else if (media->cvtState() == CvtStateFinished && !job->warningMessage().isEmpty()) {
            ++shortResults;
            details << QStringLiteral("%1: %2").arg(name, job->warningMessage());
        }
    }
    // The counts and details are local copies, so they outlive clearAllTasks, which empties the
    // items and jobs they came from.
    const int canceled = m_iCanceled;
    clearAllTasks();

    // The combo keeps its choice through clearAllTasks, so the tag is still the user's choice for
    // this run.
    const int tag = m_pBtnAfterDown->currentData().toInt();
    if (tag == AfterNotify)
        ZKLocalNotificationMgr::sharedMgr(m_services.desktop.sessionBus).postWithTitle(
            summaryText(canceled, failed, shortResults, details), QString());

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Each kind's folder opens once per run; a mixed run opens both folders.
    if (m_bHasAudio)
        openFolder(m_services.desktop, defaults.stringForKey(AppAudioOutputFolderKey));
    if (m_bHasVideo)
        openFolder(m_services.desktop, defaults.stringForKey(AppVideoOutputFolderKey));

    // Sleep and shutdown never happen directly: a warning the user can cancel comes first.
    if (tag == AfterSleep || tag == AfterShutDown)
        warnBeforePowerRequest(tag);
}

void ConvertWndCtl::warnBeforePowerRequest(int tag)
{
    // Nobody may be watching: the request waits for a warning the user can
    // cancel, which lets the program go on meanwhile.
    const int warningMs = std::max(0, m_services.desktop.powerWarningMs);
    auto warningText = [tag](int seconds) {
        return tag == AfterSleep
            ? tr("The conversion is over. The computer will sleep in %n seconds.", nullptr, seconds)
            : tr("The conversion is over. The computer will shut down in %n seconds.", nullptr, seconds);
    };
    AlertRequest request;
    request.title = tr("Alert");
    // Seconds are rounded up: 30000 ms shows 30, 1500 ms shows 2, 0 ms shows 0.
    request.message = warningText((warningMs + 999) / 1000);
    // The platform's own Cancel label, translated with Qt's tables.
    request.defaultButton = QCoreApplication::translate("QPlatformTheme", "Cancel");
    request.style = AlertRequest::Style::Warning;
    request.window = parentWidget() ? parentWidget() : this;
    // Only one power warning is open at a time.
    if (m_powerWarning)
        m_powerWarning->dismiss();
    OpenAlert* alert = AlertPanel::open(request);
    m_powerWarning = alert;
    // The seconds left count down in the warning; the countdown goes with it.
    auto* countdown = new QTimer(alert);
    countdown->setInterval(1000);
    auto deadline = std::make_shared<QDeadlineTimer>(warningMs);
    connect(countdown, &QTimer::timeout, alert, [alert, deadline, warningText] {
        alert->setMessage(warningText(int((deadline->remainingTime() + 999) / 1000)));
    });
    countdown->start();

    // A request still pending from an earlier warning is dropped with its timer.
    delete m_powerTimer;
    m_powerTimer = new QTimer(this);
    m_powerTimer->setSingleShot(true);
    // When the wait runs out unanswered, the warning is dismissed first and then the request is
    // made.
    connect(m_powerTimer, &QTimer::timeout, this, [this, tag] {
        if (m_powerWarning)
            m_powerWarning->dismiss();
        performPowerRequest(tag);
    });
    // Any answer (its button, Esc, closing it) cancels the request.
    connect(alert, &OpenAlert::answered, m_powerTimer, &QTimer::stop);
    m_powerTimer->start(warningMs);
}

void ConvertWndCtl::performPowerRequest(int tag)
{
    // Any other tag does nothing.
    if (tag == AfterShutDown)
        ScriptBridgeHelper::tellFinderToShutup(m_services.desktop.system());
    else if (tag == AfterSleep)
        ScriptBridgeHelper::tellFinderToSleep(m_services.desktop.system());
}
