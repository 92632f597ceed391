/*
 * Lays a transparent crop overlay over the player's picture and drives a crop tool from it. Each
 * public mode or rectangle setter first calls followPlayerItem, which picks up the size and shape
 * of the video now under the player view. updateAspectRatio turns that size and the widget's size
 * into a zoom and a picture position, and imageRect and the two transforms build on those values.
 * Mouse events are flipped into view units and passed to the tool only in edit mode with a crop
 * type set. New rectangles go to the crop delegate.
 */
#include "Views/ZKCropVideoPlayerView.h"

#include "Media/LSMediaTypes.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "RAZedIruvIvizor/ZKAVStreams.h"
#include "Views/XeeCropTool.h"
#include "Views/ZKAVPlayerView.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// No stored crop: nothing of the frame would be kept.
bool isZeroRect(const QRectF& r)
{
    // Written as a negation so that a NaN width or height also counts as no crop.
    return !(r.width() > 0 && r.height() > 0);
}

}  // namespace

ZKCropVideoPlayerView::ZKCropVideoPlayerView(QWidget* parent, const QRect& frame, const QSizeF& size,
                                             ZKAVRational ratio)
    : QWidget(parent)
    , display_aspect_ratio(ratio)
    , videoSize(size)
{
    // Nothing is painted but the crop: the picture below shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // Move events then arrive with no button held, so the cursor can follow the tool's handles
    // while hovering.
    setMouseTracking(true);
    computePixelAspect();
    // The geometry must be set before updateAspectRatio, which reads width() and height().
    setGeometry(frame);
    updateAspectRatio();
}

ZKCropVideoPlayerView::~ZKCropVideoPlayerView()
{
    // Ends the tool here as setTool would, so a tool's end runs even when the overlay goes away
    // with it still set.
    if (tool)
        tool->end();
}

ZKCropVideoViewFactory ZKCropVideoPlayerView::factory()
{
    // The overlay is parented to parent, so Qt deletes it along with that widget.
    return [](QWidget* parent, const QRect& frame, const QSizeF& size, ZKAVRational ratio) -> P_ZKCropVideoView* {
        return new ZKCropVideoPlayerView(parent, frame, size, ratio);
    };
}

void ZKCropVideoPlayerView::computePixelAspect()
{
    // Kept as a reduced fraction so setCropMode can fit ratio rectangles with integer arithmetic.
    const ZKAVPixelAspect pixel = displayedPixelAspect(videoSize, display_aspect_ratio);
    m_pixelNum = pixel.num;
    m_pixelDen = pixel.den;
}

void ZKCropVideoPlayerView::setVideoSize(const QSizeF& size, ZKAVRational ratio)
{
    videoSize = size;
    display_aspect_ratio = ratio;
    computePixelAspect();
    updateAspectRatio();
    // Gives the tool its current rectangle again under the new frame size and zoom.
    if (XeeCropTool* crop = cropTool())
        crop->setCropRect(crop->croppingRect());
    update();
}

void ZKCropVideoPlayerView::followPlayerItem()
{
    // Only a ZKAVPlayerView parent with a player is followed. The asset's video track is used
    // first, and the probed item's values are the fallback.
    const auto* playerView = qobject_cast<const ZKAVPlayerView*>(parentWidget());
    if (!playerView || !playerView->zkPlayer())
        return;
    const ZKAVPlayerItemPtr& item = playerView->zkPlayer()->currentItem();
    if (!item)
        return;
    QSizeF size;
    ZKAVRational ratio;
    if (const auto& asset = item->asset(); asset && asset->videoTrack()) {
        const ZKAVTrack* track = asset->videoTrack();
        size = QSizeF(track->pixWidth, track->pixHeight);
        ratio = track->display_aspect_ratio;
    } else if (item->isProbed() && item->hasVideo()) {
        size = QSizeF(item->pixWidth(), item->pixHeight());
        ratio = item->displayAspectRatio();
    }
    // With no usable size yet (no video, or not probed), the current frame stays as it is.
    if (size.width() < 1 || size.height() < 1)
        return;
    // A change of frame or shape resets the size. An unchanged video leaves the tool's rectangle
    // alone.
    if (size != videoSize || !(ratio == display_aspect_ratio))
        setVideoSize(size, ratio);
}

XeeCropTool* ZKCropVideoPlayerView::cropTool() const
{
    // Null both when there is no tool and when the tool is not a crop tool.
    return dynamic_cast<XeeCropTool*>(tool.get());
}

QSizeF ZKCropVideoPlayerView::origenImgSize() const
{
    return displayedPictureSize(videoSize, display_aspect_ratio);
}

void ZKCropVideoPlayerView::updateAspectRatio()
{
    if (videoSize.width() < 1 || videoSize.height() < 1)
        return;  // keeps the previous geometry
    const QSizeF d = origenImgSize();
    const double iW = width() - 2 * kInset;
    const double iH = height() - 2 * kInset;
    // Fits the displayed picture into the inset area. The max keeps the zoom at zero or above when
    // the widget is smaller than both insets. Example: a 400x300 widget gives 386x286; a 1920x1080
    // picture gives zoom min(0.2010, 0.2648) = 0.2010 and a scaled height of 217.1.
    const double zoom = std::max(0.0, std::min(iW / d.width(), iH / d.height()));
    fZoomValue = float(zoom);
    // The y value is the picture's top edge in view units. In the 400x300 example it is 286 - 34.4
    // + 7 = 258.6, and imageRect puts the bottom at 300 - 258.6 = 41.4, so the top and bottom
    // margins are equal.
    rasPosition = QPointF((iW - d.width() * zoom) / 2 + kInset, iH - (iH - d.height() * zoom) / 2 + kInset);
}

QRectF ZKCropVideoPlayerView::imageRect(const QSizeF& size) const
{
    const QSizeF scaled(size.width() * fZoomValue, size.height() * fZoomValue);
    if (eumPlayerMode != 0)
        return QRectF(QPointF(rasPosition.x(), height() - rasPosition.y()), scaled);
    // In mode 0 the rectangle starts at the top edge and runs upwards, wholly outside the view.
    return QRectF(QPointF(0, height()), scaled);
}

XeeTransformMatrix ZKCropVideoPlayerView::imageToViewTransformMatrix() const
{
    // The stored frame is laid over the picture at its display shape, so a
    // rectangle of stored pixels covers what the conversion will keep.
    return XeeTransformMatrix::rectToRect(QRectF(QPointF(0, 0), videoSize), imageRect(origenImgSize()));
}

XeeTransformMatrix ZKCropVideoPlayerView::viewToImageTransformMatrix() const
{
    return XeeTransformMatrix::rectToRect(imageRect(origenImgSize()), QRectF(QPointF(0, 0), videoSize));
}

QPointF ZKCropVideoPlayerView::toViewPoint(const QPointF& widgetPoint) const
{
    // Qt's y runs downwards from the top, while view units run upwards from the bottom.
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

void ZKCropVideoPlayerView::setTool(std::unique_ptr<XeeTool> newTool)
{
    if (tool)
        tool->end();
    tool = std::move(newTool);
    if (tool)
        tool->begin();
    update();
    if (tool)
        tool->mouseMovedTo(toViewPoint(mapFromGlobal(QCursor::pos()).toPointF()), QPointF());
}

void ZKCropVideoPlayerView::setPlayerMode(int32_t mode)
{
    followPlayerItem();
    eumPlayerMode = mode;
    update();
}

void ZKCropVideoPlayerView::reportCropArea(const QRectF& rect)
{
    if (cropDelegate)
        cropDelegate->playerViewDidChangeCropArea(rect);
}

void ZKCropVideoPlayerView::setCropMode(int32_t type)
{
    followPlayerItem();
    // Anything between None and Free that is not 4x3 is fitted as 16:9 below.
    if (type < CropTypeNone || type > CropTypeFree)
        return;  // not a crop type: nothing changes
    eumCropType = type;
    // The rectangle lives in stored pixels and never leaves the stored frame.
    const int32_t W = int32_t(std::trunc(std::max(0.0, videoSize.width())));
    const int32_t H = int32_t(std::trunc(std::max(0.0, videoSize.height())));

    XeeCropTool* crop = cropTool();
    // Tells whether the fresh tool still has to be installed. An existing tool is changed in
    // place.
    const bool hadTool = crop != nullptr;
    std::unique_ptr<XeeCropTool> fresh;
    if (!crop) {
        fresh = XeeCropTool::toolForView(this);
        crop = fresh.get();
    }

    if (type == CropTypeNone) {
        // The fresh tool, if one was made, is never installed and is destroyed at the end of the
        // scope. The delegate is told that there is no crop.
        crop->setEumCropType(0);
        setTool(nullptr);
        reportCropArea(QRectF());
    } else if (type == CropTypeFree) {
        crop->setEumCropType(type);
        // Only a newly installed tool gets a rectangle: the stored one, or else the whole frame.
        // An existing tool keeps its own, and the delegate is not told.
        if (!hadTool) {
            setTool(std::move(fresh));
            crop->setCropRect(isZeroRect(rcCroped) ? QRectF(0, 0, W, H) : rcCroped);
        }
    } else {
        crop->setEumCropType(type);
        // The largest centred rectangle of the ratio's shape on screen.
        const int64_t rw = type == CropType4x3 ? 4 : 16;
        const int64_t rh = type == CropType4x3 ? 3 : 9;
        const int64_t num = m_pixelNum;
        const int64_t den = m_pixelDen;
        // 128-bit products, since a 32-bit size times two 64-bit fraction terms can overflow
        // int64.
        __extension__ using Wide = __int128;
        int32_t x = 0, y = 0, w = 0, h = 0;
        // Compares rw/rh with the frame's screen shape W*num/(H*den) without division. A ratio at
        // least as wide keeps the full width. Example: 1920x1080 square pixels at 4:3 gives 4320 <
        // 5760, so h = 1080, w = 1440 and x = 240.
        if (Wide(rw) * H * den >= Wide(rh) * W * num) {
            w = W;
            // Integer division truncates, and the min keeps h inside the frame. Example: 1440x1080
            // with pixel aspect 4/3 at 16:9 ties (51840 on both sides), so h = 1440*4*9/(3*16) =
            // 1080 and y = 0.
            h = int32_t(std::min<Wide>(Wide(W) * num * rh / (Wide(den) * rw), H));
            y = int32_t(std::trunc((H - h) * 0.5));
        } else {
            h = H;
            w = int32_t(std::min<Wide>(Wide(rw) * H * den / (Wide(rh) * num), W));
            x = int32_t(std::trunc((W - w) * 0.5));
        }
        // The rectangle is set before the tool is installed, so a fresh tool begins with it. The
        // delegate is told what the tool then holds.
        crop->setCropRect(QRectF(x, y, w, h));
        if (!hadTool)
            setTool(std::move(fresh));
        reportCropArea(crop->croppingRect());
    }
    update();
}

void ZKCropVideoPlayerView::setCropModeNoFit(int32_t type)
{
    followPlayerItem();
    if (type < CropTypeNone || type > CropTypeFree)
        return;
    eumCropType = type;
    XeeCropTool* crop = cropTool();
    std::unique_ptr<XeeCropTool> fresh;
    if (!crop) {
        fresh = XeeCropTool::toolForView(this);
        crop = fresh.get();
    }
    // The tool holds the type even without a stored rectangle, so a new
    // rectangle drawn later keeps the shape the type asks for.
    crop->setEumCropType(type);
    // With no stored rectangle, the tool keeps whatever rectangle it has. No mode here reports to
    // the delegate.
    if (!isZeroRect(rcCroped))
        crop->setCropRect(rcCroped);
    if (fresh)
        setTool(std::move(fresh));
    update();
}

void ZKCropVideoPlayerView::setCropRect(const QRectF& rect)
{
    followPlayerItem();
    // Kept even without a tool, so a later Free or NoFit mode starts from it.
    rcCroped = rect;
    if (XeeCropTool* crop = cropTool())
        crop->setCropRect(rect);
    update();
}

void ZKCropVideoPlayerView::applyCursor(Qt::CursorShape shape)
{
    // Without WA_SetCursor the widget shows its parent's cursor, so the shape is set even when it
    // already matches.
    if (cursor().shape() != shape || !testAttribute(Qt::WA_SetCursor))
        setCursor(shape);
}

void ZKCropVideoPlayerView::updateCursorForMousePosition(const QPointF& viewPoint)
{
    // The steps below still run after this.
    if (eumPlayerMode == 0)
        applyCursor(Qt::ArrowCursor);
    // During a press the pointer counts as inside even off the widget, so the tool's drag cursor
    // stays.
    if (clicking) {
        inside = true;
        if (tool)
            if (const auto shape = tool->cursor())
                applyCursor(*shape);
        return;
    }
    const bool wasInside = inside;
    // Widget bounds in view units: the flip maps them onto themselves. The arrow is set only when
    // leaving, not on every move outside.
    inside = QRectF(0, 0, width(), height()).contains(viewPoint);
    if (inside) {
        if (tool)
            if (const auto shape = tool->cursor())
                applyCursor(*shape);
    } else if (wasInside) {
        applyCursor(Qt::ArrowCursor);
    }
}

void ZKCropVideoPlayerView::paintEvent(QPaintEvent*)
{
    // Without a tool nothing is painted, and the overlay is fully see-through.
    if (!tool)
        return;
    QPainter painter(this);
    // View units: origin at the bottom-left, y upwards.
    painter.translate(0, height());
    painter.scale(1, -1);
    tool->draw(painter);
}

void ZKCropVideoPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The zoom and position follow the new size, and with them both transforms.
    updateAspectRatio();
}

void ZKCropVideoPlayerView::mousePressEvent(QMouseEvent* event)
{
    if (!handlesMouse() || event->button() != Qt::LeftButton) {
        // Ignored mouse events go on to the parent widget, so outside edit crop mode the player
        // below gets them.
        event->ignore();
        return;
    }
    const QPointF p = toViewPoint(event->position());
    // The first drag's relative movement counts from the press point.
    m_lastPoint = p;
    clicking = true;
    if (tool)
        tool->mouseDownAt(p);
    updateCursorForMousePosition(p);
    event->accept();
}

void ZKCropVideoPlayerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!handlesMouse() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = toViewPoint(event->position());
    m_lastPoint = p;
    clicking = true;
    if (tool)
        tool->mouseDoubleClickedAt(p);
    updateCursorForMousePosition(p);
    event->accept();
}

void ZKCropVideoPlayerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!handlesMouse()) {
        event->ignore();
        return;
    }
    const QPointF p = toViewPoint(event->position());
    const QPointF relative = p - m_lastPoint;
    m_lastPoint = p;
    // A drag only after a press this view accepted and while the left button is still held.
    // Anything else is hover.
    if (clicking && (event->buttons() & Qt::LeftButton)) {
        if (tool)
            tool->mouseDraggedTo(p, relative, eumCropType);
        updateCursorForMousePosition(p);
        // Every drag event is told, whether or not the rectangle changed.
        const XeeCropTool* crop = cropTool();
        // With no crop tool the delegate gets an empty rectangle.
        reportCropArea(crop ? crop->croppingRect() : QRectF());
    } else {
        if (tool)
            tool->mouseMovedTo(p, relative);
        updateCursorForMousePosition(p);
    }
    event->accept();
}

void ZKCropVideoPlayerView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press this view took is always finished here, even when the mode
    // changed in between.
    if ((!handlesMouse() && !clicking) || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = toViewPoint(event->position());
    m_lastPoint = p;
    // Cleared before the cursor update, so the cursor goes back to hover rules at the release
    // point.
    clicking = false;
    if (tool)
        tool->mouseUpAt(p);
    updateCursorForMousePosition(p);
    update();
    event->accept();
}

void ZKCropVideoPlayerView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The arrow is set here only when the overlay handles the mouse.
    if (handlesMouse())
        applyCursor(Qt::ArrowCursor);
}
