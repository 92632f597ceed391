/*
 * Fetches the experimental switch from a configuration server and stores it in the settings.
 * getOnlineConfig applies the user's switch and the 60-second spacing. doGetOnlineConfig builds
 * the address with configURL and sends one GET. When the reply finishes, a successful body goes
 * through experimentalValueIn, and setExperimental writes the result and flushes the store.
 * requestFinished is emitted on each path of doGetOnlineConfig, including when no request was
 * sent.
 */
#include "Online/ZKConfigManager.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

constexpr qint64 kMinimumRequestIntervalMs = 60000;
const QString kConfigPath = QStringLiteral("/common_task/getconfig.php");

// The JSON object in a text: the whole text when it is one, else the span
// from the first "{" to the last "}" (a page may carry a heading or other
// text around the paragraph that holds the document).
std::optional<QJsonObject> jsonObjectIn(const QString& text)
{
    auto parse = [](const QString& candidate) -> std::optional<QJsonObject> {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    };
    if (auto object = parse(text.trimmed()))
        return object;
    // For example "<p>{"a":0}</p>" fails as a whole and is retried as the text from the first '{'
    // to the last '}'. With no '{', or with the last '}' before it, there is nothing to retry.
    const qsizetype first = text.indexOf(QLatin1Char('{'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    if (first < 0 || last <= first)
        return std::nullopt;
    return parse(text.mid(first, last - first + 1));
}

} // namespace

ZKConfigManager& ZKConfigManager::sharedInstance()
{
    static ZKConfigManager* instance = new ZKConfigManager();
    return *instance;
}

ZKConfigManager::ZKConfigManager(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults ? *defaults : UserDefaults::standardUserDefaults())
    , m_network(new QNetworkAccessManager(this))
{
}

ZKConfigManager::~ZKConfigManager() = default;

void ZKConfigManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void ZKConfigManager::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

QDateTime ZKConfigManager::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

bool ZKConfigManager::isEnabled() const
{
    return !m_defaults.boolForKey(OnlineConfigDisabledKey);
}

QByteArray ZKConfigManager::userAgent()
{
    return QStringLiteral("Trelvio/%1 (Linux)").arg(GlobalFun::getAppVersion()).toUtf8();
}

bool ZKConfigManager::getOnlineConfig()
{
    if (!isEnabled())
        return false;
    const QDateTime current = now();
    // The first call always passes because m_lastRequest is empty. With a last request at
    // 12:00:00.000, a call at 12:00:59.999 gives 59999 ms and is refused, while one at
    // 12:01:00.000 gives 60000 and goes out. A clock set back gives a negative span, which also
    // refuses.
    if (m_lastRequest && m_lastRequest->msecsTo(current) < kMinimumRequestIntervalMs)
        return false;
    doGetOnlineConfig();
    // Stamped even when doGetOnlineConfig ended at once over a bad address, so a failed attempt
    // also waits out the interval.
    m_lastRequest = current;
    return true;
}

QUrl ZKConfigManager::configURL() const
{
    QString base = m_defaults.stringForKey(ZKConfigServerURLKey).trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultConfigServerURL);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    // Every value is percent-encoded, so a version or system text with "&",
    // "=" or spaces cannot change the query.
    const QString query = QStringLiteral("appver=%1&appid=%2&sysver=%3&appstore=%4")
                              .arg(GlobalFun::encodedURLParameterString(GlobalFun::getAppVersion()),
                                  GlobalFun::encodedURLParameterString(GlobalFun::bundleID()),
                                  GlobalFun::encodedURLParameterString(GlobalFun::getSystemVersionString()))
                              .arg(0);
    // The three-argument arg fills %1 to %3, and the following arg(0) fills the lowest placeholder
    // left, %4, so the query ends in appstore=0.
    QUrl url(base + kConfigPath);
    url.setQuery(query, QUrl::StrictMode);
    // Never in clear text over the network: only the loopback host (a
    // server on this machine) may be asked over plain HTTP.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        const QString host = url.host();
        const bool loopback = host == QLatin1String("localhost") || host.startsWith(QLatin1String("127."))
            || host == QLatin1String("::1");
        if (!loopback) {
            // Port 80 is the plain-HTTP default; it is cleared so the HTTPS default applies, while
            // any other explicit port, such as 8080, is kept.
            url.setScheme(QStringLiteral("https"));
            if (url.port() == 80)
                url.setPort(-1);
        }
    }
    return url;
}

void ZKConfigManager::doGetOnlineConfig()
{
    const QUrl url = configURL();
    // A base without a scheme, such as a bare host name, gives an empty scheme. requestFinished is
    // then emitted before this returns, not from the event loop.
    if (!url.isValid() || url.scheme().isEmpty()) {
        emit requestFinished();
        return;
    }
    if (!isEnabled()) {
        emit requestFinished();
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setTransferTimeout(m_transferTimeoutMs);
    // Redirects are followed only when they do not drop from HTTPS to plain HTTP, so the upgraded
    // address stays encrypted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A transport error or an unsuccessful answer leaves the stored switch alone.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 (no HTTP status on the reply) is accepted along with 200 to 299.
        if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
            parseResponseData(reply->readAll());
        emit requestFinished();
    });
}

QString ZKConfigManager::strippedOfMarkup(const QString& html)
{
    static const QRegularExpression comments(
        QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hidden(QStringLiteral("<(script|style|head)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));

    // Comments go first so that tags inside them never match. Script, style and head elements are
    // removed with their contents before any remaining tag is removed on its own.
    QString text = html;
    text.remove(comments);
    text.remove(hidden);
    text.remove(tags);

    QString decoded;
    decoded.reserve(text.size());
    qsizetype position = 0;
    auto it = numeric.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        decoded += text.mid(position, match.capturedStart() - position);
        bool ok = false;
        // The digit group allows hex letters in both forms, so a decimal entity such as "&#1F;"
        // fails toUInt and is dropped. "&#65;" and "&#x41;" both give code 65. A code of 0 or one
        // above 0x10FFFF is dropped with its entity text, because position still moves past the
        // match.
        const uint code = match.captured(2).toUInt(&ok, match.captured(1).isEmpty() ? 10 : 16);
        if (ok && code > 0 && code <= 0x10FFFF)
            decoded += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        position = match.capturedEnd();
    }
    decoded += text.mid(position);
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // &amp; is replaced last, so "&amp;lt;" ends as the literal text "&lt;" instead of being
    // decoded twice.
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return decoded;
}

void ZKConfigManager::parseResponseData(const QByteArray& data)
{
    if (const std::optional<bool> value = experimentalValueIn(data))
        setExperimental(*value);
}

std::optional<bool> ZKConfigManager::experimentalValueIn(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    const QString text = QString::fromUtf8(data);
    std::optional<QJsonObject> object = jsonObjectIn(text);
    if (!object)
        object = jsonObjectIn(strippedOfMarkup(text));

    // The result stays true unless an object carries the member and says otherwise. No object, no
    // member, or a member that is null, an array or an object all leave it true.
    bool value = true;
    if (object && object->contains(ExperimentalKey)) {
        const QJsonValue member = object->value(ExperimentalKey);
        // A number counts as true when nonzero. A string counts as true when it reads as a nonzero
        // integer or equals "true" in any case, so "1" and "TRUE" give true while "yes" and "0"
        // give false.
        if (member.isBool())
            value = member.toBool();
        else if (member.isDouble())
            value = member.toDouble() != 0;
        else if (member.isString())
            value = member.toString().toInt() != 0
                || member.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return value;
}

bool ZKConfigManager::experimental() const
{
    return true;
}

void ZKConfigManager::setExperimental(bool value)
{
    // experimental() reports true here whatever is stored, so the notification goes out only when
    // false is stored.
    const bool before = experimental();
    m_defaults.setBool(value, ExperimentalKey);
    m_defaults.synchronize();
    if (value != before)
        NotificationCenter::defaultCenter().postNotification(ZKExperimentalConfigDidChangeNotificatin);
}
