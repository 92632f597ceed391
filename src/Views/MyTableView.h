#pragma once

#include <QListView>
#include <QPointer>

#include "Views/JKDropInTipsView.h"
class MyTableView;
class QMenu;
class QMimeData;
class QTimer;

// Where a drag would land: before row `row` (Above; row may equal the row
// count: after the last row) or onto row `row` (On).
enum class LSDropOperation { Above, On };

// The owner of the list: its context menu, its keys, and the data-source
// side of drag and drop. Every operation but menuForRightClick is optional.
class MyTableViewDelegate
{
public:
    virtual ~MyTableViewDelegate() = default;
    virtual QMenu* menuForRightClick() = 0;
    virtual void deleteFileDown(MyTableView* view) {}
    virtual void spaceKeyDown(MyTableView* view) {}
    virtual void tableViewReloaded(MyTableView* view) {}
    virtual void tableViewDidDoubleClicked(MyTableView* view) {}
    // Drag start: the data to drag for these rows (ascending), or none to refuse.
    virtual QMimeData* tableViewWriteRows(MyTableView* view, const QList<int>& rows) { return nullptr; }
    // Hovering: the operation a drop there would have (IgnoreAction refuses).
    virtual Qt::DropAction tableViewValidateDrop(MyTableView* view, const QMimeData* data, int row, LSDropOperation op)
    {
        return Qt::IgnoreAction;
    }
    // The drop: whether it was taken.
    virtual bool tableViewAcceptDrop(MyTableView* view, const QMimeData* data, int row, LSDropOperation op)
    {
        return false;
    }
};

// The media list: a one-column list whose keys, context menu and drops go to
// its delegate, with the drop tip over it while it is empty.
class MyTableView : public QListView
{
    Q_OBJECT
public:
    explicit MyTableView(QWidget* parent = nullptr);

    void setReloadDelegate(MyTableViewDelegate* delegate) { m_reloadDelegate = delegate; }
    MyTableViewDelegate* reloadDelegate() const { return m_reloadDelegate; }

    int numberOfRows() const;
    // Brings the drop tip up to date (shown over an empty list; lit while h).
    void refreshState(bool highlighted);
    // Re-reads every row, then refreshState(false) and tableViewReloaded.
    virtual void reloadData();
    JKDropInTipsView* dropTipView() const { return m_dropTipView; }

    // Where a drag at a viewport position would land.
    struct DropTarget
    {
        int row = 0;
        LSDropOperation op = LSDropOperation::Above;
    };
    DropTarget dropTargetAt(const QPoint& viewportPos) const;

    // The context menu for a right click at a viewport position: the row's
    // selection rule, then the delegate's menu; none below the last row.
    QMenu* menuForEvent(const QPoint& viewportPos);

signals:
    // The drop tip's help button.
    void onlineHelpClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void draggingExited();
    void autoScrollStep();

    MyTableViewDelegate* m_reloadDelegate = nullptr;
    QPointer<JKDropInTipsView> m_dropTipView;
    // The drop indicator while a drag hovers (row -1: none).
    int m_indicatorRow = -1;
    LSDropOperation m_indicatorOp = LSDropOperation::Above;
    QTimer* m_autoScrollTimer = nullptr;
    int m_autoScrollDelta = 0;
};
