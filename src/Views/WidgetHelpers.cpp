/*
 * Two stateless palette helpers: one sets a button's title, font and text colour, the other judges
 * a widget's palette dark by comparing window and text lightness.
 */
#include "Views/WidgetHelpers.h"

#include <QAbstractButton>
#include <QPalette>
#include <QWidget>

void WidgetHelpers::setTxtColorForBtn(QAbstractButton* button, const QString& text, const QColor& color,
                                  const QFont& font)
{
    if (!button || text.isEmpty())
        return;
    button->setText(text);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    // Both roles are set so the colour shows whichever role the style paints button text with.
    palette.setColor(QPalette::WindowText, color);
    button->setPalette(palette);
}

bool WidgetHelpers::isInDarkMode(const QWidget* view)
{
    if (!view)
        return false;
    const QPalette& palette = view->palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}
