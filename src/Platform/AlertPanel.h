#pragma once

#include <QString>

#include <functional>

class QObject;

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

// Modal alerts behind one call. The interface layer installs the presenter
// that shows real panels; a responder, when one is set, answers instead of
// the presenter (tests and scripted runs answer alerts without a person).
// Call from the interface thread.
class AlertPanel
{
public:
    using Handler = std::function<int(const AlertRequest&)>;

    // Shows the alert and returns the answer. Without a responder and a
    // presenter the alert is written to the standard error stream and
    // answered with the default button.
    static int runModal(const AlertRequest& request);

    // Convenience: an alert with a title, a message and one "OK" button.
    static void runInformational(const QString& title, const QString& message, QObject* window = nullptr);

    static void setPresenter(Handler presenter);
    static bool hasPresenter();
    // An empty handler removes the responder.
    static void setResponder(Handler responder);
    static bool hasResponder();
};
