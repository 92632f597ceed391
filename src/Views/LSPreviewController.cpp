/*
 * Maps a player's clock, which runs in file time, onto a window's timeline: a timeline value is
 * file seconds minus the origin given with the item. The trimmed range is enforced by handing its
 * end to the player as a playback end time. The preview state puts the player's finished flag
 * ahead of its own playback state, so Ended wins. A drag pauses playback and throttles seeks using
 * a replaceable microsecond clock; when it ends, the controller schedules a resume that a
 * generation counter cancels if the item or player changes in between. A timer reports the
 * position each period and stops itself with reachedEnd once the player finishes.
 */
#include "Views/LSPreviewController.h"

#include "Platform/DesktopServices.h"
#include "Views/LSMediaPlayer.h"

#include <cmath>

LSPreviewController::LSPreviewController(int positionIntervalMs, QObject* parent) : QObject(parent)
{
    m_timer.setInterval(positionIntervalMs);
    // Each timeout runs tick, which emits positionChanged or reachedEnd.
    connect(&m_timer, &QTimer::timeout, this, &LSPreviewController::tick);
}

LSPreviewController::~LSPreviewController() = default;

void LSPreviewController::setPlayer(LSMediaPlayer* player)
{
    // Setting the same player again keeps the generation, so a pending resume still fires.
    if (player == m_player)
        return;
    m_player = player;
    // Bumping the generation cancels any resume that endDrag has scheduled.
    ++m_generation;
    m_dragging = false;
    if (!player)
        m_timer.stop();
}

void LSPreviewController::setMedia(const LSMediaPtr& media, double origin)
{
    m_media = media;
    // A NaN or infinite origin becomes 0 so that positions stay finite.
    m_origin = std::isfinite(origin) ? origin : 0.0;
    ++m_generation;
    m_dragging = false;
    rangeDidChange();
}

void LSPreviewController::rangeDidChange()
{
    // For example, trim start 12 and length 5 give an end time of 17. A length of 0 or less passes
    // −1, a time before the start, which makes the player run to the end of the media.
    if (!m_player || !m_media)
        return;
    // An empty range plays to the end of the file.
    m_player->setPlaybackEndTime(m_media->dTrimLength > 0 ? rangeEnd() : -1.0);
}

double LSPreviewController::rangeStart() const
{
    return m_media ? m_media->dTrimStart : 0.0;
}

double LSPreviewController::rangeEnd() const
{
    return m_media ? m_media->dTrimStart + m_media->dTrimLength : 0.0;
}

LSPreviewController::PreviewState LSPreviewController::state() const
{
    if (!m_player || !m_media)
        return PreviewState::Stopped;
    // This is checked before the player's own state, so a finished player reports Ended even if it
    // says it is paused or stopped.
    if (isAtEnd())
        return PreviewState::Ended;
    switch (m_player->playbackState()) {
    case PlaybackStatePlaying:
        return PreviewState::Playing;
    case PlaybackStatePaused:
        return PreviewState::Paused;
    default:
        return PreviewState::Stopped;
    }
}

bool LSPreviewController::isAtEnd() const
{
    return m_player && m_media && m_player->playbackFinished();
}

double LSPreviewController::position() const
{
    // With origin 12 and the player at 15.5 seconds, the position is 3.5.
    return m_player ? m_player->currentPlaybackTime() - m_origin : 0.0;
}

void LSPreviewController::seekToValue(double value)
{
    // This is the inverse of position: value 3.5 with origin 12 seeks to 15.5.
    seekTo(m_origin + value);
}

void LSPreviewController::seekTo(double seconds)
{
    if (m_player)
        m_player->seekto(seconds);
}

void LSPreviewController::seekToRangeStart()
{
    if (m_media)
        seekTo(rangeStart());
}

void LSPreviewController::play()
{
    if (!m_player || !m_media)
        return;
    const PreviewState before = state();
    // Playback from Ended or Stopped restarts at the range start, while Paused resumes where it
    // was.
    if (before == PreviewState::Ended || before == PreviewState::Stopped)
        seekToRangeStart();
    m_player->play();
    emit playStateChanged();
}

void LSPreviewController::pause()
{
    if (!m_player)
        return;
    m_player->pause();
    emit playStateChanged();
}

void LSPreviewController::togglePlay()
{
    // Ended, Stopped and Paused all go through play, which handles the restart.
    if (state() == PreviewState::Playing)
        pause();
    else
        play();
}

void LSPreviewController::beginDrag()
{
    // This must be read before the pause below, because the state afterwards is always Paused.
    m_wasPlaying = state() == PreviewState::Playing;
    m_dragging = true;
    m_timer.stop();
    // Paused also at the end of the range, so the end of the drag goes on
    // from where the drag left the picture.
    if (m_player)
        m_player->pause();
    emit playStateChanged();
}

bool LSPreviewController::dragTo(double value)
{
    const int64_t t = now();
    // For example, with the last seek at 1,000,000 µs and now at 1,003,000, the 3,000 µs gap is
    // under 5,000, so the seek is skipped. The INT64_MIN / 2 start value lets the first drag
    // always seek without overflowing this subtraction.
    if (t - m_lastSeek < kDragThrottleMicroseconds)
        return false;
    seekToValue(value);
    // The timestamp is updated only when a seek happens, so skipped values do not push the next
    // seek further out.
    m_lastSeek = t;
    return true;
}

void LSPreviewController::endDrag(double value, DragResume rule, int delayMs)
{
    m_dragging = false;
    // The final value always seeks, whatever the throttle says, so the picture ends exactly where
    // the drag stopped.
    seekToValue(value);
    if (rule == DragResume::IfWasPlaying && !m_wasPlaying)
        return;
    const int generation = m_generation;
    // Because the controller is the context object, Qt drops this callback if the controller is
    // destroyed first. The callback also requires the player to still be Paused, and on resume it
    // restarts the position timer.
    QTimer::singleShot(delayMs, this, [this, generation] {
        // Unless the preview was stopped, switched or dragged again meanwhile.
        if (generation != m_generation || m_dragging || !m_player || m_player->playbackState() != PlaybackStatePaused)
            return;
        m_player->play();
        startTimer();
        emit playStateChanged();
    });
}

void LSPreviewController::startTimer()
{
    // The guard stops a second call from restarting the running period.
    if (!m_timer.isActive())
        m_timer.start();
}

void LSPreviewController::stopTimer()
{
    m_timer.stop();
}

void LSPreviewController::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

int64_t LSPreviewController::now() const
{
    // An empty clock falls back to steadyMicroseconds.
    return m_clock ? m_clock() : steadyMicroseconds();
}

void LSPreviewController::tick()
{
    if (!m_player || !m_media)
        return;
    // The timer stops here, so reachedEnd is emitted once per run until startTimer is called
    // again.
    if (isAtEnd()) {
        m_timer.stop();
        emit reachedEnd();
        return;
    }
    emit positionChanged(position());
}

double LSPreviewController::frameStartAtOrAfter(const LSMedia& media, double seconds)
{
    const double fps = media.videoFps;
    const double first = media.videoStartTime;
    // !(fps > 0) also rejects a NaN frame rate.
    if (media.isAudioOnly() || !(fps > 0) || !std::isfinite(fps) || !std::isfinite(seconds) || !std::isfinite(first)
        || seconds <= first)
        return seconds;
    // A time within a thousandth of a picture after a picture's start is
    // that picture's start.
    const double k = std::ceil((seconds - first) * fps - 1e-3);
    // At 25 fps starting at 0, 1.01 s gives ceil(25.249) = 26, that is 1.04, while 1.00001 s gives
    // ceil(24.99925) = 25, that is 1.0.
    return first + k / fps;
}

double LSPreviewController::frameStartAtOrBefore(const LSMedia& media, double seconds)
{
    const double fps = media.videoFps;
    const double first = media.videoStartTime;
    if (media.isAudioOnly() || !(fps > 0) || !std::isfinite(fps) || !std::isfinite(seconds) || !std::isfinite(first)
        || seconds <= first)
        return seconds;
    // At 25 fps starting at 0, 1.039 s gives floor(25.976) = 25, that is 1.0, while 1.03999 s
    // gives floor(26.00075) = 26, that is 1.04.
    const double k = std::floor((seconds - first) * fps + 1e-3);
    return first + k / fps;
}
