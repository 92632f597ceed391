#pragma once

#include <cstdint>

// What a player is doing (ZKAVPlayer, and LSMediaPlayer that wraps it).
enum PlaybackState : int32_t {
    PlaybackStateNone = 0,      // nothing loaded (or the file could not be opened)
    PlaybackStatePlaying = 1,
    PlaybackStatePaused = 2,
    PlaybackStateStopped = 3,   // stopped, or played to the end
};
