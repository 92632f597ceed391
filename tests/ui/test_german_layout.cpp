// The windows in German: every one-line label, button and check box has the
// room its German text needs. Set TRELVIO_I18N_SHOTS to a folder to also get
// a picture of each window.
#include "App/Translations.h"
#include "Common/WindowController/ConvertWndCtl.h"
#include "Common/WindowController/TCRWndController.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/ZKLoadingWndCtl.h"
#include "Online/ZKAboutWndCtl.h"
#include "Online/ZKProductsWindowCtl.h"
#include "Platform/AlertPanel.h"
#include "Preferences/ZKPreferencesWndCtl.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Views/MainTableView.h"
#include "Views/ZKFmtSettingsViewCtl+Sheet.h"
#include "Views/ZKTableCellView.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The visible one-line texts of a window that do not fit their widget.
std::vector<std::string> clippedTexts(QWidget* window)
{
    // Each entry reads like "QLabel \"Dauer\": needs 52 px, has 40": the class name, the text, the
    // width it needs and the width it has.
    std::vector<std::string> clipped;
    auto report = [&](QWidget* w, const QString& text, int needed) {
        clipped.push_back(QStringLiteral("%1 \"%2\": needs %3 px, has %4")
                              .arg(QString::fromLatin1(w->metaObject()->className()), text)
                              .arg(needed)
                              .arg(w->width())
                              .toStdString());
    };
    // Labels are measured by sizeHint, their natural one-line width. Hidden, word-wrapping, empty,
    // multi-line and rich-text labels are skipped, because their need is not one line's width.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty()
            || label->text().contains(QLatin1Char('\n')) || Qt::mightBeRichText(label->text()))
            continue;
        const int needed = label->sizeHint().width();
        if (needed > label->width())
            report(label, label->text(), needed);
    }
    // Buttons are measured by minimumSizeHint, which includes the frame, indicator or icon the
    // style draws next to the text.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // Tool buttons that show only their icon are not about text.
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const int needed = button->minimumSizeHint().width();
        if (needed > button->width())
            report(button, button->text(), needed);
    }
    return clipped;
}

class GermanLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // install takes a list of locales and returns the language it chose. Anything other than
        // "de" means the German catalogue is not there, and the test stops.
        ASSERT_EQ(Translations::install({ QStringLiteral("de-DE") }), QLatin1String("de"));
        // A default AlertAnswers is set up before any window is made, and it is released before
        // the translations in TearDown.
        answers.emplace();
    }
    void TearDown() override
    {
        answers.reset();
        // Undoes SetUp in reverse order, so later tests start in the default language.
        Translations::uninstall();
    }

    // Shows the window so its layouts run, pumps 150 ms, and, if a folder is set, saves
    // de-<name>.png there. It adds one non-fatal failure per clipped text, so a single run lists
    // every clipped widget in every window.
    void check(const char* name, QWidget* window)
    {
        // This helper returns void, so a failed ASSERT ends only check. The test then goes on with
        // its next window.
        ASSERT_NE(window, nullptr) << name;
        window->show();
        TestSupport::pumpEvents(150);
        const QString folder = qEnvironmentVariable("TRELVIO_I18N_SHOTS");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(QStringLiteral("de-%1.png").arg(QLatin1String(name))));
        for (const std::string& text : clippedTexts(window))
            ADD_FAILURE() << name << ": " << text;
        window->hide();
    }

    std::optional<TestSupport::AlertAnswers> answers;
};

}  // namespace

TEST_F(GermanLayout, MainWindowAndItsSheets)
{
    // The sheets below are made with the main window as their parent.
    MainWndController window;
    check("main-window", &window);

    ConvertWndCtl convert(&window);
    check("convert-window", &convert);

    FormatSettingWndCtl formats(&window);
    check("format-settings", &formats);

    ZKLoadingWndCtl loading(&window);
    // A subtitle is set so the loading sheet's second line has text to measure.
    loading.updateSubTitle(QStringLiteral("Testbild.mp4"));
    check("loading", &loading);

    TCRWndController edit(&window);
    check("edit-window", &edit);
}

TEST_F(GermanLayout, AuxiliaryWindows)
{
    ZKPreferencesWndCtl preferences;
    preferences.loadAtLaunch();
    // Each pane must be found and selected before the preferences window is checked, since the
    // same window is checked once per pane.
    ASSERT_TRUE(preferences.selectPaneWithIdentifier(QStringLiteral("General")));
    check("preferences-general", preferences.window());
    ASSERT_TRUE(preferences.selectPaneWithIdentifier(QStringLiteral("TrustedViewController")));
    check("preferences-trusted", preferences.window());

    ZKAboutWndCtl about;
    check("about", about.window());

    ZKProductsWindowCtl products;
    check("products", products.window());
}

// Checks the checker itself: of three labels, only the one that cannot fit is reported.
TEST(GermanLayoutCheck, FindsATextWiderThanItsWidget)
{
    QWidget window;
    auto* fits = new QLabel(QStringLiteral("Dauer"), &window);
    // Sized to its own hint, so it fits exactly.
    fits->resize(fits->sizeHint());
    auto* tooNarrow = new QLabel(QStringLiteral("Die ausgewählten Elemente aus der Liste entfernen"), &window);
    // Only 60 px wide, far less than the sentence needs on one line.
    tooNarrow->setGeometry(0, 30, 60, 20);
    // The same sentence, but allowed to wrap, so it is skipped even though one line of it would
    // not fit.
    auto* wrapped = new QLabel(tooNarrow->text(), &window);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 60, 60, 80);
    const std::vector<std::string> clipped = clippedTexts(&window);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_NE(clipped[0].find("Die ausgewählten Elemente"), std::string::npos);
}

TEST(MainWindowMinimumSize, InEnglishAndGermanNoTextIsCutAndNoControlIsSqueezed)
{
    FFMpegInit();
    const TestSupport::AlertAnswers answers;
    for (const char* language : { "en-US", "de-DE" }) {
        SCOPED_TRACE(language);
        // Unlike GermanLayout::SetUp, the language install is not checked here.
        Translations::install({ QString::fromLatin1(language) });
        {
            // The window lives in its own scope, so it is destroyed before the translations are
            // uninstalled.
            MainWndController window;
            window.show();
            window.loadMediasWithPaths({ TestMedia::videoWithAudio() });
            ASSERT_TRUE(TestSupport::waitUntil([&window] { return !window.isLoading() && window.mediasCount() == 1; }, 60000));
            // All three notes of a row: trimmed, cropped, and the estimate.
            LSMediaPtr item = window.aryMedias().first();
            // One second short of the full length gives the row its trimmed note. The non-empty
            // crop rectangle gives it the cropped note.
            item->dTrimLength = item->duration - 1;
            item->rcCroped = QRectF(0, 0, 160, 120);
            // Setting the list again makes the row show the changed item.
            window.setAryMedias({ item });

            // As small as the window lets itself be made.
            window.resize(1, 1);
            TestSupport::pumpEvents(150);
            EXPECT_EQ(window.size(), window.minimumSize());
            EXPECT_GE(window.width(), 980);
            EXPECT_GE(window.height(), 600);
            for (const std::string& text : clippedTexts(&window))
                ADD_FAILURE() << text;
            // Visible combo boxes must get at least their minimum hint in both directions. A
            // squeezed box may clip text that clippedTexts does not measure.
            for (QComboBox* box : window.findChildren<QComboBox*>()) {
                if (!box->isVisibleTo(&window))
                    continue;
                EXPECT_GE(box->height(), box->minimumSizeHint().height()) << box->objectName().toStdString();
                EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->objectName().toStdString();
            }
            // The list shows whole rows: no sideways scrolling, room for the notes.
            MainTableView* list = window.tbViewMedias();
            EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
            // The only row's first cell, in viewport coordinates.
            const QRect row = list->visualRect(list->model()->index(0, 0));
            EXPECT_GE(row.width(), ZKTableCellView::minimumRowWidth(list->font()));
            // The row's right edge must lie inside the viewport, so no part of it is cut off on
            // the right.
            EXPECT_LE(row.right(), list->viewport()->width());
            // Both panel pages: the settings, and the information outline whose
            // names are never cut.
            const QString folder = qEnvironmentVariable("TRELVIO_I18N_SHOTS");
            for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
                for (int page = 0; page < tabs->count(); ++page) {
                    // Each tab page is shown in turn and given 100 ms before the whole window is
                    // checked again.
                    tabs->setCurrentIndex(page);
                    TestSupport::pumpEvents(100);
                    for (const std::string& text : clippedTexts(&window))
                        ADD_FAILURE() << "page " << page << ": " << text;
                    for (QTreeView* tree : tabs->currentWidget()->findChildren<QTreeView*>()) {
                        if (!tree->isVisibleTo(&window))
                            continue;
                        // Expanding the tree makes sizeHintForColumn count every nested name. The
                        // first column must hold the widest name and still leave at least 120 px
                        // for the values.
                        tree->expandAll();
                        // The cast reaches QAbstractItemView's public sizeHintForColumn, which
                        // QTreeView overrides as protected. The call still dispatches virtually to
                        // the tree's own version.
                        EXPECT_GE(tree->columnWidth(0), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0)) << tree->objectName().toStdString();
                        EXPECT_GE(tree->viewport()->width() - tree->columnWidth(0), 120) << tree->objectName().toStdString();
                    }
                    // One picture per language and page, named minimum-<language>-<page>.png.
                    if (!folder.isEmpty())
                        window.grab().save(QDir(folder).filePath(
                            QStringLiteral("minimum-%1-%2.png").arg(QLatin1String(language)).arg(page)));
                }
            }
        }
        Translations::uninstall();
    }
}
