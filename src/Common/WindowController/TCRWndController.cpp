/*
 * The edit window, shown as a sheet over the main window, where the items of the main window's
 * list are trimmed, split, cropped, watermarked and previewed. The table reads the main window's
 * list through TCRMediaListModel, and choosing a row runs flushWithSelIndexOfMedias, then
 * flushPlayerWithMedia, then the load methods of the crop, watermark and picture controls.
 * Playback, seeking and drags of the timeline go through LSPreviewController, which owns the timer
 * and reports the position, the range end and the play state back here. The timeline counts from
 * the item's dSplitStart: a slider value v stands for the absolute time dSplitStart + v. Done, Esc
 * and the close button all end in endSheet, which tears the player down through windowWillClose.
 */
#include "Common/WindowController/TCRWndController.h"

#include "Common/WindowController/MainWndController.h"
#include "Settings/GlobalResources.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/LSPreviewController.h"
#include "Views/SplitSliderView.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>

// The items of the main window's list as the edit window's table shows
// them: the output name and the thumbnail. It reads the list each time, so
// it never holds a copy.
class TCRMediaListModel : public QAbstractTableModel
{
public:
    // Holds only the owner pointer and asks the owner for the list on every call.
    explicit TCRMediaListModel(TCRWndController* owner) : QAbstractTableModel(owner), m_owner(owner) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_owner->aryMedias().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QList<LSMediaPtr>& list = m_owner->aryMedias();
        // Rows past the end of the list, and null entries, show nothing.
        if (!index.isValid() || index.row() >= list.size() || !list.at(index.row()))
            return {};
        const LSMedia& m = *list.at(index.row());
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return m.strOutFileName;
        if (index.column() == 1 && role == Qt::DecorationRole && !m.imgThumbnail.isNull())
            return QPixmap::fromImage(m.imgThumbnail.scaled(64, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? TCRWndController::tr("Title") : TCRWndController::tr("Thumbnail");
    }

    // A model reset makes the view read every row again and drops the selection, which reloadTable
    // then puts back.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TCRWndController* m_owner;
};

namespace {

// Static, so the reference returned when there is no delegate stays valid.
const QList<LSMediaPtr>& emptyList()
{
    static const QList<LSMediaPtr> list;
    return list;
}

QPointer<TCRWndController>& sharedInstance()
{
    // A QPointer becomes null once the dialog is deleted, so sharedTrimWndCtl makes a new one.
    static QPointer<TCRWndController> instance;
    return instance;
}

// The preview timer's interval, in milliseconds.
constexpr int kTimerIntervalMs = 500;
// How long after an item is loaded the preview seeks to the range start again.
constexpr int kShowSeekDelayMs = 100;
// The delays before playback resumes after a drag of the cursor knob and after a drag of a trim
// handle.
constexpr int kKnobResumeDelayMs = 250;
constexpr int kClipResumeDelayMs = 100;
// The same as the top of the volume slider's 0 to 128 range, so the slider starts full.
constexpr double kPlayerVolume = 128.0;

}  // namespace

// Falls back to default-constructed services when no main window is set.
const WindowServices& TCRWndController::services() const
{
    static const WindowServices defaults;
    return m_delegate ? m_delegate->services() : defaults;
}

TCRWndController* TCRWndController::sharedTrimWndCtl(MainWndController* main)
{
    QPointer<TCRWndController>& instance = sharedInstance();
    // One window is kept per main window. A new one is made when none is alive or when the live
    // one belongs to another main window.
    if (!instance || instance->delegate() != main)
        instance = new TCRWndController(main);
    return instance;
}

// The dialog's parent is the main window's window. The preview controller takes its clock from the
// desktop service and reports back through the slots connected here. awakeFromNib then builds
// every widget those slots use.
TCRWndController::TCRWndController(MainWndController* delegate)
    : QDialog(delegate ? delegate->window() : nullptr, Qt::Sheet | Qt::Dialog), m_delegate(delegate)
{
    setObjectName(QStringLiteral("TCRWindow"));
    setWindowTitle(tr("Edit"));
    setWindowModality(Qt::WindowModal);
    m_preview = new LSPreviewController(kTimerIntervalMs, this);
    m_preview->setClock([this] { return services().desktop.nowMicroseconds(); });
    connect(m_preview->timer(), &QTimer::timeout, this, [this] { ++m_timerTicks; });
    connect(m_preview, &LSPreviewController::positionChanged, this, &TCRWndController::positionDidChange);
    connect(m_preview, &LSPreviewController::reachedEnd, this, &TCRWndController::playbackDidReachEnd);
    connect(m_preview, &LSPreviewController::playStateChanged, this, &TCRWndController::updatePlayButton);
    awakeFromNib();
}

TCRWndController::~TCRWndController()
{
    stopTimer();
    // The preview controller lets go of the player before the player is destroyed, so it never
    // holds a pointer to a deleted player.
    m_preview->setPlayer(nullptr);
    // The player's view lives in boxPlayer; the player takes it back first.
    m_pMediaPlayer.reset();
}

const QList<LSMediaPtr>& TCRWndController::aryMedias() const
{
    return m_delegate ? m_delegate->aryMedias() : emptyList();
}

QString TCRWndController::playButtonImageName() const
{
    // Reads the property that updatePlayButton sets: "Play_normal" or "Pause_normal".
    return m_btnPlay->property("imageName").toString();
}

// ---------------------------------------------------------------- layout

void TCRWndController::awakeFromNib()
{
    // The order matters: buildTimelineArea and buildCropWaterMarkArea create the widgets that the
    // delegate setup and awakeCropWaterMark use further down.
    m_model = new TCRMediaListModel(this);
    m_tbView = new QTableView(this);
    m_tbView->setObjectName(QStringLiteral("tbView"));
    m_tbView->setModel(m_model);
    m_tbView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tbView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tbView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tbView->verticalHeader()->hide();
    m_tbView->verticalHeader()->setDefaultSectionSize(44);
    m_tbView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tbView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_tbView->horizontalHeader()->resizeSection(1, 76);
    m_tbView->setIconSize(QSize(64, 40));
    m_tbView->setMinimumWidth(200);
    // Clicks in the table and selectTableRow both emit this signal. That is how Next and Previous
    // load an item.
    connect(m_tbView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });

    m_lblMediaTitle = new QLabel(this);
    m_lblMediaTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_lblMediaTitle->font();
    titleFont.setBold(true);
    m_lblMediaTitle->setFont(titleFont);

    m_boxPlayer = new QFrame(this);
    m_boxPlayer->setObjectName(QStringLiteral("boxPlayer"));
    m_boxPlayer->setFrameShape(QFrame::StyledPanel);
    m_boxPlayer->setMinimumSize(480, 300);
    m_boxPlayer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* boxLayout = new QVBoxLayout(m_boxPlayer);
    boxLayout->setContentsMargins(0, 0, 0, 0);

    auto* center = new QWidget(this);
    auto* centerLayout = new QVBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->addWidget(m_lblMediaTitle);
    centerLayout->addWidget(m_boxPlayer, 1);
    centerLayout->addWidget(buildTimelineArea());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tbView);
    splitter->addWidget(center);
    QWidget* sideArea = buildCropWaterMarkArea();
    addPictureBox(sideArea);
    splitter->addWidget(sideArea);
    // Only the centre column, with the player, grows with the window.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setChildrenCollapsible(false);

    m_btnDone = new QPushButton(tr("Done"), this);
    m_btnDone->setDefault(true);
    connect(m_btnDone, &QPushButton::clicked, this, &TCRWndController::doneDown);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_btnDone);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(1180, 660);

    // The window load: the slider reports here, the split button explains
    // itself, two fields only show values.
    m_viewSplit->setDelegate(this);
    m_btnSplit->setToolTip(tr("Split media to parts from current position"));
    m_timeViewSplitPoint->setEditable(false);
    m_timeViewTrimedLength->setEditable(false);
    m_timeViewTrimedLength->setDelegate(nullptr);
    // The start and end fields report to GXTimeEditViewIsValid and GXTimeEditViewDidChangeValue;
    // the length field reports nowhere.
    m_timeViewStartTime->setDelegate(this);
    m_timeViewEndTime->setDelegate(this);
    awakeCropWaterMark();
    updatePlayButton();
}

QWidget* TCRWndController::buildTimelineArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);

    m_viewSplit = new SplitSliderView(area);
    m_viewSplit->setObjectName(QStringLiteral("viewSplit"));
    m_viewSplit->setMinimumHeight(44);
    m_lblCurTime = new QLabel(QStringLiteral("00:00:00 / 00:00:00"), area);

    // SP_CustomBase marks a button that shows its text instead of a standard icon. The text is the
    // tooltip in either case.
    auto button = [area](const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(area);
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(area->style()->standardIcon(icon));
        else
            b->setText(text);
        b->setToolTip(text);
        return b;
    };
    m_btnPrev = button(tr("Previous"), QStyle::SP_MediaSkipBackward);
    m_btnPlay = button(tr("Play"), QStyle::SP_MediaPlay);
    m_btnNext = button(tr("Next"), QStyle::SP_MediaSkipForward);
    m_btnJumpStart = button(tr("Jump to Start"), QStyle::SP_CustomBase);
    m_btnJumpEnd = button(tr("Jump to End"), QStyle::SP_CustomBase);
    m_btnTrimReset = button(tr("Reset Trim"), QStyle::SP_CustomBase);
    m_btnSplit = button(tr("Split"), QStyle::SP_CustomBase);
    m_sliderVolume = new QSlider(Qt::Horizontal, area);
    m_sliderVolume->setRange(0, 128);
    m_sliderVolume->setValue(int(kPlayerVolume));
    m_sliderVolume->setFixedWidth(90);
    m_sliderVolume->setToolTip(tr("Volume"));
    connect(m_btnPrev, &QPushButton::clicked, this, &TCRWndController::prevDown);
    connect(m_btnPlay, &QPushButton::clicked, this, &TCRWndController::togglePlayDown);
    connect(m_btnNext, &QPushButton::clicked, this, &TCRWndController::nextDown);
    connect(m_btnJumpStart, &QPushButton::clicked, this, &TCRWndController::jumpStartClicked);
    connect(m_btnJumpEnd, &QPushButton::clicked, this, &TCRWndController::jumpEndClicked);
    connect(m_btnTrimReset, &QPushButton::clicked, this, &TCRWndController::trimResetDown);
    connect(m_btnSplit, &QPushButton::clicked, this, &TCRWndController::splitDown);
    connect(m_sliderVolume, &QSlider::valueChanged, this, &TCRWndController::volumeSettingDown);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_btnPrev), static_cast<QWidget*>(m_btnPlay),
                       static_cast<QWidget*>(m_btnNext), static_cast<QWidget*>(m_sliderVolume)})
        buttons->addWidget(w);
    buttons->addWidget(m_lblCurTime);
    buttons->addStretch(1);
    for (QPushButton* b : {m_btnJumpStart, m_btnJumpEnd, m_btnTrimReset, m_btnSplit})
        buttons->addWidget(b);

    auto timeField = [area](bool editable) {
        auto* f = new GXTimeEditView(area);
        f->setEditable(editable);
        f->setFixedSize(150, 26);
        return f;
    };
    m_timeViewStartTime = timeField(true);
    m_timeViewEndTime = timeField(true);
    m_timeViewTrimedLength = timeField(false);
    m_timeViewSplitPoint = timeField(false);
    auto* fields = new QGridLayout;
    const QList<QPair<QString, GXTimeEditView*>> named = {
        {tr("Start Time:"), m_timeViewStartTime},
        {tr("End Time:"), m_timeViewEndTime},
        {tr("Trimmed Length:"), m_timeViewTrimedLength},
        {tr("Split Point:"), m_timeViewSplitPoint},
    };
    // Labels go in row 0 and fields in row 1, one column per field.
    for (int i = 0; i < named.size(); ++i) {
        fields->addWidget(new QLabel(named[i].first, area), 0, i);
        fields->addWidget(named[i].second, 1, i);
    }

    grid->addWidget(m_viewSplit, 0, 0);
    grid->addLayout(buttons, 1, 0);
    grid->addLayout(fields, 2, 0);
    return area;
}

// ---------------------------------------------------------------- showing

void TCRWndController::beginSheet()
{
    // setParent resets the window flags and hides the dialog, so the flags are passed again with
    // Sheet, and show follows.
    if (m_delegate && parentWidget() != m_delegate->window())
        setParent(m_delegate->window(), windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
}

// An index out of range, or equal to the one already shown, changes nothing. The item's absolute
// trim becomes timeline values: with dSplitStart 60, dSplitLength 120, dTrimStart 75 and
// dTrimLength 20, the timeline runs 0 to 120, the selection 15 to 35 and the cursor starts at 15.
void TCRWndController::flushWithSelIndexOfMedias(int index)
{
    const QList<LSMediaPtr>& list = aryMedias();
    if (index < 0 || list.isEmpty() || index >= list.size() || index == m_iLastSelIndex)
        return;
    // Recorded before the table is reselected, so the selection signal from selectTableRow finds
    // this index already shown and does not load it again.
    m_iLastSelIndex = index;
    const LSMediaPtr media = list.at(index);
    if (!media)
        return;

    m_lblMediaTitle->setText(media->strOutFileName);
    reloadTable();
    selectTableRow(index);
    // Previous and Next are enabled only with two or more items.
    const bool several = list.size() >= 2;
    m_btnPrev->setEnabled(several);
    m_btnNext->setEnabled(several);

    m_viewSplit->setDMinValue(0);
    m_viewSplit->setDLength(media->dSplitLength);
    SliderSelectionItem& sel = m_viewSplit->selectionItem();
    sel.dStart = media->dTrimStart - media->dSplitStart;
    sel.dLength = media->dTrimLength;
    m_viewSplit->setDCurValue(sel.dStart);
    m_timeViewStartTime->flushWithSeconds(sel.dStart);
    m_timeViewEndTime->flushWithSeconds(sel.dStart + sel.dLength);
    m_timeViewTrimedLength->flushWithSeconds(sel.dLength);

    flushPlayerWithMedia(media);
    m_preview->seekToRangeStart();
}

void TCRWndController::flushPlayerWithMedia(const LSMediaPtr& media)
{
    // The player is made once, with the desktop sound output, and reused for every item shown.
    if (!m_pMediaPlayer)
        m_pMediaPlayer = std::make_unique<LSMediaPlayer>(services().desktop.soundOutput);
    m_pMediaPlayer->setPlayerMode(1);

    m_curMedia = media;
    m_pMediaPlayer->setCropDelegate(this);
    m_pMediaPlayer->flushPlayerWithMedia(media);
    // The crop overlay is made by the first load of a picture item.
    m_pMediaPlayer->setCropDelegate(this);
    // Preview playback plays the trimmed range and stops at its end; the
    // timeline counts from the range start.
    m_preview->setPlayer(m_pMediaPlayer.get());
    // The preview controller is given the player and the item again for each item, with the range
    // counted from dSplitStart.
    m_preview->setMedia(media, media->dSplitStart);
    m_pMediaPlayer->setVolume(kPlayerVolume);
    {
        // The volume control shows the player's volume.
        const QSignalBlocker blocker(m_sliderVolume);
        m_sliderVolume->setValue(int(kPlayerVolume));
    }

    LSAVPlayerActionView* view = m_pMediaPlayer->playerView();
    // The view is reparented only the first time, or after windowWillClose has taken it out of the
    // box.
    if (view->parentWidget() != m_boxPlayer) {
        view->setParent(m_boxPlayer);
        view->setGeometry(m_boxPlayer->contentsRect());
        m_boxPlayer->layout()->addWidget(view);
        view->show();
    }

    refreshTimeDisplay();
    startTimer();

    // The loads come after m_curMedia is set, because showCropLabels, cropDetectFollowItem and the
    // watermark refresh all read it.
    loadCropWaterMarkValues(media);
    loadPictureValues(media);

    QPointer<TCRWndController> self(this);
    const LSMediaPtr shown = media;
    // The delayed seek runs only when the window and the player still exist and the same item is
    // still shown. Otherwise a quick switch would seek the next item.
    QTimer::singleShot(kShowSeekDelayMs, this, [self, shown] {
        if (!self || !self->m_pMediaPlayer || self->m_curMedia != shown)
            return;
        self->m_preview->seekToRangeStart();
        self->updatePlayButton();
    });
}

// The flag makes tableViewSelectionDidChange ignore the selection change caused by the reset. The
// row that was shown is then selected again.
void TCRWndController::reloadTable()
{
    m_reloadingTable = true;
    m_model->reload();
    if (m_iLastSelIndex >= 0 && m_iLastSelIndex < m_model->rowCount())
        selectTableRow(m_iLastSelIndex);
    m_reloadingTable = false;
}

void TCRWndController::selectTableRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, 0);
    // ClearAndSelect with Rows leaves exactly one whole row selected.
    m_tbView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tbView->scrollTo(idx);
}

int TCRWndController::tableSelectedRow() const
{
    const QModelIndexList rows = m_tbView->selectionModel()->selectedRows();
    // -1 when no row is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TCRWndController::tableViewSelectionDidChange()
{
    if (m_reloadingTable)
        return;
    const int row = tableSelectedRow();
    if (row < 0)
        return;
    // m_curMedia is still the item being left here, so its controls are saved before the new row
    // is loaded.
    if (row != m_iLastSelIndex)
        setCustomWaterMarkImage();  // the controls belong to the item being left
    flushWithSelIndexOfMedias(row);
    if (m_delegate)
        m_delegate->selectMediaAtIndex(row);
}

// ---------------------------------------------------------------- position

void TCRWndController::refreshTimeDisplay()
{
    // A negative cursor is pulled back to 0 before it is shown.
    if (m_viewSplit->dCurValue() < 0)
        m_viewSplit->setDCurValue(0);
    m_lblCurTime->setText(QStringLiteral("%1 / %2").arg(GlobalFun::getTimeStringBySecond(m_viewSplit->dCurValue()),
                                                          GlobalFun::getTimeStringBySecond(m_viewSplit->dLength())));
    m_timeViewSplitPoint->flushWithSeconds(m_viewSplit->dCurValue());
}

bool TCRWndController::isTimerRunning() const
{
    return m_preview->isTimerRunning();
}

void TCRWndController::startTimer()
{
    // A Qt timer fires in every nested event loop: while a control tracks
    // the mouse and while a modal panel is up.
    m_preview->startTimer();
}

void TCRWndController::stopTimer()
{
    m_preview->stopTimer();
}

// The value from the preview controller is on the timeline's scale and is shown as it comes.
void TCRWndController::positionDidChange(double value)
{
    m_viewSplit->setDCurValue(value);
    refreshTimeDisplay();
}

void TCRWndController::playbackDidReachEnd()
{
    // Playback stopped at the end of the trimmed range; the cursor shows
    // where, and Play starts the range again.
    if (m_curMedia)
        m_viewSplit->setDCurValue(m_preview->rangeEnd() - m_curMedia->dSplitStart);
    refreshTimeDisplay();
    updatePlayButton();
}

void TCRWndController::updatePlayButton()
{
    // The button follows the player's state, not the preview controller's.
    const bool playing = m_pMediaPlayer && m_pMediaPlayer->playbackState() == PlaybackStatePlaying;
    m_btnPlay->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_btnPlay->setProperty("imageName", playing ? QStringLiteral("Pause_normal") : QStringLiteral("Play_normal"));
    m_btnPlay->setProperty("alternateImageName", playing ? QStringLiteral("Pause_down") : QStringLiteral("Play_down"));
    m_btnPlay->setToolTip(playing ? tr("Pause") : tr("Play"));
}

// Takes absolute seconds; callers add dSplitStart to a timeline value.
void TCRWndController::seekPlayer(double absoluteSeconds)
{
    m_preview->seekTo(absoluteSeconds);
}

// ---------------------------------------------------------------- buttons

void TCRWndController::togglePlayDown()
{
    if (!m_pMediaPlayer)
        return;
    // Playing pauses; paused plays on; after the end of the range the range
    // plays again from its start.
    if (m_preview->state() == LSPreviewController::PreviewState::Playing) {
        m_preview->pause();
        stopTimer();
    } else {
        m_preview->play();
        startTimer();
    }
    updatePlayButton();
}

void TCRWndController::nextDown()
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const int sel = tableSelectedRow();
    // Wraps around: with 3 rows, row 2 goes to row 0, and no selection also goes to row 0. The
    // selection change then loads the row.
    selectTableRow(sel < 0 || sel >= count - 1 ? 0 : sel + 1);
}

void TCRWndController::prevDown()
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const int sel = tableSelectedRow();
    // Row 0, or no selection, goes to the last row.
    selectTableRow(sel <= 0 ? count - 1 : sel - 1);
}

void TCRWndController::volumeSettingDown(int value)
{
    if (m_pMediaPlayer)
        m_pMediaPlayer->setVolume(value);
}

void TCRWndController::jumpStartClicked()
{
    // Uses the selected row's item. A trim starting at 75 in a split that starts at 60 seeks the
    // player to 75 and the slider to 15.
    const LSMediaPtr media = selectedRowMedia();
    if (!media)
        return;
    seekPlayer(media->dTrimStart);
    m_viewSplit->seekToValue(media->dTrimStart - media->dSplitStart);
}

void TCRWndController::jumpEndClicked()
{
    const LSMediaPtr media = selectedRowMedia();
    if (!media)
        return;
    seekPlayer(media->dTrimStart + media->dTrimLength);
    m_viewSplit->seekToValue(media->dTrimStart + media->dTrimLength - media->dSplitStart);
}

void TCRWndController::trimResetDown()
{
    // The selection becomes the whole timeline, 0 to dLength, and the item's trim becomes its
    // whole split range. rangeDidChange tells the preview that the playing range changed.
    if (!m_curMedia)
        return;
    SliderSelectionItem& sel = m_viewSplit->selectionItem();
    sel.dStart = 0;
    sel.dLength = m_viewSplit->dLength();
    m_viewSplit->setDCurValue(0);
    m_timeViewStartTime->flushWithSeconds(0);
    m_timeViewEndTime->flushWithSeconds(m_viewSplit->dLength());
    m_timeViewTrimedLength->flushWithSeconds(m_viewSplit->dLength());
    m_viewSplit->update();
    seekPlayer(m_curMedia->dSplitStart + m_viewSplit->dCurValue());
    refreshTimeDisplay();
    m_curMedia->dTrimStart = m_curMedia->dSplitStart;
    m_curMedia->dTrimLength = m_curMedia->dSplitLength;
    m_preview->rangeDidChange();
}

void TCRWndController::splitDown()
{
    // Example: dSplitStart 60, dSplitLength 120, trim start 75, cursor 50. The first part gets
    // dSplitLength 50 and dTrimLength 35, so it ends at 110. The second part gets dSplitStart 110
    // and dSplitLength 60 + 120 - 110 = 70.
    if (!m_curMedia || !m_viewSplit->canBeSplited())
        return;
    stopTimer();
    const LSMediaPtr first = m_curMedia;
    // Kept before the first part's range is shortened, because the second part's length is
    // computed from the old end.
    const double oldRangeLength = first->dSplitLength;
    // The split falls before the picture on screen at the cursor: the second
    // part starts with it, the first part ends just before it.
    const double c = LSPreviewController::frameStartAtOrBefore(*first, first->dSplitStart + m_viewSplit->dCurValue())
        - first->dSplitStart;
    SliderSelectionItem& sel = m_viewSplit->selectionItem();

    // The first part ends at the cursor.
    sel.dLength = c - sel.dStart;
    // The first part's range now ends where its trim ends.
    first->dSplitLength = sel.dStart + sel.dLength;
    first->dTrimLength = sel.dLength;

    // The second part runs from the split point to the old range end, untrimmed.
    const LSMediaPtr second = first->copy();
    second->dSplitStart = first->dTrimStart + first->dTrimLength;
    second->dSplitLength = first->dSplitStart + oldRangeLength - second->dSplitStart;
    second->dTrimStart = second->dSplitStart;
    second->dTrimLength = second->dSplitLength;
    // A part that is converted again later starts out waiting.
    second->setCvtState(CvtStateWaiting);
    second->dProgress.store(0.0f);
    second->dLeftTime.store(0.0);

    // A name no item of the list has: base(1), base(2), ...
    const QString base = second->strOutFileName;
    const QList<LSMediaPtr>& list = aryMedias();
    // On each clash the counter goes up, the name is rebuilt from base, and the scan starts again
    // from row 0. With "clip" and "clip(1)" in the list, the name becomes "clip(1)" and then
    // "clip(2)".
    int n = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->strOutFileName == second->strOutFileName) {
            ++n;
            second->strOutFileName = QStringLiteral("%1(%2)").arg(base).arg(n);
            i = -1;
        }
    }

    if (second->isAudioOnly()) {
        second->imgThumbnail = GlobalResources::imageNamed(QStringLiteral("ui/AudioThumbnail"));
    } else {
        // The picture on screen at the split point becomes the thumbnail. Without a picture, the
        // copied thumbnail stays.
        const QImage frame = m_pMediaPlayer ? m_pMediaPlayer->curDisplayingImage() : QImage();
        if (!frame.isNull())
            second->imgThumbnail = frame;
    }

    if (m_delegate) {
        // Inserted just after the main window's selected row.
        m_delegate->insertMediaAtIndex(second, m_delegate->selectedRowOfMedias() + 1);
        // The status line, the menus and the saved list learn of the new part.
        m_delegate->notifyContentChange();
        m_delegate->noteMediasChanged({first});
    }
    reloadTable();
    // The timeline shows the first part's new range at once, so the end
    // field and a trim reset cannot reach past the split point.
    m_viewSplit->setDLength(first->dSplitLength);
    m_timeViewEndTime->flushWithSeconds(sel.end());
    m_timeViewTrimedLength->flushWithSeconds(sel.dLength);
    m_viewSplit->update();
    m_preview->rangeDidChange();
    // flushWithSelIndexOfMedias does nothing when the index is the one already shown, which is why
    // the timeline was updated by hand above.
    if (m_delegate)
        flushWithSelIndexOfMedias(m_delegate->selectedRowOfMedias());
    startTimer();
}

// ---------------------------------------------------------------- slider

void TCRWndController::sliderViewBeginDragAt(BaseSliderView* slider, double value)
{
    (void)slider, (void)value;
    // The timer stops, and beginDrag lets the preview controller note the state that the end of
    // the drag resumes from.
    stopTimer();
    refreshTimeDisplay();
    m_preview->beginDrag();
    updatePlayButton();
}

void TCRWndController::sliderViewDidChangeValue(BaseSliderView* slider, double value)
{
    (void)slider;
    // dragTo returns false for a move it throttles; the display then waits for the next one.
    if (!m_curMedia || !m_preview->dragTo(value))
        return;
    refreshTimeDisplay();
}

void TCRWndController::sliderViewEndDragAt(BaseSliderView* slider, double value)
{
    (void)slider;
    if (!m_curMedia)
        return;
    // The cursor plays on from where it was let go.
    m_preview->endDrag(value, LSPreviewController::DragResume::Always, kKnobResumeDelayMs);
}

LSMediaPtr TCRWndController::selectedRowMedia()
{
    const int row = tableSelectedRow();
    const QList<LSMediaPtr>& list = aryMedias();
    // A null pointer when no row is selected or the row is past the list.
    return row >= 0 && row < list.size() ? list.at(row) : nullptr;
}

void TCRWndController::copySelectionToItem(const LSMediaPtr& media, bool bLeftClip)
{
    // Only the edge being dragged updates its field and moves the cursor. The length field always
    // updates.
    const SliderSelectionItem& sel = m_viewSplit->selectionItem();
    if (bLeftClip) {
        m_timeViewStartTime->flushWithSeconds(sel.dStart);
        m_viewSplit->setDCurValue(sel.dStart);
    } else {
        m_timeViewEndTime->flushWithSeconds(sel.end());
        m_viewSplit->setDCurValue(sel.end());
    }
    m_timeViewTrimedLength->flushWithSeconds(sel.dLength);
    if (!media) {
        std::fprintf(stderr, "tbView selection abnormal\n");
        return;
    }
    storeSelection(media);
}

void TCRWndController::storeSelection(const LSMediaPtr& media)
{
    // The trim starts with a whole picture: the first one at or after the
    // selection start, which is where the conversion starts too. The
    // selection and the cursor move onto it; the end stays.
    SliderSelectionItem& sel = m_viewSplit->selectionItem();
    // Example: with dSplitStart 60 and a selection from 15.01 to 35, if the next picture starts at
    // 75.04, the selection becomes 15.04 to 35 with length 19.96. min keeps the start from passing
    // the end, so the length never goes negative.
    const double end = sel.end();
    const double start = LSPreviewController::frameStartAtOrAfter(*media, media->dSplitStart + sel.dStart);
    // The cursor follows the start only when it was on the start, within 1e-9 seconds.
    const bool cursorAtStart = std::fabs(m_viewSplit->dCurValue() - sel.dStart) < 1e-9;
    sel.dStart = std::min(start - media->dSplitStart, end);
    sel.dLength = end - sel.dStart;
    if (cursorAtStart)
        m_viewSplit->setDCurValue(sel.dStart);
    media->dTrimStart = media->dSplitStart + sel.dStart;
    media->dTrimLength = sel.dLength;
    // The preview's range changes only when the item being trimmed is the one playing.
    if (media == m_curMedia)
        m_preview->rangeDidChange();
}

void TCRWndController::splitSliderViewBeginDragClip(SplitSliderView* slider, bool bLeftClip)
{
    (void)slider;
    // The selection is stored before the drag begins, so the item holds the trim even if no drag
    // step gets through the throttle.
    copySelectionToItem(selectedRowMedia(), bLeftClip);
    stopTimer();
    refreshTimeDisplay();
    m_preview->beginDrag();
    updatePlayButton();
}

void TCRWndController::splitSliderViewDragClipTo(SplitSliderView* slider, bool bLeftClip)
{
    (void)slider;
    const SliderSelectionItem& sel = m_viewSplit->selectionItem();
    // Seeks (and the copy into the item) are throttled; the end of the
    // drag stores the final selection in any case.
    if (!m_preview->dragTo(bLeftClip ? sel.dStart : sel.end()))
        return;
    copySelectionToItem(selectedRowMedia(), bLeftClip);
    // The picture shown is the one the trim now starts or ends with.
    m_preview->seekToValue(m_viewSplit->dCurValue());
    refreshTimeDisplay();
}

void TCRWndController::splitSliderViewEndDragClip(SplitSliderView* slider, bool bLeftClip)
{
    (void)slider;
    if (!m_curMedia)
        return;
    // The end of the drag stores into the shown item, not the selected row's item.
    copySelectionToItem(m_curMedia, bLeftClip);
    refreshTimeDisplay();
    // A preview that was paused when the drag began stays paused.
    m_preview->endDrag(m_viewSplit->dCurValue(), LSPreviewController::DragResume::IfWasPlaying, kClipResumeDelayMs);
}

// ---------------------------------------------------------------- time fields

bool TCRWndController::GXTimeEditViewIsValid(GXTimeEditView* view, double seconds)
{
    // The start must lie between 0 and the end field, and the end between the start field and the
    // timeline's length. With length 120 and start 15, an end of 10 or 130 is refused. Other
    // fields accept any value.
    if (view == m_timeViewStartTime)
        return !(seconds < 0 || seconds > m_timeViewEndTime->secondsValue());
    if (view == m_timeViewEndTime)
        return !(seconds > m_viewSplit->dLength() || seconds < m_timeViewStartTime->secondsValue());
    return true;
}

// Example: the end handle set the exact end 34.96, and the end field shows 34. After the start is
// typed, floor(34.96) equals 34, so the end stays 34.96. If the field shows 40, 40 is used
// instead.
void TCRWndController::GXTimeEditViewDidChangeValue(GXTimeEditView* view, double seconds)
{
    if (!m_curMedia)
        return;
    SliderSelectionItem& sel = m_viewSplit->selectionItem();
    // The fields show whole seconds: the other edge keeps its exact time
    // (set with a handle to a picture) while its field still shows it.
    auto shownOrExact = [](GXTimeEditView* field, double exact) {
        const double shown = field->secondsValue();
        return std::floor(exact) == shown ? exact : shown;
    };
    if (view == m_timeViewStartTime) {
        const double end = shownOrExact(m_timeViewEndTime, sel.end());
        sel.dStart = seconds;
        sel.dLength = end - seconds;
    } else if (view == m_timeViewEndTime) {
        sel.dStart = shownOrExact(m_timeViewStartTime, sel.dStart);
        sel.dLength = seconds - sel.dStart;
    } else {
        return;
    }
    // The cursor moves to the new start, and storeSelection may shift both onto a whole picture
    // before the player seeks there.
    m_viewSplit->setDCurValue(sel.dStart);
    storeSelection(m_curMedia);
    m_viewSplit->update();
    seekPlayer(m_curMedia->dSplitStart + m_viewSplit->dCurValue());
    refreshTimeDisplay();
    m_timeViewTrimedLength->flushWithSeconds(sel.dLength);
}

// ---------------------------------------------------------------- done and close

void TCRWndController::doneDown()
{
    // A time still being typed counts as entered; a value the field
    // refuses keeps the window open, with the refusal shown.
    for (GXTimeEditView* field : {m_timeViewStartTime, m_timeViewEndTime})
        if (!field->commitEditing())
            return;
    // The shown item takes the watermark controls before the window closes.
    setCustomWaterMarkImage();
    endSheet();
}

void TCRWndController::reject()
{
    // There is no cancel: Esc and the title bar's close button end the
    // sheet like Done, keeping every edit.
    doneDown();
}

void TCRWndController::keyPressEvent(QKeyEvent* event)
{
    // Return ends the typing in a field (a watermark text, a size); it does
    // not close the window. A focused button still takes Return itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog's own handling would press the default button, Done, and close the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCRWndController::endSheet()
{
    // m_ending stops a second run while this one is still closing, and a hidden window is not
    // ended again.
    if (m_ending || !isVisible())
        return;
    m_ending = true;
    // The player and settings are dealt with before the dialog is hidden and the main window is
    // told that all its items changed.
    windowWillClose();
    QDialog::done(QDialog::Accepted);
    if (m_delegate) {
        m_delegate->noteMediasChanged(m_delegate->aryMedias());
        m_delegate->sheetDidEnd(0);
    }
    m_ending = false;
}

void TCRWndController::windowWillClose()
{
    cropDetectStop();
    storeWaterMarkSettings();
    if (m_pMediaPlayer) {
        LSAVPlayerActionView* view = m_pMediaPlayer->playerView();
        m_boxPlayer->layout()->removeWidget(view);
        m_pMediaPlayer->stopPlayer();
        m_preview->setPlayer(nullptr);
        m_pMediaPlayer.reset();
    }
    // Clearing the item and the last index makes the next opening load its row again, even the
    // same one, instead of taking flushWithSelIndexOfMedias's early return.
    m_curMedia.reset();
    m_iLastSelIndex = -1;
    stopTimer();
}
