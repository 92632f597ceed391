#pragma once

#include <QObject>
#include <QString>

#include <functional>

// One modal alert: a title, a message and up to three buttons. The default
// button answers AlertDefaultReturn, the alternate AlertAlternateReturn and
// the other AlertOtherReturn.
struct AlertRequest
{
    enum class Style { Warning, Informational, Critical };

    QString title;
    QString message;
    QString defaultButton;      // empty: "OK"
    QString alternateButton;    // empty: no such button
    QString otherButton;        // empty: no such button
    Style style = Style::Warning;
    // The window the alert belongs to (a QWidget); none for an application alert.
    QObject* window = nullptr;
};

enum AlertResponse : int {
    AlertDefaultReturn = 1,
    AlertAlternateReturn = 0,
    AlertOtherReturn = -1,
};

// An alert that stays up while the program goes on (a countdown before the
// computer sleeps, say). It answers once, through `answered`, when a button
// is pressed or the alert is closed by the person (Esc, the window's close
// button: the answer of the button Esc presses, else AlertDefaultReturn);
// `dismiss` takes it down without an answer. It deletes itself once it is
// answered or dismissed: hold it in a QPointer.
class OpenAlert : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Replaces the message shown (the text of a countdown, say).
    virtual void setMessage(const QString& message) = 0;
    virtual QString message() const = 0;
    // Takes the alert down without an answer.
    virtual void dismiss() = 0;
    // The window that shows the alert (a QWidget); nullptr when none does.
    virtual QObject* window() const { return nullptr; }

signals:
    void answered(int response);
};

// Modal alerts behind one call, and the non-modal alerts of AlertPanel::open.
// The interface layer installs the presenters that show real panels (tests
// install the same ones and answer the panels with input events).
// Call from the interface thread.
class AlertPanel
{
public:
    using Handler = std::function<int(const AlertRequest&)>;

    // Shows the alert and returns the answer. Without a presenter the alert
    // is written to the standard error stream and answered with the default
    // button.
    static int runModal(const AlertRequest& request);

    // Convenience: an alert with a title, a message and one "OK" button.
    static void runInformational(const QString& title, const QString& message, QObject* window = nullptr);

    // Shows an alert without waiting for its answer: the non-modal form of
    // runModal, for an alert that lets the program go on; the open presenter
    // shows it. Without one it is written to the standard error stream and
    // stays up, unanswered, until it is dismissed.
    using OpenHandler = std::function<OpenAlert*(const AlertRequest&)>;
    static OpenAlert* open(const AlertRequest& request);

    static void setPresenter(Handler presenter);
    // An empty handler removes the open presenter.
    static void setOpenPresenter(OpenHandler presenter);
    static bool hasPresenter();
};
