/*
 * Installs two message-box ways of showing alerts. The blocking presenter builds a box on the
 * stack, runs it with exec() and turns the clicked button into a default, alternate or other
 * answer code. The open presenter allocates a box that deletes itself on close, shows it with
 * open() and returns a WidgetOpenAlert. That alert emits answered once, when the box finishes.
 * installWidgetAlertPresenter installs both presenters, and the open one can also be installed
 * alone.
 */
#include "App/AlertPresenter.h"

#include "Platform/AlertPanel.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Any style other than informational or critical gets the warning icon.
QMessageBox::Icon iconOf(AlertRequest::Style style)
{
    switch (style) {
    case AlertRequest::Style::Informational:
        return QMessageBox::Information;
    case AlertRequest::Style::Critical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Warning;
    }
}

// An open alert shown as a message box; it lives as the box's child, so it
// goes when the box closes.
class WidgetOpenAlert : public OpenAlert
{
public:
    explicit WidgetOpenAlert(QMessageBox* box)
        : OpenAlert(box)
        , m_box(box)
    {
    }

    void setMessage(const QString& message) override { m_box->setText(message); }
    QString message() const override { return m_box->text(); }
    void dismiss() override
    {
        m_dismissed = true;
        m_box->close();
    }
    QObject* window() const override { return m_box; }

    // The box has finished: by a button, Esc, or its window's close button.
    void boxFinished(QAbstractButton* alt, QAbstractButton* other)
    {
        // dismiss() closes the box, which also sends finished. The dismissed flag keeps that from
        // counting as an answer, and the answered flag keeps a second finished from emitting
        // again.
        if (m_dismissed || m_answered)
            return;
        m_answered = true;
        QAbstractButton* clicked = m_box->clickedButton();
        // Esc or the window's close button leaves no clicked button, so the escape button decides
        // instead. An alternate escape button gives AlertAlternateReturn. With no escape button
        // set, clicked stays null and the answer is the default.
        if (!clicked)
            clicked = m_box->escapeButton();
        int answer = AlertDefaultReturn;
        if (alt && clicked == alt)
            answer = AlertAlternateReturn;
        else if (other && clicked == other)
            answer = AlertOtherReturn;
        emit answered(answer);
    }

private:
    QMessageBox* m_box;
    bool m_dismissed = false;
    bool m_answered = false;
};

}  // namespace

void installWidgetAlertPresenter()
{
    installWidgetOpenAlertPresenter();
    AlertPanel::setPresenter([](const AlertRequest& request) {
        QWidget* parent = qobject_cast<QWidget*>(request.window);
        // A hidden window is not used as the parent, so the box is then neither window-modal nor
        // tied to an invisible window.
        if (parent && !parent->isVisible())
            parent = nullptr;
        QMessageBox box(parent);
        box.setIcon(iconOf(request.style));
        if (parent)
            box.setWindowModality(Qt::WindowModal);
        box.setWindowTitle(request.title);
        box.setText(request.title);
        // The message is shown as it stands: file names are never markup.
        if (!request.message.isEmpty()) {
            // Escaping first and only then turning newlines into <br> keeps the line breaks, while
            // any < or & in a file name shows as itself.
            QString message = request.message.toHtmlEscaped();
            message.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            box.setInformativeText(QStringLiteral("<p>%1</p>").arg(message));
        }
        box.setTextFormat(Qt::PlainText);
        QPushButton* def = box.addButton(
            request.defaultButton.isEmpty() ? QCoreApplication::translate("AlertPanel", "OK") : request.defaultButton,
            QMessageBox::AcceptRole);
        QPushButton* alt = request.alternateButton.isEmpty()
            ? nullptr
            : box.addButton(request.alternateButton, QMessageBox::RejectRole);
        QPushButton* other = request.otherButton.isEmpty()
            ? nullptr
            : box.addButton(request.otherButton, QMessageBox::DestructiveRole);
        box.setDefaultButton(def);
        if (alt)
            box.setEscapeButton(alt);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        if (alt && clicked == alt)
            return int(AlertAlternateReturn);
        if (other && clicked == other)
            return int(AlertOtherReturn);
        // Anything that is neither the alternate nor the other button counts as the default
        // answer, including a close with no click at all.
        return int(AlertDefaultReturn);
    });
}

void installWidgetOpenAlertPresenter()
{
    AlertPanel::setOpenPresenter([](const AlertRequest& request) -> OpenAlert* {
        auto* box = new QMessageBox(qobject_cast<QWidget*>(request.window));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(iconOf(request.style));
        box->setWindowTitle(request.title);
        box->setTextFormat(Qt::PlainText);
        box->setText(request.message);
        QPushButton* def = box->addButton(
            request.defaultButton.isEmpty() ? QCoreApplication::translate("AlertPanel", "OK") : request.defaultButton,
            QMessageBox::AcceptRole);
        QPushButton* alt = request.alternateButton.isEmpty()
            ? nullptr
            : box->addButton(request.alternateButton, QMessageBox::RejectRole);
        QPushButton* other = request.otherButton.isEmpty()
            ? nullptr
            : box->addButton(request.otherButton, QMessageBox::DestructiveRole);
        box->setDefaultButton(def);
        // Esc answers as the alternate button, or as the only button there is.
        box->setEscapeButton(alt ? alt : (other ? nullptr : def));
        auto* alert = new WidgetOpenAlert(box);
        // The connection's context object is the alert, a child of the box, so the connection ends
        // when the box deletes itself.
        QObject::connect(box, &QMessageBox::finished, alert, [alert, alt, other] {
            alert->boxFinished(alt, other);
        });
        // Shown, not run: open() makes it window-modal on its window and returns.
        box->open();
        // The alert is the box's child, so the caller does not own it, and it no longer exists
        // once the closed box is deleted.
        return alert;
    });
}
