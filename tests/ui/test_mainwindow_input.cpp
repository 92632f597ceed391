// The main window driven by keys and clicks only: renaming a row in place
// (F2, a double click on the name, Return, Esc), Clear List and its question
// answered in the real message box, and the snapshot button that follows
// what the preview shows.
#include "Common/WindowController/MainWndController.h"
#include "Platform/AlertPanel.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Views/MainTableView.h"
#include "Views/ZKPlayerCtlWnd.h"
#include "Views/ZKTableCellView.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

LSMediaPtr fakeItem(const QString& name)
{
    auto m = LSMedia::mediaWithPath(QStringLiteral("/fake/%1.mp4").arg(name));
    m->strOutFileName = name;
    m->duration = 10;
    m->dTrimLength = 10;
    return m;
}

LSMediaPtr loadedItem(const QString& path, const QString& name)
{
    LSMediaPtr m = LSMedia::mediaWithPath(path);
    m->loadValuesSynchronously();
    m->strOutFileName = name;
    m->dTrimStart = m->startTime;
    m->dTrimLength = m->duration;
    return m;
}

class MainWindowInput : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }

    void SetUp() override
    {
        window = std::make_unique<MainWndController>(nullptr, false);
        window->services().desktop.soundOutput = false;
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitFor([this] { return window->isVisible(); }));
    }

    void TearDown() override
    {
        window.reset();
    }

    QStringList outNames() const
    {
        QStringList names;
        for (const LSMediaPtr& m : window->aryMedias())
            names << m->strOutFileName;
        return names;
    }

    MainTableView* list() const { return window->tbViewMedias(); }
    // The open editor (a closed one may wait for its deletion a while).
    QLineEdit* editor() const
    {
        for (QLineEdit* line : list()->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    }
    bool editing() const { return editor() && editor()->isVisible(); }
    QPoint namePoint(int row) const
    {
        return ZKTableCellView::titleRect(list()->visualRect(list()->model()->index(row, 0))).center();
    }

    // Clicks on the list's row to select it, as a person would.
    void clickRow(int row)
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, ZKTableCellView::thumbnailRect(rect).center());
    }

    std::unique_ptr<MainWndController> window;
};

}  // namespace

TEST_F(MainWindowInput, RenameWithF2KeepsWhatIsTypedAndReturnCommitsIt)
{
    window->setAryMedias({fakeItem(QStringLiteral("first")), fakeItem(QStringLiteral("second")),
                          fakeItem(QStringLiteral("third"))});
    clickRow(1);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_F2);
    ASSERT_TRUE(waitFor([this] { return editing(); }));
    EXPECT_EQ(editor()->text(), QStringLiteral("second"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("second"));

    // Typing replaces the selected name letter by letter; nothing is applied yet.
    QTest::keyClicks(editor(), QStringLiteral("holiday 2024"));
    EXPECT_EQ(editor()->text(), QStringLiteral("holiday 2024"));
    EXPECT_EQ(window->aryMedias()[1]->strOutFileName, QStringLiteral("second"));
    // A redraw of the row while typing (a thumbnail arriving) keeps the text.
    emit list()->model()->dataChanged(list()->model()->index(1, 0), list()->model()->index(1, 0));
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_EQ(editor()->text(), QStringLiteral("holiday 202"));

    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return !editing(); }));
    EXPECT_EQ(outNames(), (QStringList{"first", "holiday 202", "third"}));

    // Renaming again starts from the new name; a path is kept inside its folder.
    QTest::keyClick(list(), Qt::Key_F2);
    ASSERT_TRUE(waitFor([this] { return editing(); }));
    EXPECT_EQ(editor()->text(), QStringLiteral("holiday 202"));
    QTest::keyClicks(editor(), QStringLiteral("../../outside"));
    QTest::keyClick(editor(), Qt::Key_Enter);
    ASSERT_TRUE(waitFor([this] { return !editing(); }));
    EXPECT_EQ(window->aryMedias()[1]->strOutFileName, QStringLiteral("___.._outside"));

    // An emptied name changes nothing.
    QTest::keyClick(list(), Qt::Key_F2);
    ASSERT_TRUE(waitFor([this] { return editing(); }));
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_TRUE(editor()->text().isEmpty());
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return !editing(); }));
    EXPECT_EQ(window->aryMedias()[1]->strOutFileName, QStringLiteral("___.._outside"));
}

TEST_F(MainWindowInput, DoubleClickOnTheNameEditsItAndEscLeavesTheNameAlone)
{
    window->setAryMedias({fakeItem(QStringLiteral("first")), fakeItem(QStringLiteral("second"))});
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, namePoint(1));
    ASSERT_TRUE(waitFor([this] { return editing(); }));
    EXPECT_EQ(window->selectedRows(), QList<int>{1});
    EXPECT_EQ(editor()->text(), QStringLiteral("second"));
    // A double click on the name edits it; it does not start the preview.
    EXPECT_EQ(window->playbackState(), 0);

    QTest::keyClicks(editor(), QStringLiteral("never mind"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return !editing(); }));
    EXPECT_EQ(outNames(), (QStringList{"first", "second"}));

    // A double click on another row's name, then Return, renames that row.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, namePoint(0));
    ASSERT_TRUE(waitFor([this] { return editing(); }));
    EXPECT_EQ(window->selectedRows(), QList<int>{0});
    QTest::keyClicks(editor(), QStringLiteral("opening"));
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return !editing(); }));
    EXPECT_EQ(outNames(), (QStringList{"opening", "second"}));
}

TEST_F(MainWindowInput, ClearListAsksFirstAndKeepsTheListOnCancel)
{
    window->setAryMedias({fakeItem(QStringLiteral("a")), fakeItem(QStringLiteral("b")), fakeItem(QStringLiteral("c"))});
    QToolButton* clear = window->segmentButton(2);
    ASSERT_TRUE(clear->isEnabled());

    // Answers the question in the message box by clicking the button that says `pick`.
    QString asked;
    QString pick;
    TestSupport::AlertAnswers answers([&](const AlertRequest& r) {
        asked = r.title;
        if (r.alternateButton == pick)
            return int(AlertAlternateReturn);
        if (r.otherButton == pick)
            return int(AlertOtherReturn);
        EXPECT_EQ(r.defaultButton, pick);
        return int(AlertDefaultReturn);
    });

    pick = QStringLiteral("Cancel");
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&asked] { return !asked.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(asked, QStringLiteral("Clear the list?"));
    EXPECT_EQ(window->mediasCount(), 3);

    asked.clear();
    pick = QStringLiteral("Clear List");
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return window->mediasCount() == 0; }));
    EXPECT_EQ(asked, QStringLiteral("Clear the list?"));
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(MainWindowInput, SnapshotButtonIsEnabledOnlyWhileAPictureIsShown)
{
    const QString clip = TestMedia::make(QStringLiteral("snapshot_state_2s.mp4"),
                                         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=2", "-c:v",
                                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    window->setAryMedias({loadedItem(clip, QStringLiteral("video")),
                          loadedItem(TestMedia::audioOnly(), QStringLiteral("song"))});
    QToolButton* snapshot = window->btnSnapShot();
    QToolButton* panelSnapshot = window->playerCtlWnd()->btnSnapShotFull();

    // Items, but nothing in the preview: no snapshot.
    EXPECT_EQ(window->boxPlayerContent(), window->playerStopedView());
    EXPECT_FALSE(snapshot->isEnabled());
    EXPECT_FALSE(panelSnapshot->isEnabled());

    // The play button shows the video: a snapshot can be taken, paused too.
    QTest::mouseClick(window->btnPlayPause(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return window->playbackState() == 1; }));
    EXPECT_TRUE(snapshot->isEnabled());
    EXPECT_TRUE(panelSnapshot->isEnabled());
    QTest::mouseClick(window->btnPlayPause(), Qt::LeftButton);
    EXPECT_EQ(window->playbackState(), 2);
    EXPECT_TRUE(snapshot->isEnabled());

    // Sound only: the preview follows the selection and offers nothing to take.
    clickRow(1);
    ASSERT_TRUE(waitFor([this] { return window->pMedia() == window->aryMedias()[1]; }));
    EXPECT_EQ(window->playbackState(), 1);
    EXPECT_FALSE(snapshot->isEnabled());
    EXPECT_FALSE(panelSnapshot->isEnabled());
    QTest::mouseClick(window->btnPlayPause(), Qt::LeftButton);
    EXPECT_EQ(window->playbackState(), 2);

    // Back to the video, played to its end: the stopped picture and no snapshot.
    clickRow(0);
    ASSERT_TRUE(waitFor([this] { return window->pMedia() == window->aryMedias()[0] && window->playbackState() == 1; }));
    EXPECT_TRUE(snapshot->isEnabled());
    ASSERT_TRUE(waitFor([this] { return window->boxPlayerContent() == window->playerStopedView(); }, 120000));
    EXPECT_FALSE(snapshot->isEnabled());
    EXPECT_FALSE(panelSnapshot->isEnabled());
}
