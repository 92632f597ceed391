// The other-products window, its carousel, the about window and the web actions.
#include "support/OpenedUrls.h"
#include "Online/HIMSliderView.h"
#include "Online/WebActions.h"
#include "Online/ZKAboutWndCtl.h"
#include "Online/ZKProductsWindowCtl.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records every location handed to the desktop instead of opening it.
using OpenedURLs = TestSupport::OpenedUrls;

// Each test gets a new temporary folder with its own settings file, so the show-at-launch choice
// and product files never carry over from one test to the next.
class ProductsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.conf")));
    }
    // Returns the path even when opening fails; the EXPECT only records that failure. QFile's
    // destructor closes the file when the function returns, so the contents are on disk before the
    // caller reads them.
    QString writeFile(const QString& name, const QByteArray& contents)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    // Declared before defaults, so it is destroyed after it: the settings store goes away before
    // the folder and its file are removed.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
};

} // namespace

TEST_F(ProductsWindowTest, ShowAtLaunchFollowsTheCheckBox)
{
    // A settings file that has never been written gives true, so the window shows at launch by
    // default.
    EXPECT_TRUE(ZKProductsWindowCtl::showAtLaunch(defaults.get()));
    {
        // The block destroys the first controller before the second store reads the file, so the
        // result cannot depend on that controller still being alive.
        ZKProductsWindowCtl ctl(defaults.get());
        ASSERT_TRUE(ctl.window());
        EXPECT_TRUE(ctl.btnShowState()->isChecked());
        ctl.btnShowState()->click(); // the user unticks the box
    }
    // Written out at once: a fresh store on the same file (the next launch) sees it.
    UserDefaults nextLaunch(defaults->filePath());
    EXPECT_FALSE(ZKProductsWindowCtl::showAtLaunch(&nextLaunch));
    ZKProductsWindowCtl again(&nextLaunch);
    ASSERT_TRUE(again.window());
    EXPECT_FALSE(again.btnShowState()->isChecked());
}

TEST_F(ProductsWindowTest, BuiltInListGivesOneSlidePerProduct)
{
    ZKProductsWindowCtl ctl(defaults.get());
    ASSERT_TRUE(ctl.window());
    const QJsonArray products = ctl.products();
    // At least two products are needed, because the tests below show the slide at index 1.
    ASSERT_GE(products.size(), 2);
    ASSERT_EQ(ctl.sliderView()->slides().size(), products.size());
    for (QWidget* slide : ctl.sliderView()->slides()) {
        auto* image = qobject_cast<QLabel*>(slide);
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->pixmap().isNull()) << "every built-in product has its screenshot";
    }
    EXPECT_EQ(ctl.lblTitle()->text(), QStringLiteral("Thank you for downloading Trelvio 3"));
    EXPECT_EQ(ctl.lblProductName()->text(), products.at(0).toObject().value("name").toString());
    EXPECT_TRUE(ctl.btnMoreApp()->isDefault());
    // The test pins the numeric transition style and the eight-second interval exactly as the
    // controller sets them.
    EXPECT_EQ(ctl.sliderView()->transitionStyle(), 3);
    EXPECT_EQ(ctl.sliderView()->scheduledTransitionInterval(), 8.0);

    // The scheduled advance is expected to run only while the window is shown; closeDown stops it.
    ctl.showWindow();
    EXPECT_TRUE(ctl.sliderView()->scheduledTransition());
    ctl.closeDown();
    EXPECT_FALSE(ctl.sliderView()->scheduledTransition());
}

TEST_F(ProductsWindowTest, ShownSlideNamesItsProduct)
{
    ZKProductsWindowCtl ctl(defaults.get());
    ASSERT_TRUE(ctl.window());
    const QJsonArray products = ctl.products();
    // Changing the slide is expected to update the product-name label to that product.
    ctl.sliderView()->showSlideAtIndex(1, false);
    EXPECT_EQ(ctl.sliderView()->currentIndex(), 1);
    EXPECT_EQ(ctl.lblProductName()->text(), products.at(1).toObject().value("name").toString());
    // The scheduled advance wraps round to the first slide.
    for (qsizetype i = 1; i < products.size(); ++i)
        ctl.sliderView()->showNext();
    // Starting at 1, size-1 calls to showNext wrap round to 0. With three products, for example,
    // the index goes 1 → 2 → 0.
    EXPECT_EQ(ctl.sliderView()->currentIndex(), 0);
}

TEST_F(ProductsWindowTest, TopLevelObjectLoadsNoProducts)
{
    ZKProductsWindowCtl ctl(defaults.get());
    ASSERT_TRUE(ctl.window());
    const QJsonArray builtIn = ctl.products();

    struct Case {
        const char* file;
        QByteArray contents;
    };
    // Three inputs that must leave the current list alone: a top-level object, truncated JSON, and
    // a file that does not exist. A null QByteArray marks the last case.
    const Case unchanged[] = {
        { "object.json", R"({"name": "x", "screenshot": "y", "appstorelink": "https://example.invalid/"})" },
        { "broken.json", "[{\"name\": " },
        { "missing.json", QByteArray() },
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.file);
        // Null contents give a path without writing anything, so that case reads a missing file.
        const QString path = c.contents.isNull() ? dir.filePath(c.file) : writeFile(c.file, c.contents);
        ctl.reflushProducts(path);
        EXPECT_EQ(ctl.products(), builtIn);
        EXPECT_EQ(ctl.sliderView()->slides().size(), builtIn.size());
    }

    // A fresh controller reading such a file first has no products and no slides.
    ZKProductsWindowCtl fresh(defaults.get());
    ASSERT_TRUE(fresh.window());
    // "[]" replaces the built-in list with nothing. The object file that follows then leaves the
    // list empty rather than restoring the built-in one.
    fresh.reflushProducts(writeFile("empty.json", "[]"));
    fresh.reflushProducts(writeFile("object2.json", R"({"products": []})"));
    EXPECT_TRUE(fresh.products().isEmpty());
    EXPECT_TRUE(fresh.sliderView()->slides().isEmpty());
    // With no slides, currentIndex is expected to be -1.
    EXPECT_EQ(fresh.sliderView()->currentIndex(), -1);

    // A product without its picture still gets a (blank) slide.
    fresh.reflushProducts(writeFile("one.json", R"([{"name": "Solo", "screenshot": "NoSuchPicture",
                                                     "appstorelink": "https://trelvio.io/products/solo"}])"));
    ASSERT_EQ(fresh.sliderView()->slides().size(), 1);
    EXPECT_EQ(fresh.lblProductName()->text(), QStringLiteral("Solo"));
}

TEST_F(ProductsWindowTest, ClicksOpenTheProductPageOnlyForRealIndexes)
{
    OpenedURLs opened;
    ZKProductsWindowCtl ctl(defaults.get());
    ASSERT_TRUE(ctl.window());
    const QJsonArray products = ctl.products();
    const qint64 count = products.size();
    // The indexes are one below the first, exactly one past the last, further past it, and the
    // lowest qint64. Both the click and the show handlers are expected to open nothing and to
    // leave the first product's name showing.
    for (qint64 index : { qint64(-1), count, count + 5, std::numeric_limits<qint64>::min() }) {
        ctl.HIMSliderViewDidClickIndex(ctl.sliderView(), index);
        ctl.HIMSliderViewShowIndex(ctl.sliderView(), index);
    }
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(ctl.lblProductName()->text(), products.at(0).toObject().value("name").toString());

    // A real click on the carousel opens the shown product's page.
    ctl.window()->show();
    ctl.sliderView()->showSlideAtIndex(count - 1, false);
    QTest::mouseClick(ctl.sliderView(), Qt::LeftButton, {}, ctl.sliderView()->rect().center());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl(products.at(count - 1).toObject().value("appstorelink").toString()));

    // Each of these handlers adds one URL, so the list grows from one entry to three, in call
    // order.
    ctl.moreAppsDown();
    ctl.viewSiteDown();
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(opened.urls.at(1), WebActions::storeListingURL());
    EXPECT_EQ(opened.urls.at(2), WebActions::homePageURL());
    ctl.closeDown();
}

TEST(AboutWindow, ShowsNameVersionAndOpensTheWebsite)
{
    OpenedURLs opened;
    ZKAboutWndCtl about;
    about.setWebsiteURL(WebActions::aboutPageURL());
    about.showWindow();
    EXPECT_TRUE(about.window()->isVisible());
    EXPECT_EQ(about.lblName()->text(), GlobalFun::getProductName());
    EXPECT_TRUE(about.lblVersion()->text().contains(GlobalFun::getAppBuildVersion()));
    EXPECT_TRUE(about.lblWebsite()->text().contains(WebActions::aboutPageURL().toString()));
    // Emitting linkActivated directly stands for a click on the link, without having to find the
    // link's position in the label.
    emit about.lblWebsite()->linkActivated(WebActions::aboutPageURL().toString());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), WebActions::aboutPageURL());
    about.window()->close();
}

TEST(WebActions, EachActionOpensItsPage)
{
    OpenedURLs opened;
    EXPECT_TRUE(WebActions::helpClicked());
    EXPECT_TRUE(WebActions::websiteDown());
    EXPECT_TRUE(WebActions::feedbackDown());
    EXPECT_TRUE(WebActions::rateDown());
    // helpClicked and websiteDown are both expected to open the home page, so that page appears
    // twice in the list.
    const QList<QUrl> expected = { WebActions::homePageURL(), WebActions::homePageURL(), WebActions::contactPageURL(),
        WebActions::ratingPageURL() };
    EXPECT_EQ(opened.urls, expected);
    for (const QUrl& url : opened.urls)
        EXPECT_TRUE(url.isValid());
}

// Screenshots for a person to look at: TRELVIO_ONLINE_SHOTS=<folder>.
TEST(OnlineWindowsShots, GrabWhenAsked)
{
    // The test is skipped unless this environment variable names a folder for the pictures.
    const QString folder = qEnvironmentVariable("TRELVIO_ONLINE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TRELVIO_ONLINE_SHOTS to a folder to get the pictures";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("s.conf"));
    ZKProductsWindowCtl products(&defaults);
    products.window()->show();
    products.sliderView()->showSlideAtIndex(1, false);
    // The short wait lets pending paints and the slide change finish before the window is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(products.window()->grab().save(QDir(folder).filePath("products.png")));
    ZKAboutWndCtl about;
    about.showWindow();
    QTest::qWait(50);
    EXPECT_TRUE(about.window()->grab().save(QDir(folder).filePath("about.png")));
}

TEST(SliderView, AnimatedPushEndsOnTheNextSlideAlone)
{
    // The view is 200 by 100 and uses the push-left transition, with three numbered labels added
    // as slides.
    HIMSliderView view;
    view.resize(200, 100);
    view.setTransitionStyle(HIMSliderView::TransitionPushLeft);
    for (int i = 0; i < 3; ++i)
        view.addSlide(new QLabel(QString::number(i)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // currentIndex changes at once, before the animation has finished.
    view.showNext();
    EXPECT_EQ(view.currentIndex(), 1);
    // While the transition runs both slides are on screen; afterwards only the new one.
    EXPECT_TRUE(view.slides().at(0)->isVisible());
    EXPECT_TRUE(view.slides().at(1)->isVisible());
    // Waits up to ten seconds for the old slide to hide, which marks the end of the push. The new
    // slide then sits at the origin, and the third slide has never been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.slides().at(0)->isVisible(); }, 10000));
    EXPECT_EQ(view.slides().at(1)->pos(), QPoint(0, 0));
    EXPECT_FALSE(view.slides().at(2)->isVisible());

    // Removing the shown slide keeps a valid index; out-of-range requests are ignored.
    QWidget* shown = view.slides().at(1);
    // After removeSlide the test deletes the widget itself.
    view.removeSlide(shown);
    delete shown;
    EXPECT_EQ(view.slides().size(), 2);
    EXPECT_GE(view.currentIndex(), 0);
    EXPECT_LT(view.currentIndex(), 2);
    // With two slides left, -1 and 7 are both out of range, so the index must stay where it was.
    const qint64 before = view.currentIndex();
    view.showSlideAtIndex(-1);
    view.showSlideAtIndex(7);
    EXPECT_EQ(view.currentIndex(), before);
}
