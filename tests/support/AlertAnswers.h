#pragma once

#include "Platform/AlertPanel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

namespace TestSupport {

// Answers the program's modal alerts as a person would. While it lives, the
// application's own presenter (installWidgetAlertPresenter) shows each alert
// as a message box. Once a box is up, the alert as the box shows it goes to
// `choose`: the box's text as the title, its informative text as the
// message, its buttons as the default (accept), alternate (reject) and other
// (destructive) button, the window it sits on. The answer `choose` returns is
// given with a real input event: a click on the button of that response, or
// a key pressed in the box. Without `choose` every alert gets its default
// button; the window that was active before the box is active again after
// it. Open alerts (AlertPanel::open) are left to the test. When it goes,
// alerts go back to the standard error stream (no presenter).
class AlertAnswers : public QObject
{
public:
    struct Answer {
        Answer(int response)
            : response(response)
        {
        }
        Answer(Qt::Key key)
            : key(key)
        {
        }
        int response = AlertDefaultReturn;  // AlertDefaultReturn, AlertAlternateReturn or AlertOtherReturn
        Qt::Key key = Qt::Key_unknown;      // pressed instead of a click when set
    };
    using Chooser = std::function<Answer(const AlertRequest&)>;

    explicit AlertAnswers(Chooser choose = {});
    ~AlertAnswers() override;

    // The texts of the alert's buttons: default, alternate, other.
    static QStringList buttons(const AlertRequest& alert);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answerWhenOnTop(const QPointer<QMessageBox>& box, const QPointer<QWidget>& before);
    void answer(QMessageBox* box);

    Chooser m_choose;
};

} // namespace TestSupport
