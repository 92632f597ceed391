#pragma once

#include "Platform/DesktopServices.h"
#include "RAZedIruvIvizor/FFmpegTools.h"

#include <QString>

#include <functional>

class QWidget;

// What a window hands down to the objects it makes: the ffmpeg tool and its
// time limits (conversion jobs, thumbnails, crop sampling) and the desktop's
// services (buses, folder opener, music library, clock). The application
// makes one with the real values (the defaults) for the main window; the
// other windows take their main window's.
struct WindowServices {
    FFmpegTools tools;
    DesktopServices desktop;
    // Asks for a picture file over `parent`: the chosen file, or nothing.
    // Unset: a file dialog.
    using PictureChooser = std::function<QString(QWidget* parent)>;
    PictureChooser choosePicture;
};
