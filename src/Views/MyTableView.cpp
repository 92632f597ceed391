/*
 * Drives a list view whose row actions go to an optional MyTableViewDelegate. Delete/Backspace,
 * Space, double clicks and the context menu are forwarded to it, and drag and drop asks it for
 * outgoing data and for a verdict on each incoming drop. While a drag hovers, dropTargetAt turns
 * the pointer into a row plus Above/On, and dragMoveEvent stores that for paintEvent's insertion
 * line. dragMoveEvent also steers a timer that scrolls near the top and bottom edges. refreshState
 * keeps a lazily made drop-tip overlay covering the viewport, shown only while the model has no
 * rows.
 */
#include "Views/MyTableView.h"

#include "Platform/Localizable.h"
#include "Views/JKDropInTipsView.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

MyTableView::MyTableView(QWidget* parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The built-in indicator is off because paintEvent draws its own insertion line.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);

    // Ticks every 30 ms while a drag hovers near an edge; each tick moves the scroll bar by
    // m_autoScrollDelta pixels.
    m_autoScrollTimer = new QTimer(this);
    m_autoScrollTimer->setInterval(30);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &MyTableView::autoScrollStep);
}

int MyTableView::numberOfRows() const
{
    // Counts only the children of the root index; with no model the list counts as empty, which
    // keeps the drop tip up.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void MyTableView::refreshState(bool highlighted)
{
    // The tip is made on first use as a child of the viewport; the QPointer member turns null if
    // that widget is deleted, so a later call builds a new one.
    if (!m_dropTipView) {
        m_dropTipView = new JKDropInTipsView(viewport());
        //: English: "Drop video and audio files or folders here"
        m_dropTipView->setPrompt(localizedKey(QT_TRANSLATE_NOOP("Localizable", "library_drag_tip"),
                                                 "Drop video and audio files or folders here"));
        m_dropTipView->setFunctionButtonTitle(tr("Get online help"));
        connect(m_dropTipView->functionButton(), &QPushButton::clicked, this, &MyTableView::onlineHelpClicked);
    }
    m_dropTipView->setGeometry(viewport()->rect());
    m_dropTipView->setHighlighted(highlighted);
    if (numberOfRows() > 0) {
        m_dropTipView->functionButton()->hide();
        m_dropTipView->hide();
    } else {
        m_dropTipView->functionButton()->show();
        m_dropTipView->show();
        m_dropTipView->raise();
    }
}

void MyTableView::reloadData()
{
    // Layout and repaint happen before the delegate is told, so tableViewReloaded sees the view
    // already showing the new rows.
    doItemsLayout();
    viewport()->update();
    refreshState(false);
    if (m_reloadDelegate)
        m_reloadDelegate->tableViewReloaded(this);
}

void MyTableView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (m_dropTipView)
        m_dropTipView->setGeometry(viewport()->rect());
}

void MyTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Only bare keys are taken; with a modifier they fall through to QListView. The key is
    // consumed even when no delegate is set.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier) {
        if (m_reloadDelegate)
            m_reloadDelegate->deleteFileDown(this);
        event->accept();
        return;
    }
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (m_reloadDelegate)
            m_reloadDelegate->spaceKeyDown(this);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

QMenu* MyTableView::menuForEvent(const QPoint& viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    // Empty space or no delegate gives no menu, and contextMenuEvent then falls back to QListView.
    if (!index.isValid() || !m_reloadDelegate)
        return nullptr;
    // Right-clicking an unselected row makes it the sole selection and the current row.
    // Right-clicking inside an existing selection keeps all of it, so the menu acts on every
    // selected row.
    if (!selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return m_reloadDelegate->menuForRightClick();
}

void MyTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // A keyboard-triggered menu has no pointer position, so it opens at the centre of the current
    // row's rectangle, mapped to screen coordinates below.
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse
        ? event->pos()
        : visualRect(currentIndex()).center();
    if (QMenu* menu = menuForEvent(pos)) {
        menu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(pos));
        event->accept();
        return;
    }
    QListView::contextMenuEvent(event);
}

void MyTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // The base handler runs first, so the double-clicked row is already current; the delegate is
    // told only when the click hit a row.
    if (indexAt(event->position().toPoint()).isValid() && m_reloadDelegate)
        m_reloadDelegate->tableViewDidDoubleClicked(this);
}

void MyTableView::startDrag(Qt::DropActions)
{
    if (!m_reloadDelegate)
        return;
    // Rows come from the selection model and supportedActions is ignored. Sorting hands the
    // delegate ascending rows, e.g. a selection made as 5, 2, 9 arrives as 2, 5, 9.
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    QMimeData* data = m_reloadDelegate->tableViewWriteRows(this, rows);
    // A null from the delegate cancels the drag before any QDrag exists.
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // A small picture of the first dragged row.
    const QRect rect = visualRect(model()->index(rows.first(), 0));
    if (rect.isValid()) {
        // The width is capped at 320 pixels with the height scaled in proportion, and the hot spot
        // sits in the middle of the picture.
        QPixmap pm = viewport()->grab(rect).scaledToWidth(std::min(rect.width(), 320), Qt::SmoothTransformation);
        drag->setPixmap(pm);
        drag->setHotSpot(QPoint(pm.width() / 2, pm.height() / 2));
    }
    // Copy is the default when the drop target accepts both.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

MyTableView::DropTarget MyTableView::dropTargetAt(const QPoint& pos) const
{
    DropTarget target;
    const QModelIndex index = indexAt(pos);
    // Below the last row the target is Above at the row count, i.e. append; in an empty list that
    // is row 0.
    if (!index.isValid()) {
        target.row = numberOfRows();
        // Above the first row (scrolled lists) counts as before it.
        if (target.row > 0 && pos.y() < visualRect(model()->index(0, 0)).top())
            target.row = 0;
        return target;
    }
    // Within a row, the top 30% means before this row, the bottom 30% before the next, and the
    // middle onto the row. With a 40-pixel row, y 0–11 gives Above row n, 29–39 gives Above row
    // n+1, and 12–28 gives On row n.
    const QRect rect = visualRect(index);
    const double y = pos.y() - rect.top();
    if (y < rect.height() * 0.3) {
        target.row = index.row();
    } else if (y > rect.height() * 0.7) {
        target.row = index.row() + 1;
    } else {
        target.row = index.row();
        target.op = LSDropOperation::On;
    }
    return target;
}

void MyTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken in as long as it hovers; each position is judged on its own.
    event->acceptProposedAction();
    // dragMoveEvent judges the entry point too. If the delegate refuses it, the event is still
    // accepted with IgnoreAction, so move events keep coming while the pointer looks for a valid
    // spot.
    dragMoveEvent(event);
    if (!event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void MyTableView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const DropTarget target = dropTargetAt(pos);
    Qt::DropAction action = Qt::IgnoreAction;
    // Without a delegate every position is refused.
    if (m_reloadDelegate)
        action = m_reloadDelegate->tableViewValidateDrop(this, event->mimeData(), target.row, target.op);
    if (action != Qt::IgnoreAction) {
        event->setDropAction(action);
        event->accept();
        // The target is stored only when accepted and is -1 otherwise, so paintEvent draws a line
        // only where a drop would be taken.
        m_indicatorRow = target.row;
        m_indicatorOp = target.op;
    } else {
        event->ignore();
        m_indicatorRow = -1;
    }
    viewport()->update();

    // Within 28 pixels of the top or bottom the list scrolls 12 pixels per tick; anywhere else the
    // timer stops. In a 300-pixel viewport, y 280 gives +12.
    const int edge = 28;
    m_autoScrollDelta = pos.y() < edge ? -12 : (pos.y() > viewport()->height() - edge ? 12 : 0);
    if (m_autoScrollDelta != 0 && !m_autoScrollTimer->isActive())
        m_autoScrollTimer->start();
    else if (m_autoScrollDelta == 0)
        m_autoScrollTimer->stop();
}

void MyTableView::autoScrollStep()
{
    if (m_autoScrollDelta == 0) {
        m_autoScrollTimer->stop();
        return;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->value() + m_autoScrollDelta);
}

// Shared end-of-hover cleanup for leaving and dropping: scrolling stops, the indicator is cleared
// and the tip loses its highlight.
void MyTableView::draggingExited()
{
    m_autoScrollTimer->stop();
    m_autoScrollDelta = 0;
    m_indicatorRow = -1;
    viewport()->update();
    refreshState(false);
}

void MyTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QListView::dragLeaveEvent(event);
    draggingExited();
}

void MyTableView::dropEvent(QDropEvent* event)
{
    // The target is read from the drop position before the cleanup, and the delegate gets the same
    // row and operation kind it validated while hovering.
    const DropTarget target = dropTargetAt(event->position().toPoint());
    draggingExited();
    const bool taken = m_reloadDelegate
        && m_reloadDelegate->tableViewAcceptDrop(this, event->mimeData(), target.row, target.op);
    if (taken) {
        // A taken drop is always reported to the source as a copy, whatever tableViewValidateDrop
        // returned.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MyTableView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Only Above targets get a line. An On target draws nothing here, and neither does an empty
    // list, where the drop tip shows instead.
    if (m_indicatorRow < 0 || m_indicatorOp != LSDropOperation::Above || numberOfRows() == 0)
        return;
    int y = 0;
    // The line sits on the top edge of the target row, or one pixel below the last row when the
    // target equals the row count.
    if (m_indicatorRow < numberOfRows())
        y = visualRect(model()->index(m_indicatorRow, 0)).top();
    else
        y = visualRect(model()->index(numberOfRows() - 1, 0)).bottom() + 1;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::Highlight);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    const int left = 14;
    const int right = viewport()->width() - 10;
    // Clamped so the 2.5-pixel pen stays inside the viewport when the target row is scrolled off
    // or lies at an edge.
    y = std::clamp(y, 2, viewport()->height() - 3);
    // The line starts at the circle's right edge (centre x 14, radius 4), and the circle is filled
    // with the base colour so it reads as a hollow ring.
    p.drawLine(QPointF(left + 4, y), QPointF(right, y));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(QPointF(left, y), 4, 4);
}
