#pragma once

#include <QPushButton>

// A plain push button that floats over the list (the play button of the
// row under the pointer). Its click takes the ordinary handling.
class AttachButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AttachButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};
