/*
 * Paints a list row's background in three steps: it fills the full bounds with the palette's Base
 * colour, inset a rounded card by kInset, and paints the card. A selected row with highlighting on
 * gets a vertical blue gradient. Other rows get a faint fill that brightens while the mouse is
 * over them, chosen by UiTheme::isDark. Every card is outlined with a one-pixel edge.
 */
#include "Views/ZKTableRowView.h"

#include "Views/ZKTableRowView+Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QRectF ZKTableRowView::cardRect(const QRectF& bounds)
{
    // The card is inset by 3.5 on every side: a row of 0,0,300,96 gives a card of 3.5,3.5,293,89.
    return bounds.adjusted(kInset, kInset, -kInset, -kInset);
}

void ZKTableRowView::drawBackground(QPainter* painter, const QRectF& bounds, const QPalette& palette,
                                    const State& state)
{
    // Saving and restoring the painter keeps the antialiasing hint and the pen from leaking into
    // the delegate's later drawing of text and icons.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bounds, palette.color(QPalette::Base));

    QPainterPath card;
    // Half-pixel aligned so that the one-pixel edge stays sharp.
    const QRectF r = cardRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    card.addRoundedRect(r, kCornerRadius, kCornerRadius);

    const bool dark = UiTheme::isDark(palette);
    // The gradient applies only when the row is selected and the list draws selection. With
    // selectionHighlight false, a selected row looks like any other row.
    if (state.selected && state.selectionHighlight) {
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, QColor(126, 171, 230));
        gradient.setColorAt(1, QColor(84, 139, 217));
        painter->fillPath(card, gradient);
        painter->setPen(QPen(QColor::fromRgbF(0.42f, 0.42f, 0.42f), 1));
        painter->drawPath(card);
    } else {
        QColor fill;
        QColor edge;
        if (dark) {
            // In dark themes the fill is translucent white over Base, so it lightens whatever base
            // colour the palette has. Hover raises the alpha from 16 to 26.
            fill = QColor(255, 255, 255, state.mouseInside ? 26 : 16);
            edge = QColor(255, 255, 255, 30);
        } else {
            fill = state.mouseInside ? QColor::fromRgbF(0.95f, 0.95f, 0.95f) : QColor::fromRgbF(0.92f, 0.92f, 0.92f);
            edge = QColor::fromRgbF(0.82f, 0.82f, 0.82f);
        }
        painter->fillPath(card, fill);
        painter->setPen(QPen(edge, 1));
        painter->drawPath(card);
    }
    painter->restore();
}
