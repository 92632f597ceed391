#pragma once

#include <QWidget>

class QPushButton;

// The invitation over an empty list: a dashed rounded square with an arrow,
// a prompt under it and a function button. It lights up while files are
// dragged over the list.
class JKDropInTipsView : public QWidget
{
    Q_OBJECT
public:
    explicit JKDropInTipsView(QWidget* parent = nullptr);

    void setPrompt(const QString& prompt);
    QString prompt() const { return m_prompt; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    // The function button (hidden until the list shows it).
    QPushButton* functionButton() const { return m_button; }
    void setFunctionButtonTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void centerButton();

    QString m_prompt;
    bool m_highlighted = false;
    QPushButton* m_button = nullptr;
};
