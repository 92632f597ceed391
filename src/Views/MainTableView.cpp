/*
 * Keeps one AttachButton floating over the viewport on the thumbnail of the row under the pointer,
 * and records that row so that a click is reported as playButtonClicked(row). Pointer moves and
 * scrolling re-place the button; leaving the view or emptying the list hides it. A double click on
 * a row's title starts in-place editing instead of the list's own handling.
 */
#include "Views/MainTableView.h"

#include "Views/AttachButton.h"
#include "Views/ZKTableCellView.h"

#include <QMouseEvent>

MainTableView::MainTableView(QWidget* parent) : MyTableView(parent)
{
    // The button is a child of the viewport, so its coordinates match those of indexAt and
    // visualRect.
    m_btnPlay = new AttachButton(viewport());
    m_btnPlay->setToolTip(tr("Play"));
    m_btnPlay->hide();
    connect(m_btnPlay, &AttachButton::clicked, this, [this] {
        // m_playRow is −1 whenever the button is hidden, so a stray click is ignored.
        if (m_playRow >= 0)
            emit playButtonClicked(m_playRow);
    });
}

void MainTableView::setShowsPlayButton(bool shows)
{
    m_showsPlayButton = shows;
    if (!shows)
        m_btnPlay->hide();
}

void MainTableView::reloadData()
{
    MyTableView::reloadData();
    // The button is reset only on an empty list; a nonempty reload keeps it until the next pointer
    // move.
    if (numberOfRows() == 0) {
        m_btnPlay->hide();
        m_playRow = -1;
    }
}

void MainTableView::placePlayButton(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    // Outside a row, while the button is turned off, or while an editor is open, the button is
    // hidden and its row is cleared.
    if (!m_showsPlayButton || !index.isValid() || state() == QAbstractItemView::EditingState) {
        m_btnPlay->hide();
        m_playRow = -1;
        return;
    }
    const QRect thumb = ZKTableCellView::thumbnailRect(visualRect(index));
    // The button's top-left corner is the thumbnail's centre minus half the button's size, which
    // centres it on the thumbnail.
    m_btnPlay->move(thumb.center() - QPoint(m_btnPlay->width() / 2, m_btnPlay->height() / 2));
    m_btnPlay->show();
    m_btnPlay->raise();
    m_playRow = index.row();
}

void MainTableView::mouseMoveEvent(QMouseEvent* event)
{
    MyTableView::mouseMoveEvent(event);
    placePlayButton(event->position().toPoint());
}

void MainTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid()
        && ZKTableCellView::titleRect(visualRect(index)).contains(pos)) {
        // The row becomes the single selection unless it already is, so the edit applies to that
        // row alone.
        if (!selectionModel()->isSelected(index) || selectionModel()->selectedRows().size() != 1)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_btnPlay->hide();
        m_playRow = -1;
        edit(index);
        event->accept();
        return;
    }
    MyTableView::mouseDoubleClickEvent(event);
}

void MainTableView::leaveEvent(QEvent* event)
{
    MyTableView::leaveEvent(event);
    // The button stays up while the pointer is on the button itself.
    if (!m_btnPlay->underMouse()) {
        m_btnPlay->hide();
        m_playRow = -1;
    }
}

void MainTableView::scrollContentsBy(int dx, int dy)
{
    MyTableView::scrollContentsBy(dx, dy);
    // After a scroll, a different row may be under a pointer that has not moved. With no mouse
    // event to read, the global cursor position is mapped into the viewport.
    placePlayButton(viewport()->mapFromGlobal(QCursor::pos()));
}
