// The progress reading of a conversion on arbitrary tool output. The first
// byte picks the item (audio or video result, its length, frame rate and
// trim);
// the rest is the output, given once as the runner delivers it and once
// line by line with a running clock.
#include "Convert/ConvertOperation.h"
#include "Media/LSMediaTypes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void checkItem(const LSMedia& media)
{
    const float progress = media.dProgress;
    if (!(progress >= 0.0f && progress <= 100.0f))
        std::abort();
    if (std::isnan(media.dLeftTime))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const double lengths[] = { 0.0, 0.5, 10.0, 3600.25 };
    static const double rates[] = { 0.0, 25.0, 29.97, 1e300 };
    // Letters make readable seeds: 'f' is a 10-second video at 25 frames a
    // second, 'r' a 10-second audio result.
    const uint8_t pick = data[0];
    auto media = std::make_shared<LSMedia>();
    media->eumDestFmtType = (pick & 0x10) ? DestFmtTypeAudio : 0;
    media->duration = lengths[pick & 3];
    media->vOFps = rates[(pick >> 2) & 3];
    media->dTrimLength = (pick & 0x80) ? 2.5 : 0.0;

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    ConvertOperation whole(media);
    whole.appendOutput(text);
    checkItem(*media);
    (void)whole.lastOutputLines();

    ConvertOperation lines(media);
    double clock = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        lines.handleOutput(text.mid(start, i - start + 1), clock);
        checkItem(*media);
        clock += (pick & 0x20) ? 1.5 : 0.25;
        start = i + 1;
    }
    return 0;
}
