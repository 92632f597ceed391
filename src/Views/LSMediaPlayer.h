#pragma once

#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/ZKAVPlaybackState.h"
#include "Views/P_ZKCropVideoView.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <memory>

class LSAVPlayerActionView;
class P_ZKPlayerViewAction;
class PlayerViewCropDelegate;
class QWidget;
class ZKAVPlayer;

// One object that the main window's preview and the edit window drive: it
// loads an LSMedia item into the framework's player and shows it as the
// conversion will make it (cropped, with the watermark over it).
//
// Preview mode (0, the main window) shows only the cropped part. Crop mode
// (any other value, the edit window) shows the whole frame inset by 7
// points, with the crop overlay lying over it.
//
// The player and the view are made by the first load and kept for the
// wrapper's life; the wrapper owns both. The host puts playerView() where it
// wants it; the wrapper takes it back when it dies. Interface thread only.
class LSMediaPlayer
{
public:
    // soundOutput false: the items play silently, on the wall clock (the
    // window's services say there is no sound to make, as in tests).
    // cropViewFactory makes the crop overlay of crop mode; none: the crop
    // tool's own view (ZKCropVideoPlayerView).
    explicit LSMediaPlayer(bool soundOutput = true, ZKCropVideoViewFactory cropViewFactory = {});
    ~LSMediaPlayer();

    LSMediaPlayer(const LSMediaPlayer&) = delete;
    LSMediaPlayer& operator=(const LSMediaPlayer&) = delete;

    // Loads the item and starts playing it.
    void flushPlayerWithMedia(const LSMediaPtr& media);

    void setPlayerMode(int32_t mode);
    int32_t playerMode() const { return eumPlayMode; }
    void updateWithPlayerModeChange();

    // Crop overlay (crop mode only; without an overlay these only set the
    // item's crop type).
    void setCropMode(int32_t type);
    void setCropModeNoFit(int32_t type);
    void setCropRect(const QRectF& rect);
    void setCropDelegate(PlayerViewCropDelegate* delegate);
    P_ZKCropVideoView* cropView() const;

    void setActionDelegate(P_ZKPlayerViewAction* delegate);
    void setWaterMarkImage(const QImage& image);

    // Passed to the player.
    void play();
    void pause();
    void togglePlayPause();
    void seekto(double seconds);
    void setVolume(double volume);  // 0 to 128
    // Playback finishes by itself at this time (seconds on the file's own
    // time line; a time before its start: the end of the media), so a host
    // can play just a trimmed range.
    void setPlaybackEndTime(double seconds);
    void stopPlayer();

    PlaybackState playbackState() const;
    double currentPlaybackTime() const;  // seconds on the file's own time line (as item times)
    bool playbackFinished() const;
    // The picture on screen; null while there is no player.
    QImage curDisplayingImage() const;
    // That picture as JPEG; empty while there is none.
    QByteArray curDisplayingImageData() const;

    LSMediaPtr curMedia() const { return mediaItem; }
    // Made on first use with the frame 0, 0, 640, 480.
    LSAVPlayerActionView* playerView();
    ZKAVPlayer* player() const { return m_player.get(); }

private:
    QRectF bottomLeftCrop() const;
    void dropCropView();

    int32_t eumPlayMode = 0;
    LSMediaPtr mediaItem;
    QPointer<LSAVPlayerActionView> m_playerView;
    std::unique_ptr<ZKAVPlayer> m_player;
    bool m_soundOutput = true;
    ZKCropVideoViewFactory m_cropViewFactory;
    P_ZKCropVideoView* m_cropView = nullptr;  // lives as m_cropWidget, a child of the view
    QPointer<QWidget> m_cropWidget;
};
