/*
 * Implements the 2x3 affine matrix's rectangle-to-rectangle scaling, inversion and point and
 * rectangle mapping, together with the base tool's default handlers. Of these handlers only mouse
 * down and mouse up do anything: they set and clear the clicking flag.
 */
#include "Views/XeeTool.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Worked example: a = (0,0,100,50) onto b = (10,20,200,100) gives a scale of 2 on both axes and
// offsets of 10 and 20, so a's corner (100,50) maps to (210,120).
XeeTransformMatrix XeeTransformMatrix::rectToRect(const QRectF& a, const QRectF& b)
{
    XeeTransformMatrix m;
    if (a.width() == 0 || a.height() == 0)
        return m;
    m.a00 = float(b.width() / a.width());
    m.a01 = 0;
    m.a02 = float(b.x() - a.x() * b.width() / a.width());
    m.a10 = 0;
    m.a11 = float(b.height() / a.height());
    m.a12 = float(b.y() - a.y() * b.height() / a.height());
    return m;
}

XeeTransformMatrix XeeTransformMatrix::inverted() const
{
    // Only the 2x2 linear part decides whether the matrix can be inverted; the determinant is
    // formed in double before the results are narrowed to float.
    const double det = double(a00) * a11 - double(a01) * a10;
    XeeTransformMatrix m;
    if (det == 0 || !std::isfinite(det))
        return m;
    m.a00 = float(a11 / det);
    m.a01 = float(-a01 / det);
    m.a10 = float(-a10 / det);
    m.a11 = float(a00 / det);
    // The inverse's translation is minus the inverse linear part applied to the old translation,
    // written out per coordinate.
    m.a02 = float((double(a01) * a12 - double(a11) * a02) / det);
    m.a12 = float((double(a10) * a02 - double(a00) * a12) / det);
    return m;
}

QPointF XeeTransformMatrix::map(const QPointF& p) const
{
    const float x = float(p.x());
    const float y = float(p.y());
    return QPointF(a00 * x + a01 * y + a02, a10 * x + a11 * y + a12);
}

QRectF XeeTransformMatrix::mapRect(const QRectF& r) const
{
    // Only two corners are mapped, so the result bounds the mapped rectangle exactly only for
    // matrices without rotation or shear, such as those from rectToRect.
    const QPointF p1 = map(r.topLeft());
    const QPointF p2 = map(QPointF(r.x() + r.width(), r.y() + r.height()));
    return QRectF(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::abs(p2.x() - p1.x()),
                  std::abs(p2.y() - p1.y()));
}

XeeTool::XeeTool(ZKCropVideoPlayerView* view)
    : m_view(view)
{
}

XeeTool::~XeeTool() = default;

std::unique_ptr<XeeTool> XeeTool::toolForView(ZKCropVideoPlayerView* view)
{
    // A plain tool whose handlers do nothing apart from tracking the button.
    return std::make_unique<XeeTool>(view);
}

void XeeTool::begin() {}

void XeeTool::end() {}

void XeeTool::mouseDownAt(const QPointF&)
{
    // This flag is what clicking() reports; a subclass overriding these two handlers keeps it
    // accurate only by calling them or by setting m_clicking itself.
    m_clicking = true;
}

void XeeTool::mouseUpAt(const QPointF&)
{
    m_clicking = false;
}

void XeeTool::mouseDoubleClickedAt(const QPointF&) {}

void XeeTool::mouseMovedTo(const QPointF&, const QPointF&) {}

void XeeTool::mouseDraggedTo(const QPointF&, const QPointF&, int32_t) {}

std::optional<Qt::CursorShape> XeeTool::cursor() const
{
    return std::nullopt;
}

void XeeTool::draw(QPainter&) {}
