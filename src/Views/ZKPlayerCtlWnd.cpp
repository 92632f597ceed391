/*
 * Builds the floating control panel of the full-screen preview as a fixed 640 by 84 frameless tool
 * window with two rows. The top row holds the position slider between the elapsed and remaining
 * time labels. The bottom row has the snapshot button on the left, previous, play and next centred
 * between two equal stretches, and the exit-full-screen button on the right. The window stays on
 * top, is shown without activation and takes no focus, and paintEvent draws its only visible
 * background.
 */
#include "Views/ZKPlayerCtlWnd.h"

#include "Views/ProgressSliderView.h"
#include "Views/ZKTableRowView+Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kPanelText(235, 235, 235);

// Icons are tinted with the panel's light text colour so they read on the dark plate. No focus
// policy, so key presses go on reaching the picture under the panel.
QToolButton* panelButton(QWidget* parent, const QString& icon, const QString& tip, int size = 22)
{
    auto* b = new QToolButton(parent);
    b->setIcon(UiTheme::icon(icon, kPanelText));
    b->setIconSize(QSize(size, size));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* timeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kPanelText);
    label->setPalette(pal);
    // Wide enough for an hour-long time plus 6 pixels of slack, so the slider does not shift as
    // the digits change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 6);
    return label;
}

}  // namespace

ZKPlayerCtlWnd::ZKPlayerCtlWnd(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("playerCtlWnd"));
    // The translucent background keeps the corners outside the rounded plate see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(640, 84);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 8);
    layout->setSpacing(2);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(6);
    m_lblCurTimeFull = timeLabel(this);
    m_lblCurTimeFull->setObjectName(QStringLiteral("lblCurTimeFull"));
    m_prgPlayFull = new ProgressSliderView(this);
    m_prgPlayFull->setObjectName(QStringLiteral("prgPlayFull"));
    m_prgPlayFull->setFixedHeight(30);
    m_lblCurTimeLeftFull = timeLabel(this);
    m_lblCurTimeLeftFull->setObjectName(QStringLiteral("lblCurTimeLeftFull"));
    m_lblCurTimeLeftFull->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sliderRow->addWidget(m_lblCurTimeFull);
    sliderRow->addWidget(m_prgPlayFull, 1);
    sliderRow->addWidget(m_lblCurTimeLeftFull);
    layout->addLayout(sliderRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    m_btnSnapShotFull = panelButton(this, QStringLiteral("snapshot"), tr("Snapshot"), 20);
    m_btnPrevFull = panelButton(this, QStringLiteral("previous"), tr("Previous"));
    m_btnPlayPauseFull = panelButton(this, QStringLiteral("play"), tr("Play"), 28);
    m_btnNextFull = panelButton(this, QStringLiteral("next"), tr("Next"));
    m_btnFullScreenFull = panelButton(this, QStringLiteral("exitfullscreen"), tr("Exit Full Screen Mode"), 20);
    buttons->addWidget(m_btnSnapShotFull);
    buttons->addStretch(1);
    buttons->addWidget(m_btnPrevFull);
    buttons->addWidget(m_btnPlayPauseFull);
    buttons->addWidget(m_btnNextFull);
    buttons->addStretch(1);
    buttons->addWidget(m_btnFullScreenFull);
    layout->addLayout(buttons);
}

void ZKPlayerCtlWnd::paintEvent(QPaintEvent*)
{
    // The window itself is clear; the panel is a dark rounded plate on it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    // Black at 170 of 255 alpha with 10-pixel corners, inset by half a pixel so the antialiased
    // edge stays inside the window.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
