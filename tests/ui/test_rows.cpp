// The media list rows: composition of the row texts, the title editor's
// rule, the drop tip, the keys and the row buttons.
#include "support/TestWait.h"
#include "Views/JKDropInTipsView.h"
#include "Views/MainTableView.h"
#include "Views/ZKTableCellView.h"
#include "Views/ZKTableRowView+Theme.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Input and waiting without the Qt test library.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    // Returns whatever TestSupport::waitUntil gives for the condition and budget; 5000 ms unless a
    // caller passes another, and the fixture below uses the default to wait for the list to be
    // shown.
    return TestSupport::waitUntil(done, timeoutMs);
}

void mouseClick(QWidget* widget, const QPoint& pos)
{
    // The event needs both the widget-local point and its screen point, so the local point is
    // mapped once and reused for press and release.
    const QPointF global = widget->mapToGlobal(QPointF(pos));
    // Press reports the left button as both the cause and the held button; the release reports no
    // buttons held, as a real click ends.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the effect of the click can be checked as soon as this
    // function returns, with no event loop turn.
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void keyClick(QWidget* widget, int key)
{
    // Key press and release carry no modifiers and no text, only the key code; they are also sent
    // synchronously.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

LSMediaPtr videoItem()
{
    // The file name has two dots, which lets the title test show that only the last extension is
    // dropped.
    auto m = LSMedia::mediaWithPath(QStringLiteral("/videos/Holiday Trip.final.mov"));
    m->mediaType = 0;
    m->duration = 60;
    m->dTrimLength = 60;
    m->eumDestFmtType = DestFmtTypeVideo;
    m->strFmtName = QStringLiteral("MP4 Video");
    m->readableVOCodecName = QStringLiteral("H.264");
    m->strOResolution = QStringLiteral("1280*720");
    // Chosen so the expected estimates are round: 2000 kbps over 60 s is 2000 × 60 / 8 = 15000 kB,
    // the 15.00 MB the notes tests expect; a 59 s trim gives 14750 kB, shown as 14.75 MB.
    m->dVOBitrate = 2000;
    m->readableAOCodecName = QStringLiteral("AAC");
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    return m;
}

LSMediaPtr audioItem()
{
    // No video fields are set; 128 kbps over 180 s is 128 × 180 / 8 = 2880 kB, the 2.88 MB the
    // notes tests expect.
    auto m = LSMedia::mediaWithPath(QStringLiteral("/music/song.mp3"));
    m->mediaType = 1;
    m->duration = 180;
    m->dTrimLength = 180;
    m->eumDestFmtType = DestFmtTypeAudio;
    m->strFmtName = QStringLiteral("AAC Audio (m4a)");
    m->readableAOCodecName = QStringLiteral("AAC");
    m->dAOBitrate = 128;
    m->dAOSamplerate = 44100;
    return m;
}

}  // namespace

TEST(Rows, TitleIsTheSourceNameWithoutFolderAndLastExtension)
{
    auto m = videoItem();
    // The output name is changed to show that the title comes from the source path, not from
    // strOutFileName.
    m->strOutFileName = QStringLiteral("renamed");
    EXPECT_EQ(ZKTableCellView::composeRow(*m).title, QStringLiteral("Holiday Trip.final"));
}

TEST(Rows, CodecSummaryHasTwoLinesForVideoAndOneForAudio)
{
    // A video item gives a video line and an audio line joined by a newline; the audio item gives
    // only the audio line.
    EXPECT_EQ(ZKTableCellView::composeRow(*videoItem()).fmtDesc,
              QStringLiteral("H.264, 1280*720, 2000 kbps\nAAC, 128 kbps, 44100 HZ"));
    EXPECT_EQ(ZKTableCellView::composeRow(*audioItem()).fmtDesc, QStringLiteral("AAC, 128 kbps, 44100 HZ"));
}

TEST(Rows, NotesBlockFollowsTrimCropAndEstimate)
{
    struct Case
    {
        // name labels a failure, edit changes a fresh item, audio picks the audio item over the
        // video one, and notes is the full expected block.
        const char* name;
        std::function<void(LSMedia&)> edit;
        bool audio;
        QString notes;
    };
    // Together the cases fix the order trim line, crop line, estimate; 59.95 s against 60 s (0.05
    // s off) shows no trim line while 59 s does; a crop of zero height is still printed; an audio
    // output never shows a crop line.
    const QList<Case> cases = {
        {"untrimmed video", [](LSMedia&) {}, false, QStringLiteral("Estimate file Size : 15.00 MB")},
        {"trim within 0.1 s shows no trim line", [](LSMedia& m) { m.dTrimLength = 59.95; }, false,
         QStringLiteral("Estimate file Size : 14.99 MB")},
        {"trimmed by one second", [](LSMedia& m) { m.dTrimLength = 59; }, false,
         QStringLiteral("Trimed Length : 00:00:59\nEstimate file Size : 14.75 MB")},
        {"1280x720 crop", [](LSMedia& m) { m.rcCroped = QRectF(10, 20, 1280, 720); }, false,
         QStringLiteral("Croped Size : 1280*720\nEstimate file Size : 15.00 MB")},
        {"crop of width only", [](LSMedia& m) { m.rcCroped = QRectF(0, 0, 640, 0); }, false,
         QStringLiteral("Croped Size : 640*0\nEstimate file Size : 15.00 MB")},
        {"trim and crop", [](LSMedia& m) { m.dTrimLength = 30; m.rcCroped = QRectF(0, 0, 320, 240); }, false,
         QStringLiteral("Trimed Length : 00:00:30\nCroped Size : 320*240\nEstimate file Size : 7.50 MB")},
        {"audio at 128 kbps for 180 s", [](LSMedia&) {}, true, QStringLiteral("Estimate file Size : 2.88 MB")},
        {"crop on an audio output shows no crop line", [](LSMedia& m) { m.rcCroped = QRectF(0, 0, 1280, 720); }, true,
         QStringLiteral("Estimate file Size : 2.88 MB")},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh item, so one case's edit cannot leak into the next.
        LSMediaPtr m = c.audio ? audioItem() : videoItem();
        c.edit(*m);
        EXPECT_EQ(ZKTableCellView::composeRow(*m).notes, c.notes) << c.name;
    }
}

TEST(Rows, VideoEstimateCountsOnlyTheVideoBitRate)
{
    auto m = videoItem();
    m->dAOBitrate = 320;
    // If the 320 kbps audio were counted the estimate would grow; it stays at the video-only 15.00
    // MB.
    EXPECT_EQ(ZKTableCellView::notesText(*m), QStringLiteral("Estimate file Size : 15.00 MB"));
}

TEST(Rows, TitleTextRuleForTheOutputName)
{
    auto m = videoItem();
    m->strOutFileName = QStringLiteral("clip(1)");
    // Empty text is refused: the call returns false and the earlier name stays.
    EXPECT_FALSE(ZKTableCellView::controlTextDidChange(*m, QString()));
    EXPECT_EQ(m->strOutFileName, QStringLiteral("clip(1)"));
    // Accepted text is stored as typed, with its spaces and comma.
    EXPECT_TRUE(ZKTableCellView::controlTextDidChange(*m, QStringLiteral("My holiday, part 2")));
    EXPECT_EQ(m->strOutFileName, QStringLiteral("My holiday, part 2"));
}

TEST(Rows, OutputNamesStayInsideTheirFolder)
{
    // By these expectations each slash, leading dot and newline becomes an underscore (so
    // "../escape" gives "___escape"), "." and ".." and blank text give an empty name, and dots
    // inside a name are kept.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("../escape"), QStringLiteral("___escape")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral("a/b/c"), QStringLiteral("a_b_c")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {QStringLiteral(".hidden"), QStringLiteral("_hidden")},
        {QStringLiteral("two\nlines"), QStringLiteral("two_lines")},
        {QStringLiteral("name.with.dots"), QStringLiteral("name.with.dots")},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(ZKTableCellView::sanitizedOutFileName(typed), expected) << typed.toStdString();

    auto m = videoItem();
    m->strOutFileName = QStringLiteral("keep");
    // ".." cleans to an empty name and is refused like empty text, so "keep" stays.
    EXPECT_FALSE(ZKTableCellView::controlTextDidChange(*m, QStringLiteral("..")));
    EXPECT_EQ(m->strOutFileName, QStringLiteral("keep"));
    // The cleaned form is what gets stored: "../x" is accepted as "___x".
    EXPECT_TRUE(ZKTableCellView::controlTextDidChange(*m, QStringLiteral("../x")));
    EXPECT_EQ(m->strOutFileName, QStringLiteral("___x"));
}

namespace {

// A list of a few items behind a standard model, with a recording delegate.
class RecordingDelegate : public MyTableViewDelegate, public ZKTableCellViewDelegate
{
public:
    // Returned by menuForRightClick, so tests compare pointers with it to see that the list asked
    // this delegate for its menu.
    QMenu menu;
    int deletes = 0;
    int spaces = 0;
    // Rows reported by the format and actions buttons, in click order.
    QList<int> fmtClicks;
    QList<int> moreClicks;
    QMenu* menuForRightClick() override { return &menu; }
    void deleteFileDown(MyTableView*) override { ++deletes; }
    void spaceKeyDown(MyTableView*) override { ++spaces; }
    void zkTableCellViewDidClickFmtBtn(ZKTableCellView*, int row) override { fmtClicks << row; }
    void moreActionDown(ZKTableCellView*, int row, const QPoint&) override { moreClicks << row; }
};

struct ListFixture
{
    // Declared before the view, so the model is destroyed after it, as members go in reverse
    // declaration order.
    QStandardItemModel model;
    MainTableView view;
    ZKTableCellView* cell = nullptr;
    RecordingDelegate delegate;

    // Rows alternate, even rows video and odd rows audio; the view is shown and waited on so
    // visualRect and hit tests use laid-out geometry.
    explicit ListFixture(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(i % 2 ? audioItem() : videoItem()), LSMediaRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        // Parented to the view, which owns and deletes it; the same object paints the rows and
        // reports button clicks to the delegate.
        cell = new ZKTableCellView(&view);
        cell->setActionDelegate(&delegate);
        view.setItemDelegate(cell);
        view.setReloadDelegate(&delegate);
        view.resize(640, 480);
        view.show();
        view.reloadData();
        // An EXPECT in a constructor records the failure but does not stop the test.
        EXPECT_TRUE(waitFor([this] { return view.isVisible() && view.viewport()->isVisible(); }));
    }
};

}  // namespace

TEST(Rows, DropTipShowsOverAnEmptyListOnly)
{
    ListFixture list(0);
    JKDropInTipsView* tip = list.view.dropTipView();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->functionButton()->isVisible());
    EXPECT_EQ(tip->functionButton()->text(), QStringLiteral("Get online help"));
    EXPECT_FALSE(tip->prompt().isEmpty());
    // The tip covers the whole viewport of the empty list.
    EXPECT_EQ(tip->geometry(), list.view.viewport()->rect());
    list.view.refreshState(true);
    EXPECT_TRUE(tip->isHighlighted());
    list.view.refreshState(false);
    EXPECT_FALSE(tip->isHighlighted());

    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(videoItem()), LSMediaRole);
    list.model.appendRow(item);
    // The tip's visibility follows the model only after reloadData; appending a row alone is not
    // what this checks.
    list.view.reloadData();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->functionButton()->isVisible());

    int helps = 0;
    QObject::connect(&list.view, &MyTableView::onlineHelpClicked, [&helps] { ++helps; });
    list.model.clear();
    list.view.reloadData();
    EXPECT_TRUE(tip->isVisible());
    // The tip's button is wired to the view's onlineHelpClicked signal, so one click counts once.
    tip->functionButton()->click();
    EXPECT_EQ(helps, 1);
}

TEST(Rows, DeleteAndSpaceGoToTheDelegateAndAreConsumed)
{
    ListFixture list(2);
    list.view.setFocus();
    keyClick(&list.view, Qt::Key_Delete);
    keyClick(&list.view, Qt::Key_Backspace);
    keyClick(&list.view, Qt::Key_Space);
    // Delete and Backspace both count as deletes, giving 2; Space counts once.
    EXPECT_EQ(list.delegate.deletes, 2);
    EXPECT_EQ(list.delegate.spaces, 1);

    // Without a delegate the keys are still taken and nothing happens.
    list.view.setReloadDelegate(nullptr);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&list.view, &del);
    // With no delegate the key is still accepted, so it does not travel on to a parent widget.
    EXPECT_TRUE(del.isAccepted());
}

TEST(Rows, RightClickSelectsAnUnselectedRowOnly)
{
    ListFixture list(4);
    QItemSelectionModel* sel = list.view.selectionModel();
    sel->select(list.model.index(0, 0), QItemSelectionModel::Select);
    sel->select(list.model.index(1, 0), QItemSelectionModel::Select);

    const QPoint onRow3 = list.view.visualRect(list.model.index(3, 0)).center();
    // Right-clicking row 3, which is not selected, replaces the selection of rows 0 and 1 with row
    // 3 alone.
    EXPECT_EQ(list.view.menuForEvent(onRow3), &list.delegate.menu);
    QList<int> rows;
    for (const QModelIndex& i : sel->selectedRows())
        rows << i.row();
    EXPECT_EQ(rows, QList<int>{3});

    // Row 1 is added back, so rows 1 and 3 are selected before the next right-click.
    sel->select(list.model.index(1, 0), QItemSelectionModel::Select);
    const QPoint onRow1 = list.view.visualRect(list.model.index(1, 0)).center();
    EXPECT_EQ(list.view.menuForEvent(onRow1), &list.delegate.menu);
    // Right-clicking a row already selected keeps the selection as it was, both rows.
    EXPECT_EQ(sel->selectedRows().size(), 2);

    // Below the last row: the list's own handling, no menu of ours.
    EXPECT_EQ(list.view.menuForEvent(QPoint(10, list.view.viewport()->height() - 2)), nullptr);
}

TEST(Rows, FormatAndActionButtonsReportTheirRow)
{
    ListFixture list(3);
    const QRect row1 = list.view.visualRect(list.model.index(1, 0));
    // Clicks go to the viewport, where the rows are painted; the button rect is derived from the
    // row's visual rect.
    mouseClick(list.view.viewport(), ZKTableCellView::fmtButtonRect(row1).center());
    EXPECT_EQ(list.delegate.fmtClicks, QList<int>{1});
    // The actions button shows on the selected row.
    list.view.selectionModel()->setCurrentIndex(list.model.index(2, 0), QItemSelectionModel::ClearAndSelect);
    const QRect row2 = list.view.visualRect(list.model.index(2, 0));
    // The actions button appears only on the selected row, so ClearAndSelect on row 2 comes before
    // this click.
    mouseClick(list.view.viewport(), ZKTableCellView::moreButtonRect(row2).center());
    EXPECT_EQ(list.delegate.moreClicks, QList<int>{2});
}

TEST(Rows, DropTargetsBetweenAndOntoRows)
{
    ListFixture list(3);
    const QRect r1 = list.view.visualRect(list.model.index(1, 0));
    auto at = [&](int y) { return list.view.dropTargetAt(QPoint(r1.center().x(), y)); };
    // Near the top edge of row 1 the drop goes above row 1; near its bottom edge it goes above row
    // 2, between rows 1 and 2; at its centre it goes onto row 1.
    EXPECT_EQ(at(r1.top() + 2).row, 1);
    EXPECT_EQ(at(r1.top() + 2).op, LSDropOperation::Above);
    EXPECT_EQ(at(r1.bottom() - 2).row, 2);
    EXPECT_EQ(at(r1.bottom() - 2).op, LSDropOperation::Above);
    EXPECT_EQ(at(r1.center().y()).row, 1);
    EXPECT_EQ(at(r1.center().y()).op, LSDropOperation::On);
    // Below the last row: after it.
    const MyTableView::DropTarget below = list.view.dropTargetAt(QPoint(20, list.view.viewport()->height() - 2));
    // Below the last row the target is row 3, one past the last index, so the drop comes after
    // every row.
    EXPECT_EQ(below.row, 3);
    EXPECT_EQ(below.op, LSDropOperation::Above);
}

TEST(Rows, SelectedRowIsDrawnWithTheSelectionGradient)
{
    ListFixture list(2);
    list.view.selectionModel()->setCurrentIndex(list.model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    const QRect row0 = list.view.visualRect(list.model.index(0, 0));
    const QRect row1 = list.view.visualRect(list.model.index(1, 0));
    // Grabbing the viewport renders the rows into an image whose pixels can be read.
    const QImage shot = list.view.viewport()->grab().toImage();
    // A point of the card away from any text: below the thumbnail.
    const QColor selected = shot.pixelColor(row0.left() + 8, row0.bottom() - 8);
    const QColor plain = shot.pixelColor(row1.left() + 8, row1.bottom() - 8);
    // The selected card must be clearly blue, with blue more than 60 above red; the plain card
    // near grey, within 20.
    EXPECT_GT(selected.blue(), selected.red() + 60);
    EXPECT_LT(std::abs(plain.blue() - plain.red()), 20);
}

TEST(Rows, InterfaceIconsFollowTheThemeTextColour)
{
    const QPalette saved = QGuiApplication::palette();
    // Despite its name, this returns the highest lightness among fully opaque pixels, or -1 if
    // none is opaque.
    auto darkestOpaque = [](const QImage& img) {
        int lightness = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() == 255)
                    lightness = std::max(lightness, c.lightness());
            }
        return lightness;
    };
    for (const bool dark : {false, true}) {
        QPalette pal = saved;
        pal.setColor(QPalette::Active, QPalette::ButtonText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
        // Only the Active ButtonText colour changes; the saved palette is restored after the loop
        // so later tests see the original.
        QGuiApplication::setPalette(pal);
        const QImage img = UiTheme::icon(QStringLiteral("add")).pixmap(QSize(24, 24)).toImage();
        const int lightness = darkestOpaque(img);
        ASSERT_GE(lightness, 0);
        // In dark mode the lightest opaque pixel must pass 200; in light mode even the lightest
        // must stay under 40, so the whole icon is dark.
        if (dark)
            EXPECT_GT(lightness, 200);
        else
            EXPECT_LT(lightness, 40);
    }
    QGuiApplication::setPalette(saved);
    for (const char* name : {"AppIcon", "AudioThumbnail", "WaterMarkMark", "FormatGeneric", "film", "more", "clear",
                             "reveal", "convert", "edit", "info", "actions", "snapshot", "fullscreen", "play"})
    {
        // Each named image must be found and have at least one pixel with nonzero alpha at 32 ×
        // 32; both loops stop at the first such pixel.
        const QImage img = UiTheme::image(QLatin1String(name), QSize(32, 32));
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            for (int x = 0; x < img.width() && !ink; ++x)
                ink = img.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(ink) << name;
    }
}
