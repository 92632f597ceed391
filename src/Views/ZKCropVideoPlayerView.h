#pragma once

#include "Media/LSMediaTypes.h"
#include "RAZedIruvIvizor/ZKAVURLAsset.h"
#include "Views/P_ZKCropVideoView.h"
#include "Views/XeeTool.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <memory>

class XeeCropTool;

// The transparent overlay that lies over the player's picture in the edit
// window. It draws nothing but the crop rectangle of its tool (the area
// outside it dimmed, with corner handles), maps the stored video frame onto
// its own units, routes the mouse to the tool in edit mode, picks the
// cursor and tells its crop delegate about every new rectangle.
//
// View units have their origin at the bottom-left (y upwards), like the
// frame pixels; Qt positions are turned around on the way in and the
// painting is turned around on the way out. The picture lies inset by 7
// units on each side, centred, at its display shape, exactly where the
// player view shows it. Interface thread only.
class ZKCropVideoPlayerView : public QWidget, public P_ZKCropVideoView
{
    Q_OBJECT

public:
    static constexpr double kInset = 7.0;

    // A view with the given frame in parent, for a video of videoSize stored
    // pixels shown at the display aspect ratio (num 0: square pixels).
    ZKCropVideoPlayerView(QWidget* parent, const QRect& frame, const QSizeF& videoSize, ZKAVRational ratio);
    ~ZKCropVideoPlayerView() override;

    // Makes one over the player view: LSMediaPlayer's crop overlays.
    static ZKCropVideoViewFactory factory();

    // P_ZKCropVideoView
    QWidget* cropWidget() override { return this; }
    void setPlayerMode(int32_t mode) override;
    void setCropMode(int32_t type) override;
    void setCropModeNoFit(int32_t type) override;
    void setCropRect(const QRectF& rect) override;
    void setCropDelegate(PlayerViewCropDelegate* delegate) override { cropDelegate = delegate; }

    // Another video under the same overlay: new frame size and shape. The
    // rectangle is kept only while it still fits the frame.
    void setVideoSize(const QSizeF& size, ZKAVRational ratio);

    // The old tool's end, the new tool's begin, a redraw, then the pointer's
    // position is replayed to the new tool. None removes the tool.
    void setTool(std::unique_ptr<XeeTool> newTool);
    XeeTool* currentTool() const { return tool.get(); }
    XeeCropTool* cropTool() const;

    // The frame as displayed: the height of the stored frame, and the width
    // the display aspect ratio gives it.
    QSizeF origenImgSize() const;
    // Where a frame of the given display size appears in view units.
    QRectF imageRect(const QSizeF& size) const;
    // Stored-frame pixels to view units, and back.
    XeeTransformMatrix imageToViewTransformMatrix() const;
    XeeTransformMatrix viewToImageTransformMatrix() const;
    // Display width per stored pixel width, as a reduced fraction (1/1 for
    // square pixels).
    int64_t pixelAspectNum() const { return m_pixelNum; }
    int64_t pixelAspectDen() const { return m_pixelDen; }

    // Runs on every reshape: zoom and picture position.
    void updateAspectRatio();
    void updateCursorForMousePosition(const QPointF& viewPoint);
    // A Qt widget position in view units.
    QPointF toViewPoint(const QPointF& widgetPoint) const;

    float zoomValue() const { return fZoomValue; }
    QPointF rasterPosition() const { return rasPosition; }
    QSizeF frameSize() const { return videoSize; }
    ZKAVRational displayAspectRatio() const { return display_aspect_ratio; }
    QRectF storedCropRect() const { return rcCroped; }
    int32_t cropType() const { return eumCropType; }
    int32_t playerMode() const { return eumPlayerMode; }
    bool isClicking() const { return clicking; }
    bool pointerInside() const { return inside; }
    PlayerViewCropDelegate* delegate() const { return cropDelegate; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool handlesMouse() const { return eumPlayerMode != 0 && eumCropType != CropTypeNone; }
    void reportCropArea(const QRectF& rect);
    void applyCursor(Qt::CursorShape shape);
    // The video of the player view below, when it has changed since this
    // overlay was made (the wrapper keeps one overlay for every item).
    void followPlayerItem();
    void computePixelAspect();

    std::unique_ptr<XeeTool> tool;
    bool clicking = false;
    bool inside = false;
    int32_t eumCropType = 0;
    int32_t eumPlayerMode = 0;
    QRectF rcCroped;
    float fZoomValue = 1.0f;
    PlayerViewCropDelegate* cropDelegate = nullptr;
    ZKAVRational display_aspect_ratio;
    QSizeF videoSize;
    QPointF rasPosition;
    QPointF m_lastPoint;  // for the relative movement
    int64_t m_pixelNum = 1;
    int64_t m_pixelDen = 1;
};
