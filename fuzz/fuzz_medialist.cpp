// The saved media list's reader on arbitrary bytes, then every record it
// kept put into an item the way a restore does.
#include "Media/MediaListStore.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<QList<MediaListStore::Record>> records = MediaListStore::parse(bytes, &error);
    if (!records && error.isEmpty())
        std::abort();
    if (!records)
        return 0;
    for (const MediaListStore::Record& record : *records) {
        LSMedia media;
        media.duration = 10;
        MediaListStore::applyRecord(record, media);
        // Whatever the list said, the item's numbers are usable.
        for (double d : { media.dTrimStart, media.dTrimLength, media.dSplitStart, media.dSplitLength,
                 media.dVOBitrate, media.dAOBitrate, media.dAOSamplerate, media.vOFps, media.wmTransValue }) {
            if (!std::isfinite(d) || d < 0)
                std::abort();
        }
        if (media.dTrimStart + media.dTrimLength > 10 + 1e-9 || media.wmTextFontSize < 1 || media.iOWidth < 0
            || media.iOHeight < 0)
            std::abort();
        (void)MediaListStore::recordForMedia(media);
    }
    return 0;
}
