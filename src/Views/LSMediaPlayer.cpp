/*
 * Wraps a ZKAVPlayer and an LSAVPlayerActionView behind one object. flushPlayerWithMedia creates
 * the player on the first load and swaps items on later ones, then binds the view to it. For video
 * items in a nonzero play mode, it builds a crop overlay through the factory and adds the
 * overlay's widget to the view. The play mode decides what the view shows: mode 0 puts the item's
 * crop rectangle on the view with no inset, while other modes clear that rectangle and inset the
 * frame so the overlay can be drawn. Crop calls reach the overlay only while its widget is alive;
 * otherwise they change only the item's crop type. Transport calls and queries pass through to the
 * player, and before the first load they do nothing or return empty values.
 */
#include "Views/LSMediaPlayer.h"

#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/ZKCropVideoPlayerView.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QWidget>

namespace {

// The inset used on both axes in every mode other than 0.
constexpr double kCropModePadding = 7.0;

}  // namespace

LSMediaPlayer::LSMediaPlayer(bool soundOutput, ZKCropVideoViewFactory cropViewFactory)
    : m_soundOutput(soundOutput)
    , m_cropViewFactory(cropViewFactory ? std::move(cropViewFactory) : ZKCropVideoPlayerView::factory())
{
}

LSMediaPlayer::~LSMediaPlayer()
{
    mediaItem.reset();
    // The view is unhooked from its delegate and from the player before m_player is reset, so the
    // view never keeps a pointer to a destroyed player.
    if (m_player)
        m_player->stopRefreshTimer();
    // m_playerView is a QPointer, so this is skipped if the host has already deleted the view.
    if (m_playerView) {
        // The host may still hold the view in a layout or be inside one of
        // its events: detach it now, delete it once the event is over.
        m_playerView->setActionDelegate(nullptr);
        m_playerView->setZkPlayer(nullptr);
        m_playerView->hide();
        m_playerView->setParent(nullptr);
        m_playerView->deleteLater();
    }
    m_player.reset();
}

LSAVPlayerActionView* LSMediaPlayer::playerView()
{
    // The view is created without a parent; the host decides where it goes.
    if (!m_playerView)
        m_playerView = new LSAVPlayerActionView(QRect(0, 0, 640, 480));
    return m_playerView;
}

P_ZKCropVideoView* LSMediaPlayer::cropView() const
{
    // m_cropView lives as m_cropWidget, and the QPointer clears itself when that widget is
    // destroyed (for example, together with the view). Checking the widget therefore keeps a stale
    // m_cropView from being returned.
    return m_cropWidget ? m_cropView : nullptr;
}

void LSMediaPlayer::flushPlayerWithMedia(const LSMediaPtr& media)
{
    // mediaItem is stored first because bottomLeftCrop, setCropMode and setCropModeNoFit all read
    // it.
    mediaItem = media;
    const ZKAVPlayerItemPtr item = ZKAVPlayerItem::playerItemWithAsset(media);
    if (m_player) {
        m_player->replaceCurrentItemWithPlayerItem(item);
    } else {
        m_player = ZKAVPlayer::playerWithPlayerItem(item, m_soundOutput);
        // 128 is the top of the 0 to 128 volume range.
        m_player->setVolume(128.0);
    }
    LSAVPlayerActionView* view = playerView();
    view->setZkPlayer(m_player.get());

    // A null item also takes this path, before anything below dereferences media.
    if (!media || media->isAudioOnly()) {
        // Sound only: no crop, no overlay, nothing left over from the
        // previous item.
        dropCropView();
        view->setCropRect(QRectF());
        view->setWaterMarkImage(QImage());
        // This still applies the current mode's padding and, in mode 0, the item's crop to the
        // view.
        updateWithPlayerModeChange();
        return;
    }

    if (eumPlayMode != 0) {
        // An overlay that is still alive is reused across loads. A new overlay takes its size and
        // aspect ratio from the video track, or from the item itself when there is no track.
        if (!cropView()) {
            const ZKAVTrack* track = media->videoTrack();
            const QSizeF videoSize = track ? QSizeF(track->pixWidth, track->pixHeight)
                                           : QSizeF(media->pixWidth, media->pixHeight);
            const ZKAVRational ratio = track ? track->display_aspect_ratio : media->display_aspect_ratio;
            m_cropView = m_cropViewFactory(view, view->rect(), videoSize, ratio);
            // The factory may return null. In that case there is no widget, and crop calls affect
            // only the item.
            m_cropWidget = m_cropView ? m_cropView->cropWidget() : nullptr;
        }
        // The widget is handed to the view again on every load, including when the overlay is
        // reused.
        if (m_cropWidget)
            view->addResizingSubview(m_cropWidget);
    } else {
        dropCropView();
    }
    // This also passes the mode to the overlay and updates the view.
    setPlayerMode(eumPlayMode);
    // With no crop, both the overlay and the item's crop type are reset to none. Otherwise the
    // overlay receives the crop in bottom-left coordinates, and the item's saved crop type is
    // applied without refitting.
    if (media->rcCroped.size().isEmpty()) {
        setCropRect(QRectF());
        setCropMode(CropTypeNone);
        view->setCropRect(QRectF());
    } else {
        setCropRect(bottomLeftCrop());
        setCropModeNoFit(media->eumCropType);
    }
    // The view's crop rectangle and padding are synced once more for the mode now set, before the
    // watermark goes on.
    updateWithPlayerModeChange();
    setWaterMarkImage(media->resultWaterMarkImg);
}

void LSMediaPlayer::dropCropView()
{
    // The widget is hidden and detached at once but deleted later, so a widget that is inside one
    // of its own events is not destroyed under itself.
    if (m_cropWidget) {
        m_cropWidget->hide();
        m_cropWidget->setParent(nullptr);
        m_cropWidget->deleteLater();
    }
    m_cropWidget = nullptr;
    m_cropView = nullptr;
}

QRectF LSMediaPlayer::bottomLeftCrop() const
{
    if (!mediaItem || mediaItem->rcCroped.size().isEmpty())
        return {};
    const QRectF& r = mediaItem->rcCroped;
    // The crop is flipped from a top-left origin to a bottom-left one. For example, a frame of
    // height 1080 with a crop of (100, 200, 640, 360) gives y = 1080 − 200 − 360 = 520.
    return QRectF(r.x(), mediaItem->pixHeight - r.y() - r.height(), r.width(), r.height());
}

void LSMediaPlayer::setPlayerMode(int32_t mode)
{
    eumPlayMode = mode;
    if (P_ZKCropVideoView* crop = cropView())
        crop->setPlayerMode(mode);
    updateWithPlayerModeChange();
}

void LSMediaPlayer::updateWithPlayerModeChange()
{
    if (!m_playerView)
        return;
    // In mode 0 the view itself shows only the cropped part. In other modes it shows the whole
    // frame, inset for the overlay.
    if (eumPlayMode != 0) {
        // The overlay draws the crop over the whole frame.
        m_playerView->setCropRect(QRectF());
        m_playerView->setXyPadding(kCropModePadding, kCropModePadding);
    } else {
        m_playerView->setCropRect(bottomLeftCrop());
        m_playerView->setXyPadding(0, 0);
    }
}

void LSMediaPlayer::setCropMode(int32_t type)
{
    if (mediaItem)
        mediaItem->eumCropType = static_cast<::eumCropType>(type);
    if (P_ZKCropVideoView* crop = cropView())
        crop->setCropMode(type);
}

void LSMediaPlayer::setCropModeNoFit(int32_t type)
{
    if (mediaItem)
        mediaItem->eumCropType = static_cast<::eumCropType>(type);
    if (P_ZKCropVideoView* crop = cropView())
        crop->setCropModeNoFit(type);
}

void LSMediaPlayer::setCropRect(const QRectF& rect)
{
    if (P_ZKCropVideoView* crop = cropView())
        crop->setCropRect(rect);
}

void LSMediaPlayer::setCropDelegate(PlayerViewCropDelegate* delegate)
{
    if (P_ZKCropVideoView* crop = cropView())
        crop->setCropDelegate(delegate);
}

void LSMediaPlayer::setActionDelegate(P_ZKPlayerViewAction* delegate)
{
    playerView()->setActionDelegate(delegate);
}

void LSMediaPlayer::setWaterMarkImage(const QImage& image)
{
    playerView()->setWaterMarkImage(image);
}

void LSMediaPlayer::play()
{
    if (m_player)
        m_player->play();
}

void LSMediaPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void LSMediaPlayer::togglePlayPause()
{
    if (m_player)
        m_player->togglePlayPause();
}

void LSMediaPlayer::seekto(double seconds)
{
    if (m_player)
        m_player->seekto(seconds);
}

void LSMediaPlayer::setVolume(double volume)
{
    if (m_player)
        m_player->setVolume(volume);
}

void LSMediaPlayer::setPlaybackEndTime(double seconds)
{
    if (m_player)
        m_player->setPlaybackEndTime(seconds);
}

void LSMediaPlayer::stopPlayer()
{
    if (m_player)
        m_player->stop();
}

PlaybackState LSMediaPlayer::playbackState() const
{
    return m_player ? m_player->playbackState() : PlaybackStateNone;
}

double LSMediaPlayer::currentPlaybackTime() const
{
    return m_player ? m_player->currentPlaybackTime() : 0.0;
}

bool LSMediaPlayer::playbackFinished() const
{
    return m_player && m_player->isPlayFinished();
}

QImage LSMediaPlayer::curDisplayingImage() const
{
    return m_player ? m_player->curDisplayingImage() : QImage();
}

QByteArray LSMediaPlayer::curDisplayingImageData() const
{
    const QImage image = curDisplayingImage();
    // A null picture gives an empty array instead of an encoding attempt.
    return image.isNull() ? QByteArray() : GlobalFun::image(image, QStringLiteral("jpg"));
}
