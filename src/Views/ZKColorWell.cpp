/*
 * A tool button that paints its colour as a swatch and, when clicked, opens one window-modal
 * colour dialog whose live and final choices go to setColor. Cancelling restores the colour held
 * when the dialog opened. The dialog deletes itself on close, so the QPointer reads null and the
 * next click makes a new one.
 */
#include "Views/ZKColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ZKColorWell::ZKColorWell(QWidget* parent) : QToolButton(parent)
{
    setMinimumSize(36, 22);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &ZKColorWell::openColorPanel);
}

void ZKColorWell::setColor(const QColor& color)
{
    // Invalid colours and repeats are ignored, so the dialog's repeated signals emit colorChanged
    // only for real changes.
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(m_color);
}

void ZKColorWell::openColorPanel()
{
    // A click while the dialog is open only brings it forward.
    if (m_panel) {
        m_panel->raise();
        return;
    }
    m_panel = new QColorDialog(m_color, this);
    m_panel->setOption(QColorDialog::ShowAlphaChannel);
    m_panel->setAttribute(Qt::WA_DeleteOnClose);
    m_panel->setWindowModality(Qt::WindowModal);
    connect(m_panel, &QColorDialog::currentColorChanged, this, &ZKColorWell::setColor);
    connect(m_panel, &QColorDialog::colorSelected, this, &ZKColorWell::setColor);
    const QColor before = m_color;
    connect(m_panel, &QDialog::rejected, this, [this, before] { setColor(before); });
    m_panel->open();
}

void ZKColorWell::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    // The swatch is inset 6 px left and right and 5 px top and bottom within the button.
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    // A checkerboard shows through a translucent colour.
    painter.fillRect(swatch, QBrush(Qt::lightGray, Qt::Dense4Pattern));
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    (void)event;
}
