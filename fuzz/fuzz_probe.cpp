// Probing media given as bytes (a custom I/O context, no file): whatever the
// demuxers make of the bytes, including streams they add while reading, the
// probe ends with a record or a reason, and its numbers are usable.
#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/FFmpeg.h"
#include "RAZedIruvIvizor/ZKUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FFMpegInit();  // the libraries' settings of the programs (a cap on one allocation)
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    LSMedia media;
    bool called = false;
    const bool ok = media.loadValuesFromBytes(bytes, [&](const std::optional<QString>& error) {
        called = true;
        if (error && error->isEmpty())
            std::abort();  // a failure always says why
    });
    if (!called || ok != media.isLoaded)
        std::abort();
    if (ok) {
        if (!std::isfinite(media.duration) || media.duration < 0 || media.streamCount <= 0)
            std::abort();
        (void)media.displaySize();
    }
    return 0;
}
