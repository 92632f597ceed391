/*
 * Tests the actions run after a conversion, each driven from outside through its public calls. The
 * music-library cases give `ScriptBridgeHelper::syncItunesLibrary` a `MusicLibrary` under a
 * temporary "Music" folder and read back the playlists and the library. The bus cases use a
 * fixture that starts a private bus and a "client" connection, then create fake notification,
 * login1 and file-manager services on that bus. They check the messages those fakes record from
 * `ZKLocalNotificationMgr`, `UserNotificationCenter`, `PowerManager`, `ScriptBridgeHelper` and
 * `Workspace`. Where no service answers, the tests check the URLs caught by `OpenedUrls` instead.
 */
#include "support/OpenedUrls.h"
#include "Convert/ScriptBridgeHelper.h"
#include "Convert/ZKLocalNotificationMgr.h"
#include "Platform/MusicLibrary.h"
#include "Platform/PowerManager.h"
#include "Platform/UserNotificationCenter.h"
#include "Platform/Workspace.h"

#include "support/DBusTestBus.h"

#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <mutex>

#include <condition_variable>

// Readable failure messages for texts (found by argument lookup).
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

#include <map>

using DBusTest::Call;

namespace {

// Gives an empty array when the file cannot be opened, so a missing playlist file compares equal
// to an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes one byte so the file exists and is not empty. The path is returned even when the open
// failed, so a test that needs the file would then see it missing.
QString makeFile(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return path;
}

// ---------------------------------------------------------------------------
// The music-library hand-over.

struct SyncCase
{
    // Also names the test instance: the generator below turns every character that is not a letter
    // or digit into '_', so "no name, no playlists" becomes "no_name__no_playlists".
    const char* what;
    QStringList before;        // user playlists, in order
    QString playlistName;
    QStringList after;         // user playlists afterwards
    // Checked against `after`, not `before`, because a newly created playlist shifts the existing
    // ones to later indexes.
    int receiver;              // index (in `after`) of the playlist that gets the file; -1 none
};

class SyncItunesLibrary : public ::testing::TestWithParam<SyncCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only a path; the folder is not created here, and `MusicLibrary` is built on it in each
        // test.
        root = dir.filePath("Music");
    }

    QTemporaryDir dir;
    QString root;
};

TEST_P(SyncItunesLibrary, FollowsThePlaylistRules)
{
    const SyncCase& c = GetParam();
    MusicLibrary library(root);
    // Sets up the starting playlists in the given order; the test stops at the first one that
    // cannot be inserted.
    for (const QString& name : c.before)
        ASSERT_TRUE(library.insertPlaylist(name, 99));
    // Snapshot of each existing playlist file's bytes, keyed by path, so that afterwards every
    // playlist except the receiver can be shown to be byte-for-byte unchanged.
    std::map<QString, QByteArray> untouched;
    for (const QString& file : library.playlistFiles())
        untouched[file] = readAll(file);

    const QString song = makeFile(dir.path(), "Song of mine.m4a");
    EXPECT_TRUE(ScriptBridgeHelper::syncItunesLibrary(c.playlistName, song, root));

    // Compares the whole ordered name list, so the cases pin down both whether a playlist is
    // created and where it goes.
    EXPECT_EQ(library.playlistNames(), c.after);
    EXPECT_EQ(library.libraryEntries(), QStringList{song}) << "the library always receives the file";
    // Files come from the library after the sync. Playlists absent from the snapshot are skipped
    // unless they are the receiver, because they have no earlier contents to compare.
    for (int i = 0; i < int(c.after.size()); ++i) {
        const QString file = library.playlistFiles().at(i);
        if (i == c.receiver) {
            EXPECT_EQ(library.playlistEntries(i), QStringList{song}) << "playlist " << i;
        } else if (untouched.count(file)) {
            EXPECT_EQ(readAll(file), untouched[file]) << "playlist " << i << " is not touched";
        }
    }
}

// "case differs" shows that matching is case-sensitive: "trelvio 3" is not reused, so a new
// "Trelvio 3" goes first and is the receiver at index 0. "duplicates" shows that only the first
// "Mix" (index 1) gets the file, while the one at index 3 stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncItunesLibrary,
    ::testing::Values(
        SyncCase{"no name", {"Trelvio 3", "Other"}, QString(), {"Trelvio 3", "Other"}, -1},
        SyncCase{"empty name", {"Trelvio 3"}, QString(""), {"Trelvio 3"}, -1},
        SyncCase{"no name, no playlists", {}, QString(), {}, -1},
        SyncCase{"exact match", {"Other", "Trelvio 3"}, "Trelvio 3", {"Other", "Trelvio 3"}, 1},
        SyncCase{"case differs", {"Other", "trelvio 3"}, "Trelvio 3", {"Trelvio 3", "Other", "trelvio 3"}, 0},
        SyncCase{"duplicates", {"A", "Mix", "B", "Mix"}, "Mix", {"A", "Mix", "B", "Mix"}, 1},
        SyncCase{"new name goes first", {"A", "B"}, "Road", {"Road", "A", "B"}, 0},
        SyncCase{"first playlist ever", {}, "Trelvio 3", {"Trelvio 3"}, 0}),
    [](const ::testing::TestParamInfo<SyncCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The second sync must find the playlist the first one created, rather than make another. Its
// entries then follow the call order, a before b.
TEST_F(SyncItunesLibrary, ACreatedPlaylistIsFoundNextTime)
{
    const QString a = makeFile(dir.path(), "a.mp3");
    const QString b = makeFile(dir.path(), "b.mp3");
    ASSERT_TRUE(ScriptBridgeHelper::syncItunesLibrary("Trelvio 3", a, root));
    ASSERT_TRUE(ScriptBridgeHelper::syncItunesLibrary("Trelvio 3", b, root));
    MusicLibrary library(root);
    EXPECT_EQ(library.playlistNames(), QStringList{"Trelvio 3"});
    EXPECT_EQ(library.playlistEntries(0), QStringList({a, b}));
}

// A file name containing a newline, and a file that does not exist, are both refused. Neither call
// leaves a playlist or a library entry behind.
TEST_F(SyncItunesLibrary, AFileNoPlaylistCanHoldChangesNothing)
{
    const QString odd = makeFile(dir.path(), "two\nlines.mp3");
    EXPECT_FALSE(ScriptBridgeHelper::syncItunesLibrary("Fresh", odd, root));
    EXPECT_FALSE(ScriptBridgeHelper::syncItunesLibrary("Fresh", dir.filePath("missing.mp3"), root));
    MusicLibrary library(root);
    EXPECT_TRUE(library.playlistNames().isEmpty()) << "no playlist is made for a file that cannot go in";
    EXPECT_TRUE(library.libraryEntries().isEmpty());
}

// Here the file itself is acceptable but the playlist name is not. The call fails, yet the library
// entry stays, so the library is written before the playlist.
TEST_F(SyncItunesLibrary, APlaylistNameThatCannotBeWrittenLeavesTheFileInTheLibrary)
{
    const QString song = makeFile(dir.path(), "song.mp3");
    EXPECT_FALSE(ScriptBridgeHelper::syncItunesLibrary("two\nlines", song, root));
    MusicLibrary library(root);
    EXPECT_TRUE(library.playlistNames().isEmpty());
    EXPECT_EQ(library.libraryEntries(), QStringList{song});
}

// ---------------------------------------------------------------------------
// Services on the bus. Every test here talks to a private dbus-daemon.

class OnPrivateBus : public ::testing::Test
{
protected:
    // GTEST_SKIP inside SetUp ends SetUp and skips the test body, so no test below runs without
    // the daemon.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        bus = std::make_unique<DBusTest::PrivateBus>();
        ASSERT_TRUE(bus->isValid()) << bus->error().toStdString();
        client = bus->connect("client");
        ASSERT_TRUE(client.isConnected());
    }

    // The fakes are released before the bus they were created on, so none of them outlives its
    // daemon.
    void TearDown() override
    {
        notifications.reset();
        login1.reset();
        fileManager.reset();
        bus.reset();
    }

    // Waits until every answer sent to the client so far has been handed to
    // this thread: a blocking call to the same peer returns after them.
    void settle(const QString& service, const QString& path)
    {
        // A blocking call to the same peer, used as a barrier. Its reply arrives after every
        // earlier reply on the connection, and the event processing that follows delivers those
        // replies, plus anything their handlers post, before the test inspects the results.
        client.call(QDBusMessage::createMethodCall(service, path, "org.trelvio.Test", "Settle"));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<DBusTest::PrivateBus> bus;
    // Starts as a connection with no name and no bus; SetUp replaces it with the private bus
    // connection.
    QDBusConnection client{QString()};
    std::unique_ptr<DBusTest::FakeNotifications> notifications;
    std::unique_ptr<DBusTest::FakeLogin1> login1;
    std::unique_ptr<DBusTest::FakeFileManager> fileManager;
    // Records the URLs the code under test asks the desktop to open; `opened` is a reference into
    // it, so clearing `opened` clears the record.
    TestSupport::OpenedUrls openedUrls;
    QList<QUrl>& opened = openedUrls.urls;
};

// --- notifications

TEST_F(OnPrivateBus, TheNotificationShowsTheTitleAsItsText)
{
    notifications = std::make_unique<DBusTest::FakeNotifications>(*bus);
    ASSERT_TRUE(notifications->isValid());

    // Returns before the message is sent, which is why the test waits for the fake to record the
    // call.
    ZKLocalNotificationMgr::sharedMgr(client).postWithTitle("All tasks finished", "");
    // Posted without waiting: the call goes out from the event loop.
    ASSERT_TRUE(notifications->waitForCalls("Notify"));

    // The Notify argument order follows the desktop notification spec: app name, replaced id,
    // icon, summary, body, actions, hints, timeout. So index 4 is the body that carries the title
    // text.
    const auto notify = notifications->calls("Notify");
    ASSERT_EQ(notify.size(), 1u);
    const QVariantList& a = notify.front().arguments;
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a.at(0).toString(), "Trelvio 3") << "app_name";
    EXPECT_EQ(a.at(1).toUInt(), 0u) << "replaces nothing";
    EXPECT_EQ(a.at(2).toString(), "trelvio") << "desktop icon name";
    EXPECT_EQ(a.at(3).toString(), "Trelvio 3") << "the application's name heads it";
    EXPECT_EQ(a.at(4).toString(), "All tasks finished");
    const QVariantMap hints = qdbus_cast<QVariantMap>(a.at(6));
    EXPECT_EQ(hints.value("desktop-entry").toString(), "io.trelvio.Trelvio3");
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
    // The fake numbers notifications from 1 and lists those not closed.
    EXPECT_EQ(notifications->onScreen(), QList<quint32>{1});
}

TEST_F(OnPrivateBus, ASecondNotificationWithdrawsTheFirst)
{
    notifications = std::make_unique<DBusTest::FakeNotifications>(*bus);
    ASSERT_TRUE(notifications->isValid());
    ZKLocalNotificationMgr& mgr = ZKLocalNotificationMgr::sharedMgr(client);

    mgr.postWithTitle("All tasks finished", "");
    mgr.postWithTitle(QString(), "not shown");
    // The second goes out once the first has its id, after withdrawing it.
    ASSERT_TRUE(notifications->waitForCalls("Notify", 2));
    // The manager only learns the second id once its asynchronous reply has been handled, so the
    // test waits for that before checking the order.
    ASSERT_TRUE(DBusTest::waitUntil([&] { return mgr.lastNotificationId() == 2; }));

    const auto calls = notifications->calls();
    std::vector<QString> members;
    // GetCapabilities is left out because how often it is asked is not part of the rule tested.
    // The rule is that the old notification is closed between the two Notify calls.
    for (const Call& call : calls)
        if (call.member != "GetCapabilities")
            members.push_back(call.member);
    EXPECT_EQ(members, (std::vector<QString>{"Notify", "CloseNotification", "Notify"}));
    const auto close = notifications->calls("CloseNotification");
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close.front().arguments.at(0).toUInt(), 1u) << "the first one, by its id";
    EXPECT_EQ(notifications->onScreen(), QList<quint32>{2}) << "only the newest remains";
    const auto notify = notifications->calls("Notify");
    EXPECT_EQ(notify.back().arguments.at(4).toString(), "") << "an absent title posts an empty text";
    // `sharedMgr` returns the same object for the same connection, which is why the id from the
    // first post is known to the second.
    EXPECT_EQ(&ZKLocalNotificationMgr::sharedMgr(client), &mgr);
}

TEST_F(OnPrivateBus, ANotificationServiceThatHangsDoesNotHoldUpThePoster)
{
    // A service that answers nothing until the poster has returned: a
    // poster that waited for it would give up on its answers, and lose the
    // id it needs to withdraw the notification later.
    std::mutex mutex;
    std::condition_variable returned;
    bool posterReturned = false;
    quint32 nextId = 1;
    // Each call blocks for up to 60 seconds until the poster has returned. A poster that waited on
    // the reply would stall here until that limit ran out.
    DBusTest::FakeService hanging(*bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                  [&](const QDBusMessage& call) {
                                      std::unique_lock<std::mutex> lock(mutex);
                                      returned.wait_for(lock, std::chrono::seconds(60),
                                                        [&] { return posterReturned; });
                                      if (call.member() == "Notify")
                                          return call.createReply(QVariant::fromValue(nextId++));
                                      if (call.member() == "GetCapabilities")
                                          return call.createReply(QStringList{"body"});
                                      return call.createReply();
                                  });
    ASSERT_TRUE(hanging.isValid());
    ZKLocalNotificationMgr& mgr = ZKLocalNotificationMgr::sharedMgr(client);

    // Must return before any reply exists; only after that is the flag set and the service
    // released.
    mgr.postWithTitle("All tasks finished", "");
    {
        std::lock_guard<std::mutex> lock(mutex);
        posterReturned = true;
    }
    returned.notify_all();
    ASSERT_TRUE(hanging.waitForCalls("Notify"));
    ASSERT_TRUE(DBusTest::waitUntil([&] { return mgr.lastNotificationId() == 1; }))
        << "the answer reached the poster";
    // This post has to withdraw id 1, which works only if the late reply to the first post was
    // kept.
    mgr.postWithTitle("again", "");
    ASSERT_TRUE(hanging.waitForCalls("Notify", 2));
    const auto close = hanging.calls("CloseNotification");
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close.front().arguments.at(0).toUInt(), 1u);
}

TEST_F(OnPrivateBus, MarkupCharactersShowAsTyped)
{
    const struct
    {
        QStringList capabilities;
        QString sent;
    } cases[] = {
        {{"body"}, "<b>&done</b>"},
        {{"body", "body-markup"}, "&lt;b&gt;&amp;done&lt;/b&gt;"},
    };
    // With only "body" the text goes out as typed. When the service advertises "body-markup", `<`,
    // `>` and `&` are escaped so they show literally rather than as markup.
    for (const auto& c : cases) {
        // A new fake for each case, advertising that case's capabilities. It is reset at the end
        // of the loop so the next one can take the service name.
        notifications = std::make_unique<DBusTest::FakeNotifications>(*bus, c.capabilities);
        ASSERT_TRUE(notifications->isValid());
        UserNotificationCenter center(client);
        // Unlike the manager, `post` waits for the reply and returns the service's id, here 1 from
        // the fresh fake.
        EXPECT_EQ(center.post("Trelvio 3", "<b>&done</b>"), 1u);
        const auto notify = notifications->calls("Notify");
        ASSERT_EQ(notify.size(), 1u);
        EXPECT_EQ(notify.front().arguments.at(4).toString(), c.sent) << c.capabilities.join(',').toStdString();
        notifications.reset();
    }
}

TEST_F(OnPrivateBus, WithoutANotificationServiceNothingIsPosted)
{
    UserNotificationCenter onPrivateBus(client);
    EXPECT_EQ(onPrivateBus.post("Trelvio 3", "text"), 0u);
    EXPECT_FALSE(onPrivateBus.close(7));
    // Braces avoid parsing this as a function declaration. A connection with no bus must also give
    // 0, not fail.
    UserNotificationCenter onNoBus{QDBusConnection(QString())};
    EXPECT_EQ(onNoBus.post("Trelvio 3", "text"), 0u);
}

// --- sleep, power-off and the sleep inhibitor

TEST_F(OnPrivateBus, SleepAndShutDownGoToTheLoginManager)
{
    login1 = std::make_unique<DBusTest::FakeLogin1>(*bus);
    notifications = std::make_unique<DBusTest::FakeNotifications>(*bus);
    ASSERT_TRUE(login1->isValid());

    // Login1 receives Suspend with `true`, the interactive flag, and nothing is sent to the
    // notification fake.
    EXPECT_TRUE(ScriptBridgeHelper::tellFinderToSleep(client));
    ASSERT_TRUE(login1->waitForCalls("Suspend"));
    auto calls = login1->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().interface, "org.freedesktop.login1.Manager");
    EXPECT_EQ(calls.front().arguments, QVariantList{true}) << "interactive: the user may be asked";

    EXPECT_TRUE(ScriptBridgeHelper::tellFinderToShutup(client));
    ASSERT_TRUE(login1->waitForCalls("PowerOff"));
    calls = login1->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().member, "PowerOff");
    EXPECT_EQ(calls.back().arguments, QVariantList{true});
    EXPECT_TRUE(notifications->calls().empty()) << "nothing else on the bus is asked";
}

// These calls use the default connection, the system bus, which reaches no login manager in the
// test process.
TEST_F(OnPrivateBus, WithoutALoginManagerNothingHappens)
{
    // The test process's system bus points nowhere.
    EXPECT_FALSE(ScriptBridgeHelper::tellFinderToSleep());
    EXPECT_FALSE(ScriptBridgeHelper::tellFinderToShutup());
    PowerManager onNoBus;
    EXPECT_FALSE(onNoBus.inhibitIdleSleep("converting").isValid());
    PowerManager onPrivateBus(client);
    EXPECT_FALSE(onPrivateBus.inhibitIdleSleep("converting").isValid()) << "no login1 on this bus";
}

TEST_F(OnPrivateBus, TheSleepInhibitorHoldsUntilReleased)
{
    login1 = std::make_unique<DBusTest::FakeLogin1>(*bus);
    ASSERT_TRUE(login1->isValid());
    PowerManager power(client);

    PowerManager::SleepInhibitor held = power.inhibitIdleSleep("Converting 3 files");
    ASSERT_TRUE(held.isValid());
    const auto inhibit = login1->calls("Inhibit");
    ASSERT_EQ(inhibit.size(), 1u);
    // Inhibit takes what, who, why and mode; "block" holds off idle sleep for as long as the
    // returned handle stays open.
    EXPECT_EQ(inhibit.front().arguments,
              (QVariantList{"idle:sleep", "Trelvio 3", "Converting 3 files", "block"}));
    ASSERT_EQ(login1->inhibitorCount(), 1);
    // The first argument picks the inhibitor by the order of Inhibit calls, so index 1 below is
    // the second one.
    EXPECT_FALSE(login1->inhibitorReleased(0, 0)) << "held while the handle lives";

    // Moving hands the lock to the new handle and leaves the old one invalid without releasing
    // anything.
    PowerManager::SleepInhibitor moved = std::move(held);
    EXPECT_FALSE(held.isValid());
    EXPECT_TRUE(moved.isValid());
    EXPECT_FALSE(login1->inhibitorReleased(0, 0)) << "a move keeps it";

    moved.release();
    EXPECT_FALSE(moved.isValid());
    EXPECT_TRUE(login1->inhibitorReleased(0, 10000));

    {
        // Destroying a valid handle releases it just as `release()` does.
        PowerManager::SleepInhibitor scoped = power.inhibitIdleSleep("again");
        ASSERT_TRUE(scoped.isValid());
    }
    ASSERT_EQ(login1->inhibitorCount(), 2);
    EXPECT_TRUE(login1->inhibitorReleased(1, 10000)) << "released when the handle goes";
}

// --- the file manager

TEST_F(OnPrivateBus, ShowItemsAsksTheFileManagerWithFileUris)
{
    fileManager = std::make_unique<DBusTest::FakeFileManager>(*bus);
    ASSERT_TRUE(fileManager->isValid());
    QTemporaryDir dir;
    // Names with quotes, non-ASCII letters, a newline and a percent sign check that each path
    // becomes one encoded file URI that maps back to the same local path.
    const QStringList names{"clip one.jpg", "it's \"quoted\".jpg", "Grüße 日本.jpg", "two\nlines.jpg", "100%.jpg"};
    QStringList paths;
    for (const QString& name : names)
        paths << makeFile(dir.path(), name);

    Workspace workspace(client);
    ASSERT_TRUE(workspace.showItems(paths));
    ASSERT_TRUE(workspace.selectFile(paths.at(2)));
    ASSERT_TRUE(fileManager->waitForCalls("ShowItems", 2));
    // Waits until the replies are handled, so that an empty `opened` really means no fallback was
    // taken.
    settle("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");

    const auto calls = fileManager->calls("ShowItems");
    ASSERT_EQ(calls.size(), 2u);
    const QStringList uris = calls.front().arguments.at(0).toStringList();
    ASSERT_EQ(uris.size(), paths.size());
    for (int i = 0; i < int(paths.size()); ++i) {
        EXPECT_TRUE(uris.at(i).startsWith("file:///")) << uris.at(i).toStdString();
        EXPECT_FALSE(uris.at(i).contains('\n'));
        EXPECT_EQ(QUrl(uris.at(i)).toLocalFile(), paths.at(i)) << names.at(i).toStdString();
    }
    // The second ShowItems argument, the startup id, is sent empty.
    EXPECT_EQ(calls.front().arguments.at(1).toString(), "");
    // `selectFile` sends a single URI in the same fully encoded form.
    EXPECT_EQ(calls.back().arguments.at(0).toStringList(),
              QStringList{QUrl::fromLocalFile(paths.at(2)).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(opened.isEmpty()) << "no folder is opened when the file manager answers";
}

TEST_F(OnPrivateBus, WithoutAFileManagerTheFoldersAreOpened)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub folder");
    const QString a = makeFile(dir.path(), "a.jpg");
    const QString b = makeFile(dir.path(), "b.jpg");
    const QString c = makeFile(dir.filePath("sub folder"), "c.jpg");

    Workspace workspace(client);
    // With no file manager on the bus, each distinct parent folder is opened once: a and b share
    // one, c has its own, and the missing file's folder is already covered. The call returns true
    // because some items exist.
    ASSERT_TRUE(workspace.showItems({a, b, c, dir.filePath("missing.jpg")}));
    // The fallback runs only after the failed bus call, so the test waits for it rather than
    // checking at once.
    ASSERT_TRUE(DBusTest::waitUntil([&] { return opened.size() >= 2; }));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(dir.filePath("sub folder"))}));

    opened.clear();
    Workspace offline{QDBusConnection(QString())};
    ASSERT_TRUE(offline.selectFile(c));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("sub folder"))}) << "at once without a bus";

    opened.clear();
    // When no path exists, or the path is empty, the calls return false and nothing is opened,
    // even after queued events run.
    EXPECT_FALSE(workspace.showItems({dir.filePath("missing.jpg"), QString()}));
    EXPECT_FALSE(workspace.selectFile(QString()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OnPrivateBus, FoldersAndPagesOpenThroughTheDesktop)
{
    QTemporaryDir dir;
    Workspace workspace(client);
    // `openFolder` accepts only an existing directory: a missing path, a regular file and an empty
    // path are refused and open nothing. `openURL` refuses an empty URL.
    EXPECT_TRUE(workspace.openFolder(dir.path()));
    EXPECT_FALSE(workspace.openFolder(dir.filePath("missing")));
    EXPECT_FALSE(workspace.openFolder(makeFile(dir.path(), "a file")));
    EXPECT_FALSE(workspace.openFolder(QString()));
    EXPECT_TRUE(workspace.openURL(QUrl("https://www.example.com/help?x=1")));
    EXPECT_FALSE(workspace.openURL(QUrl()));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl("https://www.example.com/help?x=1")}));
}

}  // namespace
