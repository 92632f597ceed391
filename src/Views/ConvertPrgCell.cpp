/*
 * Draws one row of the conversion list and tracks presses on its buttons. drawInteriorWithFrame
 * places the title, the state text, a bar built from three stretched images, the percentage and
 * the pause and cancel images in rectangles derived from the row frame. The mouse methods set the
 * two pressed flags that pick the pressed images. ConvertPrgIndicator draws the same bar as a
 * widget.
 */
#include "Views/ConvertPrgCell.h"

#include "Media/LSMediaTypes.h"
#include "Settings/GlobalResources.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QImage shared(const char* key)
{
    return GlobalResources::sharedImage(QString::fromLatin1(key));
}

} // namespace

// The pressed flags bPauseDown and bCancelDown are not carried over into the copy.
ConvertPrgCell ConvertPrgCell::copy() const
{
    ConvertPrgCell c;
    c.eumCvtState = eumCvtState;
    c.dPrgValue = dPrgValue;
    c.dLeftTime = dLeftTime;
    c.strLeftTimeDes = strLeftTimeDes;
    c.title = title;
    return c;
}

// Converting is joined with the time-left text; for example, "3 min" gives "Converting - 3 min"
// untranslated. Unknown states show dashes.
QString ConvertPrgCell::stateText(int32_t state, const QString& leftTimeDes)
{
    switch (state) {
    case CvtStateWaiting:
        return QCoreApplication::translate("ConvertPrgCell", "Waiting");
    case CvtStateConverting:
        return QCoreApplication::translate("ConvertPrgCell", "%1 - %2")
            .arg(QCoreApplication::translate("ConvertPrgCell", "Converting"), leftTimeDes);
    case CvtStateSyncing:
        return QCoreApplication::translate("ConvertPrgCell", "Syncing to iTunes");
    case CvtStatePaused:
        return QCoreApplication::translate("ConvertPrgCell", "Paused");
    case CvtStateCanceled:
        return QCoreApplication::translate("ConvertPrgCell", "Canceled");
    case CvtStateFinished:
        return QCoreApplication::translate("ConvertPrgCell", "Finished");
    case CvtStateFailed:
        return QCoreApplication::translate("ConvertPrgCell", "Failed");
    default:
        return QStringLiteral("------");
    }
}

// Non-finite progress shows as 0.0%. One decimal is kept, so 42.36 prints as "42.4%".
QString ConvertPrgCell::percentText(double progress)
{
    return QString::asprintf("%0.1f%%", std::isfinite(progress) ? progress : 0.0);
}

void ConvertPrgCell::drawThreePart(
    QPainter& painter, const QRectF& rect, const QImage& left, const QImage& middle, const QImage& right)
{
    // Written as !(x > 0) so that NaN sizes return here as well.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    // The caps keep their proportions at the bar's height.
    auto capWidth = [&](const QImage& image) {
        // A cap is scaled to the bar height with its aspect kept; for example, a 6×20 image on a
        // 15-high bar is 4.5 wide.
        return image.isNull() || image.height() == 0 ? 0.0 : rect.height() * image.width() / image.height();
    };
    double lw = capWidth(left), rw = capWidth(right);
    // Caps wider than the bar together shrink in proportion and the middle gets no width; for
    // example, a bar 6 wide with caps of 4.5 each scales both to 3.
    if (lw + rw > rect.width()) {
        const double scale = rect.width() / (lw + rw);
        lw *= scale;
        rw *= scale;
    }
    if (!left.isNull())
        painter.drawImage(QRectF(rect.x(), rect.y(), lw, rect.height()), left);
    if (!middle.isNull())
        painter.drawImage(QRectF(rect.x() + lw, rect.y(), rect.width() - lw - rw, rect.height()), middle);
    if (!right.isNull())
        painter.drawImage(QRectF(rect.right() - rw, rect.y(), rw, rect.height()), right);
}

void ConvertPrgCell::drawBar(QPainter& painter, const QRectF& rect, double progress)
{
    drawThreePart(
        painter, rect, shared("PrgBkgLeftCapImgKey"), shared("PrgBkgMiddleCapImgKey"), shared("PrgBkgRightCapImgKey"));
    // Progress is in percent; 37.5 becomes 0.375, so a 200-wide bar fills 75. NaN counts as empty.
    const double ratio = std::clamp(std::isfinite(progress) ? progress / 100.0 : 0.0, 0.0, 1.0);
    QRectF fill = rect;
    fill.setWidth(rect.width() * ratio);
    // Save and restore keep the 0.8 opacity from reaching whatever the caller paints next.
    painter.save();
    painter.setOpacity(0.8);
    drawThreePart(painter, fill, shared("PrgAboveLeftCapImgKey"), shared("PrgAboveMiddleCapImgKey"),
        shared("PrgAboveRightCapImgKey"));
    painter.restore();
}

void ConvertPrgCell::drawInteriorWithFrame(QPainter& painter, const QRectF& f, bool highlighted) const
{
    painter.save();
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(highlighted ? Qt::white : Qt::black);
    painter.drawText(titleRect(f), Qt::AlignLeft | Qt::AlignVCenter, title);
    // State 7 shows this fixed text instead of stateText.
    const QString state
        = eumCvtState == 7 ? QStringLiteral("Exporting iBooks Author") : stateText(eumCvtState, strLeftTimeDes);
    painter.drawText(stateRect(f), Qt::AlignLeft | Qt::AlignVCenter, state);
    // A canceled row draws nothing past the state text. Syncing, finished and state 7 rows keep
    // the bar but get no buttons.
    if (eumCvtState != CvtStateCanceled) {
        drawBar(painter, barRect(f), dPrgValue);
        painter.drawText(percentRect(f), Qt::AlignLeft | Qt::AlignVCenter, percentText(dPrgValue));
        if (eumCvtState != CvtStateSyncing && eumCvtState != CvtStateFinished && eumCvtState != 7) {
            const bool paused = eumCvtState == CvtStatePaused;
            // A paused row shows the continue image in the pause slot; each image has a pressed
            // variant.
            const char* pauseKey = paused ? (bPauseDown ? "PrgContinueImageDownKey" : "PrgContinueImageKey")
                                          : (bPauseDown ? "PrgPauseImageDownKey" : "PrgPauseImageKey");
            painter.drawImage(pauseRect(f), shared(pauseKey));
            painter.drawImage(cancelRect(f), shared(bCancelDown ? "PrgCanceledImageDownKey" : "PrgCanceledImageKey"));
        }
    }
    painter.restore();
}

bool ConvertPrgCell::hitTest(const QPointF& p, const QRectF& f) const
{
    if (eumCvtState == CvtStateCanceled)
        return false;
    return pauseRect(f).contains(p) || cancelRect(f).contains(p);
}

// Only one flag is set per press, and the pause button wins when both rectangles hold the point.
void ConvertPrgCell::mouseDown(const QPointF& p, const QRectF& f)
{
    if (pauseRect(f).contains(p))
        bPauseDown = true;
    else if (cancelRect(f).contains(p))
        bCancelDown = true;
}

// Dragging off a button clears its pressed look, and dragging back on restores it.
void ConvertPrgCell::mouseDragged(const QPointF& p, const QRectF& f)
{
    bPauseDown = pauseRect(f).contains(p);
    bCancelDown = cancelRect(f).contains(p);
}

void ConvertPrgCell::mouseUp()
{
    bPauseDown = false;
    bCancelDown = false;
}

ConvertPrgIndicator::ConvertPrgIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(15);
}

// Input is clamped to 0..100, with non-finite values read as 0. Equal values skip the repaint.
void ConvertPrgIndicator::setValue(double percent)
{
    const double v = std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void ConvertPrgIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cap images are stretched, so smooth scaling keeps them from looking blocky.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ConvertPrgCell::drawBar(painter, QRectF(rect()), m_value);
}
