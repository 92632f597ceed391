#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class UserDefaults;

// The online configuration: at launch the application asks its configuration
// server for a small JSON document carrying the experimental switch and keeps
// the answer under "ExperimentalKey". At most one request goes out per 60
// seconds; a launch without network, a transport error or an empty body
// changes nothing. Interface thread only (the reply arrives through its
// event loop).
//
// The server's base address is read from "ZKConfigServerURLKey" (a string
// such as "https://127.0.0.1:8443"); without one, kDefaultConfigServerURL is
// used. The request goes to <base>/common_task/getconfig.php, always over
// HTTPS (a plain "http" base is taken as "https"), except to the loopback
// host. It names the program honestly in its User-Agent header
// ("Trelvio/<version> (Linux)").
//
// With "OnlineConfigDisabledKey" on (the preferences' switch) no request is
// made at all.
inline constexpr const char* kDefaultConfigServerURL = "https://config.trelvio.io";
inline const QString ZKConfigServerURLKey = QStringLiteral("ZKConfigServerURLKey");
inline const QString OnlineConfigDisabledKey = QStringLiteral("OnlineConfigDisabledKey");
inline const QString ZKExperimentalConfigDidChangeNotificatin
    = QStringLiteral("ZKExperimentalConfigDidChangeNotificatin");

class ZKConfigManager : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The process-wide manager on the standard settings store.
    static ZKConfigManager& sharedInstance();

    // `defaults` must outlive the manager; null means the standard store.
    explicit ZKConfigManager(UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~ZKConfigManager() override;

    // Requests the configuration unless the user turned it off or a request
    // was started less than 60 seconds ago. True when a request was started.
    bool getOnlineConfig();
    // Builds the address and starts the request (no time check).
    void doGetOnlineConfig();
    // Reads the switch from a response body and stores it; an empty body is
    // ignored, a body without the member counts as true.
    void parseResponseData(const QByteArray& data);
    // The switch a response body carries, by the rules above: nothing for an
    // empty body, true when no member is found.
    static std::optional<bool> experimentalValueIn(const QByteArray& data);

    // The experimental switch as the rest of the program sees it: always on.
    bool experimental() const;
    // Stores the switch and posts ZKExperimentalConfigDidChangeNotificatin
    // when it differs from what experimental() reported.
    void setExperimental(bool value);

    // The full request address for the current settings.
    QUrl configURL() const;
    // The User-Agent header the request carries.
    static QByteArray userAgent();
    // Whether the user allows the request (OnlineConfigDisabledKey is off).
    bool isEnabled() const;

    // The time source of the 60-second rule (tests put their own clock in).
    void setClock(Clock clock);
    // How long a request may take before it is given up (milliseconds).
    void setTransferTimeout(int milliseconds);

    // The text left when markup is taken out of an HTML page (tags removed,
    // the common entities decoded).
    static QString strippedOfMarkup(const QString& html);

signals:
    // The request has ended, whatever its outcome (after the answer was read).
    void requestFinished();

private:
    QDateTime now() const;

    UserDefaults& m_defaults;
    QNetworkAccessManager* m_network = nullptr;
    Clock m_clock;
    std::optional<QDateTime> m_lastRequest;
    int m_transferTimeoutMs = 8000;
};
