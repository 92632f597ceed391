#pragma once

#include "RAZedIruvIvizor/ZKUtils.h"

#include <QString>

// The ffmpeg tool and how long its runs may take, handed to what runs it
// (a conversion job, a thumbnail, the look at a file's fields, the crop
// sampling). The program builds one with the defaults; tests build their
// own with a stand-in tool or short limits.
struct FFmpegTools {
    // The tool to run; empty: ZKUtils::getFFMpegPath() (the one beside the
    // program, else the one on PATH), looked up at each run.
    QString ffmpegPath;
    // A conversion's tool that prints nothing for this many seconds of its
    // running time (paused time left out) is taken as hung: it is stopped
    // and the job fails. 0: never.
    double stallSeconds = 300.0;
    // How long a tool asked to stop (cancel, hang) may take before it is
    // killed.
    double stopGraceSeconds = 5.0;
    // How often a running conversion looks at its tool for the two limits
    // above (a silence too long, a stop that takes too long).
    int watchIntervalMs = 1000;
    // A thumbnail run is killed after this long and gives no picture.
    int thumbnailTimeLimitMs = 10000;
    // The look at a video's field order is killed after this long.
    int fieldLookTimeLimitMs = 20000;
    // One crop sample is killed after this long (0 or less: 20 seconds).
    int cropSampleTimeLimitMs = 20000;

    QString ffmpeg() const { return ffmpegPath.isEmpty() ? ZKUtils::getFFMpegPath() : ffmpegPath; }
};
