// The hours-minutes-seconds field and the plain time display: showing,
// reading, and the editing protocol with its reject alert, driven with
// key and mouse events in a shown window.
#include "Platform/AlertPanel.h"
#include "Settings/GlobalResources.h"
#include "Views/GXTimeEditView.h"
#include "Views/TimeEditView.h"
#include "support/AlertAnswers.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// One captured alert request: the fields the alert handler in SetUp copies from each request.
struct Alert
{
    QString title, message, button;
};

// Accepts values up to `maxValid` seconds and records what it was asked.
class FieldDelegate : public GXTimeEditViewDelegate
{
public:
    // Values at or below this pass; the default of 1e9 accepts every time the tests type.
    double maxValid = 1e9;
    // Every value the field asked about, in order, so tests can tell whether validation ran at all
    // and with what number.
    std::vector<double> asked;
    // Only values reported as a change, so a reject shows up here as an empty list while `asked`
    // still holds the value.
    std::vector<double> changed;
    bool GXTimeEditViewIsValid(GXTimeEditView*, double seconds) override
    {
        asked.push_back(seconds);
        return seconds <= maxValid;
    }
    void GXTimeEditViewDidChangeValue(GXTimeEditView*, double seconds) override { changed.push_back(seconds); }
};

// The hour, minute and second texts in that order, for comparing a whole displayed time in one
// expectation.
std::vector<QString> texts(const GXTimeEditView& view)
{
    return {view.lblHour()->text(), view.lblMinite()->text(), view.lblSecond()->text()};
}

class TimeFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each alert is recorded and answered with the default return instead of waiting for a
        // person, so rejects never block the test.
        answers.emplace([this](const AlertRequest& r) {
            alerts.push_back({r.title, r.message, r.defaultButton});
            return int(AlertDefaultReturn);
        });
    }
    // Drops the alert hook at the end of each test, before the next test's SetUp installs a new
    // one.
    void TearDown() override { answers.reset(); }

    std::vector<Alert> alerts;
    // Optional so the hook can be built in SetUp, with a lambda that captures this fixture.
    std::optional<TestSupport::AlertAnswers> answers;
};

// A window with a time field and a button to click away to.
struct Window
{
    QWidget window;
    // The field and the line edit are handed to the layout in the constructor, which makes the
    // window their owner.
    GXTimeEditView* field = new GXTimeEditView;
    QLineEdit* other = new QLineEdit;
    Window()
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setFixedSize(130, 24);
        window.show();
        window.activateWindow();
    }
    // Tests assert on this first, since the focus checks below need an active window.
    bool ready() { return QTest::qWaitForWindowActive(&window); }
};

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    // Selecting all first makes the typed text replace the part, so "2" in a minute part that
    // shows "00" leaves "2".
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void settle()
{
    // Several passes let work posted while earlier events were handled, such as focus changes and
    // the alerts they raise, also run before the test checks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

enum class Leave { Tab, Return, Click };

// Moves off `edit` the way a user would: Tab and Return go to the edit itself, Click presses the
// other line edit. Then settle() lets the field react.
void leave(Window& w, QLineEdit* edit, Leave how)
{
    switch (how) {
    case Leave::Tab:
        QTest::keyClick(edit, Qt::Key_Tab);
        break;
    case Leave::Return:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case Leave::Click:
        QTest::mouseClick(w.other, Qt::LeftButton);
        break;
    }
    settle();
}

const char* name(Leave how)
{
    // Labels failure output with the way of leaving that was used.
    return how == Leave::Tab ? "tab" : how == Leave::Return ? "return" : "click";
}

}  // namespace

TEST_F(TimeFieldTest, ShowsWholeSecondsAsTwoDigitParts)
{
    struct Case { double seconds; const char *h, *m, *s; };
    // 3725.9 drops its fraction and splits as 3600 + 2*60 + 5, giving 01 02 05. 360000 shows 100
    // hours, so the hour part is not cut to two digits.
    const Case cases[] = {
        {3725.9, "01", "02", "05"}, {0, "00", "00", "00"}, {59.99, "00", "00", "59"},
        {3600, "01", "00", "00"}, {360000, "100", "00", "00"},
        // As every time text: a time before zero shows as zero.
        {-5, "00", "00", "00"}, {-3725.9, "00", "00", "00"},
    };
    for (const Case& c : cases) {
        GXTimeEditView view;
        view.flushWithSeconds(c.seconds);
        EXPECT_EQ(texts(view), (std::vector<QString>{c.h, c.m, c.s})) << c.seconds;
        // Showing a value from code does not count as typed text.
        EXPECT_FALSE(view.bTextChanged());
    }
}

TEST_F(TimeFieldTest, ReadsEachPartAsTyped)
{
    struct Case { const char *h, *m, *s; double seconds; };
    // Parts are read leniently. Minutes above 59 add as is (3600 + 75*60 = 8100), fractions count
    // (1.5 min = 90, .5 h = 1800), leading spaces and trailing junk are skipped, empty or
    // non-numeric parts read 0, and a negative hour stays negative (-3600).
    const Case cases[] = {
        {"1", "75", "0", 8100}, {"0", "1.5", "0", 90}, {" 2abc", "", "x", 7200},
        {"", "", "", 0}, {"00", "02", "05", 125}, {"-1", "0", "0", -3600}, {".5", "0", "0", 1800},
    };
    for (const Case& c : cases) {
        GXTimeEditView view;
        view.lblHour()->setText(c.h);
        view.lblMinite()->setText(c.m);
        view.lblSecond()->setText(c.s);
        EXPECT_DOUBLE_EQ(view.secondsValue(), c.seconds) << c.h << "|" << c.m << "|" << c.s;
    }
}

TEST_F(TimeFieldTest, LaysOutThreeFieldsWithGaps)
{
    GXTimeEditView view;
    view.resize(130, 24);
    view.show();  // a hidden widget hears of its new size only when shown
    // In a 130-pixel-wide view, three 30-wide parts sit at x 10, 50 and 90, with 10-pixel gaps, 2
    // pixels down and 20 high inside the 24-pixel height.
    EXPECT_EQ(view.lblHour()->geometry(), QRect(10, 2, 30, 20));
    EXPECT_EQ(view.lblMinite()->geometry(), QRect(50, 2, 30, 20));
    EXPECT_EQ(view.lblSecond()->geometry(), QRect(90, 2, 30, 20));
    EXPECT_EQ(view.lblHour()->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(view.lblHour()->hasFrame());
}

TEST_F(TimeFieldTest, EditableMeansTypingFocusAndBackground)
{
    GXTimeEditView view;
    // Runs the false case first and then switches back, so each setting is shown to undo the
    // other.
    for (bool editable : {false, true}) {
        view.setEditable(editable);
        for (QLineEdit* f : {view.lblHour(), view.lblMinite(), view.lblSecond()}) {
            EXPECT_EQ(f->isReadOnly(), !editable);
            EXPECT_EQ(f->autoFillBackground(), editable);
            EXPECT_EQ(f->focusPolicy() != Qt::NoFocus, editable);
        }
    }
}

TEST_F(TimeFieldTest, AcceptedTypingIsReportedWhenTheFieldIsLeft)
{
    for (Leave how : {Leave::Tab, Leave::Return, Leave::Click}) {
        Window w;
        ASSERT_TRUE(w.ready());
        FieldDelegate delegate;
        w.field->setDelegate(&delegate);
        // 30 seconds shows as 00 00 30. Typing "2" in minutes makes 2*60 + 30 = 150.
        w.field->flushWithSeconds(30);
        typeInto(w.field->lblMinite(), "2");
        EXPECT_TRUE(w.field->bTextChanged()) << name(how);
        // The last accepted value stays 30 until the field is left, since that is the value a
        // reject would go back to.
        EXPECT_DOUBLE_EQ(w.field->lastEnterValue(), 30) << name(how);
        leave(w, w.field->lblMinite(), how);
        EXPECT_EQ(delegate.asked, std::vector<double>{150}) << name(how);
        EXPECT_EQ(delegate.changed, std::vector<double>{150}) << name(how);
        EXPECT_FALSE(w.field->bTextChanged()) << name(how);
        EXPECT_TRUE(alerts.empty()) << name(how);
        // Return commits the value but keeps the focus. Tab moves on to the seconds part. A click
        // gives the focus to the other edit.
        if (how == Leave::Return)
            EXPECT_TRUE(w.field->lblMinite()->hasFocus());
        else if (how == Leave::Tab)
            EXPECT_TRUE(w.field->lblSecond()->hasFocus());
        else
            EXPECT_TRUE(w.other->hasFocus());
    }
}

TEST_F(TimeFieldTest, RejectedTypingAlertsRestoresAndKeepsTheFocus)
{
    for (Leave how : {Leave::Tab, Leave::Return, Leave::Click}) {
        alerts.clear();
        Window w;
        ASSERT_TRUE(w.ready());
        FieldDelegate delegate;
        // 150 is over 60, so every way of leaving ends in a reject.
        delegate.maxValid = 60;
        w.field->setDelegate(&delegate);
        w.field->flushWithSeconds(30);
        typeInto(w.field->lblMinite(), "2");
        leave(w, w.field->lblMinite(), how);
        ASSERT_EQ(alerts.size(), 1u) << name(how);
        EXPECT_EQ(alerts[0].title, GXTimeEditView::wrongTimeInputTitle());
        EXPECT_FALSE(alerts[0].title.isEmpty());
        EXPECT_TRUE(alerts[0].message.isEmpty());
        EXPECT_EQ(alerts[0].button, QStringLiteral("OK"));
        EXPECT_EQ(delegate.asked, std::vector<double>{150}) << name(how);
        EXPECT_TRUE(delegate.changed.empty()) << name(how);
        // The texts go back to the last accepted 30 seconds, and the focus stays in the minute
        // part so the user can type again.
        EXPECT_EQ(texts(*w.field), (std::vector<QString>{"00", "00", "30"})) << name(how);
        EXPECT_DOUBLE_EQ(w.field->secondsValue(), 30);
        EXPECT_TRUE(w.field->lblMinite()->hasFocus()) << name(how);

        // The restored value can be left without another question.
        QTest::keyClick(w.field->lblMinite(), Qt::Key_Tab);
        settle();
        EXPECT_EQ(alerts.size(), 1u) << name(how);
        EXPECT_TRUE(w.field->lblSecond()->hasFocus()) << name(how);
        EXPECT_TRUE(delegate.changed.empty()) << name(how);
    }
}

TEST_F(TimeFieldTest, LeavingWithoutTypingAsksNothing)
{
    Window w;
    ASSERT_TRUE(w.ready());
    FieldDelegate delegate;
    // Even the shown 30 seconds would fail, so any validation at all would raise an alert. None
    // may happen, because no part was typed in.
    delegate.maxValid = -1;  // would reject everything
    w.field->setDelegate(&delegate);
    w.field->flushWithSeconds(30);
    w.field->lblHour()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w.field->lblHour(), Qt::Key_Tab);
    QTest::mouseClick(w.other, Qt::LeftButton);
    settle();
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_TRUE(delegate.changed.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(w.other->hasFocus());
}

TEST_F(TimeFieldTest, AValueShownDuringAnEditIsTheOneARejectRestores)
{
    Window w;
    ASSERT_TRUE(w.ready());
    FieldDelegate delegate;
    delegate.maxValid = 100;
    w.field->setDelegate(&delegate);
    w.field->flushWithSeconds(10);
    w.field->lblSecond()->setFocus(Qt::MouseFocusReason);
    // The accepted value follows this flush, so the reject of 500 (above 100) brings back 42, not
    // the 10 shown when the focus arrived.
    w.field->flushWithSeconds(42);  // the host moved on while the field had the focus
    typeInto(w.field->lblSecond(), "500");
    leave(w, w.field->lblSecond(), Leave::Tab);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_DOUBLE_EQ(w.field->secondsValue(), 42);
}

TEST_F(TimeFieldTest, AFieldWithoutADelegateTakesAnything)
{
    Window w;
    ASSERT_TRUE(w.ready());
    // With no delegate there is no check, so 7 hours stays as 25200 seconds.
    typeInto(w.field->lblHour(), "7");
    leave(w, w.field->lblHour(), Leave::Tab);
    EXPECT_TRUE(alerts.empty());
    EXPECT_DOUBLE_EQ(w.field->secondsValue(), 7 * 3600);
}

TEST_F(TimeFieldTest, PlainDisplayRedrawsWithTheNewTime)
{
    TimeEditView view;
    view.resize(view.sizeHint());
    view.setEditable(true);  // a no-op
    // Compares rendered pixels, so the test only needs the new time to change the drawing.
    const QImage zero = view.grab().toImage();
    view.setDCurTime(3725);
    EXPECT_EQ(view.dCurTime(), 3725);
    EXPECT_NE(view.grab().toImage(), zero);
}

TEST_F(TimeFieldTest, Screenshots)
{
    // Runs only when a directory is given, and writes one light and one dark image there.
    const QByteArray dir = qgetenv("TRELVIO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TRELVIO_SCREENSHOT_DIR not set";
    for (bool dark : {false, true}) {
        QWidget host;
        QPalette palette = host.palette();
        // Sets explicit colors for each theme, so the images do not depend on the desktop palette.
        palette.setColor(QPalette::Window, dark ? QColor(40, 40, 43) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : Qt::black);
        palette.setColor(QPalette::Base, dark ? QColor(28, 28, 30) : Qt::white);
        palette.setColor(QPalette::Text, dark ? QColor(230, 230, 230) : Qt::black);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&host);
        auto* editable = new GXTimeEditView;
        editable->setFixedSize(110, 24);
        // Shows 01 02 05 in the editable field, next to a read-only field and the plain display
        // for comparison.
        editable->flushWithSeconds(3725.9);
        auto* readOnly = new GXTimeEditView;
        readOnly->setFixedSize(110, 24);
        readOnly->setEditable(false);
        readOnly->flushWithSeconds(59);
        auto* plain = new TimeEditView;
        plain->setFixedSize(plain->sizeHint());
        plain->setDCurTime(3725);
        layout->addWidget(editable);
        layout->addWidget(readOnly);
        layout->addWidget(plain);
        host.resize(160, 110);
        host.show();
        const QString path = QDir(QString::fromLocal8Bit(dir)).filePath(dark ? "time-dark.png" : "time-light.png");
        EXPECT_TRUE(host.grab().save(path));
    }
}

TEST(TimeFieldMessageBox, TheDefaultAlertIsAModalBoxAndAClickedButtonStillWorks)
{
    // The program's own alert panel: a message box over the window, its
    // button clicked.
    bool modalBox = false;
    QString seenTitle;
    QStringList seenButtons;
    TestSupport::AlertAnswers answers([&](const AlertRequest& r) {
        // The handler runs while the real message box is up, so it can see that the box is the
        // active modal widget.
        modalBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        seenTitle = r.title;
        seenButtons = TestSupport::AlertAnswers::buttons(r);
        return int(AlertDefaultReturn);
    });
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new GXTimeEditView;
    auto* button = new QPushButton(QStringLiteral("Done"));
    layout->addWidget(field);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    FieldDelegate delegate;
    // The press moves the focus off the minute part, so 5*60 + 30 = 330 is checked against 60 and
    // rejected.
    delegate.maxValid = 60;
    field->setDelegate(&delegate);
    field->flushWithSeconds(30);
    typeInto(field->lblMinite(), "5");

    // Press and release are sent separately. The alert comes from the press, and the release must
    // still finish the click despite the box in between.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(modalBox);
    EXPECT_EQ(seenTitle, GXTimeEditView::wrongTimeInputTitle());
    EXPECT_EQ(seenButtons, QStringList{QStringLiteral("OK")});
    EXPECT_DOUBLE_EQ(field->secondsValue(), 30);
    // The offscreen platform leaves no window active after a modal box;
    // a desktop gives the activation back, and the focus returns with it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->lblMinite()->hasFocus());
    // The button must not stay stuck down, and the one click must still reach its handler.
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicks, 1);
}
