#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QWidget;

// Small helpers for widgets (interface thread only).
class WidgetHelpers
{
public:
    // The button's title in the colour and font, centred; an empty text leaves it alone.
    static void setTxtColorForBtn(QAbstractButton* button, const QString& text, const QColor& color,
                                  const QFont& font);
    // True when the widget's palette is a dark one (window colour darker than its text).
    static bool isInDarkMode(const QWidget* view);
};
