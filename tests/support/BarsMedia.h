#pragma once

// Clips with and without black bars for the automatic crop, made at test
// time (see TestMedia). The picture is testsrc2, which has no black edge.
#include "support/TestMedia.h"

#include <QRect>

namespace BarsMedia {

// 10 s, 640x360 frame holding a 640x272 picture (44-line bars above and
// below); the picture darkens from 4 s, is black from 5 s to 6 s and is
// back at 7 s.
inline QString letterboxed()
{
    return TestMedia::make(QStringLiteral("bars-letterbox-dark-640x360.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=640x272:rate=25:duration=10", "-vf",
                            "eq=brightness='-clip(1.5-abs(t-5.5)\\,0\\,1)':eval=frame,pad=640:360:0:44:black,format=yuv420p", "-c:v",
                            "libx264", "-preset", "ultrafast", "-g", "25"});
}
inline QRect letterboxedPicture() { return QRect(0, 44, 640, 272); }

// 4 s, 640x360 frame holding a 480x360 picture (80-column bars left and right).
inline QString pillarboxed()
{
    return TestMedia::make(QStringLiteral("bars-pillarbox-640x360.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=480x360:rate=25:duration=4", "-vf",
                            "pad=640:360:80:0:black,format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                            "25"});
}
inline QRect pillarboxedPicture() { return QRect(80, 0, 480, 360); }

// 4 s, 640x360 picture without bars.
inline QString unpadded()
{
    return TestMedia::make(QStringLiteral("bars-none-640x360.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-vf", "format=yuv420p",
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25"});
}

// The letterboxed clip stored turned: a display rotation of 90 degrees, so
// the upright picture is 360x640 with its bars left and right.
inline QString rotatedLetterboxed()
{
    const QString source = letterboxed();
    if (source.isEmpty())
        return {};
    return TestMedia::make(QStringLiteral("bars-letterbox-rotated.mp4"),
                           {"-i", source, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}
inline QRect rotatedLetterboxedPicture() { return QRect(44, 0, 272, 640); }

} // namespace BarsMedia
