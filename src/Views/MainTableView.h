#pragma once

#include "Views/MyTableView.h"

class AttachButton;

// The main window's media list: MyTableView with a play button that sits on
// the thumbnail of the row under the pointer.
class MainTableView : public MyTableView
{
    Q_OBJECT
public:
    explicit MainTableView(QWidget* parent = nullptr);

    AttachButton* btnPlay() const { return m_btnPlay; }
    // The play button is offered only while something can play the items.
    void setShowsPlayButton(bool shows);
    // The row the play button belongs to (-1: none).
    int playButtonRow() const { return m_playRow; }

    void reloadData() override;

signals:
    void playButtonClicked(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    // A double click on a row's name edits it in place; elsewhere on a row
    // it goes on to the list's own handling (the preview).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placePlayButton(const QPoint& viewportPos);

    AttachButton* m_btnPlay = nullptr;
    bool m_showsPlayButton = false;
    int m_playRow = -1;
};
