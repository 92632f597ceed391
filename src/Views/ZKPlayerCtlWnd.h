#pragma once

#include <QWidget>

class ProgressSliderView;
class QLabel;
class QToolButton;

// The floating control panel of the full-screen preview: a borderless,
// see-through window with the position slider, the times and the play,
// previous, next, full-screen and snapshot buttons. It never takes the
// keyboard focus, so Space and Esc keep reaching the picture under it. The
// main window connects the controls and moves, shows and hides the panel.
class ZKPlayerCtlWnd : public QWidget
{
    Q_OBJECT

public:
    explicit ZKPlayerCtlWnd(QWidget* parent = nullptr);

    ProgressSliderView* prgPlayFull() const { return m_prgPlayFull; }
    QLabel* lblCurTimeFull() const { return m_lblCurTimeFull; }
    QLabel* lblCurTimeLeftFull() const { return m_lblCurTimeLeftFull; }
    QToolButton* btnPlayPauseFull() const { return m_btnPlayPauseFull; }
    QToolButton* btnPrevFull() const { return m_btnPrevFull; }
    QToolButton* btnNextFull() const { return m_btnNextFull; }
    QToolButton* btnFullScreenFull() const { return m_btnFullScreenFull; }
    QToolButton* btnSnapShotFull() const { return m_btnSnapShotFull; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProgressSliderView* m_prgPlayFull = nullptr;
    QLabel* m_lblCurTimeFull = nullptr;
    QLabel* m_lblCurTimeLeftFull = nullptr;
    QToolButton* m_btnPlayPauseFull = nullptr;
    QToolButton* m_btnPrevFull = nullptr;
    QToolButton* m_btnNextFull = nullptr;
    QToolButton* m_btnFullScreenFull = nullptr;
    QToolButton* m_btnSnapShotFull = nullptr;
};
