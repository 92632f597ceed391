#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;
class ZKCropVideoPlayerView;

// A 2x3 affine matrix of single-precision coefficients:
// x' = a00 * x + a01 * y + a02, y' = a10 * x + a11 * y + a12.
struct XeeTransformMatrix
{
    float a00 = 1, a01 = 0, a02 = 0;
    float a10 = 0, a11 = 1, a12 = 0;

    // Scales and moves rectangle a onto rectangle b. A rectangle without
    // width or height gives the identity, which keeps every result finite.
    static XeeTransformMatrix rectToRect(const QRectF& a, const QRectF& b);
    // The identity when the matrix cannot be inverted.
    XeeTransformMatrix inverted() const;
    QPointF map(const QPointF& p) const;
    // Both opposite corners transformed; the smaller coordinates give the
    // origin and the absolute differences the size.
    QRectF mapRect(const QRectF& r) const;
};

// The base of the mouse tools of the crop overlay. Points are in the
// view's own units with the origin at the bottom-left. The tool never owns
// its view.
class XeeTool
{
public:
    explicit XeeTool(ZKCropVideoPlayerView* view);
    virtual ~XeeTool();

    XeeTool(const XeeTool&) = delete;
    XeeTool& operator=(const XeeTool&) = delete;

    static std::unique_ptr<XeeTool> toolForView(ZKCropVideoPlayerView* view);

    virtual void begin();
    virtual void end();

    virtual void mouseDownAt(const QPointF& position);
    virtual void mouseUpAt(const QPointF& position);
    virtual void mouseDoubleClickedAt(const QPointF& position);
    virtual void mouseMovedTo(const QPointF& position, const QPointF& relative);
    virtual void mouseDraggedTo(const QPointF& position, const QPointF& relative, int32_t aspect);

    // The cursor the tool wants under the pointer; none leaves it as it is.
    virtual std::optional<Qt::CursorShape> cursor() const;

    // Draws with the painter already in view units (origin bottom-left).
    virtual void draw(QPainter& painter);

    ZKCropVideoPlayerView* view() const { return m_view; }
    bool clicking() const { return m_clicking; }

protected:
    ZKCropVideoPlayerView* m_view;
    bool m_clicking = false;
};
