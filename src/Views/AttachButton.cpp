/*
 * Paints a flat round button: a translucent dark disc with a white ring and a white play icon.
 * Enter and leave events track the hover state and repaint, so the fill follows the pointer.
 */
#include "Views/AttachButton.h"

#include "Views/ZKTableRowView+Theme.h"

#include <QPainter>

AttachButton::AttachButton(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void AttachButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void AttachButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void AttachButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    // The fill alpha is 170 while pressed, 140 under the pointer and 110 otherwise; pressed wins
    // over hover.
    p.setBrush(QColor(0, 0, 0, isDown() ? 170 : (m_hover ? 140 : 110)));
    p.drawEllipse(r);
    UiTheme::icon(QStringLiteral("play"), Qt::white).paint(&p, rect().adjusted(9, 8, -7, -8));
}
