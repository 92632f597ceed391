#include "App/AlertPresenter.h"

#include "Platform/AlertPanel.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void installWidgetAlertPresenter()
{
    AlertPanel::setPresenter([](const AlertRequest& request) {
        QWidget* parent = qobject_cast<QWidget*>(request.window);
        if (parent && !parent->isVisible())
            parent = nullptr;
        QMessageBox box(parent);
        switch (request.style) {
        case AlertRequest::Style::Informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertRequest::Style::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        default:
            box.setIcon(QMessageBox::Warning);
            break;
        }
        if (parent)
            box.setWindowModality(Qt::WindowModal);
        box.setWindowTitle(request.title);
        box.setText(request.title);
        // The message is shown as it stands: file names are never markup.
        if (!request.message.isEmpty()) {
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
        return int(AlertDefaultReturn);
    });
}
