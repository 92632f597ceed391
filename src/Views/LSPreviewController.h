#pragma once

#include "Media/LSMedia.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class LSMediaPlayer;

// The preview logic the main window and the edit window share, so the two
// cannot drift apart: which stretch of an item plays, where a window's
// timeline has its zero, when playback is over, how far apart seeks are
// during a drag, and whether playing resumes after a drag.
//
// Every time here is on the file's own time line, as the items keep their
// trim and split times and as the player takes and reports them; timeline
// values are seconds after the window's origin (the main window's play bar
// counts from the trim start, the edit window's timeline from the range
// start).
//
// Playback covers the item's trimmed range: it starts at dTrimStart and
// ends by itself at dTrimStart + dTrimLength (the player stops there). A
// play after the end starts again at the range start.
//
// The controller drives a player it does not own; the window that owns the
// player sets it here and takes it away (setPlayer(nullptr)) before the
// player goes. Interface thread only.
class LSPreviewController : public QObject
{
    Q_OBJECT
public:
    enum class PreviewState {
        Stopped,  // no player, nothing loaded, or playback ended by a stop
        Playing,
        Paused,
        Ended,    // played to the end of the range; a play starts again at its start
    };
    Q_ENUM(PreviewState)

    // Whether the end of a drag plays again.
    enum class DragResume {
        Always,        // the play bar of the main window, the edit window's cursor
        IfWasPlaying,  // the edit window's trim handles: a paused preview stays paused
    };

    // Seeks during a drag are at least this far apart (microseconds).
    static constexpr int64_t kDragThrottleMicroseconds = 5000;

    // positionIntervalMs: the period of the position updates.
    explicit LSPreviewController(int positionIntervalMs, QObject* parent = nullptr);
    ~LSPreviewController() override;

    void setPlayer(LSMediaPlayer* player);
    LSMediaPlayer* player() const { return m_player; }

    // Makes the item the previewed one: the range is its trim range, and
    // timeline values count from origin. The player must hold the item
    // already (LSMediaPlayer::flushPlayerWithMedia).
    void setMedia(const LSMediaPtr& media, double origin);
    LSMediaPtr media() const { return m_media; }
    double origin() const { return m_origin; }
    // The item's trim changed: the player now ends at the new range end.
    void rangeDidChange();
    double rangeStart() const;
    double rangeEnd() const;

    PreviewState state() const;
    // The one rule for the end of the range: the player says it played
    // there (it stops by itself at the range end, or at the end of the file).
    bool isAtEnd() const;

    // The player's position as a timeline value.
    double position() const;
    void seekToValue(double value);
    void seekTo(double seconds);
    // Seeks to the range start.
    void seekToRangeStart();

    void play();   // after the end, from the range start
    void pause();
    // Playing pauses; paused plays; after the end, plays from the range start.
    void togglePlay();

    // Dragging a timeline: the begin pauses and stops the position updates;
    // each change seeks unless the last seek was less than the throttle ago
    // (returns whether it did); the end seeks and, after delayMs, plays
    // again (per the rule) unless the preview was stopped or switched.
    void beginDrag();
    bool dragTo(double value);
    void endDrag(double value, DragResume rule, int delayMs);
    bool isDragging() const { return m_dragging; }

    // Position updates: positionChanged each period while playback goes on,
    // reachedEnd once the range is played to its end.
    void startTimer();
    void stopTimer();
    bool isTimerRunning() const { return m_timer.isActive(); }
    QTimer* timer() { return &m_timer; }

    // The start of the first picture at or after `seconds` (file time): the
    // picture a conversion that starts there begins with, and the one the
    // player shows at that time. Times before the first picture, sound-only
    // items and items without a frame rate come back unchanged.
    static double frameStartAtOrAfter(const LSMedia& media, double seconds);
    // The start of the picture on screen at `seconds`: the last one that
    // starts at or before it (same exceptions).
    static double frameStartAtOrBefore(const LSMedia& media, double seconds);

    // The clock of the drag throttle, in microseconds; an empty function
    // restores the monotonic clock.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

signals:
    void positionChanged(double value);
    void reachedEnd();
    // Playing started or stopped by this controller (the windows refresh
    // their play buttons).
    void playStateChanged();

private:
    void tick();
    int64_t now() const;

    LSMediaPlayer* m_player = nullptr;
    LSMediaPtr m_media;
    double m_origin = 0;
    QTimer m_timer;
    Clock m_clock;
    int64_t m_lastSeek = INT64_MIN / 2;
    bool m_dragging = false;
    bool m_wasPlaying = false;
    int m_generation = 0;  // counts item and player changes; a late resume checks it
};
