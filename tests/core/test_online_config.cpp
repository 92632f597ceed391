// The online configuration against a real HTTP server on loopback.
#include "Online/ZKConfigManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QEventLoop>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers every GET with one fixed body and remembers the request targets.
class TinyHttpServer : public QObject {
public:
    // The reply body and content type sent for every request. A test may change them before its
    // request is made.
    QByteArray body;
    QByteArray contentType = "application/json";
    // The target of each request, in arrival order: the path plus query from the request line.
    QStringList targets;
    QList<QByteArray> heads;   // each request's line and headers
    // Counts accepted sockets, including ones that never send a full request.
    int connections = 0;

    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can cover several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                // The buffer is shared by the handler's copies, so pieces of the head that arrive
                // over several readyRead calls build up in one place.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // A GET has no body, so the blank line that ends the headers marks a complete
                    // request. Until it arrives, the handler waits for more data.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The request line looks like "GET /path?query HTTP/1.1", so element 1 is the
                    // target. A malformed line records an empty target, so targets and heads stay
                    // the same length.
                    const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    targets << (requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString());
                    heads << buffer->left(buffer->indexOf("\r\n\r\n"));
                    // Content-Length and "Connection: close" let the client know where the body
                    // ends and stop it reusing the socket.
                    QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
                // The socket is deleted once the peer has gone. Its handlers are owned by the
                // socket, so they go with it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // LocalHost without a port lets the system pick a free one, which base() reads back.
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

class OnlineConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own settings file inside the temporary folder, so stored values never
        // leak between tests.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.conf")));
        manager = std::make_unique<ZKConfigManager>(defaults.get());
        // The lambda reads clock when it is called, so later assignments to clock move the
        // manager's time with no real waiting.
        manager->setClock([this] { return clock; });
        // Every change notification raises announcements. The context object keys the observer
        // registration.
        NotificationCenter::defaultCenter().addObserver(
            ZKExperimentalConfigDidChangeNotificatin, &context, [this](const Notification&) { ++announcements; });
    }

    // Runs one getOnlineConfig and waits for its request to end.
    bool fetch()
    {
        // Returns false at once when the manager refuses to send. Otherwise it waits for
        // requestFinished, or for 20 s as a limit.
        QEventLoop loop;
        QObject::connect(manager.get(), &ZKConfigManager::requestFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a hung request fails the test, not the run
        if (!manager->getOnlineConfig())
            return false;
        loop.exec();
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ZKConfigManager> manager;
    // A fixed UTC time. Tests add to it to step past the one-minute limit between requests.
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    QObject context;
    int announcements = 0;
};

} // namespace

TEST_F(OnlineConfigTest, RequestCarriesPathAndQuery)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    server.body = "{}";
    // The trailing slash on the base must not double the slash before the request path.
    defaults->setString(server.base() + "/", ZKConfigServerURLKey);
    ASSERT_TRUE(fetch());
    ASSERT_EQ(server.targets.size(), 1);
    const QUrl target(server.targets.first());
    EXPECT_EQ(target.path(), QStringLiteral("/common_task/getconfig.php"));
    const QUrlQuery query(target);
    EXPECT_EQ(query.queryItemValue("appver"), GlobalFun::getAppVersion());
    EXPECT_EQ(query.queryItemValue("appid"), GlobalFun::bundleID());
    EXPECT_EQ(query.queryItemValue("sysver"), GlobalFun::getSystemVersionString());
    EXPECT_EQ(query.queryItemValue("appstore"), QStringLiteral("0"));
}

TEST_F(OnlineConfigTest, DefaultServerWhenNoneIsSet)
{
    // RemoveQuery leaves only the scheme, host and path, so the default server is compared without
    // the per-run query values.
    EXPECT_EQ(manager->configURL().toString(QUrl::RemoveQuery),
        QString::fromLatin1(kDefaultConfigServerURL) + "/common_task/getconfig.php");
}

TEST_F(OnlineConfigTest, TheRequestGoesOverHttpsExceptToThisMachine)
{
    // An empty base falls back to the default server. Any other http base is raised to https, and
    // an explicit port 80 is dropped with it while other ports stay. Loopback hosts, by number or
    // by name, keep http and their port.
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        { "", "https://config.trelvio.io/common_task/getconfig.php" },
        { "http://config.example.org", "https://config.example.org/common_task/getconfig.php" },
        { "http://config.example.org:80/", "https://config.example.org/common_task/getconfig.php" },
        { "https://config.example.org:8443", "https://config.example.org:8443/common_task/getconfig.php" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/common_task/getconfig.php" },
        { "http://localhost:8080", "http://localhost:8080/common_task/getconfig.php" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        defaults->setString(QString::fromLatin1(c.base), ZKConfigServerURLKey);
        EXPECT_EQ(manager->configURL().toString(QUrl::RemoveQuery), QString::fromLatin1(c.expected));
    }
}

TEST_F(OnlineConfigTest, TheRequestNamesTheProgramAndItsVersion)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    server.body = "{}";
    defaults->setString(server.base(), ZKConfigServerURLKey);
    ASSERT_TRUE(fetch());
    ASSERT_EQ(server.heads.size(), 1);
    // The head is lowercased before the search, so the header name may arrive in any case. The
    // version digits are unaffected by lowercasing.
    const QByteArray expected = "\r\nuser-agent: trelvio/" + GlobalFun::getAppVersion().toLatin1() + " (linux)";
    EXPECT_TRUE(server.heads.first().toLower().contains(expected)) << server.heads.first().toStdString();
    EXPECT_TRUE(GlobalFun::getAppVersion().startsWith("3."));
}

TEST_F(OnlineConfigTest, TurnedOffNoConnectionIsMade)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    // A body that would store false if it were fetched, so any stored value would show a request
    // got through.
    server.body = R"({"ExperimentalKey": false})";
    defaults->setString(server.base(), ZKConfigServerURLKey);
    defaults->setBool(true, OnlineConfigDisabledKey);
    // While turned off, getOnlineConfig refuses without sending.
    EXPECT_FALSE(manager->getOnlineConfig());
    QEventLoop loop;
    // Half a second gives any stray connection time to reach the server before the count is
    // checked.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(server.connections, 0);
    EXPECT_FALSE(defaults->objectForKey(ExperimentalKey).isValid());
    // Turned on again, the request goes out.
    defaults->setBool(false, OnlineConfigDisabledKey);
    ASSERT_TRUE(fetch());
    EXPECT_EQ(server.connections, 1);
}

TEST_F(OnlineConfigTest, AnswersStoreTheSwitch)
{
    struct Case {
        const char* body;
        const char* contentType;
        bool stored;
        int announced;
    };
    // A false value, 0 included, stores false and announces once. A true value, an object without
    // the key, or a non-JSON body stores true with no announcement. An HTML body, even one with
    // entity-encoded quotes, is read after its markup is stripped.
    const Case cases[] = {
        { R"({"ExperimentalKey": false})", "application/json", false, 1 },
        { R"({"ExperimentalKey": true})", "application/json", true, 0 },
        { R"({})", "application/json", true, 0 },
        { R"({"ExperimentalKey": 0})", "application/json", false, 1 },
        { "not json at all", "text/plain", true, 0 },
        { R"(<html><head><title>cfg</title></head><body><p>{"ExperimentalKey":false}</p></body></html>)", "text/html",
            false, 1 },
        { R"(<html><body><h1>Config</h1><p>{&quot;ExperimentalKey&quot;: false}</p></body></html>)", "text/html", false,
            1 },
        { R"(<p>{"ExperimentalKey": true}</p>)", "text/html", true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TinyHttpServer server;
        ASSERT_TRUE(server.start());
        server.body = c.body;
        server.contentType = c.contentType;
        defaults->setString(server.base(), ZKConfigServerURLKey);
        // The key is removed first, so hasStoredValue below proves that this case's answer wrote
        // it.
        defaults->removeObjectForKey(ExperimentalKey);
        announcements = 0;
        // Each case moves the clock 61 s on, so the one-minute limit never refuses its request.
        clock = clock.addSecs(61);
        ASSERT_TRUE(fetch());
        ASSERT_TRUE(defaults->hasStoredValue(ExperimentalKey));
        EXPECT_EQ(defaults->boolForKey(ExperimentalKey), c.stored);
        // The stored value is kept on disk, not only in memory.
        UserDefaults reread(defaults->filePath());
        // A second UserDefaults on the same file sees the value, so it was written to disk.
        EXPECT_EQ(reread.boolForKey(ExperimentalKey), c.stored);
        EXPECT_EQ(announcements, c.announced);
        // experimental() reports true in every case, including those that store false, so it does
        // not follow the value just stored.
        EXPECT_TRUE(manager->experimental());
    }
}

TEST_F(OnlineConfigTest, SecondRequestWithinAMinuteIsNotSent)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    server.body = R"({"ExperimentalKey": true})";
    defaults->setString(server.base(), ZKConfigServerURLKey);
    ASSERT_TRUE(fetch());
    // 59 999 ms after the first request is just under a minute, so the second is refused. One more
    // millisecond reaches 60 s, and the request is allowed.
    clock = clock.addMSecs(59999);
    EXPECT_FALSE(manager->getOnlineConfig());
    clock = clock.addMSecs(1);
    ASSERT_TRUE(fetch());
    // Two requests reached the server: the one refused in between was never sent.
    EXPECT_EQ(server.targets.size(), 2);
}

TEST_F(OnlineConfigTest, UnreachableServerLeavesTheValueAlone)
{
    quint16 closedPort = 0;
    {
        // The probe takes a free port and closes when this block ends, leaving a port where
        // connections are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    defaults->setString(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), ZKConfigServerURLKey);
    defaults->setBool(false, ExperimentalKey);
    // fetch returns true here because the request was sent. Its failure must leave the stored
    // false and announce nothing.
    ASSERT_TRUE(fetch());
    EXPECT_FALSE(defaults->boolForKey(ExperimentalKey));
    EXPECT_EQ(announcements, 0);

    // With nothing stored before, nothing is stored after.
    defaults->removeObjectForKey(ExperimentalKey);
    // 60 s is enough to pass the limit, as the previous test shows.
    clock = clock.addSecs(60);
    ASSERT_TRUE(fetch());
    EXPECT_FALSE(defaults->hasStoredValue(ExperimentalKey));
}

TEST_F(OnlineConfigTest, EmptyBodyChangesNothing)
{
    defaults->setBool(false, ExperimentalKey);
    // Calls the parser directly, with no network, to show that an empty body neither stores nor
    // announces anything.
    manager->parseResponseData(QByteArray());
    EXPECT_FALSE(defaults->boolForKey(ExperimentalKey));
    EXPECT_EQ(announcements, 0);
}

TEST(OnlineConfigMarkup, StripperKeepsTheJsonText)
{
    // Comments, tags and style contents are dropped, and named, decimal (&#49;) and hex (&#x22;)
    // entities are decoded. The JSON text between the tags survives unchanged.
    EXPECT_EQ(ZKConfigManager::strippedOfMarkup(
                  "<!-- x --><html><style>p{}</style><p>{&quot;a&quot;:&#49;, &#x22;b&#x22;:&lt;&amp;&gt;}</p></html>"),
        QStringLiteral("{\"a\":1, \"b\":<&>}"));
}
