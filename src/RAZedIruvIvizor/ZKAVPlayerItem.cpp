/*
 * Builds the player's item from either a probed asset, copying its loaded facts, or a bare path
 * whose streams the player learns when it opens the file.
 */
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"

#include <cmath>

std::shared_ptr<ZKAVPlayerItem> ZKAVPlayerItem::playerItemWithAsset(const std::shared_ptr<const ZKAVURLAsset>& asset)
{
    // A missing asset gives no item at all, not an empty one.
    if (!asset)
        return nullptr;
    std::shared_ptr<ZKAVPlayerItem> item(new ZKAVPlayerItem);
    item->m_asset = asset;
    item->m_filePath = asset->filePath;
    item->m_probed = asset->isLoaded;
    // Unloaded assets leave every probed field at its default, so isProbed() stays false.
    if (asset->isLoaded) {
        item->m_hasVideo = !asset->isAudioOnly() && asset->videoTrack() != nullptr;
        item->m_duration = asset->duration;
        // A non-finite start time becomes 0.
        item->m_startTime = std::isfinite(asset->startTime) ? asset->startTime : 0.0;
        item->m_pixWidth = asset->pixWidth;
        item->m_pixHeight = asset->pixHeight;
        item->m_dar = asset->display_aspect_ratio;
    }
    return item;
}

std::shared_ptr<ZKAVPlayerItem> ZKAVPlayerItem::playerItemWithPath(const QString& path)
{
    std::shared_ptr<ZKAVPlayerItem> item(new ZKAVPlayerItem);
    item->m_filePath = path;
    return item;
}
