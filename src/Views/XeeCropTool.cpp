/*
 * Implements the crop tool over a ZKCropVideoPlayerView. It keeps a crop rectangle in integer
 * frame pixels, and mouse input creates, resizes or moves it. mouseDownAt sorts the press with
 * findAreaForPosition into outside (0), inside (1), a corner (2–5) or an edge (6–9), then records
 * an anchor and offsets and picks a mode. mouseDraggedTo reshapes the rectangle by that mode,
 * keeping it inside the frame and, for the 4:3 and 16:9 types, at the held shape; mouseUpAt ends
 * the drag. Points pass between view and frame through the view's transform matrices, and draw
 * paints the dimmed surroundings and handles in view coordinates.
 */
#include "Views/XeeCropTool.h"

#include "Views/ZKCropVideoPlayerView.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Truncation towards zero, kept inside the 32-bit range (a pointer far
// outside a tiny picture maps to huge frame coordinates).
int32_t truncated(double v)
{
    // NaN and infinities map to 0. The ±1e9 clamp also keeps later int32 sums such as x + w from
    // overflowing.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}

}  // namespace

XeeCropTool::XeeCropTool(ZKCropVideoPlayerView* view)
    : XeeTool(view)
{
}

std::unique_ptr<XeeCropTool> XeeCropTool::toolForView(ZKCropVideoPlayerView* view)
{
    return std::make_unique<XeeCropTool>(view);
}

int32_t XeeCropTool::frameWidth() const
{
    // With no view the frame is 0×0, which makes mouseDownAt and mouseDraggedTo do nothing.
    return m_view ? truncated(m_view->frameSize().width()) : 0;
}

int32_t XeeCropTool::frameHeight() const
{
    return m_view ? truncated(m_view->frameSize().height()) : 0;
}

// Returns -1, meaning the height is free, for any crop type other than 4:3 and 16:9. Otherwise the
// pixel aspect num/den is applied: with square pixels a width of 640 gives 480 for 4:3 and 360 for
// 16:9, and with num 2, den 1 it gives 960 for 4:3.
int32_t XeeCropTool::heightForWidth(int32_t width) const
{
    int64_t rw = 0, rh = 0;
    if (eumCropType == CropType4x3) {
        rw = 4;
        rh = 3;
    } else if (eumCropType == CropType16x9) {
        rw = 16;
        rh = 9;
    } else {
        return -1;
    }
    // The held shape is the shape on screen: a stored pixel is
    // num/den display pixels wide.
    const int64_t num = m_view ? m_view->pixelAspectNum() : 1;
    const int64_t den = m_view ? m_view->pixelAspectDen() : 1;
    // 128-bit intermediates keep width × 16 × num from overflowing 64 bits; the result is clamped
    // to 0..1e9 to match the range truncated uses.
    __extension__ using Wide = __int128;
    const Wide h = Wide(width) * rh * num / (Wide(rw) * den);
    return static_cast<int32_t>(std::clamp<Wide>(h, 0, Wide(1000000000)));
}

QPointF XeeCropTool::frameToView(const QPointF& p) const
{
    return m_view ? m_view->imageToViewTransformMatrix().map(p) : p;
}

QPointF XeeCropTool::viewToFrame(const QPointF& p) const
{
    return m_view ? m_view->viewToImageTransformMatrix().map(p) : p;
}

QRectF XeeCropTool::viewRect() const
{
    const QRectF frame(crop_x, crop_y, crop_width, crop_height);
    return m_view ? m_view->imageToViewTransformMatrix().mapRect(frame) : frame;
}

// One frame pixel's size in view units, from the matrix's scale terms; absolute values so a
// negative scale still gives a positive size.
QPointF XeeCropTool::pixelSize() const
{
    if (!m_view)
        return QPointF(1, 1);
    const XeeTransformMatrix m = m_view->imageToViewTransformMatrix();
    return QPointF(std::abs(m.a00), std::abs(m.a11));
}

int32_t XeeCropTool::findAreaForPosition(const QPointF& position) const
{
    // An empty rectangle has no zones, so every point counts as outside.
    if (crop_width == 0)
        return 0;
    const QRectF r = viewRect();
    // Zones are tested in view units. The middle away from the edge bands is inside, anything
    // beyond the outer box is 0, and corners win where two bands overlap: a point in both the top
    // and right bands gives 5.
    const float px = float(position.x());
    const float py = float(position.y());
    const float L = float(r.x());
    const float B = float(r.y());
    const float R = L + float(r.width());
    const float T = B + float(r.height());

    const bool bottom = B - o <= py && py < B + i;
    const bool top = T - i <= py && py < T + o;
    const bool left = L - o <= px && px < L + i;
    const bool right = R - i <= px && px < R + o;

    if (L + i <= px && px < R - i && B + i <= py && py < T - i)
        return 1;
    if (!(L - o <= px && px < R + o && B - o <= py && py < T + o))
        return 0;
    if (top && right)
        return 5;
    if (top && left)
        return 4;
    if (bottom && right)
        return 3;
    if (bottom && left)
        return 2;
    if (bottom)
        return 6;
    if (top)
        return 7;
    if (left)
        return 8;
    if (right)
        return 9;
    return area;
}

void XeeCropTool::setCropRect(const QRectF& rect)
{
    // normalized turns a negative width or height positive by moving the origin, before
    // truncation.
    const QRectF r = rect.normalized();
    int32_t x = truncated(r.x());
    int32_t y = truncated(r.y());
    int32_t w = truncated(r.width());
    int32_t h = truncated(r.height());
    // A rectangle is only ever kept inside the frame.
    const int32_t W = frameWidth();
    const int32_t H = frameHeight();
    // Clipping needs a known frame; without one the truncated rectangle is kept as given. With a
    // 1920×1080 frame, x -10 and width 100 become x 0 and width 90.
    if (W >= 1 && H >= 1 && w > 0 && h > 0) {
        const int32_t x1 = std::clamp(x + w, 0, W);
        const int32_t y1 = std::clamp(y + h, 0, H);
        x = std::clamp(x, 0, W);
        y = std::clamp(y, 0, H);
        w = x1 - x;
        h = y1 - y;
    }
    // Anything that clips to nothing, or was empty, becomes the zero rectangle, which means no
    // crop.
    if (w <= 0 || h <= 0) {
        x = y = w = h = 0;
    }
    crop_x = x;
    crop_y = y;
    crop_width = w;
    crop_height = h;
    if (m_view)
        m_view->update();
}

QRectF XeeCropTool::croppingRect() const
{
    return QRectF(crop_x, crop_y, crop_width, crop_height);
}

void XeeCropTool::mouseDownAt(const QPointF& position)
{
    XeeTool::mouseDownAt(position);
    const int32_t W = frameWidth();
    const int32_t H = frameHeight();
    // Mode 0 makes later drags do nothing; it stays 0 when there is no frame.
    mode = 0;
    if (W < 1 || H < 1)
        return;  // no frame to crop
    // Setting the area on press lets draw highlight the grabbed corner during the drag.
    area = findAreaForPosition(position);

    const QPointF f = viewToFrame(position);
    const int32_t px = truncated(f.x());
    const int32_t py = truncated(f.y());
    const QRectF r = viewRect();
    const double L = r.x();
    const double B = r.y();
    const double R = r.x() + r.width();
    const double T = r.y() + r.height();
    // The offsets point at the middle of the dragged edge's pixel, so a
    // press that does not move keeps the rectangle at any zoom.
    const QPointF pix = pixelSize();
    const double leftEdge = L + pix.x() / 2;
    const double rightEdge = R - pix.x() / 2;
    const double bottomEdge = B + pix.y() / 2;
    const double topEdge = T - pix.y() / 2;

    switch (area) {
    // Pressing outside discards the old rectangle and starts a 1×1 one at the pressed pixel, which
    // becomes the anchor for mode 1.
    case 0:
        // A new rectangle starts on the frame pixel nearest to the press.
        crop_x = start_x = std::clamp(px, 0, W - 1);
        crop_y = start_y = std::clamp(py, 0, H - 1);
        crop_width = 1;
        crop_height = 1;
        offs_x = 0;
        offs_y = 0;
        mode = 1;
        if (m_view)
            m_view->update();
        break;
    case 1:
        // For a move the offsets are in frame pixels (origin minus pressed pixel). In the resize
        // cases they are view-unit distances from the pointer to the edge pixel's centre.
        offs_x = float(crop_x - px);
        offs_y = float(crop_y - py);
        mode = 4;
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        const bool leftCorner = area == 2 || area == 4;
        const bool bottomCorner = area == 2 || area == 3;
        // The anchor is the pixel on the opposite side: a left corner anchors the rightmost column
        // and a right corner anchors crop_x. With crop_x 100 and width 50, a left corner anchors
        // column 149.
        start_x = leftCorner ? crop_x + crop_width - 1 : crop_x;
        start_y = bottomCorner ? crop_y + crop_height - 1 : crop_y;
        offs_x = float((leftCorner ? leftEdge : rightEdge) - position.x());
        offs_y = float((bottomCorner ? bottomEdge : topEdge) - position.y());
        mode = 1;
        break;
    }
    case 6:
    case 7:
        // Edge drags anchor one axis only: mode 2 changes y and height, mode 3 changes x and
        // width.
        start_y = area == 6 ? crop_y + crop_height - 1 : crop_y;
        offs_y = float((area == 6 ? bottomEdge : topEdge) - position.y());
        mode = 2;
        break;
    case 8:
    case 9:
        start_x = area == 8 ? crop_x + crop_width - 1 : crop_x;
        offs_x = float((area == 8 ? leftEdge : rightEdge) - position.x());
        mode = 3;
        break;
    default:
        break;
    }
}

void XeeCropTool::mouseDraggedTo(const QPointF& position, const QPointF&, int32_t)
{
    const int32_t W = frameWidth();
    const int32_t H = frameHeight();
    if (W < 1 || H < 1)
        return;

    switch (mode) {
    case 1: {
        const int32_t oldX = crop_x, oldY = crop_y, oldW = crop_width, oldH = crop_height, oldArea = area;
        // The pointer plus its offset lands on the dragged edge's pixel centre, so truncation
        // picks that pixel even at high zoom.
        const QPointF q = viewToFrame(QPointF(position.x() + offs_x, position.y() + offs_y));
        const int32_t qx = truncated(q.x());
        const int32_t qy = truncated(q.y());
        crop_x = std::min(start_x, qx);
        crop_y = std::min(start_y, qy);
        // The rectangle spans anchor and pointer pixel inclusively: anchor 100 and pointer 90 give
        // x 90 and width 11, and a pointer on the anchor gives width 1, never 0.
        crop_width = std::abs(start_x - qx) + 1;
        const int32_t held = heightForWidth(crop_width);
        const bool ratio = held >= 0;
        crop_height = ratio ? held : std::abs(start_y - qy) + 1;

        // The corner is re-derived from the pointer's side of the anchor, so dragging past the
        // anchor flips it, and the highlight and cursor follow.
        if (qx < start_x)
            area = qy < start_y ? 2 : 4;
        else
            area = qy < start_y ? 3 : 5;
        // A held rectangle grows away from its anchor corner.
        if (ratio && (area == 2 || area == 3))
            crop_y = start_y - crop_height + 1;

        // A free rectangle is clipped to the frame side by side. A held one cannot be clipped
        // without losing its shape, so any overflow refuses the whole event.
        bool refused = false;
        if (crop_x < 0) {
            if (ratio) {
                refused = true;
            } else {
                crop_width += crop_x;
                crop_x = 0;
            }
        }
        if (!refused && crop_y < 0) {
            if (ratio) {
                refused = true;
            } else {
                crop_height += crop_y;
                crop_y = 0;
            }
        }
        if (!refused && crop_x + crop_width > W) {
            if (ratio)
                refused = true;
            else
                crop_width = W - crop_x;
        }
        if (!refused && crop_y + crop_height > H) {
            if (ratio)
                refused = true;
            else
                crop_height = H - crop_y;
        }
        if (refused) {
            // The drag would take the held rectangle out of the frame: it
            // stays as it was before this event, corner and all.
            crop_x = oldX;
            crop_y = oldY;
            crop_width = oldW;
            crop_height = oldH;
            area = oldArea;
        }
        break;
    }
    case 2: {
        // Only the pointer's y matters; anchor row and pointer row are both included, then clipped
        // to 0..H.
        const QPointF q = viewToFrame(QPointF(position.x(), position.y() + offs_y));
        const int32_t qy = truncated(q.y());
        crop_y = std::min(start_y, qy);
        crop_height = std::abs(start_y - qy) + 1;
        if (crop_y < 0) {
            crop_height += crop_y;
            crop_y = 0;
        }
        if (crop_y + crop_height > H)
            crop_height = H - crop_y;
        break;
    }
    case 3: {
        const QPointF q = viewToFrame(QPointF(position.x() + offs_x, position.y()));
        const int32_t qx = truncated(q.x());
        crop_x = std::min(start_x, qx);
        crop_width = std::abs(start_x - qx) + 1;
        if (crop_x < 0) {
            crop_width += crop_x;
            crop_x = 0;
        }
        if (crop_x + crop_width > W)
            crop_width = W - crop_x;
        break;
    }
    case 4: {
        // The origin follows the pointer by the fixed frame offset and is pushed back inside, and
        // the size never changes. With W 1920 and width 400, a computed x of 1600 becomes 1520.
        const QPointF f = viewToFrame(position);
        crop_x = truncated(offs_x + f.x());
        crop_y = truncated(offs_y + f.y());
        if (crop_x < 0)
            crop_x = 0;
        if (crop_y < 0)
            crop_y = 0;
        if (crop_x + crop_width > W)
            crop_x = W - crop_width;
        if (crop_y + crop_height > H)
            crop_y = H - crop_height;
        break;
    }
    // No active drag: nothing changes and nothing repaints.
    default:
        return;
    }
    if (m_view)
        m_view->update();
}

void XeeCropTool::mouseUpAt(const QPointF& position)
{
    XeeTool::mouseUpAt(position);
    mode = 0;
    // Recomputing the zone at release updates the highlight and cursor for where the pointer
    // rests.
    area = findAreaForPosition(position);
    if (m_view)
        m_view->update();
}

void XeeCropTool::mouseDoubleClickedAt(const QPointF&) {}

void XeeCropTool::mouseMovedTo(const QPointF& position, const QPointF&)
{
    // Hovering repaints only when the zone changes.
    const int32_t a = findAreaForPosition(position);
    if (a == area)
        return;
    area = a;
    if (m_view)
        m_view->update();
}

std::optional<Qt::CursorShape> XeeCropTool::cursor() const
{
    // During a press no shape is supplied.
    if (m_clicking)
        return std::nullopt;
    // With no rectangle every press starts a new one, hence the cross.
    if (crop_width == 0 || crop_height == 0)
        return Qt::CrossCursor;
    switch (area) {
    case 1:
        return Qt::OpenHandCursor;
    case 2:
    case 3:
    case 4:
    case 5:
        return Qt::ArrowCursor;
    case 6:
    case 7:
        return Qt::SizeVerCursor;
    case 8:
    case 9:
        return Qt::SizeHorCursor;
    default:
        return Qt::CrossCursor;
    }
}

void XeeCropTool::draw(QPainter& painter)
{
    // Without a rectangle nothing is drawn, so the video shows undimmed.
    if (crop_width == 0 || !m_view)
        return;
    const QRectF r = viewRect();
    const double L = r.x();
    const double B = r.y();
    const double R = r.x() + r.width();
    const double T = r.y() + r.height();
    const double vw = m_view->width();
    const double vh = m_view->height();

    painter.save();
    // Antialiasing is off for the rectangles so adjoining fills do not blend at their shared
    // edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Skips empty or inverted rectangles, which occur when the crop lies near the view's border or
    // is very small.
    auto quad = [&painter](double x0, double y0, double x1, double y1, const QColor& c) {
        if (x1 > x0 && y1 > y0)
            painter.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), c);
    };

    // Everything outside the rectangle is dimmed, except a clear 2-unit
    // border and the corner handle squares.
    const QColor dim = QColor::fromRgbF(0, 0, 0, 0.7f);
    // Four strips cover everything beyond the outer box around the crop: left, right, and the
    // parts below and above between them.
    quad(0, 0, L - o, vh, dim);
    quad(R + o, 0, vw, vh, dim);
    quad(L - o, 0, R + o, B - o, dim);
    quad(L - o, T + o, R + o, vh, dim);
    // Along each edge, the part between the handles is dimmed up to 2 units from the edge, leaving
    // the border the two rings fill; the guard skips this when no gap is left between handles.
    if (R - i > L + i) {
        quad(L + i, B - o, R - i, B - 2, dim);
        quad(L + i, T + 2, R - i, T + o, dim);
    }
    if (T - i > B + i) {
        quad(L - o, B + i, L - 2, T - i, dim);
        quad(R + 2, B + i, R + o, T - i, dim);
    }

    // A white frame just outside the edges, a grey one around it.
    auto ring = [&quad](double x0, double y0, double x1, double y1, double width, const QColor& c) {
        quad(x0 - width, y0 - width, x1 + width, y0, c);
        quad(x0 - width, y1, x1 + width, y1 + width, c);
        quad(x0 - width, y0, x0, y1, c);
        quad(x1, y0, x1 + width, y1, c);
    };
    const QColor grey = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    // The white ring takes the first unit outside the crop and the grey ring the second.
    ring(L, B, R, T, 1, Qt::white);
    ring(L - 1, B - 1, R + 1, T + 1, 1, grey);

    // L-shaped corner handles: o units outside and i units inside along
    // both edges of each corner.
    painter.setRenderHint(QPainter::Antialiasing, true);
    struct Corner
    {
        int32_t zone;
        double x, y;  // the corner
        double sx, sy;  // towards the outside
    };
    // sx and sy point away from the rectangle: the bottom-left corner (zone 2) has -1, -1, so its
    // outer arm reaches towards smaller x and y.
    const Corner corners[] = {{2, L, B, -1, -1}, {3, R, B, 1, -1}, {4, L, T, -1, 1}, {5, R, T, 1, 1}};
    for (const Corner& c : corners) {
        QPolygonF shape;
        // Six points trace an L whose outer part extends past the corner and whose arms run back
        // along both edges into the rectangle.
        shape << QPointF(c.x + c.sx * o, c.y + c.sy * o) << QPointF(c.x - c.sx * i, c.y + c.sy * o)
              << QPointF(c.x - c.sx * i, c.y) << QPointF(c.x, c.y) << QPointF(c.x, c.y - c.sy * i)
              << QPointF(c.x + c.sx * o, c.y - c.sy * i);
        QPainterPath path;
        path.addPolygon(shape);
        path.closeSubpath();
        // The corner matching the current zone, whether hovered or dragged, is filled translucent
        // red with a blue outline; the others get a grey outline with a thin white line on top.
        if (c.zone == area) {
            painter.fillPath(path, QColor::fromRgbF(1, 0, 0, 0.5f));
            painter.strokePath(path, QPen(QColor(0, 90, 255), 1.5));
        } else {
            painter.strokePath(path, QPen(grey, 2.5));
            painter.strokePath(path, QPen(Qt::white, 1.0));
        }
    }
    // restore undoes the render hints and composition mode, leaving the caller's painter as it
    // was.
    painter.restore();
}
