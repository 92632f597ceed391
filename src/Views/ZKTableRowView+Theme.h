#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>

// Interface images and colours of the main window and its list. The
// monochrome images of :/images/ui/ are drawn in the palette's text colour
// at paint time, so they follow a switch between light and dark themes.
namespace UiTheme {

bool isDark(const QPalette& palette);

// A monochrome image of :/images/ui/<name>.svg tinted with the palette's
// button text colour (disabled and selected states get theirs).
QIcon icon(const QString& name);
// The same image always drawn in one colour.
QIcon icon(const QString& name, const QColor& color);
// A coloured image of :/images/ui/<name>.svg as it is.
QIcon colorIcon(const QString& name);
// An image of :/images/ui/<name>.svg drawn at a size (device pixels).
QImage image(const QString& name, const QSize& size);

// The accent colour of primary buttons and the list's selection.
QColor accentColor();

}  // namespace UiTheme
