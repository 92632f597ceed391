#include "support/AlertAnswers.h"

#include "App/AlertPresenter.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {

// The message as the alert gave it: the presenter shows it as one HTML
// paragraph, escaped, its line breaks as <br>.
QString shownMessage(QString text)
{
    if (text.startsWith(QLatin1String("<p>")) && text.endsWith(QLatin1String("</p>")))
        text = text.mid(3, text.size() - 7);
    // What QString::toHtmlEscaped wrote, "&amp;" undone last.
    const char* const shown[][2] = { { "<br>", "\n" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" },
        { "&amp;", "&" } };
    for (const auto& [html, plain] : shown)
        text.replace(QLatin1String(html), QLatin1String(plain));
    return text;
}

AlertRequest::Style styleOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return AlertRequest::Style::Informational;
    case QMessageBox::Critical:
        return AlertRequest::Style::Critical;
    default:
        return AlertRequest::Style::Warning;
    }
}

} // namespace

AlertAnswers::AlertAnswers(Chooser choose)
    : m_choose(std::move(choose))
{
    installWidgetAlertPresenter();
    qApp->installEventFilter(this);
}

AlertAnswers::~AlertAnswers()
{
    qApp->removeEventFilter(this);
    AlertPanel::setPresenter({});
    AlertPanel::setOpenPresenter({});
}

QStringList AlertAnswers::buttons(const AlertRequest& alert)
{
    QStringList texts;
    for (const QString& b : { alert.defaultButton, alert.alternateButton, alert.otherButton })
        if (!b.isEmpty())
            texts << b;
    return texts;
}

bool AlertAnswers::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    // An open alert's box holds the alert; nothing waits on it.
    if (!box || box->findChild<OpenAlert*>(QString(), Qt::FindDirectChildrenOnly))
        return false;
    // Answered from the box's own event loop, once it is up.
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QMessageBox>(box), before = QPointer<QWidget>(QApplication::activeWindow())] {
            answerWhenOnTop(shown, before);
        },
        Qt::QueuedConnection);
    return false;
}

void AlertAnswers::answerWhenOnTop(const QPointer<QMessageBox>& box, const QPointer<QWidget>& before)
{
    if (!box || !box->isVisible())
        return;
    // An alert that came up over this one is answered first: this box takes
    // no input until then.
    if (QApplication::activeModalWidget() != box) {
        QTimer::singleShot(10, this, [this, box, before] { answerWhenOnTop(box, before); });
        return;
    }
    answer(box);
    // The window that was active gets the activation back, as a desktop's
    // window manager gives it; the offscreen platform leaves none active.
    if (before && before->isVisible())
        before->activateWindow();
}

void AlertAnswers::answer(QMessageBox* box)
{
    AlertRequest alert;
    alert.title = box->text();
    alert.message = shownMessage(box->informativeText());
    alert.style = styleOf(box->icon());
    alert.window = box->parentWidget();
    QAbstractButton* def = nullptr;
    QAbstractButton* alt = nullptr;
    QAbstractButton* other = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        switch (box->buttonRole(b)) {
        case QMessageBox::AcceptRole:
            alert.defaultButton = b->text();
            def = b;
            break;
        case QMessageBox::RejectRole:
            alert.alternateButton = b->text();
            alt = b;
            break;
        case QMessageBox::DestructiveRole:
            alert.otherButton = b->text();
            other = b;
            break;
        default:
            break;
        }
    }
    const Answer chosen = m_choose ? m_choose(alert) : Answer(AlertDefaultReturn);
    if (chosen.key != Qt::Key_unknown) {
        QTest::keyClick(box, chosen.key);
        return;
    }
    QAbstractButton* button = chosen.response == AlertDefaultReturn ? def
        : chosen.response == AlertAlternateReturn                 ? alt
        : chosen.response == AlertOtherReturn                     ? other
                                                                  : nullptr;
    if (!button) {
        ADD_FAILURE() << "the alert \"" << alert.title.toStdString() << "\" has no button for the answer "
                      << chosen.response;
        button = def;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace TestSupport
