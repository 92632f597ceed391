#pragma once

#include <QString>

// Called once at start-up, before any other use of the media framework.
void FFMpegInit();

class ZKUtils
{
public:
    // Absolute path of the ffmpeg executable: one shipped beside the running
    // program wins over the one on PATH. Empty when there is none.
    static QString getFFMpegPath();
    // Objects that run the tool take its path from the FFmpegTools they are
    // given (RAZedIruvIvizor/FFmpegTools.h), which falls back to this.
};
