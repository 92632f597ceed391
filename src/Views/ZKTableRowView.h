#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

// The background of one media row: a rounded card inset from the row's
// bounds, and the blue gradient of a selected row. The list's delegate
// draws each row through it; `mouseInside` is the hover state of the row.
class ZKTableRowView
{
public:
    struct State
    {
        bool selected = false;
        bool mouseInside = false;
        bool selectionHighlight = true;   // false: the list draws no selection
    };

    static constexpr double kInset = 3.5;
    static constexpr double kCornerRadius = 10.0;

    static void drawBackground(QPainter* painter, const QRectF& bounds, const QPalette& palette, const State& state);
    // The card's rectangle inside the row's bounds.
    static QRectF cardRect(const QRectF& bounds);
};
