// The main window after a killed run: the list is on disk before a load's
// alert waits for an answer, and the conversions the killed run left
// unfinished are offered again once the saved list is back, answered with
// real key presses on the alert.
#include "support/TestWait.h"
#include "App/UnfinishedConversions.h"
#include "Common/WindowController/MainWndController.h"
#include "Convert/ConversionJournal.h"
#include "Platform/AlertPanel.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UnfinishedConversionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FFMpegInit(); }
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // A window on the saved list in `folder`, its restore finished.
    std::unique_ptr<MainWndController> openWindow(bool restore)
    {
        auto window = std::make_unique<MainWndController>();
        window->show();
        window->enableListPersistence(tmp.filePath("data"), restore);
        TestSupport::waitUntil([&] { return !window->isLoading(); }, 120000);
        return window;
    }

    QTemporaryDir tmp;
};

} // namespace

TEST_F(UnfinishedConversionsTest, TheListIsOnDiskBeforeALoadsAlertWaitsForAnAnswer)
{
    auto window = openWindow(false);
    const QString list = window->savedListPath();
    const QString clip = TestMedia::videoWithAudio();
    QFile bad(tmp.filePath("broken.mp4"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not media");
    bad.close();

    QByteArray onDiskDuringAlert;
    int alerts = 0;
    TestSupport::AlertAnswers answers([&](const AlertRequest&) {
        ++alerts;
        // A kill now would leave this on disk.
        onDiskDuringAlert = readAll(list);
        return int(AlertDefaultReturn);
    });
    window->iCurInsertIndex = 0;
    window->loadMediasWithPaths({ clip, bad.fileName() });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return alerts == 1 && !window->isLoading(); }, 120000));
    EXPECT_TRUE(onDiskDuringAlert.contains(QFileInfo(clip).fileName().toUtf8())) << onDiskDuringAlert.toStdString();
}

TEST_F(UnfinishedConversionsTest, TheUnfinishedOnesAreOfferedOnceTheListIsBack)
{
    const QString clip = TestMedia::videoWithAudio();
    const QString song = TestMedia::audioOnly();
    {
        auto first = openWindow(false);
        first->iCurInsertIndex = 0;
        first->loadMediasWithPaths({ clip, song, clip });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !first->isLoading() && first->mediasCount() == 3; }, 120000));
        first->flushSavedList();
    }
    const QString data = tmp.filePath("data");

    const struct {
        const char* what;
        Qt::Key key;
        int converted;
    } cases[] = { { "Return converts them", Qt::Key_Return, 2 }, { "Escape leaves them", Qt::Key_Escape, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record of a run that was killed: the clip converting (half its
        // output written), the song waiting, and a file no longer there.
        QProcess gone;
        gone.start("true", {});
        ASSERT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        gone.waitForFinished();
        const QString half = tmp.filePath("half.mp4");
        QFile halfFile(half);
        ASSERT_TRUE(halfFile.open(QIODevice::WriteOnly));
        halfFile.write("half a file");
        halfFile.close();
        const QJsonArray jobs { QJsonObject { { "source", clip }, { "state", "converting" }, { "output", half } },
            QJsonObject { { "source", song }, { "state", "waiting" }, { "output", "" } },
            QJsonObject { { "source", tmp.filePath("gone.mp4") }, { "state", "waiting" }, { "output", "" } } };
        QFile record(QStringLiteral("%1/queue-trelvio-%2.json").arg(data).arg(pid));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(QJsonDocument(QJsonObject { { "program", "trelvio" }, { "pid", pid }, { "started", "1" },
                                                 { "jobs", jobs } })
                         .toJson());
        record.close();

        // The question is answered with a key press once it is shown.
        QString title;
        TestSupport::AlertAnswers answers([&](const AlertRequest& r) {
            title = r.title;
            return c.key;
        });
        const QList<ConversionJournal::Entry> entries = ConversionJournal::recover(data, "trelvio");
        EXPECT_FALSE(QFileInfo::exists(half)) << "the half-written output goes at the start";
        EXPECT_FALSE(QFileInfo::exists(record.fileName()));

        auto window = std::make_unique<MainWndController>();
        QList<LSMediaPtr> converted;
        bool convertCalled = false;
        UnfinishedConversions unfinished(entries, window.get(), [&](const QList<LSMediaPtr>& medias) {
            convertCalled = true;
            converted = medias;
        });
        window->show();
        window->enableListPersistence(data, true);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !title.isEmpty(); }, 120000));
        TestSupport::pumpEvents(200);
        EXPECT_EQ(title, "2 conversions did not finish. Convert them again?");
        EXPECT_EQ(window->mediasCount(), 3);
        EXPECT_EQ(convertCalled, c.converted > 0);
        ASSERT_EQ(converted.size(), c.converted);
        if (c.converted) {
            // The first item of the clip, and the song: the items themselves.
            EXPECT_EQ(converted[0].get(), window->aryMedias()[0].get());
            EXPECT_EQ(converted[1]->filePath, song);
        }
    }
}
