// The main window's preview: the player area, the play bar, full screen with
// its floating control panel, and snapshots.
#include "Common/WindowController/MainWndController.h"

#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/LSPreviewController.h"
#include "Views/ProgressSliderView.h"
#include "Views/ZKPlayerCtlWnd.h"
#include "Views/ZKTableRowView+Theme.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QScreen>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Position updates of the play bar.
constexpr int kPositionIntervalMs = 1000;
// The full-screen control panel hides this long after the last move.
constexpr int kDeactiveIntervalMs = 3300;
// Playing goes on this long after the end of a drag.
constexpr int kResumeAfterDragMs = 250;
// The panel stands this far above the bottom of the screen.
constexpr int kPanelBottomMargin = 10;

// Tint for every icon that setButtonImage makes, so the window's play-bar buttons and the
// full-screen panel's buttons look the same.
const QColor kBarIconColor(235, 235, 235);

// The window that holds the picture in full screen, black around it.
// Closing it (the desktop's close key, or the application quitting) leaves
// full screen.
class FullscreenHost : public QWidget
{
public:
    // A frameless top-level window even though it has a parent: it can go full screen by itself
    // while the parent still owns and deletes it. onClose runs on every close, before the default
    // handling.
    FullscreenHost(QWidget* parent, std::function<void()> onClose)
        : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("fullscreenHost"));
        // The black palette is painted only because autofill is on; this background is the band
        // around a picture whose shape differs from the screen's.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        auto* layout = new QVBoxLayout(this);
        // Zero margins, so the player view that enterFullscreen moves in fills the whole screen.
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An empty callback is allowed; the close then goes ahead with nothing else done.
        if (m_onClose)
            m_onClose();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> m_onClose;
};

}  // namespace

// ------------------------------------------------------------ set-up ----

void MainWndController::setupPlayback()
{
    // The preview controller owns the position timer and the play state. The slots connected here
    // only react to its signals, so the play bar and the play buttons never poll the player
    // themselves.
    m_preview = new LSPreviewController(kPositionIntervalMs, this);
    m_timerPrg = m_preview->timer();
    connect(m_preview, &LSPreviewController::positionChanged, this, &MainWndController::updatePlayTime);
    // Reaching the end also goes through updatePlayTime, which sees the Ended state and stops the
    // preview.
    connect(m_preview, &LSPreviewController::reachedEnd, this, &MainWndController::updatePlayTime);
    connect(m_preview, &LSPreviewController::playStateChanged, this, &MainWndController::refreshPlayBtnState);
    m_timerDeactive = new QTimer(this);
    // Single-shot, and restarted on every mouse move, so the panel hides only after a full quiet
    // interval.
    m_timerDeactive->setSingleShot(true);
    m_timerDeactive->setInterval(kDeactiveIntervalMs);
    connect(m_timerDeactive, &QTimer::timeout, this, &MainWndController::deactiveFired);

    // The flag check means a close that arrives while full screen is already off does not run
    // exitFullscreen again.
    m_fullscreenHost = new FullscreenHost(this, [this] {
        if (m_isInFullscreenMode)
            exitFullscreen();
    });
    m_fullscreenHost->hide();
    // The panel belongs to the full-screen window: window managers keep a
    // full-screen window above every other window but its own dialogs.
    m_playerCtlWnd = new ZKPlayerCtlWnd(m_fullscreenHost);
    // Starts both transparent and hidden, the same state that showFullControlView(false) leaves
    // outside full screen.
    m_playerCtlWnd->setWindowOpacity(0);
    m_playerCtlWnd->hide();

    // Both sliders report to this controller. The drag methods below tell them apart by pointer
    // and copy the full-screen slider's value into the window slider.
    for (ProgressSliderView* slider : {m_prgPlay, m_playerCtlWnd->prgPlayFull()}) {
        slider->setDelegate(this);
        slider->setSliderXOffset(15);
        slider->setDCurValue(0);
    }
    connect(m_playerCtlWnd->btnPlayPauseFull(), &QToolButton::clicked, this, &MainWndController::togglePlayDown);
    connect(m_playerCtlWnd->btnPrevFull(), &QToolButton::clicked, this, &MainWndController::playerWndPrevDown);
    connect(m_playerCtlWnd->btnNextFull(), &QToolButton::clicked, this, &MainWndController::playerWndNextDown);
    connect(m_playerCtlWnd->btnFullScreenFull(), &QToolButton::clicked, this, &MainWndController::fullscreenDown);
    connect(m_playerCtlWnd->btnSnapShotFull(), &QToolButton::clicked, this, &MainWndController::snapShotDown);
    // Starts in the "enter" state. enterFullscreen and exitFullscreen swap the image pair and the
    // tooltip.
    setButtonImage(m_btnFullscreen, QStringLiteral("EnterFullScreenNormal"), QStringLiteral("EnterFullScreenHigh"),
                   QStringLiteral("fullscreen"));
}

// Teardown order: the timers stop first, so no tick reaches a player that is being released. The
// preview is detached before the reset, so it keeps no pointer to the freed player.
void MainWndController::shutDownPlayback()
{
    if (m_timerPrg)
        m_timerPrg->stop();
    if (m_timerDeactive)
        m_timerDeactive->stop();
    if (m_preview)
        m_preview->setPlayer(nullptr);
    m_pMediaPlayer.reset();
}

void MainWndController::setProcessorClock(std::function<int64_t()> clock)
{
    // Handed straight to the preview controller, so this works only after setupPlayback has
    // created m_preview.
    m_preview->setClock(std::move(clock));
}

void MainWndController::setButtonImage(QToolButton* button, const QString& image, const QString& alternate,
                                       const QString& icon)
{
    // A null button is ignored, which lets callers pass controls that may not have been built yet.
    if (!button)
        return;
    button->setIcon(UiTheme::icon(icon, kBarIconColor));
    // The image names are stored as properties next to the themed icon; this code only records
    // them.
    button->setProperty("image", image);
    button->setProperty("alternateImage", alternate);
}

// ------------------------------------------------------ player area ----

QWidget* MainWndController::boxPlayerContent() const
{
    // The player box is laid out by a QStackedLayout, and the cast relies on that.
    auto* stack = static_cast<QStackedLayout*>(m_boxPlayer->layout());
    return stack->currentWidget();
}

void MainWndController::showInBoxPlayer(QWidget* content)
{
    auto* stack = static_cast<QStackedLayout*>(m_boxPlayer->layout());
    // A widget is added only the first time, so moving a view in and out does not stack
    // duplicates.
    if (stack->indexOf(content) < 0)
        stack->addWidget(content);
    stack->setCurrentWidget(content);
}

PlaybackState MainWndController::playbackState() const
{
    // Without a player the state is None, and every caller here treats None like Stopped.
    return m_pMediaPlayer ? m_pMediaPlayer->playbackState() : PlaybackStateNone;
}

void MainWndController::playMedia(const LSMediaPtr& media)
{
    // A null item ends the preview and brings back the stopped view.
    if (!media) {
        stopPlayer(false);
        return;
    }
    m_pMedia = media;
    // The player is made once and reused for every later item. Only the first call creates it, and
    // that is the only time the volume is copied from the slider below.
    const bool created = !m_pMediaPlayer;
    if (created)
        m_pMediaPlayer = std::make_unique<LSMediaPlayer>(services().desktop.soundOutput);
    // The picture carries the watermark the conversion burns in; an item put
    // back from the saved list has its overlay made here, as the job does.
    if (!media->isAudioOnly() && media->resultWaterMarkImg.isNull() && media->hasWaterMark())
        media->buildWatermarkImage();
    m_pMediaPlayer->setPlayerMode(0);
    m_pMediaPlayer->flushPlayerWithMedia(media);
    m_pMediaPlayer->setActionDelegate(this);
    // The player stops by itself at the end of the trimmed range; the play
    // bar counts from the trim start.
    m_preview->setPlayer(m_pMediaPlayer.get());
    m_preview->setMedia(media, media->dTrimStart);
    // A new player follows the volume control (which starts at full volume).
    if (created)
        setPlayerVolume(m_slideVolume->value());

    LSAVPlayerActionView* view = m_pMediaPlayer->playerView();
    // In full screen the view stays in the full-screen window. Otherwise it is sized to the box
    // before being shown, so the first frame fits.
    if (!m_isInFullscreenMode && boxPlayerContent() != view) {
        view->resize(m_boxPlayer->size());
        showInBoxPlayer(view);
    }

    const bool hasPicture = !media->isAudioOnly();
    m_btnSnapShot->setEnabled(hasPicture);
    m_playerCtlWnd->btnSnapShotFull()->setEnabled(hasPicture);

    // The sliders run from 0 to the trim length, not over file time. For a trim from 10 s to 40 s,
    // dTrimLength is 30, the slider spans 0..30, and a value of 5 means 5 s after the trim start.
    for (ProgressSliderView* slider : {m_prgPlay, m_playerCtlWnd->prgPlayFull()}) {
        slider->setEnabled(true);
        slider->setDMinValue(0);
        slider->setDLength(media->dTrimLength);
        slider->setDCurValue(0);
    }

    // The position timer restarts for each new item.
    resumeTimerPrg();
    // At once rather than a moment later: the start of the file before the
    // trimmed range is never shown or heard.
    laterSeekPlayer();
    refreshSliderWithTime();
    refreshPlayBtnState();
}

void MainWndController::laterSeekPlayer()
{
    // The seek happens only when both a player and an item are set; otherwise the call does
    // nothing.
    if (m_pMediaPlayer && m_pMedia)
        m_preview->seekToRangeStart();
}

void MainWndController::togglePlayDown()
{
    // The selection decides what plays: m_pMedia is replaced before anything else is checked.
    m_pMedia = selectedItem();
    if (!m_pMedia)
        return;
    const PlaybackState state = playbackState();
    // Only a paused or playing player is toggled. From None or Stopped, the selected item starts
    // again from its trim start through playMedia.
    if (m_pMediaPlayer && state != PlaybackStateNone && state != PlaybackStateStopped) {
        m_preview->togglePlay();
        refreshPlayBtnState();
        // Playing again in full screen: the panel goes away after a while.
        if (m_isInFullscreenMode && playbackState() == PlaybackStatePlaying)
            m_timerDeactive->start();
        return;
    }
    playMedia(m_pMedia);
}

void MainWndController::menuPlayDown()
{
    // The item reads "Pause" while playing and pauses then; otherwise the
    // selected item plays from its trim start.
    const PlaybackState state = playbackState();
    // The item pauses only when the item playing is the one selected. If the selection has moved,
    // the selected item plays from the start instead.
    if (m_pMediaPlayer && state != PlaybackStateNone && state != PlaybackStateStopped && m_pMedia == selectedItem()) {
        togglePlayDown();
        return;
    }
    m_pMedia = selectedItem();
    if (m_pMedia)
        playMedia(m_pMedia);
}

void MainWndController::spaceKeyDown(MyTableView*)
{
    togglePlayDown();
}

void MainWndController::spaceKeyDown()
{
    togglePlayDown();
}

void MainWndController::tableViewDidDoubleClicked(MyTableView*)
{
    // A double click does nothing when the list is empty or nothing is selected.
    if (mediasCount() == 0 || !selectedItem())
        return;
    m_pMedia = selectedItem();
    playMedia(m_pMedia);
}

// --------------------------------------------------- position updates ----

void MainWndController::resumeTimerPrg()
{
    // start() with an interval both restarts the timer and sets its period.
    m_timerPrg->start(kPositionIntervalMs);
}

void MainWndController::invalidateTimerPrg()
{
    m_timerPrg->stop();
}

bool MainWndController::bPlayFinished() const
{
    // All three conditions must hold, so the result is false while there is no player or no item.
    return m_pMediaPlayer && m_pMedia && m_preview->isAtEnd();
}

void MainWndController::updatePlayTime()
{
    if (!m_pMediaPlayer || !m_pMedia)
        return;
    // The end of the range, or a player that gave up (a file that cannot be
    // read any more): the preview is over.
    const LSPreviewController::PreviewState state = m_preview->state();
    if (state == LSPreviewController::PreviewState::Ended || state == LSPreviewController::PreviewState::Stopped) {
        stopPlayer(false);
        return;
    }
    // The position from the preview is in slider units, counted from the trim start.
    const double value = m_preview->position();
    m_prgPlay->setDCurValue(value);
    // The full-screen slider is updated only in full screen. enterFullscreen copies the window
    // slider's state when full screen opens, so the hidden slider does not need to follow.
    if (m_isInFullscreenMode)
        m_playerCtlWnd->prgPlayFull()->setDCurValue(value);
    refreshSliderWithTime();
}

void MainWndController::refreshSliderWithTime()
{
    if (!m_pMedia)
        return;
    // The window slider is the only source of the time text. That is why the drag methods copy the
    // full-screen slider's value into it first.
    const QString cur = GlobalFun::getTimeStringBySecond(m_prgPlay->dCurValue());
    const QString total = GlobalFun::getTimeStringBySecond(m_pMedia->dTrimLength);
    m_lblCurTime->setText(QStringLiteral("%1/%2").arg(cur, total));
    if (m_isInFullscreenMode) {
        m_playerCtlWnd->lblCurTimeLeftFull()->setText(total);
        m_playerCtlWnd->lblCurTimeFull()->setText(cur);
    }
}

// keepView true leaves the last picture in place; the selection change uses it just before it
// plays the next item. false leaves full screen and brings back the stopped view.
void MainWndController::stopPlayer(bool keepView)
{
    if (m_timerPrg)
        m_timerPrg->stop();
    if (m_timerDeactive)
        m_timerDeactive->stop();
    if (!keepView) {
        // Nothing is left to show in full screen.
        if (m_isInFullscreenMode)
            exitFullscreen();
        showInBoxPlayer(m_playerStopedView);
    }
    if (m_pMediaPlayer)
        m_pMediaPlayer->stopPlayer();
    m_lblCurTime->clear();
    for (ProgressSliderView* slider : {m_prgPlay, m_playerCtlWnd->prgPlayFull()}) {
        slider->setDCurValue(0);
        slider->setEnabled(false);
    }
    // The full-screen labels are cleared even while hidden, so no old time is shown the next time
    // full screen opens.
    m_playerCtlWnd->lblCurTimeFull()->clear();
    m_playerCtlWnd->lblCurTimeLeftFull()->clear();
    refreshPlayBtnState();
}

void MainWndController::refreshPlayBtnState()
{
    // Every state other than Playing, Paused included, shows the play image.
    const bool playing = m_pMediaPlayer && playbackState() == PlaybackStatePlaying;
    for (QToolButton* button : {m_btnPlayPause, m_playerCtlWnd->btnPlayPauseFull()}) {
        if (playing)
            setButtonImage(button, QStringLiteral("PauseNormal"), QStringLiteral("PauseHigh"), QStringLiteral("pause"));
        else
            setButtonImage(button, QStringLiteral("PlayNormal"), QStringLiteral("PlayHigh"), QStringLiteral("play"));
        button->setToolTip(playing ? tr("Pause") : tr("Play"));
    }
}

void MainWndController::updateMenuWithWillPopup()
{
    // The menu text follows the same rule as refreshPlayBtnState: "Pause" only while playing,
    // which is the case menuPlayDown acts on.
    m_menuPlayItem->setText(playbackState() == PlaybackStatePlaying ? tr("Pause") : tr("Play"));
}

// ------------------------------------------------------------ seeking ----

void MainWndController::seekToSliderValue(double value)
{
    // Without both a player and an item, the value is ignored.
    if (m_pMediaPlayer && m_pMedia)
        m_preview->seekToValue(value);
}

void MainWndController::sliderViewBeginDragAt(BaseSliderView* slider, double value)
{
    // Both sliders show the same position; the time text reads the window's.
    if (slider != m_prgPlay)
        m_prgPlay->setDCurValue(value);
    refreshSliderWithTime();
    // The drag start goes to the preview. The buttons are refreshed afterwards to pick up any
    // change of play state that beginDrag makes.
    m_preview->beginDrag();
    refreshPlayBtnState();
}

void MainWndController::sliderViewDidChangeValue(BaseSliderView* slider, double value)
{
    // When dragTo returns false, nothing is updated, so the time text follows only values the
    // preview accepted.
    if (!m_pMediaPlayer || !m_pMedia || !m_preview->dragTo(value))
        return;
    if (slider != m_prgPlay)
        m_prgPlay->setDCurValue(value);
    refreshSliderWithTime();
}

void MainWndController::sliderViewEndDragAt(BaseSliderView* slider, double value)
{
    if (slider != m_prgPlay)
        m_prgPlay->setDCurValue(value);
    refreshSliderWithTime();
    if (m_pMediaPlayer && m_pMedia)
        m_preview->endDrag(value, LSPreviewController::DragResume::Always, kResumeAfterDragMs);
}

// ------------------------------------------------------------- volume ----

void MainWndController::setPlayerVolume(double volume)
{
    if (m_pMediaPlayer)
        m_pMediaPlayer->setVolume(volume);
}

void MainWndController::minVolumeDown()
{
    // The slider and the player are set to the same value so that they agree.
    m_slideVolume->setValue(0);
    setPlayerVolume(0);
}

void MainWndController::maxVolumeDown()
{
    m_slideVolume->setValue(128);
    setPlayerVolume(128);
}

void MainWndController::volSliderDown()
{
    // The slider's current value is applied as the player's volume.
    setPlayerVolume(m_slideVolume->value());
}

// ------------------------------------------------- previous and next ----

void MainWndController::playerWndPrevDown()
{
    const LSMediaPtr item = selectedItem();
    if (mediasCount() == 0 || !item)
        return;
    const int row = indexOfMedia(item);
    // The list wraps. At row 0 (or -1 when the item is missing) the last row is selected, so with
    // 5 items row 0 goes to 4. Selecting runs tableViewSelectionDidChange, which moves a running
    // preview along.
    selectMediaAtIndex(row <= 0 ? mediasCount() - 1 : row - 1);
}

void MainWndController::playerWndNextDown()
{
    const LSMediaPtr item = selectedItem();
    if (mediasCount() == 0 || !item)
        return;
    const int row = indexOfMedia(item);
    // The list wraps at the end: with 5 items, row 4 goes to row 0.
    selectMediaAtIndex(row + 1 >= mediasCount() ? 0 : row + 1);
}

// --------------------------------------------------------- full screen ----

void MainWndController::fullscreenDown()
{
    if (m_isInFullscreenMode) {
        exitFullscreen();
        return;
    }
    const PlaybackState state = playbackState();
    // Full screen opens only with a paused or playing player, so there is always a picture to
    // show.
    if (!m_pMediaPlayer || state == PlaybackStateNone || state == PlaybackStateStopped)
        return;
    enterFullscreen();
}

void MainWndController::enterFullscreen()
{
    // The flag is set first: playMedia, updatePlayTime and showFullControlView all read it during
    // the steps below.
    m_isInFullscreenMode = true;
    LSAVPlayerActionView* view = m_pMediaPlayer->playerView();

    // The picture moves into a window of its own that covers the main screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    auto* stack = static_cast<QStackedLayout*>(m_boxPlayer->layout());
    // The view leaves the stack before it joins the host's layout, so only one layout holds it at
    // a time.
    stack->removeWidget(view);
    m_fullscreenHost->layout()->addWidget(view);
    view->show();
    if (screen) {
        m_fullscreenHost->setScreen(screen);
        m_fullscreenHost->setGeometry(screen->geometry());
    }
    // The main window becomes invisible but stays shown, keeping its state and controls.
    // exitFullscreen sets the opacity back to 1.
    setWindowOpacity(0);
    m_fullscreenHost->showFullScreen();
    m_fullscreenHost->raise();
    m_fullscreenHost->activateWindow();
    view->setFocus();

    // The panel stands centred near the bottom of the screen, over the picture.
    const QRect frame = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // Example: on a 1920 x 1080 screen at the origin with a 600 x 80 panel, x = (1920 - 600) * 0.5
    // = 660 and y = 1080 - 80 - 10 = 990.
    m_playerCtlWnd->move(frame.x() + int((frame.width() - m_playerCtlWnd->width()) * 0.5),
                         frame.y() + frame.height() - m_playerCtlWnd->height() - kPanelBottomMargin);
    ProgressSliderView* full = m_playerCtlWnd->prgPlayFull();
    // The window slider's whole state is copied, since the full-screen slider was updated only
    // during earlier full-screen sessions.
    full->setEnabled(m_prgPlay->isEnabled());
    full->setDMinValue(m_prgPlay->dMinValue());
    full->setDLength(m_prgPlay->dLength());
    full->setDCurValue(m_prgPlay->dCurValue());
    showFullControlView(true);
    // Raised after showing, so the panel sits above the picture window.
    m_playerCtlWnd->raise();
    refreshSliderWithTime();
    refreshPlayBtnState();

    setButtonImage(m_btnFullscreen, QStringLiteral("ExitFullScreenNormal"), QStringLiteral("ExitFullScreenHigh"),
                   QStringLiteral("exitfullscreen"));
    m_btnFullscreen->setToolTip(tr("Exit Full Screen Mode"));
}

void MainWndController::exitFullscreen()
{
    // The flag is cleared first, so later checks and the host's close callback see full screen as
    // off.
    m_isInFullscreenMode = false;
    m_timerDeactive->stop();
    // Without a player there is no view to move back; the host is still hidden below.
    if (m_pMediaPlayer) {
        LSAVPlayerActionView* view = m_pMediaPlayer->playerView();
        // Brings back the pointer that showFullControlView may have blanked.
        view->unsetCursor();
        m_fullscreenHost->layout()->removeWidget(view);
        view->resize(m_boxPlayer->size());
        showInBoxPlayer(view);
    }
    m_fullscreenHost->hide();
    setWindowOpacity(1.0);
    m_playerCtlWnd->setWindowOpacity(0);
    m_playerCtlWnd->hide();
    // Only a visible main window is brought forward; a hidden one stays hidden.
    if (isVisible()) {
        raise();
        activateWindow();
    }
    setButtonImage(m_btnFullscreen, QStringLiteral("EnterFullScreenNormal"), QStringLiteral("EnterFullScreenHigh"),
                   QStringLiteral("fullscreen"));
    m_btnFullscreen->setToolTip(tr("Enter Full Screen Mode"));
}

void MainWndController::showFullControlView(bool show)
{
    // A see-through window still takes the pointer: the panel also goes away
    // while hidden, so moving over its place reaches the picture.
    m_playerCtlWnd->setWindowOpacity(show ? 1.0 : 0.0);
    // The panel is visible only in full screen, even when show is true.
    m_playerCtlWnd->setVisible(show && m_isInFullscreenMode);
    if (!m_pMediaPlayer)
        return;
    LSAVPlayerActionView* view = m_pMediaPlayer->playerView();
    // The pointer is blanked only when the panel hides in full screen; every other case restores
    // it.
    if (!show && m_isInFullscreenMode)
        view->setCursor(Qt::BlankCursor);
    else
        view->unsetCursor();
}

void MainWndController::deactiveFired()
{
    // While paused the panel stays.
    if (playbackState() == PlaybackStatePlaying)
        showFullControlView(false);
}

void MainWndController::mouseMovedOnPlayerView(LSAVPlayerActionView*, QMouseEvent*)
{
    if (!m_isInFullscreenMode)
        return;
    // Each move restarts the countdown. While paused the countdown is not restarted, so the panel
    // stays until playing resumes and togglePlayDown starts it again.
    m_timerDeactive->stop();
    showFullControlView(true);
    if (playbackState() == PlaybackStatePlaying)
        m_timerDeactive->start(kDeactiveIntervalMs);
}

void MainWndController::mouseDoubleClickedOnPlayerView()
{
    fullscreenDown();
}

void MainWndController::escKeyDown()
{
    // Esc only leaves full screen; it never enters it.
    if (m_isInFullscreenMode)
        fullscreenDown();
}

// ----------------------------------------------------------- snapshot ----

QString MainWndController::snapshotFileName(const QString& outFileName, double seconds)
{
    QString time = GlobalFun::getTimeStringBySecond(seconds);
    // The colons become underscores so the time string can be part of a file name.
    time.replace(QLatin1Char(':'), QLatin1Char('_'));
    // The output name is the user's text: it names a file in the folder, no
    // other path.
    QString name = outFileName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // NUL characters are dropped as well. For example, the name "a/b" becomes "a_b", giving
    // "a_b_<time>.jpg" in the chosen folder.
    name.remove(QChar(0));
    return QStringLiteral("%1_%2.jpg").arg(name, time);
}

void MainWndController::snapShotDown()
{
    if (!m_pMediaPlayer || !m_pMedia)
        return;
    const PlaybackState state = playbackState();
    // A snapshot needs a paused or playing player.
    if (state == PlaybackStateNone || state == PlaybackStateStopped)
        return;
    // Sound only, or no picture yet: there is nothing to save.
    if (m_pMedia->isAudioOnly() || !m_pMediaPlayer->player() || !m_pMediaPlayer->player()->hasVideo())
        return;
    // An empty image means no frame has been shown yet, so nothing is written.
    const QByteArray data = m_pMediaPlayer->curDisplayingImageData();
    if (data.isEmpty())
        return;

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString folder = defaults.stringForKey(AppSnapShotFolderKey);
    const QFileInfo info(folder);
    // The default folder is used when the saved one is empty, missing or not writable. It is then
    // stored, so the next snapshot uses it directly.
    if (folder.isEmpty() || !info.isDir() || !info.isWritable()) {
        folder = GlobalResources::defaultSnapshotPath();
        GlobalFun::MakeSureFolderExsist(folder);
        defaults.setString(folder, AppSnapShotFolderKey);
        defaults.synchronize();
    }
    // The time in the name is the window slider's value, that is, seconds from the trim start, not
    // file time.
    const QString path = QDir(folder).filePath(snapshotFileName(m_pMedia->strOutFileName, m_prgPlay->dCurValue()));
    // QSaveFile writes to a temporary file and replaces the path only on commit, so an interrupted
    // write leaves no partial JPEG under the final name.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(data);
        file.commit();
    }
    // A workspace injected into the controller takes precedence; otherwise the shared one selects
    // the new file.
    Workspace& workspace = m_workspace ? *m_workspace : Workspace::sharedWorkspace();
    workspace.selectFile(path);
}
