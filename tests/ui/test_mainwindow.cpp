// The main window driven as a user would: loading files and folders, the
// failure alert, unique names, cancel, delete, clear, rename, reordering by
// drag, file drops, the status line, the panels' hooks, the convert and
// edit actions, quitting, the saved list and the hand-over of a second launch.
#include "support/AlertAnswers.h"
#include "support/OpenedUrls.h"
#include "support/FakeFfmpeg.h"
#include "support/TestWait.h"
#include "App/AppController.h"
#include "App/AppInstanceChannel.h"
#include "App/MacAppHelper.h"
#include "App/RADavuraMacAppDelegate.h"
#include "Common/WindowController/ConvertWndCtl.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/ZKLoadingWndCtl.h"
#include "Common/WindowController/ZKMediaInfoWndCtl.h"
#include "Online/WebActions.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/JKDropInTipsView.h"
#include "Views/MainTableView.h"
#include "Views/VQMediaInfoViewCtl.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "Views/ZKConvertItemCell.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"
#include "support/TestMedia.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Waits for done with a 120 s default.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

// Sends the press and the release straight to the widget, synchronously, with no modifiers.
void keyClick(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// An item that was never opened, for the list operations.
LSMediaPtr fakeItem(const QString& name, double duration = 10)
{
    // The path is never opened; only the fields set here are filled in.
    auto m = LSMedia::mediaWithPath(QStringLiteral("/fake/%1.mp4").arg(name));
    m->strOutFileName = name;
    m->duration = duration;
    // The trim covers the whole duration.
    m->dTrimLength = duration;
    return m;
}

class MainWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FFMpegInit(); }

    // Every alert request is stored whole and answered with the current value of answer. Tests
    // change that value between steps.
    void SetUp() override
    {
        alerts.clear();
        answers.emplace([this](const AlertRequest& r) {
            alerts << r;
            return answer;
        });
        opened.clear();
        // Output folders and default profiles are cleared, so each test starts from the built-in
        // values.
        UserDefaults& d = UserDefaults::standardUserDefaults();
        for (const QString& key : {AppVideoOutputFolderKey, AppAudioOutputFolderKey, AppDefaultVideoCodecNameKey1,
                                   AppDefaultAudioCodecNameKey1})
            d.removeObjectForKey(key);
        window = std::make_unique<MainWndController>();
        window->show();
        ASSERT_TRUE(waitFor([this] { return window->isVisible(); }));
    }

    void TearDown() override
    {
        window.reset();
        answers.reset();
    }

    // Sets the insert row, then loads. The paths go in at index, and the helper returns when
    // loading has ended, or stops the test after 120 s.
    void load(const QStringList& paths, int index = 0)
    {
        window->iCurInsertIndex = index;
        window->loadMediasWithPaths(paths);
        ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    }

    QStringList outNames() const
    {
        QStringList names;
        for (const LSMediaPtr& m : window->aryMedias())
            names << m->strOutFileName;
        return names;
    }

    // Items named "0" to "n-1" in order, so outNames shows any reordering directly.
    void setFakeList(int n)
    {
        QList<LSMediaPtr> items;
        for (int i = 0; i < n; ++i)
            items << fakeItem(QString::number(i));
        window->setAryMedias(items);
    }

    // A folder of copies with the given names (copied from real clips).
    QString folderWith(const QList<std::pair<QString, QString>>& files)
    {
        // Copies into tmp, creating any subfolder in the name first. The returned path is tmp
        // itself, so files from earlier calls in the same test are in it too.
        for (const auto& [name, source] : files) {
            const QString target = tmp.filePath(name);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(source, target);
        }
        return tmp.path();
    }

    std::unique_ptr<MainWndController> window;
    QList<AlertRequest> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
    TestSupport::OpenedUrls openedUrls;
    // A reference into the recorder, so opened is the list of URLs it has collected.
    QList<QUrl>& opened = openedUrls.urls;
    // The answer given to the next alert. Tests set it before the step that raises one.
    int answer = AlertDefaultReturn;
    // One folder per test, removed when the fixture is destroyed.
    QTemporaryDir tmp;
};

}  // namespace

TEST_F(MainWindow, EmptyListDisablesWhatNeedsItemsButImport)
{
    EXPECT_TRUE(window->lblBottomInfo()->text().isEmpty());
    // With an empty list, segment 0 and add/remove button 0 work; segments 1 to 3 and the second
    // add/remove button do not.
    EXPECT_TRUE(window->segmentButton(0)->isEnabled());
    EXPECT_TRUE(window->segAddRemoveButton(0)->isEnabled());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(window->segmentButton(i)->isEnabled()) << i;
    EXPECT_FALSE(window->segAddRemoveButton(1)->isEnabled());
    for (QAction* a : {window->tbFileInfo(), window->tbStartConvert(), window->tbEditMedia(), window->tbActions()})
        EXPECT_FALSE(a->isEnabled());
    for (QWidget* b : window->playerButtons())
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(window->tbViewMedias()->dropTipView()->isVisible());
    EXPECT_EQ(MainWndController::sharedMainWndController(), window.get());
    EXPECT_EQ(window->btnConvert()->toolTip(), QStringLiteral("Start Convert"));
}

TEST_F(MainWindow, LoadingClipsAndAFolderSelectsRowZeroAndSumsDurations)
{
    const QString video = TestMedia::videoWithAudio();
    const QString audio = TestMedia::audioOnly();
    // A clip one level down, a clip with an upper-case extension, and a text file.
    const QString folder = folderWith({{QStringLiteral("sub/a.mp4"), video},
                                       {QStringLiteral("b.MOV"), video},
                                       {QStringLiteral("notes.txt"), TestMedia::nonMedia()}});
    QStringList trusted;
    // The hook records each folder passed to it.
    window->setTrustedFolderHook([&trusted](const QString& f) { trusted << f; });

    load({video, audio});
    ASSERT_EQ(window->mediasCount(), 2);
    EXPECT_EQ(window->selectedRows(), QList<int>{0});
    EXPECT_EQ(window->selectedItem(), window->aryMedias()[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(window->segmentButton(i)->isEnabled());
    EXPECT_FALSE(window->tbViewMedias()->dropTipView()->isVisible());

    // The folder is loaded at row 2, after the first two items. The order of its files is not
    // pinned, so their names are sorted before comparing.
    load({folder}, 2);
    ASSERT_EQ(window->mediasCount(), 4);
    QStringList folderFiles;
    for (int i = 2; i < 4; ++i)
        folderFiles << QFileInfo(window->aryMedias()[i]->filePath).fileName();
    folderFiles.sort();
    EXPECT_EQ(folderFiles, (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.MOV")}));
    // The folder reaches the hook once, and its text file raises no alert.
    EXPECT_EQ(trusted, QStringList{folder});
    EXPECT_TRUE(alerts.isEmpty());

    double total = 0;
    for (const LSMediaPtr& m : window->aryMedias())
        total += m->duration;
    // The status line counts the four items and the sum of their durations.
    EXPECT_EQ(window->lblBottomInfo()->text(), MainWndController::statusBarInfoText(4, total));
    EXPECT_TRUE(window->lblBottomInfo()->text().contains(GlobalFun::getTimeStringBySecond(total)));
    EXPECT_TRUE(window->lblBottomInfo()->text().contains(QStringLiteral("4")));
}

TEST_F(MainWindow, StatusLineSumsFullDurationsWhateverTheTrim)
{
    // The sum is 3600 + 75.5 = 3675.5 s, one hour, one minute and 15.5 seconds, shown as 01:01:15.
    // The first item's 10-second trim does not change it.
    QList<LSMediaPtr> items{fakeItem(QStringLiteral("a"), 3600), fakeItem(QStringLiteral("b"), 75.5)};
    items[0]->dTrimLength = 10;
    window->setAryMedias(items);
    EXPECT_EQ(window->lblBottomInfo()->text(), MainWndController::statusBarInfoText(2, 3675.5));
    EXPECT_EQ(MainWndController::statusBarInfoText(2, 3675.5), QStringLiteral("2 item(s), total duration 01:01:15"));
}

TEST_F(MainWindow, CorruptFileAmongThreeGivesOneAlertNamingIt)
{
    const QString folder = folderWith({{QStringLiteral("broken clip.mp4"), TestMedia::nonMedia()}});
    // The broken file sits between two good ones; only the good ones are added.
    load({TestMedia::videoWithAudio(), folder + QStringLiteral("/broken clip.mp4"), TestMedia::audioOnly()});
    EXPECT_EQ(window->mediasCount(), 2);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Following file(s) load failed!"));
    // The file, then why it failed.
    EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("broken clip.mp4: "))) << alerts[0].message.toStdString();
    // Exactly one newline in the message, for the single failed file.
    EXPECT_EQ(alerts[0].message.count('\n'), 1);
    // The alert belongs to the main window.
    EXPECT_EQ(alerts[0].window, window.get());
}

TEST_F(MainWindow, SameFileInThreeLoadsGetsUniqueNames)
{
    const QString folder = folderWith({{QStringLiteral("clip.mp4"), TestMedia::videoWithAudio()}});
    const QString clip = folder + QStringLiteral("/clip.mp4");
    // Each load goes in at row 0, so the newest copy is on top and the earlier names stay as they
    // were. The list reads clip(2), clip(1), clip from the top.
    load({clip});
    load({clip});
    load({clip});
    EXPECT_EQ(outNames(), (QStringList{QStringLiteral("clip(2)"), QStringLiteral("clip(1)"), QStringLiteral("clip")}));
    // Items of one load are not compared with each other.
    window->clearLibraryDown();
    load({clip, clip});
    EXPECT_EQ(outNames(), (QStringList{QStringLiteral("clip"), QStringLiteral("clip")}));
}

TEST_F(MainWindow, EmptySelectionClosesTheSheetAndAddsNothing)
{
    // An empty list still goes through the loading sheet, which must close without adding
    // anything.
    window->loadMediasWithPaths({});
    EXPECT_TRUE(waitFor([this] { return !window->isLoading() && !window->loadWndCtl()->isVisible(); }));
    EXPECT_EQ(window->mediasCount(), 0);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(MainWindow, UnreadablePathsAreSkipped)
{
    // The missing path is dropped without an alert, unlike files that exist but fail to open.
    load({QStringLiteral("/nonexistent/missing.mp4"), TestMedia::videoWithAudio()});
    EXPECT_EQ(window->mediasCount(), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(MainWindow, CancelWhileTheSecondOfFiveOpensAddsTwo)
{
    const QString video = TestMedia::videoWithAudio();
    // The configurator receives the window's loader, so the hook below is installed on the loader
    // that runs this load.
    window->setLoaderConfigurator([this](LSMediaLoader& loader) {
        loader.setWillLoadItemHook([this](int index) {
            if (index != 1)
                return;
            // The user presses Cancel on the sheet while item 1 is opened.
            QPushButton* cancel = window->loadWndCtl()->cancelButton();
            // The hook runs on a loading thread. BlockingQueuedConnection runs the click on the
            // button's thread and waits for it, so the cancel is in place before item 1 is opened.
            QMetaObject::invokeMethod(cancel, [cancel] { cancel->click(); }, Qt::BlockingQueuedConnection);
        });
    });
    window->loadMediasWithPaths({video, video, video, video, video});
    // The sheet is visible as soon as loading starts.
    EXPECT_TRUE(window->loadWndCtl()->isVisible());
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    // Items 0 and 1 are kept, as in Loading.CancelKeepsTheItemsUpToTheOneInProgress, and the sheet
    // closes.
    EXPECT_EQ(window->mediasCount(), 2);
    EXPECT_FALSE(window->loadWndCtl()->isVisible());
}

TEST_F(MainWindow, CancelAfterAFailureInsertsOnlyTheFilesThatOpened)
{
    const QString video = TestMedia::videoWithAudio();
    const QString bad = TestMedia::nonMedia();
    window->setLoaderConfigurator([this](LSMediaLoader& loader) {
        loader.setWillLoadItemHook([this](int index) {
            if (index == 2) {
                QPushButton* cancel = window->loadWndCtl()->cancelButton();
                QMetaObject::invokeMethod(cancel, [cancel] { cancel->click(); }, Qt::BlockingQueuedConnection);
            }
        });
    });
    // Item 0 fails and item 1 opens; the cancel arrives while item 2 opens. Items 1 and 2 are
    // inserted, and the one failure is still reported.
    load({bad, video, video, video});
    ASSERT_EQ(window->mediasCount(), 2);
    for (const LSMediaPtr& m : window->aryMedias())
        EXPECT_TRUE(m->isLoaded);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].message.startsWith(QFileInfo(bad).fileName() + QStringLiteral(": ")))
        << alerts[0].message.toStdString();
    EXPECT_EQ(alerts[0].message.count('\n'), 1);
}

TEST_F(MainWindow, DeleteRemovesAllSelectedRowsAndNothingWithoutSelection)
{
    setFakeList(5);
    QItemSelectionModel* sel = window->tbViewMedias()->selectionModel();
    sel->clearSelection();
    // Rows 1 and 3 are selected together, so one delete removes both.
    sel->select(window->tbViewMedias()->model()->index(1, 0), QItemSelectionModel::Select);
    sel->select(window->tbViewMedias()->model()->index(3, 0), QItemSelectionModel::Select);
    window->deleteDown();
    EXPECT_EQ(outNames(), (QStringList{"0", "2", "4"}));
    // After a content change some row is selected.
    EXPECT_FALSE(window->selectedRows().isEmpty());

    sel->clearSelection();
    // With nothing selected, deleteDown leaves the list as it was.
    window->deleteDown();
    EXPECT_EQ(window->mediasCount(), 3);

    // The Delete key of the list.
    window->selectMediaAtIndex(0);
    window->tbViewMedias()->setFocus();
    keyClick(window->tbViewMedias(), Qt::Key_Delete);
    EXPECT_EQ(outNames(), (QStringList{"2", "4"}));

    // Clearing empties the status line, shows the drop tip again and disables the segments.
    window->clearLibraryDown();
    EXPECT_EQ(window->mediasCount(), 0);
    EXPECT_TRUE(window->lblBottomInfo()->text().isEmpty());
    EXPECT_TRUE(window->tbViewMedias()->dropTipView()->isVisible());
    EXPECT_FALSE(window->segmentButton(1)->isEnabled());
}

TEST_F(MainWindow, RenameInPlaceSetsTheOutputName)
{
    setFakeList(3);
    window->selectMediaAtIndex(1);
    // renameDown opens an editor in the list's viewport with the whole current name selected.
    window->renameDown();
    QPointer<QLineEdit> editor = window->tbViewMedias()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("1"));
    // An emptied title leaves the output name alone.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitFor([editor] { return !editor || !editor->isVisible(); }));
    EXPECT_EQ(window->aryMedias()[1]->strOutFileName, QStringLiteral("1"));
    // Each pass opens the editor again and takes a visible one, because a finished editor may
    // still be a child of the viewport. The second pair pins how a typed name holding path
    // separators is stored.
    for (const auto& [typed, expected] : {std::pair{"holiday", "holiday"}, std::pair{"../../outside", "___.._outside"}}) {
        window->renameDown();
        QPointer<QLineEdit> open;
        // If several visible line edits are found, the last one in the list is used.
        ASSERT_TRUE(waitFor([this, &open] {
            for (QLineEdit* line : window->tbViewMedias()->viewport()->findChildren<QLineEdit*>())
                if (line->isVisible())
                    open = line;
            return open != nullptr;
        }));
        QTest::keyClicks(open, QString::fromUtf8(typed));
        QTest::keyClick(open, Qt::Key_Return);
        ASSERT_TRUE(waitFor([open] { return !open || !open->isVisible(); }));
        EXPECT_EQ(window->aryMedias()[1]->strOutFileName, QString::fromUtf8(expected));
    }
}

TEST_F(MainWindow, RevealShowsTheSelectedFile)
{
    load({TestMedia::videoWithAudio()});
    window->revealFinderDown();
    // Without a file manager on the bus the folder opens.
    ASSERT_EQ(opened.size(), 1);
    // The URL opened is the folder that holds the file.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QFileInfo(TestMedia::videoWithAudio()).absolutePath()));
}

TEST_F(MainWindow, DragReorderMovesTheBlockBeforeTheDropRow)
{
    struct Case
    {
        QList<int> dragged;
        int row;
        QStringList order;
        QList<int> selected;
    };
    // Five rows "0" to "4". The dragged rows move, in their order, in front of the item that was
    // at the drop row, and dropping at 5 puts them at the end. For example, {0, 1} at 4 leaves 2,
    // 3, 4, and the block goes before "4": 2, 3, 0, 1, 4, with rows 2 and 3 selected.
    const QList<Case> cases = {
        {{0, 1}, 4, {"2", "3", "0", "1", "4"}, {2, 3}},
        {{4}, 1, {"0", "4", "1", "2", "3"}, {1}},
        {{0, 4}, 2, {"1", "0", "4", "2", "3"}, {1, 2}},
        {{1, 3}, 5, {"0", "2", "4", "1", "3"}, {3, 4}},
        {{2}, 0, {"2", "0", "1", "3", "4"}, {0}},
    };
    for (const Case& c : cases) {
        setFakeList(5);
        // The unique_ptr owns and frees the mime data that tableViewWriteRows returns.
        std::unique_ptr<QMimeData> data(window->tableViewWriteRows(window->tbViewMedias(), c.dragged));
        // A drop that moves rows is validated as a copy action, then accepted.
        EXPECT_EQ(window->tableViewValidateDrop(window->tbViewMedias(), data.get(), c.row, LSDropOperation::Above),
                  Qt::CopyAction);
        EXPECT_TRUE(window->tableViewAcceptDrop(window->tbViewMedias(), data.get(), c.row, LSDropOperation::Above));
        EXPECT_EQ(outNames(), c.order);
        EXPECT_EQ(window->selectedRows(), c.selected);
    }
}

TEST_F(MainWindow, DragReorderRefusesDropsThatWouldNotMove)
{
    struct Case
    {
        QList<int> dragged;
        int row;
        LSDropOperation op;
    };
    const QList<Case> cases = {
        {{1, 2}, 3, LSDropOperation::Above},   // directly below the last dragged row
        {{1, 2}, 2, LSDropOperation::Above},   // onto a dragged row's position
        {{1, 2}, 1, LSDropOperation::Above},
        {{0}, 3, LSDropOperation::On},          // onto a row
        {{}, 3, LSDropOperation::Above},        // nothing dragged
    };
    // Each case starts from a fresh list and must leave its order untouched.
    for (const Case& c : cases) {
        setFakeList(5);
        std::unique_ptr<QMimeData> data(window->tableViewWriteRows(window->tbViewMedias(), c.dragged));
        EXPECT_FALSE(window->tableViewAcceptDrop(window->tbViewMedias(), data.get(), c.row, c.op));
        EXPECT_EQ(outNames(), (QStringList{"0", "1", "2", "3", "4"}));
    }
    std::unique_ptr<QMimeData> data(window->tableViewWriteRows(window->tbViewMedias(), {0}));
    // A drop onto a row is already refused at validation.
    EXPECT_EQ(window->tableViewValidateDrop(window->tbViewMedias(), data.get(), 2, LSDropOperation::On),
              Qt::IgnoreAction);
    QMimeData text;
    // Mime data holding only text is neither a row drag nor a file drop.
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(window->tableViewAcceptDrop(window->tbViewMedias(), &text, 2, LSDropOperation::Above));
}

TEST_F(MainWindow, DroppingFilesBetweenRowsInsertsThemThere)
{
    setFakeList(5);
    const QString video = TestMedia::videoWithAudio();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(video), QUrl::fromLocalFile(TestMedia::audioOnly())});
    // Files dropped onto a row are refused; dropped between rows they are accepted.
    EXPECT_FALSE(window->tableViewAcceptDrop(window->tbViewMedias(), &data, 2, LSDropOperation::On));
    EXPECT_EQ(window->tableViewValidateDrop(window->tbViewMedias(), &data, 3, LSDropOperation::Above), Qt::CopyAction);
    // The drop tip is highlighted while a valid drop hovers, and the highlight is cleared once the
    // drop is accepted.
    EXPECT_TRUE(window->tbViewMedias()->dropTipView()->isHighlighted());
    EXPECT_TRUE(window->tableViewAcceptDrop(window->tbViewMedias(), &data, 3, LSDropOperation::Above));
    EXPECT_FALSE(window->tbViewMedias()->dropTipView()->isHighlighted());
    // The files land at rows 3 and 4, and the item that was at row 3 moves to row 5.
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    ASSERT_EQ(window->mediasCount(), 7);
    EXPECT_EQ(window->aryMedias()[3]->filePath, video);
    EXPECT_EQ(window->aryMedias()[4]->filePath, TestMedia::audioOnly());
    EXPECT_EQ(window->aryMedias()[5]->strOutFileName, QStringLiteral("3"));
}

TEST_F(MainWindow, FileDropEventsOnTheListLoadAtTheDropRow)
{
    setFakeList(3);
    MainTableView* list = window->tbViewMedias();
    const QRect row1 = list->visualRect(list->model()->index(1, 0));
    // A point 3 px below row 1's top edge counts as above row 1, not on it.
    const QPoint between(row1.center().x(), row1.top() + 3);   // the top edge of row 1
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(TestMedia::videoWithAudio())});
    // Enter, move and drop are sent straight to the viewport, where a real drag delivers them.
    QDragEnterEvent enter(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    ASSERT_EQ(window->mediasCount(), 4);
    // The new file is at row 1, ahead of the item that was there.
    EXPECT_EQ(window->aryMedias()[1]->filePath, TestMedia::videoWithAudio());

    // Onto the middle of a row: refused.
    const QPoint onto = list->visualRect(list->model()->index(0, 0)).center();
    QDragMoveEvent moveOnto(onto, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &moveOnto);
    EXPECT_FALSE(moveOnto.isAccepted());
}

TEST_F(MainWindow, NextAndPreviousWrapAround)
{
    setFakeList(4);
    window->selectMediaAtIndex(3);
    // Next from the last row goes to row 0, and previous from row 0 goes to the last row.
    window->formatWndNextDown();
    EXPECT_EQ(window->selectedRows(), QList<int>{0});
    window->formatWndPrevDown();
    EXPECT_EQ(window->selectedRows(), QList<int>{3});
    window->formatWndPrevDown();
    EXPECT_EQ(window->selectedRows(), QList<int>{2});
}

TEST_F(MainWindow, RightClickKeepsOrReplacesTheSelection)
{
    setFakeList(4);
    MainTableView* list = window->tbViewMedias();
    QItemSelectionModel* sel = list->selectionModel();
    sel->clearSelection();
    sel->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    sel->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    // Right-clicking a selected row keeps the multi-selection. Right-clicking an unselected row
    // selects that row alone. Both get the actions menu.
    EXPECT_EQ(list->menuForEvent(list->visualRect(list->model()->index(1, 0)).center()), window->actionsMenu());
    EXPECT_EQ(window->selectedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(list->menuForEvent(list->visualRect(list->model()->index(3, 0)).center()), window->actionsMenu());
    EXPECT_EQ(window->selectedRows(), QList<int>{3});
}

TEST_F(MainWindow, PanelsAreToldTheSelection)
{
    QList<LSMediaPtr> shownInPanel;
    QList<LSMediaPtr> shownInInfo;
    int focusRequests = 0;
    int saves = 0;
    SettingsPanelHooks hooks;
    hooks.flushWithMedia = [&](const LSMediaPtr& m) { shownInPanel << m; };
    hooks.focusOnFmtPopUpButton = [&] { ++focusRequests; };
    hooks.saveSettinsToDefaults = [&] { ++saves; };
    auto* panel = new QWidget;
    window->setSettingsPanel(panel, hooks);
    auto* info = new QWidget;
    window->setInfoView(info, [&](const LSMediaPtr& m) { shownInInfo << m; });
    // The panel is reparented into the format area, and the info view into the info host.
    EXPECT_EQ(panel->parentWidget(), window->fmtBgView());
    EXPECT_EQ(info->parentWidget(), window->infoHostView());
    ASSERT_FALSE(shownInPanel.isEmpty());
    // Installing the panel flushes it at once. With no items, the media it gets is null.
    EXPECT_EQ(shownInPanel.last(), nullptr);

    QList<QList<LSMediaPtr>> selections;
    // selectionDidChange carries the current item and the whole selection; only the selection is
    // kept here.
    QObject::connect(window.get(), &MainWndController::selectionDidChange,
                     [&](const LSMediaPtr&, const QList<LSMediaPtr>& s) { selections << s; });
    // A new list selects row 0, and the panel and info view both follow it.
    setFakeList(3);
    EXPECT_EQ(shownInPanel.last(), window->aryMedias()[0]);
    EXPECT_EQ(shownInInfo.last(), window->aryMedias()[0]);
    window->selectMediaAtIndex(2);
    EXPECT_EQ(shownInPanel.last(), window->aryMedias()[2]);
    EXPECT_EQ(shownInInfo.last(), window->aryMedias()[2]);
    ASSERT_FALSE(selections.isEmpty());
    EXPECT_EQ(selections.last(), QList<LSMediaPtr>{window->aryMedias()[2]});

    // The row's format button selects its row and opens the format pop-up.
    window->zkTableCellViewDidClickFmtBtn(nullptr, 1);
    EXPECT_EQ(window->selectedRows(), QList<int>{1});
    EXPECT_EQ(focusRequests, 1);

    // Closing the window saves the panel's settings once.
    window->close();
    EXPECT_EQ(saves, 1);
}

TEST_F(MainWindow, MoreInfoOpensOneWindowThatFollowsTheItem)
{
    auto* panel = qobject_cast<ZKFmtSettingsViewCtl*>(window->settingViewCtl());
    ASSERT_NE(panel, nullptr);
    setFakeList(2);
    // The custom format menu shows the panel's More Info button. No info window exists until that
    // button is clicked.
    window->didClickMenuCustomFmt();
    ASSERT_TRUE(waitFor([panel] { return panel->btnMoreInfo->isVisible(); }));
    EXPECT_EQ(window->mediaInfoWndCtl(), nullptr);
    QTest::mouseClick(panel->btnMoreInfo, Qt::LeftButton);
    ZKMediaInfoWndCtl* info = window->mediaInfoWndCtl();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->infoViewCtl()->media(), window->aryMedias()[0]);
    // The open info window follows the selection.
    window->selectMediaAtIndex(1);
    EXPECT_EQ(info->infoViewCtl()->media(), window->aryMedias()[1]);
    info->close();
    // After the window is closed, a second click shows the same window again rather than making a
    // new one.
    QTest::mouseClick(panel->btnMoreInfo, Qt::LeftButton);
    EXPECT_EQ(window->mediaInfoWndCtl(), info);
    EXPECT_TRUE(info->isVisible());
}

TEST_F(MainWindow, ImportPanelLoadsTheChosenFilesAtTheTop)
{
    setFakeList(2);
    window->importMediaDown();
    QFileDialog* panel = window->importPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // The signal is emitted directly, as if the user had chosen the file. The file goes in at row
    // 0, above the two existing items.
    emit panel->filesSelected({TestMedia::audioOnly()});
    panel->close();
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    ASSERT_EQ(window->mediasCount(), 3);
    EXPECT_EQ(window->aryMedias()[0]->filePath, TestMedia::audioOnly());
    EXPECT_EQ(window->aryMedias()[0]->mediaType, 1);
}

TEST_F(MainWindow, ConvertAndEditActionsFollowTheList)
{
    AppController app;
    app.setMainWndController(window.get());
    int converts = 0;
    QList<int> edits;
    // The hooks record each convert and edit request the app passes on.
    app.setConvertQueueHook([&](MainWndController* main) {
        EXPECT_EQ(main, window.get());
        ++converts;
    });
    app.setEditWindowHook([&](MainWndController*, int row) { edits << row; });

    EXPECT_FALSE(window->convertMenuItem()->isEnabled());
    EXPECT_FALSE(window->trimMenuItem()->isEnabled());
    // With an empty list the menu items are off, and both actions reach neither hook.
    app.convertDown();
    app.trimDown();
    EXPECT_EQ(converts, 0);
    EXPECT_TRUE(edits.isEmpty());

    setFakeList(3);
    EXPECT_TRUE(window->convertMenuItem()->isEnabled());
    EXPECT_TRUE(window->trimMenuItem()->isEnabled());
    window->selectMediaAtIndex(2);
    // The edit action passes the selected row, 2.
    window->tbEditMedia()->trigger();
    EXPECT_EQ(edits, QList<int>{2});
    window->btnConvert()->click();
    EXPECT_EQ(converts, 1);
}

TEST_F(MainWindow, ConvertHandsTheWholeListToTheQueueWindow)
{
    AppController app;
    app.setMainWndController(window.get());
    UserDefaults& d = UserDefaults::standardUserDefaults();
    const QString out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Both output folders point at one writable folder.
    d.setString(out, AppAudioOutputFolderKey);
    d.setString(out, AppVideoOutputFolderKey);
    load({TestMedia::audioOnly()});
    // The panel shows the selected item again once the run is over.
    QList<LSMediaPtr> shown;
    SettingsPanelHooks hooks;
    hooks.flushWithMedia = [&shown](const LSMediaPtr& m) { shown << m; };
    // The panel is installed after the load, and shown is cleared just before the wait, so it
    // counts only the refresh at the end of the run.
    window->setSettingsPanel(new QWidget, hooks);
    window->selectMediaAtIndex(0);
    window->tbStartConvert()->trigger();
    ConvertWndCtl* queue = ConvertWndCtl::existingConvertWndCtl();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->isVisible());
    EXPECT_EQ(queue->parentWidget(), window.get());
    shown.clear();
    // The run ends with the item finished and a file written into out.
    ASSERT_TRUE(waitFor([queue] { return !queue->isRunning(); }));
    EXPECT_EQ(window->aryMedias()[0]->cvtState(), CvtStateFinished);
    EXPECT_FALSE(QDir(out).entryList(QDir::Files).isEmpty());
    // The panel is flushed exactly once after the run, with the selected item.
    EXPECT_EQ(shown, QList<LSMediaPtr>{window->aryMedias()[0]});
}

TEST_F(MainWindow, AboutWindowIsMadeOnceWithTheWebsiteLink)
{
    AppController app;
    app.setMainWndController(window.get());
    window->aboutMenuItem()->trigger();
    ZKAboutWndCtl* about = app.wndCtlAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->websiteURL(), WebActions::aboutPageURL());
    EXPECT_TRUE(about->window()->isVisible());
    // A second request reuses the window the first one made.
    app.aboutDown();
    EXPECT_EQ(app.wndCtlAbout(), about);
}

TEST_F(MainWindow, ConvertReplacesFoldersThatCannotBeWritten)
{
    AppController app;
    app.setMainWndController(window.get());
    setFakeList(1);
    UserDefaults& d = UserDefaults::standardUserDefaults();
    const QString audioFolder = tmp.filePath(QStringLiteral("audio out"));
    QDir().mkpath(audioFolder);
    // The stored video folder does not exist; the audio folder exists and can be written.
    d.setString(tmp.filePath(QStringLiteral("gone")), AppVideoOutputFolderKey);
    d.setString(audioFolder, AppAudioOutputFolderKey);
    app.convertDown();
    // The missing video folder is replaced by the default, which is stored, shown in the label's
    // tooltip and created. The audio folder is left alone.
    EXPECT_EQ(d.stringForKey(AppVideoOutputFolderKey), GlobalResources::defaultVideoPath());
    EXPECT_EQ(window->lblVOutputFolder()->toolTip(), GlobalResources::defaultVideoPath());
    EXPECT_TRUE(QFileInfo(GlobalResources::defaultVideoPath()).isDir());
    EXPECT_EQ(d.stringForKey(AppAudioOutputFolderKey), audioFolder);

    // The audio folder on its own: a folder without write permission.
    QFile::setPermissions(audioFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The folder is made read-only for its owner. Whether convert then replaces it depends on
    // whether this user can still write there, so the expectation follows isWritableFolder.
    const bool writable = AppController::isWritableFolder(audioFolder);   // root may write anyway
    app.convertDown();
    EXPECT_EQ(d.stringForKey(AppAudioOutputFolderKey), writable ? audioFolder : GlobalResources::defaultAudioPath());
    // Write permission is restored so tmp can be removed, then the audio folder is set to a path
    // that does not exist.
    QFile::setPermissions(audioFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    d.setString(tmp.filePath(QStringLiteral("missing audio")), AppAudioOutputFolderKey);
    app.convertDown();
    EXPECT_EQ(d.stringForKey(AppAudioOutputFolderKey), GlobalResources::defaultAudioPath());
    EXPECT_EQ(window->lblAOutputFolder()->toolTip(), GlobalResources::defaultAudioPath());
}

TEST_F(MainWindow, QuitAsksOnlyWhileConversionsRemain)
{
    AppController app;
    app.setMainWndController(window.get());
    MacAppHelper helper;
    helper.setMainWnd(window.get());
    RADavuraMacAppDelegate delegate(&app, &helper);
    int pending = 0;
    // The hook supplies the number of unfinished conversions.
    delegate.setPendingConversionsHook([&pending] { return pending; });
    // With none pending, quitting goes ahead without an alert.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_TRUE(alerts.isEmpty());
    pending = 1;
    // Answering Cancel keeps the app running. The single alert offers OK and Cancel.
    answer = AlertAlternateReturn;
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Alert"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Some task is not completed! Sure to quit?"));
    EXPECT_EQ(alerts[0].defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(alerts[0].alternateButton, QStringLiteral("Cancel"));
    answer = AlertDefaultReturn;
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    // Closing the last window does not end the application.
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());

    // Menu titles carry the product name.
    EXPECT_EQ(window->aboutMenuItem()->text(), QStringLiteral("About Trelvio 3"));
    EXPECT_EQ(window->quitMenuItem()->text(), QStringLiteral("Quit Trelvio 3"));
    EXPECT_EQ(window->hideMenuItem()->text(), QStringLiteral("Hide Trelvio 3"));
    EXPECT_EQ(window->helpMenuItem()->text(), QStringLiteral("Trelvio 3 Help"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Trelvio 3"));
}

TEST_F(MainWindow, ClosingKeepsTheApplicationAndReopenShowsTheWindow)
{
    AppController app;
    app.setMainWndController(window.get());
    MacAppHelper helper;
    helper.setMainWnd(window.get());
    RADavuraMacAppDelegate delegate(&app, &helper);
    // Closing only hides the window; reopening shows it again.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_TRUE(window->isVisible());

    // Files handed over are loaded at the top, unless the window is transparent.
    setFakeList(1);
    // Files handed over go to the top of the list, and bOpenedFromDock is set.
    delegate.applicationOpenFiles({TestMedia::audioOnly()});
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    EXPECT_EQ(window->mediasCount(), 2);
    EXPECT_EQ(window->aryMedias()[0]->filePath, TestMedia::audioOnly());
    EXPECT_TRUE(window->bOpenedFromDock);
    // With the window fully transparent, the handed-over file is not added, so the count stays at
    // 2.
    window->setWindowOpacity(0.0);
    delegate.applicationOpenFiles({TestMedia::audioOnly()});
    ASSERT_TRUE(waitFor([this] { return !window->isLoading(); }));
    EXPECT_EQ(window->mediasCount(), 2);
}

TEST_F(MainWindow, SavedListComesBackWithItsSettingsAndGoneFilesStayGreyed)
{
    const QString store = tmp.filePath(QStringLiteral("store"));
    const QString folder = folderWith({{QStringLiteral("keep.mp4"), TestMedia::videoWithAudio()},
                                       {QStringLiteral("song.m4a"), TestMedia::audioOnly()},
                                       {QStringLiteral("lost.mp4"), TestMedia::videoWithAudio()}});
    // Saving and restoring the list use the store folder.
    window->enableListPersistence(store, true);
    load({folder + QStringLiteral("/keep.mp4"), folder + QStringLiteral("/song.m4a"), folder + QStringLiteral("/lost.mp4")});
    ASSERT_EQ(window->mediasCount(), 3);
    LSMediaPtr keep = window->aryMedias()[0];
    keep->strOutFileName = QStringLiteral("renamed keep");
    keep->dTrimStart = 0.5;
    keep->dTrimLength = 1.0;
    keep->rcCroped = QRectF(10, 20, 160, 120);
    keep->waterMartText = QStringLiteral("© me");
    keep->strFmtName = QStringLiteral("MP4 Video");
    // noteMediasChanged reports the edited item, and flushSavedList writes the list now rather
    // than later.
    window->noteMediasChanged({keep});
    window->flushSavedList();
    EXPECT_TRUE(QFileInfo::exists(window->savedListPath()));
    // The window is destroyed before the file is removed and a new window restores the list.
    window.reset();

    QFile::remove(folder + QStringLiteral("/lost.mp4"));
    window = std::make_unique<MainWndController>();
    window->enableListPersistence(store, true);
    // Both loading and restoring must end before the list is checked.
    ASSERT_TRUE(waitFor([this] { return !window->isLoading() && !window->isRestoring(); }));
    ASSERT_EQ(window->mediasCount(), 3);
    const LSMediaPtr back = window->aryMedias()[0];
    EXPECT_EQ(back->filePath, folder + QStringLiteral("/keep.mp4"));
    EXPECT_EQ(back->strOutFileName, QStringLiteral("renamed keep"));
    EXPECT_DOUBLE_EQ(back->dTrimStart, 0.5);
    EXPECT_DOUBLE_EQ(back->dTrimLength, 1.0);
    EXPECT_EQ(back->rcCroped, QRectF(10, 20, 160, 120));
    EXPECT_EQ(back->waterMartText, QStringLiteral("© me"));
    EXPECT_EQ(back->strFmtName, QStringLiteral("MP4 Video"));
    // The kept item is opened again, so it has its thumbnail and format image back, not only its
    // saved fields.
    EXPECT_TRUE(back->isLoaded);
    EXPECT_FALSE(back->imgThumbnail.isNull());
    EXPECT_FALSE(back->imgFormat.isNull());
    EXPECT_EQ(window->aryMedias()[1]->mediaType, 1);
    // The gone file stays in its place, greyed, with the reason; no alert.
    const LSMediaPtr lost = window->aryMedias()[2];
    EXPECT_EQ(lost->filePath, folder + QStringLiteral("/lost.mp4"));
    EXPECT_FALSE(lost->isAvailable());
    EXPECT_FALSE(lost->strUnavailableReason.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());

    // It stays in the saved list: the next start shows it the same way.
    window->flushSavedList();
    window.reset();
    window = std::make_unique<MainWndController>();
    window->enableListPersistence(store, true);
    ASSERT_TRUE(waitFor([this] { return !window->isLoading() && !window->isRestoring(); }));
    EXPECT_EQ(window->mediasCount(), 3);
    EXPECT_FALSE(window->aryMedias()[2]->isAvailable());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(MainWindow, SecondLaunchHandsItsFilesToTheRunningInstance)
{
    const QString folder = tmp.filePath(QStringLiteral("runtime"));
    // The first channel in the runtime folder takes the primary role.
    AppInstanceChannel primary(folder);
    ASSERT_TRUE(primary.becomePrimary());
    QList<QStringList> received;
    QObject::connect(&primary, &AppInstanceChannel::openRequested, [&received](const QStringList& p) { received << p; });

    bool secondBecamePrimary = true;
    bool handedOff = false;
    // A second channel, on another thread and in the same folder, must fail to become primary and
    // then hand its paths over.
    std::thread second([&] {
        AppInstanceChannel other(folder);
        secondBecamePrimary = other.becomePrimary();
        handedOff = other.handOff({QStringLiteral("/videos/a.mp4"), QStringLiteral("/videos/b c.mkv")});
    });
    // Waits up to 20 s for the paths to arrive, then joins the thread before its results are read.
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }, 20000));
    second.join();
    EXPECT_FALSE(secondBecamePrimary);
    EXPECT_TRUE(handedOff);
    // The paths arrive as one list, in order, with the space in "b c.mkv" kept.
    EXPECT_EQ(received[0], (QStringList{QStringLiteral("/videos/a.mp4"), QStringLiteral("/videos/b c.mkv")}));
}

TEST_F(MainWindow, TheQueueWindowHoldsOneRunAndASecondRunShowsProgressOnEveryRow)
{
    AppController app;
    app.setMainWndController(window.get());
    const QString out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setString(out, AppAudioOutputFolderKey);
    d.setString(out, AppVideoOutputFolderKey);
    load({TestMedia::videoWithAudio(), TestMedia::audioOnly()});
    ASSERT_EQ(window->mediasCount(), 2);
    // The runs are the queue window's doing: a stand-in tool that reports
    // progress for a moment and writes its file shows them without two
    // full-size encodes.
    window->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(tmp.path(), QStringLiteral("brief-ffmpeg"), { "progress 5 30 4", "write 64" });
    // Its destructor clears ffmpegPath whenever the test body ends, even through a failed ASSERT,
    // because the window lives on until TearDown.
    struct RealToolAgain {
        MainWndController* w;
        ~RealToolAgain() { w->services().tools.ffmpegPath.clear(); }
    } realToolAgain { window.get() };

    // Convert clicked twice: one run of the two items.
    QTest::mouseClick(window->btnConvert(), Qt::LeftButton);
    QTest::mouseClick(window->btnConvert(), Qt::LeftButton);
    ConvertWndCtl* queue = ConvertWndCtl::existingConvertWndCtl();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->tbView()->model()->rowCount(), 2);
    ASSERT_TRUE(waitFor([queue] { return !queue->isRunning(); }));
    // One output file per item.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2) << QDir(out).entryList(QDir::Files).join(' ').toStdString();
    for (const LSMediaPtr& m : window->aryMedias())
        EXPECT_EQ(m->cvtState(), CvtStateFinished);

    // The second run: every row shows its bar, percentage and buttons again.
    QTest::mouseClick(window->btnConvert(), Qt::LeftButton);
    ASSERT_TRUE(queue->isVisible());
    ASSERT_EQ(queue->tbView()->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ZKConvertItemCell* cell = queue->rowView(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->_btnPlayPause->isVisibleTo(cell));
        EXPECT_TRUE(cell->_btnCancel->isVisibleTo(cell));
        EXPECT_TRUE(cell->_lblProgress->isVisibleTo(cell));
        EXPECT_NE(cell->_lblSubTitle->text(), QStringLiteral("Finished"));
    }
    ASSERT_TRUE(waitFor([queue] { return !queue->isRunning(); }));
    // The second run adds two more files, four in all.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);
}

TEST_F(MainWindow, QuitWhileTheQueueWindowIsUpAsksTheQuitQuestion)
{
    AppController app;
    app.setMainWndController(window.get());
    MacAppHelper helper;
    helper.setMainWnd(window.get());
    RADavuraMacAppDelegate delegate(&app, &helper);
    const QString out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setString(out, AppAudioOutputFolderKey);
    d.setString(out, AppVideoOutputFolderKey);
    load({TestMedia::videoWithAudio()});
    // A stand-in tool that keeps the run going.
    window->services().tools.ffmpegPath = TestSupport::fakeFfmpeg(tmp.path(), QStringLiteral("slow-ffmpeg"), { "hang" });

    QTest::mouseClick(window->btnConvert(), Qt::LeftButton);
    ConvertWndCtl* queue = ConvertWndCtl::existingConvertWndCtl();
    ASSERT_NE(queue, nullptr);
    // Waits until the item is converting, then makes the queue window active so that Ctrl+Q goes
    // to it.
    ASSERT_TRUE(waitFor([this] { return window->aryMedias()[0]->cvtState() == CvtStateConverting; }));
    queue->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(queue));

    answer = AlertAlternateReturn; // "Cancel": keep converting
    QTest::keyClick(queue, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Some task is not completed! Sure to quit?"));
    // After Cancel, the run and the item's state are unchanged.
    EXPECT_TRUE(queue->isRunning());
    EXPECT_EQ(window->aryMedias()[0]->cvtState(), CvtStateConverting);

    answer = AlertDefaultReturn; // "OK": stop
    // The stop button ends the run at once, and the task queue then empties.
    QTest::mouseClick(queue->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(queue->isRunning());
    EXPECT_TRUE(waitFor([queue] { return queue->queueConvertTask().operationCount() == 0; }));
}

TEST_F(MainWindow, AMissingFfmpegIsNamedAtLaunchWithThePackageToInstall)
{
    AppController app;
    app.setMainWndController(window.get());
    MacAppHelper helper;
    helper.setMainWnd(window.get());
    RADavuraMacAppDelegate delegate(&app, &helper);
    // With ffmpeg on the search path, launching raises no alert.
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(alerts.isEmpty()) << "ffmpeg is on the search path";

    const QByteArray path = qgetenv("PATH");
    QTemporaryDir nothing;
    // PATH points at an empty folder for the second launch only. It is restored straight after,
    // before any assertion can end the test.
    qputenv("PATH", QFile::encodeName(nothing.path()));
    delegate.applicationDidFinishLaunching();
    qputenv("PATH", path);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("ffmpeg was not found"));
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("Install the \"ffmpeg\" package")))
        << alerts[0].message.toStdString();
}

TEST_F(MainWindow, TheLoadFailureAlertNamesEachFileWithItsReason)
{
    const QString folder = folderWith({{QStringLiteral("bad/notes.mp4"), TestMedia::nonMedia()},
                                       {QStringLiteral("clips/clip.mp4"), TestMedia::videoWithAudio()}});
    // Opening the file for writing creates it empty, and the temporary QFile closes it at the end
    // of the statement.
    QFile(folder + QStringLiteral("/bad/empty.mp4")).open(QIODevice::WriteOnly);
    // A link to a folder is followed; one to a folder that is gone cannot be.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/clips"), folder + QStringLiteral("/clips link")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/removed"), folder + QStringLiteral("/gone link")));
    // Four inputs: an empty file, a file that is not media, a link to the folder holding one clip,
    // and a link whose target does not exist.
    load({folder + QStringLiteral("/bad/empty.mp4"), folder + QStringLiteral("/bad/notes.mp4"),
          folder + QStringLiteral("/clips link"), folder + QStringLiteral("/gone link")});
    EXPECT_EQ(window->mediasCount(), 1) << "the clip behind the link";
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Following file(s) load failed!"));
    const QStringList lines = alerts[0].message.split('\n', Qt::SkipEmptyParts);
    // Three lines, one per failed path. The broken link comes first, then the two files in the
    // order given.
    ASSERT_EQ(lines.size(), 3) << alerts[0].message.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("gone link: the link could not be followed (No such file or directory)"));
    EXPECT_EQ(lines[1], QStringLiteral("empty.mp4: The file is empty."));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("notes.mp4: "))) << lines[2].toStdString();
    // The reason after the name must be more than a few characters long.
    EXPECT_GT(lines[2].size(), QStringLiteral("notes.mp4: ").size() + 5);
}
