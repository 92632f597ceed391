// The item's picture size, frame rate and deinterlacing as they follow the
// source.
#include "Media/LSMedia.h"

#include <cmath>

namespace {

// AVFieldOrder values as the probe keeps them.
constexpr int kFieldTopFirst = 2;    // AV_FIELD_TT
constexpr int kFieldBottomFirst = 3; // AV_FIELD_BB
// sourceFieldOrder groups 4 with top field first and 5 with bottom field first.
constexpr int kFieldTopCodedFirstBottomShown = 4;  // AV_FIELD_TB
constexpr int kFieldBottomCodedFirstTopShown = 5;  // AV_FIELD_BT

} // namespace

// Prefers the rounded, clamped crop size. For example, a 1920x1080 frame cropped to 1280x720 gives
// "1280*720". A size that is not positive gives an empty string, which followSource treats as
// unknown.
QString LSMedia::sourceSizeText() const
{
    const QRect crop = croppedPixelRect();
    const int w = crop.isEmpty() ? pixWidth : crop.width();
    const int h = crop.isEmpty() ? pixHeight : crop.height();
    if (w <= 0 || h <= 0)
        return {};
    return QStringLiteral("%1*%2").arg(w).arg(h);
}

void LSMedia::followSource()
{
    if (isAudioOnly())
        return;
    if (bSameSizeAsSource) {
        const QString size = sourceSizeText();
        if (!size.isEmpty()) {
            strOResolution = size;
            // The text is split back at '*' (left of the star for the width, after it for the
            // height), so the resolution text and the numbers agree.
            const qsizetype star = size.indexOf(QLatin1Char('*'));
            iOWidth = size.left(star).toInt();
            iOHeight = size.mid(star + 1).toInt();
        }
    }
    // A non-finite or non-positive probed rate leaves vOFps as it was.
    if (bSameFpsAsSource && std::isfinite(videoFps) && videoFps > 0)
        vOFps = videoFps;
}

bool LSMedia::fieldOrderFromFile() const
{
    // True only for values 2 to 5, where the probe reports a definite interlaced order; 0
    // (unknown) and 1 (progressive) fall outside.
    return videoFieldOrder >= kFieldTopFirst && videoFieldOrder <= kFieldBottomCodedFirstTopShown;
}

int LSMedia::sourceFieldOrder() const
{
    switch (videoFieldOrder) {
    case kFieldTopFirst:
    case kFieldTopCodedFirstBottomShown:
        return 1;
    case kFieldBottomFirst:
    case kFieldBottomCodedFirstTopShown:
        return 2;
    default:
        break;
    }
    // The look decides only when the file gives no order; any look result other than the two
    // orders yields 0.
    if (eumFieldLook == FieldLookTopFirst)
        return 1;
    if (eumFieldLook == FieldLookBottomFirst)
        return 2;
    return 0;
}

bool LSMedia::needsDeinterlacing() const
{
    switch (eumDeinterlace) {
    case DeinterlaceAlways:
        return true;
    case DeinterlaceNever:
        return false;
    case DeinterlaceAutomatic:
        break;
    }
    // Automatic deinterlaces whenever an order is known, from the file or from the look.
    return sourceFieldOrder() != 0;
}

// Wanted only for loaded video items whose file reports an unknown order and that have not been
// looked at yet. A progressive flag (1) or a definite order skips it.
bool LSMedia::needsFieldLook() const
{
    // 0 is AV_FIELD_UNKNOWN.
    return !isAudioOnly() && isLoaded && videoFieldOrder == 0 && eumFieldLook == FieldLookNotDone;
}
