/*
 * Paints the empty-list invitation itself: a background in palette colours, a dashed rounded
 * square of side 100 drawn 30 points above the middle, a solid downward arrow inside it, and an
 * optional word-wrapped prompt below the square. The highlight flag swaps every colour between the
 * palette's highlight pair and its base and disabled-text pair. The function button is a hidden
 * child kept at a fixed spot below the centre. Resizes move the button, while prompt, highlight,
 * palette and style changes repaint.
 */
#include "Views/JKDropInTipsView.h"

#include "Views/ZKTableRowView+Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

JKDropInTipsView::JKDropInTipsView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    m_button = new QPushButton(this);
    // The size is fixed so that centerButton can compute the button's position from its own width
    // and height.
    m_button->setFixedSize(180, 38);
    QFont font = m_button->font();
    font.setPixelSize(13);
    m_button->setFont(font);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->hide();
    // The button is placed now as well, because resizeEvent only runs once the widget is given a
    // size.
    centerButton();
}

void JKDropInTipsView::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    update();
}

void JKDropInTipsView::setHighlighted(bool highlighted)
{
    // Setting the same value again triggers no repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void JKDropInTipsView::setFunctionButtonTitle(const QString& title)
{
    m_button->setText(title);
}

// For a 600×400 view: x = (600 − 180) / 2 = 210 and y = 200 + 128 − 38 = 290, so the button's
// bottom edge sits at 328.
void JKDropInTipsView::centerButton()
{
    // Origin 128 points below the vertical centre, centred horizontally.
    m_button->move((width() - m_button->width()) / 2, height() / 2 + 128 - m_button->height());
}

void JKDropInTipsView::resizeEvent(QResizeEvent*)
{
    centerButton();
}

void JKDropInTipsView::changeEvent(QEvent* event)
{
    // Palette or style changes can alter the colours and the UiTheme::isDark result that
    // paintEvent reads, so the view repaints.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void JKDropInTipsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor background = m_highlighted ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    QColor arrow = m_highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Disabled, QPalette::Text);
    // On a dark palette the disabled text colour is brightened to 120% so that the arrow and the
    // prompt are still visible.
    if (!m_highlighted && UiTheme::isDark(pal))
        arrow = arrow.lighter(120);
    p.fillRect(rect(), background);

    const double side = 100;
    // The square spans c.y − 50 to c.y + 50, and the prompt starts 20 points below its bottom.
    const QPointF c(width() / 2.0, height() / 2.0 - 30);
    const QRectF square(c.x() - side / 2, c.y() - side / 2, side, side);
    QPen dash(arrow, 4);
    dash.setDashPattern({22.0 / 4, 12.0 / 4});   // dash lengths are in pen widths
    // A flat cap keeps each dash at exactly 22 points and each gap at 12 (pattern × pen width 4).
    // The pen's default square cap would extend every dash by half the pen width at both ends.
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square, 20, 20);

    // A downward arrow 50 points wide.
    const double w = 50;
    // The shaft is 18 wide and runs from c.y − 26 to c.y + 2. The head is 50 wide and narrows to
    // the tip at c.y + 28, so the arrow stands 54 tall inside the 100-point square.
    QPainterPath path;
    const double top = c.y() - 26;
    const double shaftW = 18;
    const double headTop = c.y() + 2;
    const double tip = c.y() + 28;
    path.moveTo(c.x() - shaftW / 2, top);
    path.lineTo(c.x() + shaftW / 2, top);
    path.lineTo(c.x() + shaftW / 2, headTop);
    path.lineTo(c.x() + w / 2, headTop);
    path.lineTo(c.x(), tip);
    path.lineTo(c.x() - w / 2, headTop);
    path.lineTo(c.x() - shaftW / 2, headTop);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPath(path);

    if (!m_prompt.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(18);
        p.setFont(font);
        p.setPen(arrow);
        const QFontMetrics fm(font);
        // The box spans the full width, is two lines of the 18-pixel font tall plus 4, and is
        // inset by 16 on each side.
        const QRectF textRect(0, square.bottom() + 20, width(), fm.height() * 2 + 4);
        p.drawText(textRect.adjusted(16, 0, -16, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_prompt);
    }
}
