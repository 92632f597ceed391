/*
 * Renders the monochrome SVG images under :/images/ui/ as icons whose colour is picked when they
 * are painted. The anonymous TintedIconEngine draws the SVG at the requested device-pixel size,
 * then fills the whole image with one colour in SourceIn mode, so the colour survives only where
 * the SVG drew and keeps its antialiased coverage. The colour is either a fixed one given at
 * construction or the application palette's colour for the icon mode, read at each paint. Results
 * are stored in QPixmapCache under a key built from the name, the pixel size and the colour. A
 * palette change therefore produces new entries instead of reusing stale ones. The UiTheme
 * functions wrap this engine in QIcons, load coloured SVGs untouched, or draw one into a plain
 * image.
 */
#include "Views/ZKTableRowView+Theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/images/ui/%1.svg").arg(name);
}

class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(const QString& name, const QColor& fixed) : m_name(name), m_fixed(fixed) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Without a device the ratio falls back to 1. The logical rect is scaled to device pixels,
        // so a 16x16 rect at ratio 2.0 is rendered as 32x32 and then drawn back into the 16x16
        // rect.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = render(rect.size() * dpr, mode, dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return render(size, mode, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm = render(size * scale, mode, scale);
        return pm;
    }

    // A clone needs only the name and the fixed colour, because every rendered pixmap lives in the
    // process-wide QPixmapCache.
    QIconEngine* clone() const override { return new TintedIconEngine(m_name, m_fixed); }
    QString key() const override { return QStringLiteral("TintedIconEngine"); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        const QPalette pal = QGuiApplication::palette();
        // An invalid QColor means "follow the palette"; icon(name) passes a default-constructed
        // one. A fixed colour ignores the Selected mode and only fades to 40% alpha when disabled.
        if (m_fixed.isValid()) {
            if (mode == QIcon::Disabled) {
                QColor c = m_fixed;
                c.setAlphaF(0.4f);
                return c;
            }
            return m_fixed;
        }
        switch (mode) {
        case QIcon::Disabled:
            return pal.color(QPalette::Disabled, QPalette::ButtonText);
        case QIcon::Selected:
            return pal.color(QPalette::Active, QPalette::HighlightedText);
        default:
            return pal.color(QPalette::Active, QPalette::ButtonText);
        }
    }

    QPixmap render(const QSize& size, QIcon::Mode mode, qreal dpr) const
    {
        // A zero or negative size renders nothing and leaves the cache untouched.
        if (size.isEmpty())
            return {};
        const QColor color = colorFor(mode);
        // The colour's rgba goes into the key in hex, so the same image at the same size in light
        // and dark palettes gets two entries. The device pixel ratio is not in the key; it is set
        // on the returned pixmap at each call instead.
        const QString key = QStringLiteral("tint:%1:%2x%3:%4").arg(m_name).arg(size.width()).arg(size.height())
                                .arg(color.rgba(), 0, 16);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) {
            cached.setDevicePixelRatio(dpr);
            return cached;
        }
        // The image starts fully transparent in premultiplied ARGB, so the SourceIn fill below
        // only colours pixels the SVG actually covered.
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            QSvgRenderer renderer(resourcePath(m_name));
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
            // In SourceIn mode the result takes the fill colour with alpha equal to the SVG's
            // alpha. The shape keeps its edges and loses its own colours.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(img.rect(), color);
        }
        QPixmap pm = QPixmap::fromImage(img);
        // The pixmap is cached before its ratio is set; a later lookup with a different ratio gets
        // the same pixels with that call's ratio.
        QPixmapCache::insert(key, pm);
        pm.setDevicePixelRatio(dpr);
        return pm;
    }

    QString m_name;
    QColor m_fixed;
};

}  // namespace

namespace UiTheme {

bool isDark(const QPalette& palette)
{
    // Window lightness runs from 0 to 255. Anything below 128 counts as a dark theme, so a
    // mid-grey window of lightness 127 is dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QIcon icon(const QString& name)
{
    return QIcon(new TintedIconEngine(name, QColor()));
}

QIcon icon(const QString& name, const QColor& color)
{
    return QIcon(new TintedIconEngine(name, color));
}

QIcon colorIcon(const QString& name)
{
    // No engine is involved here: the SVG's own colours are drawn as they are and do not follow
    // the palette.
    return QIcon(resourcePath(name));
}

QImage image(const QString& name, const QSize& size)
{
    // The size is taken as device pixels, and no ratio is set on the image. The caller scales it
    // for the screen.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QSvgRenderer renderer(resourcePath(name));
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

QColor accentColor()
{
    return QColor(84, 139, 217);
}

}  // namespace UiTheme
