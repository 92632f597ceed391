#pragma once

#include <QColor>
#include <QPointer>
#include <QToolButton>

#include <QColorDialog>

// A colour well: a button that shows its colour and, when clicked, opens
// the colour chooser, whose every change becomes the well's colour at once
// (colorChanged tells the observers).
class ZKColorWell : public QToolButton
{
    Q_OBJECT
public:
    explicit ZKColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Stores and shows the colour; colorChanged follows when it differs.
    void setColor(const QColor& color);
    // The chooser while it is open.
    QColorDialog* colorPanel() const { return m_panel; }
    void openColorPanel();

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::white};
    QPointer<QColorDialog> m_panel;
};
