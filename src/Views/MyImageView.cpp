/*
 * A QLabel that keeps the full-size image and shows a smoothly scaled copy, which is rescaled on
 * every resize. It accepts a drop of exactly one local file whose format QImageReader recognises,
 * and loads that file through setImage, which also notifies the delegate.
 */
#include "Views/MyImageView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>

namespace {

QString droppedPicturePath(const QMimeData* data)
{
    // Drops of several URLs, or of a URL that is not a local file, are refused.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    // imageFormat inspects the file itself, and an empty result means it is not a readable
    // picture.
    return QImageReader::imageFormat(path).isEmpty() ? QString() : path;
}

}  // namespace

MyImageView::MyImageView(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(48, 48);
    setAcceptDrops(true);
}

void MyImageView::setImage(const QImage& image)
{
    m_image = image;
    showScaled();
    // The delegate is told even when the new image is null.
    if (m_delegate)
        m_delegate->MyImageViewImageDidChanged(this);
}

void MyImageView::showScaled()
{
    if (m_image.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // For example, a 200×150 content area leaves 196×146 for the picture. expandedTo keeps a very
    // small label from asking for a zero or negative size.
    const QSize room = contentsRect().size() - QSize(4, 4);
    setPixmap(QPixmap::fromImage(m_image.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation)));
}

void MyImageView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void MyImageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isEnabled() && !droppedPicturePath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MyImageView::dropEvent(QDropEvent* event)
{
    const QString path = droppedPicturePath(event->mimeData());
    // Both checks run again here, because the drop can arrive after the state seen at drag enter
    // has changed.
    if (!isEnabled() || path.isEmpty())
        return;
    event->acceptProposedAction();
    // A file that cannot be read leaves the well empty.
    setImage(QImage(path));
}
