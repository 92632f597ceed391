/*
 * Paints the player's current picture letterboxed inside the padded widget area. The picture can
 * be cut to a crop rectangle given with a bottom-left origin, stretched to the player's display
 * aspect ratio, and covered by a watermark scaled over the same region. layout() alone derives the
 * source and target rectangles, and paintEvent, pictureRect and sourceRect all call it with the
 * current picture, so they agree. Without a video track the picture is shown whole at its own
 * shape; with no picture, a drawn music symbol appears unless the playback state is
 * PlaybackStateNone. The view repaints on each frameChanged signal of its player.
 */
#include "Views/ZKAVPlayerView.h"

#include "RAZedIruvIvizor/ZKAVPlayer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Gives the largest rectangle of size's shape that fits area, centred in it; for example,
// 1920x1080 in (0,0,800,600) becomes 800x450 at y = 75. Any non-positive dimension gives an empty
// rectangle, which paintEvent treats as nothing to draw.
QRectF fitted(QSizeF size, const QRectF& area)
{
    if (size.width() <= 0 || size.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                  size.width(), size.height());
}

}  // namespace

ZKAVPlayerView::ZKAVPlayerView(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills the whole widget black itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

ZKAVPlayerView::ZKAVPlayerView(const QRect& frame, QWidget* parent)
    : ZKAVPlayerView(parent)
{
    setGeometry(frame);
}

ZKAVPlayerView::~ZKAVPlayerView()
{
    disconnect(m_frameConnection);
}

void ZKAVPlayerView::setZkPlayer(ZKAVPlayer* player)
{
    if (m_player == player)
        return;
    // Only one player's frameChanged drives update at a time: the old connection is cut before the
    // new one is made, and a null player leaves none.
    disconnect(m_frameConnection);
    m_player = player;
    if (player)
        m_frameConnection = connect(player, &ZKAVPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void ZKAVPlayerView::setCropRect(const QRectF& rect)
{
    m_cropRect = rect;
    update();
}

void ZKAVPlayerView::setXyPadding(double x, double y)
{
    // Negative padding is clamped to zero, so the drawing area is never larger than the widget.
    m_padding = QSizeF(std::max(0.0, x), std::max(0.0, y));
    update();
}

void ZKAVPlayerView::setWaterMarkImage(const QImage& image)
{
    m_waterMark = image;
    update();
}

ZKAVPlayerView::Layout ZKAVPlayerView::layout(const QImage& picture) const
{
    if (picture.isNull())
        return {};
    // Padding comes off every side, so a 400x300 widget with padding 10,20 lays out in 380x260.
    const QRectF area = QRectF(rect()).adjusted(m_padding.width(), m_padding.height(), -m_padding.width(),
                                                -m_padding.height());
    const QRectF whole(QPointF(0, 0), QSizeF(picture.size()));
    if (!m_player || !m_player->hasVideo())
        return Layout{whole, fitted(whole.size(), area)};  // a cover, at its own shape

    QRectF source = whole;
    // A crop without positive width and height means the whole picture.
    if (m_cropRect.width() > 0 && m_cropRect.height() > 0) {
        // Bottom-left origin to the image's top-left origin.
        const QRectF flipped(m_cropRect.x(), picture.height() - m_cropRect.y() - m_cropRect.height(),
                             m_cropRect.width(), m_cropRect.height());
        // The crop is clipped to the picture; if nothing of it remains, the whole picture is used
        // instead.
        const QRectF cut = flipped.intersected(whole);
        if (!cut.isEmpty())
            source = cut;
    }
    // Pixels are as wide as the display aspect ratio makes them.
    double pixelWidth = 1.0;
    const QSizeF shown = m_player->presentationSize();
    if (shown.width() > 0 && shown.height() > 0)
        pixelWidth = (shown.width() / shown.height()) * picture.height() / picture.width();
    return Layout{source, fitted(QSizeF(source.width() * pixelWidth, source.height()), area)};
}

QRectF ZKAVPlayerView::pictureRect() const
{
    // Recomputed from the current picture on each call; with no player, an empty rectangle.
    return m_player ? layout(m_player->curDisplayingImage()).target : QRectF();
}

QRectF ZKAVPlayerView::sourceRect() const
{
    return m_player ? layout(m_player->curDisplayingImage()).source : QRectF();
}

void ZKAVPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The black fill comes first, so every early return below still leaves a black view.
    painter.fillRect(rect(), Qt::black);
    if (!m_player || m_player->currentItem() == nullptr)
        return;
    const QImage picture = m_player->curDisplayingImage();
    if (picture.isNull()) {
        // The music picture appears only for media without video.
        if (!m_player->hasVideo() && m_player->playbackState() != PlaybackStateNone)
            drawMusicPicture(painter, QRectF(rect()).adjusted(m_padding.width(), m_padding.height(),
                                                             -m_padding.width(), -m_padding.height()));
        return;
    }
    const Layout l = layout(picture);
    if (l.target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(l.target, picture, l.source);
    // The watermark is cut with the same source region, scaled by the ratio of its size to the
    // picture's, so it covers exactly what the picture shows; a 1920-wide watermark over a
    // 960-wide picture doubles the source x and width.
    if (!m_waterMark.isNull() && m_player->hasVideo()) {
        const double sx = double(m_waterMark.width()) / picture.width();
        const double sy = double(m_waterMark.height()) / picture.height();
        const QRectF wmSource(l.source.x() * sx, l.source.y() * sy, l.source.width() * sx, l.source.height() * sy);
        painter.drawImage(l.target, m_waterMark, wmSource);
    }
}

// Everything is sized from s, 35% of the area's smaller side, and nothing is drawn at 4 units or
// less. The heads are ellipses 1.25 times wider than tall, each stem rises from its head's right
// edge to the beam, and the winding fill keeps the overlapping pieces solid.
void ZKAVPlayerView::drawMusicPicture(QPainter& painter, const QRectF& area) const
{
    // Two beamed eighth notes in a quiet grey.
    const double s = std::min(area.width(), area.height()) * 0.35;
    if (s <= 4)
        return;
    const QPointF c = area.center();
    const double head = s * 0.16;
    const QPointF left(c.x() - s * 0.3, c.y() + s * 0.32);
    const QPointF right(c.x() + s * 0.3, c.y() + s * 0.22);
    const double stem = s * 0.06;
    QPainterPath path;
    path.addEllipse(left, head * 1.25, head);
    path.addEllipse(right, head * 1.25, head);
    path.addRect(QRectF(left.x() + head * 1.25 - stem, c.y() - s * 0.45, stem, left.y() - (c.y() - s * 0.45)));
    path.addRect(QRectF(right.x() + head * 1.25 - stem, c.y() - s * 0.55, stem, right.y() - (c.y() - s * 0.55)));
    QPolygonF beam;
    beam << QPointF(left.x() + head * 1.25 - stem, c.y() - s * 0.45)
         << QPointF(right.x() + head * 1.25, c.y() - s * 0.55)
         << QPointF(right.x() + head * 1.25, c.y() - s * 0.55 + s * 0.14)
         << QPointF(left.x() + head * 1.25 - stem, c.y() - s * 0.45 + s * 0.14);
    path.addPolygon(beam);
    path.setFillRule(Qt::WindingFill);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(0x8a, 0x8a, 0x8a));
}
