// The saved list against files that go away and come back, a file whose
// opening stopped the program, audio pictures across a relaunch and a list
// that cannot be read, in the real main window.
#include "App/AppController.h"
#include "Common/WindowController/ConvertWndCtl.h"
#include "Common/WindowController/MainWndController.h"
#include "Media/LSMediaLoader.h"
#include "Media/ProbeGuard.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/SettingsKeys.h"
#include "Views/ZKTableCellView.h"
#include "support/AlertAnswers.h"
#include "support/FakeFfmpeg.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

QJsonArray savedItems(const QString& listPath)
{
    QFile f(listPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("items")).toArray();
}

class SavedListFaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }

    void SetUp() override
    {
        answers.emplace([this](const AlertRequest& r) {
            alerts << r;
            return AlertDefaultReturn;
        });
        store = tmp.filePath(QStringLiteral("store"));
        UserDefaults& d = UserDefaults::standardUserDefaults();
        const QString out = tmp.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        d.setString(out, AppAudioOutputFolderKey);
        d.setString(out, AppVideoOutputFolderKey);
    }

    void TearDown() override
    {
        window.reset();
        answers.reset();
    }

    // A new main window (as at a new start) that restores the saved list.
    void launch()
    {
        if (window)
            window->flushSavedList();
        window.reset();
        window = std::make_unique<MainWndController>();
        window->setAwayCheckInterval(200);
        window->show();
        window->enableListPersistence(store, true);
        ASSERT_TRUE(waitFor([this] { return !window->isLoading() && !window->isRestoring(); }));
    }

    void load(const QStringList& paths)
    {
        window->iCurInsertIndex = -1;
        window->loadMediasWithPaths(paths);
        ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    }

    QString copyInto(const QString& folder, const QString& name, const QString& source)
    {
        QDir().mkpath(folder);
        const QString target = folder + QLatin1Char('/') + name;
        QFile::copy(source, target);
        return target;
    }

    QTemporaryDir tmp;
    QString store;
    std::unique_ptr<MainWndController> window;
    QList<AlertRequest> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
};

TEST_F(SavedListFaults, ItemsOnAFolderThatGoesAwayStayGreyedAreNotConvertedAndComeBack)
{
    const QString drive = tmp.filePath(QStringLiteral("drive"));
    const QString here = copyInto(tmp.filePath(QStringLiteral("local")), QStringLiteral("here.mp4"),
                                  TestMedia::videoWithAudio());
    const QString away = copyInto(drive, QStringLiteral("away.mp4"), TestMedia::videoWithAudio());
    launch();
    load({here, away});
    ASSERT_EQ(window->mediasCount(), 2);
    LSMediaPtr item = window->aryMedias()[1];
    item->strOutFileName = QStringLiteral("kept name");
    item->dTrimStart = 0.5;
    item->dTrimLength = 1.0;
    window->noteMediasChanged({item});

    // The drive is unplugged: at the next start the item stays, greyed,
    // with the reason, and keeps its place.
    ASSERT_TRUE(QDir().rename(drive, drive + QStringLiteral(".unplugged")));
    launch();
    ASSERT_EQ(window->mediasCount(), 2);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(window->aryMedias()[0]->isAvailable());
    const LSMediaPtr greyed = window->aryMedias()[1];
    EXPECT_EQ(greyed->filePath, away);
    EXPECT_FALSE(greyed->isAvailable());
    EXPECT_TRUE(greyed->strUnavailableReason.contains(QStringLiteral("folder"))) << greyed->strUnavailableReason.toStdString();
    EXPECT_EQ(greyed->strOutFileName, QStringLiteral("kept name"));
    EXPECT_EQ(ZKTableCellView::composeRow(*greyed).fmtDesc, greyed->strUnavailableReason);

    // The saved list keeps it with its edits.
    window->flushSavedList();
    const QJsonArray saved = savedItems(window->savedListPath());
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].toObject().value(QStringLiteral("filePath")).toString(), away);
    EXPECT_DOUBLE_EQ(saved[1].toObject().value(QStringLiteral("dTrimStart")).toDouble(), 0.5);

    // Convert, clicked: only the item that is there runs.
    AppController app;
    app.setMainWndController(window.get());
    // Edit on the greyed item says why instead of opening the editor.
    QList<int> edits;
    app.setEditWindowHook([&edits](MainWndController*, int row) { edits << row; });
    window->selectMediaAtIndex(1);
    window->tbEditMedia()->trigger();
    EXPECT_TRUE(edits.isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, greyed->strUnavailableReason);
    alerts.clear();
    // Which items run is the window's doing: a stand-in tool that reports
    // progress for a moment and writes its file shows it without a
    // full-size encode.
    window->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(tmp.path(), QStringLiteral("brief-ffmpeg"), { "progress 5 30 4", "write 64" });
    struct RealToolAgain {
        MainWndController* w;
        ~RealToolAgain() { w->services().tools.ffmpegPath.clear(); }
    } realToolAgain { window.get() };
    QTest::mouseClick(window->btnConvert(), Qt::LeftButton);
    ConvertWndCtl* queue = ConvertWndCtl::existingConvertWndCtl();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->aryMedias(), QList<LSMediaPtr>{window->aryMedias()[0]});
    ASSERT_TRUE(waitFor([queue] { return !queue->isRunning(); }));
    EXPECT_EQ(window->aryMedias()[0]->cvtState(), CvtStateFinished);
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(greyed->cvtState(), CvtStateWaiting);
    queue->close();
    // The real tool again: the thumbnail below is made with it.
    window->services().tools.ffmpegPath.clear();

    // The drive comes back: the item is opened again, with its edits.
    ASSERT_TRUE(QDir().rename(drive + QStringLiteral(".unplugged"), drive));
    ASSERT_TRUE(waitFor([this] { return window->aryMedias()[1]->isAvailable(); }));
    const LSMediaPtr back = window->aryMedias()[1];
    EXPECT_TRUE(back->isLoaded);
    EXPECT_NEAR(back->duration, 2.0, 0.1);
    EXPECT_EQ(back->strOutFileName, QStringLiteral("kept name"));
    EXPECT_DOUBLE_EQ(back->dTrimStart, 0.5);
    EXPECT_DOUBLE_EQ(back->dTrimLength, 1.0);
    EXPECT_FALSE(back->imgThumbnail.isNull());
}

TEST_F(SavedListFaults, AnItemWhoseOpeningStoppedTheProgramIsMarkedAndNotOpenedAgain)
{
    const QString folder = tmp.filePath(QStringLiteral("media"));
    const QString good = copyInto(folder, QStringLiteral("good.mp4"), TestMedia::videoWithAudio());
    const QString culprit = copyInto(folder, QStringLiteral("culprit.mp4"), TestMedia::videoWithAudio());
    launch();
    load({good, culprit});
    ASSERT_EQ(window->mediasCount(), 2);
    window->flushSavedList();
    window.reset();

    // What a crash while opening the second file at the last start leaves.
    ProbeGuard guard(store);
    {
        QFile marker(guard.markerPath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(culprit.toUtf8());
    }
    launch();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].message.contains(culprit));
    ASSERT_EQ(window->mediasCount(), 2);
    EXPECT_TRUE(window->aryMedias()[0]->isLoaded);
    const LSMediaPtr marked = window->aryMedias()[1];
    EXPECT_FALSE(marked->isAvailable());
    EXPECT_FALSE(marked->isLoaded) << "not opened again";
    EXPECT_FALSE(QFile::exists(guard.markerPath()));

    // It stays marked at the next start, without another alert.
    alerts.clear();
    launch();
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(window->mediasCount(), 2);
    EXPECT_FALSE(window->aryMedias()[1]->isAvailable());
    EXPECT_FALSE(window->aryMedias()[1]->isLoaded);
    EXPECT_FALSE(QFile::exists(guard.markerPath())) << "every open at start removes its marker";
}

TEST_F(SavedListFaults, AudioItemsShowTheirCoverOrTheAudioPictureAlsoAfterARelaunch)
{
    launch();
    load({TestMedia::audioWithCover(), TestMedia::audioOnly()});
    ASSERT_EQ(window->mediasCount(), 2);
    const QImage cover = window->aryMedias()[0]->imgThumbnail;
    ASSERT_FALSE(cover.isNull());
    EXPECT_NE(cover, LSMediaLoader::audioThumbnail());
    EXPECT_EQ(cover.size(), QSize(200, 200));
    EXPECT_EQ(window->aryMedias()[1]->imgThumbnail, LSMediaLoader::audioThumbnail());

    launch();
    ASSERT_EQ(window->mediasCount(), 2);
    EXPECT_EQ(window->aryMedias()[0]->imgThumbnail.size(), QSize(200, 200));
    const QImage plain = window->aryMedias()[1]->imgThumbnail;
    ASSERT_FALSE(plain.isNull());
    // The audio picture's transparent corner is still transparent, not black.
    EXPECT_TRUE(plain.hasAlphaChannel());
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0);
}

TEST_F(SavedListFaults, AListThatCannotBeReadIsReportedAndSetAsideNeverOverwritten)
{
    const QString list = store + QStringLiteral("/medialist.json");
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder", [&] { QDir().mkpath(list + QStringLiteral("/inside")); }, "is a folder"},
        {"a damaged file", [&] {
             QFile f(list);
             f.open(QIODevice::WriteOnly);
             f.write("{\"version\":1,\"items\":[{\"filePath\":");
         }, "is damaged"},
    };
    QDir().mkpath(store);
    QStringList asides;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        window.reset();
        c.make();
        launch();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts[0].message.contains(QLatin1String(c.reason))) << alerts[0].message.toStdString();
        // Set aside under a name of its own, named in the alert.
        QStringList now = QDir(store).entryList({QStringLiteral("medialist.json.unreadable*")},
                                                QDir::AllEntries | QDir::Hidden);
        ASSERT_EQ(now.size(), asides.size() + 1);
        for (const QString& name : now) {
            if (!asides.contains(name)) {
                EXPECT_TRUE(alerts[0].message.contains(name)) << alerts[0].message.toStdString();
                asides << name;
            }
        }
        // Saving now writes a new list beside what was set aside.
        load({TestMedia::audioOnly()});
        window->flushSavedList();
        EXPECT_EQ(savedItems(list).size(), 1);
        window.reset();
        QFile::remove(list);
    }
    EXPECT_TRUE(QFileInfo(store + QStringLiteral("/medialist.json.unreadable")).isDir()) << "the folder is kept";
}

}  // namespace
