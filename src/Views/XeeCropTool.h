#pragma once

#include "Views/XeeTool.h"

#include <QRectF>

#include <cstdint>

// The crop tool: keeps the crop rectangle in whole frame pixels (origin at
// the bottom-left of the stored frame), finds the zone under the pointer,
// creates, moves and resizes the rectangle with the mouse, freely or held
// to 4:3 or 16:9, and draws it over the view.
//
// Zones (area): 0 outside (or no rectangle), 1 inside, 2 bottom-left,
// 3 bottom-right, 4 top-left and 5 top-right corner, 6 bottom, 7 top,
// 8 left and 9 right edge. Drag modes: 0 none, 1 corner (or a new
// rectangle), 2 height, 3 width, 4 move.
class XeeCropTool : public XeeTool
{
public:
    explicit XeeCropTool(ZKCropVideoPlayerView* view);

    static std::unique_ptr<XeeCropTool> toolForView(ZKCropVideoPlayerView* view);

    void mouseDownAt(const QPointF& position) override;
    void mouseUpAt(const QPointF& position) override;
    void mouseDoubleClickedAt(const QPointF& position) override;
    void mouseMovedTo(const QPointF& position, const QPointF& relative) override;
    void mouseDraggedTo(const QPointF& position, const QPointF& relative, int32_t aspect) override;
    std::optional<Qt::CursorShape> cursor() const override;
    void draw(QPainter& painter) override;

    int32_t findAreaForPosition(const QPointF& position) const;
    // Frame pixels, origin bottom-left; truncated to whole pixels and kept
    // inside the frame.
    void setCropRect(const QRectF& rect);
    QRectF croppingRect() const;

    void setEumCropType(int32_t type) { eumCropType = type; }
    int32_t cropType() const { return eumCropType; }
    int32_t zone() const { return area; }
    int32_t dragMode() const { return mode; }

    // How far the handle zone reaches outside and inside the rectangle.
    float o = 8.0f;
    float i = 8.0f;

private:
    // The frame size that limits the rectangle, in whole pixels.
    int32_t frameWidth() const;
    int32_t frameHeight() const;
    // Height of a held rectangle of the given width; -1 without a ratio.
    int32_t heightForWidth(int32_t width) const;
    QRectF viewRect() const;
    QPointF frameToView(const QPointF& p) const;
    QPointF viewToFrame(const QPointF& p) const;
    // The view size of one frame pixel.
    QPointF pixelSize() const;

    int32_t crop_x = 0;
    int32_t crop_y = 0;
    int32_t crop_width = 0;
    int32_t crop_height = 0;
    int32_t area = 0;
    int32_t mode = 0;
    int32_t start_x = 0;
    int32_t start_y = 0;
    float offs_x = 0;
    float offs_y = 0;
    int32_t eumCropType = 0;
};
