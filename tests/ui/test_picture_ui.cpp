// Picture settings driven as a user would: "Same as source" in the settings
// panel's resolution and frame-rate lists, the edit window's deinterlace
// choice, and the "Never enlarge the picture" preference.
#include "support/AlertAnswers.h"
#include "support/ComboInput.h"
#include "support/TestWait.h"
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "Preferences/ZKPreferGeneralViewCtl.h"
#include "Preferences/ZKPreferencesWndCtl.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "support/TestMedia.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::pickWithMouse;

// A 400x170 video at 25 frames/s with the default profile (1920*1080, 29.97).
std::shared_ptr<LSMedia> smallItem()
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/videos/small.mp4");
    m->videoCodecName = QStringLiteral("h264");
    m->pixWidth = 400;
    m->pixHeight = 170;
    // 40:17 is 400:170 divided by ten, so the display shape matches the pixel size.
    m->display_aspect_ratio = { 40, 17 };
    m->videoFps = 25;
    m->videoBitrate = 800000;
    m->audioCodecName = QStringLiteral("aac");
    m->audioChannels = 2;
    m->audioSamplerate = 44100;
    m->audioBitrate = 128000;
    // The named profile is applied after the source fields are set, so the output fields start
    // from the profile rather than from the source.
    FormatUtils::sharedInstance().fillMedia(m, QStringLiteral("new iPhone"));
    return m;
}

} // namespace

TEST(PicturePanel, SameAsSourcePickedWithTheMouseFollowsTheSource)
{
    GlobalResources::prepareGlobalRes();
    ZKFmtSettingsViewCtl panel;
    panel.resize(700, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto item = smallItem();
    auto other = smallItem();
    panel.flushWithMedia(item);
    const QString source = QStringLiteral("Same as source");
    // The test relies on "Same as source" being the last entry in the resolution list.
    ASSERT_EQ(panel.pCombResolution->itemText(panel.pCombResolution->count() - 1), source);

    pickWithMouse(panel.pCombResolution, source);
    // The pick goes through the popup's mouse events, so the flag is polled for up to 30 seconds
    // instead of being checked at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return item->bSameSizeAsSource; }, 30000));
    EXPECT_EQ(item->strOResolution, "400*170");
    EXPECT_EQ(item->iOWidth, 400);
    EXPECT_EQ(item->iOHeight, 170);
    EXPECT_NEAR(item->vOFps, 29.97, 1e-9) << "the frame rate is not touched";

    // The frame-rate pick takes 25 from the source and leaves the size flag as it was.
    pickWithMouse(panel.pCombFps, source);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return item->bSameFpsAsSource; }, 30000));
    EXPECT_DOUBLE_EQ(item->vOFps, 25);
    EXPECT_TRUE(item->bSameSizeAsSource);

    // Another item and back: the lists show the item's choice again.
    panel.flushWithMedia(other);
    // The other item was never changed and still shows the profile's size, so the list follows
    // each item's own fields and not the last pick.
    EXPECT_EQ(panel.pCombResolution->currentText(), "1920*1080");
    panel.flushWithMedia(item);
    EXPECT_EQ(panel.pCombResolution->currentText(), source);
    EXPECT_EQ(panel.pCombFps->currentText(), source);

    // A size from the list ends the following.
    pickWithMouse(panel.pCombResolution, QStringLiteral("1280*720"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !item->bSameSizeAsSource; }, 30000));
    EXPECT_EQ(item->strOResolution, "1280*720");
    EXPECT_TRUE(item->bSameFpsAsSource);
}

TEST(PictureEditWindow, TheDeinterlaceChoiceIsSetWithInputEventsAndStoredOnTheItem)
{
    FFMpegInit();
    GlobalResources::prepareGlobalRes();
    const TestSupport::AlertAnswers answers;
    // The field options mark the 720x576, 50 frames/s clip as top field first, which is what the
    // field-order label is expected to report.
    const QString clip = TestMedia::make(QStringLiteral("interlaced-tt-720x576.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50:duration=2", "-vf", "interlace=scan=tff", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-flags", "+ildct+ilme", "-x264opts", "tff=1",
            "-field_order", "tt" });
    ASSERT_FALSE(clip.isEmpty());
    LSMediaPtr interlaced = LSMedia::mediaWithPath(clip);
    ASSERT_TRUE(interlaced->loadValuesSynchronously());
    // Split and trim lengths are set to the whole duration, so each clip counts in full.
    interlaced->dSplitLength = interlaced->dTrimLength = interlaced->duration;
    interlaced->strOutFileName = QStringLiteral("interlaced");
    LSMediaPtr progressive = LSMedia::mediaWithPath(TestMedia::videoWithAudio());
    ASSERT_TRUE(progressive->loadValuesSynchronously());
    progressive->dSplitLength = progressive->dTrimLength = progressive->duration;
    progressive->strOutFileName = QStringLiteral("progressive");
    {
        auto main = std::make_unique<MainWndController>(nullptr, false);
        main->resize(900, 600);
        main->setAryMedias({ interlaced, progressive });
        main->selectMediaAtIndex(0);
        // The edit window is made after main and reset before it, so it is always destroyed while
        // main still exists.
        auto ctl = std::make_unique<TCRWndController>(main.get());
        ctl->flushWithSelIndexOfMedias(0);
        ctl->beginSheet();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl.get()));
        QComboBox* choice = ctl->pBtnDeinterlace();
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->isEnabled());
        EXPECT_EQ(choice->currentText(), "Automatic");
        EXPECT_EQ(ctl->lblFieldOrder()->text(), "The source is interlaced, top field first.");

        // The choice is expected to be stored on the item at once, without pressing Done.
        pickWithMouse(choice, QStringLiteral("Never"));
        EXPECT_EQ(interlaced->eumDeinterlace, DeinterlaceNever);
        EXPECT_FALSE(interlaced->needsDeinterlacing());

        // The keyboard: focus the list and step down and up with the arrows.
        ctl->flushWithSelIndexOfMedias(1);
        EXPECT_EQ(choice->currentText(), "Automatic");
        EXPECT_EQ(ctl->lblFieldOrder()->text(), "The source is progressive.");
        choice->setFocus(Qt::TabFocusReason);
        // One Down press from Automatic is expected to reach Always, and that value is stored on
        // the second item only.
        QTest::keyClick(choice, Qt::Key_Down);
        EXPECT_EQ(progressive->eumDeinterlace, DeinterlaceAlways);
        EXPECT_TRUE(progressive->needsDeinterlacing());

        // Back on the first item: its choice is shown again.
        ctl->flushWithSelIndexOfMedias(0);
        // The first item's Never survived the change made on the second item.
        EXPECT_EQ(choice->currentText(), "Never");
        ctl->doneDown();
        ctl.reset();
    }
}

TEST(PicturePreferences, NeverEnlargeIsAClickAwayAndOffByDefault)
{
    GlobalResources::prepareGlobalRes();
    UserDefaults& store = UserDefaults::standardUserDefaults();
    // The key is removed so the default is what gets tested. This store is shared by the whole
    // process, and the test leaves the key unset as it found it.
    store.removeObjectForKey(AppNeverEnlargeKey);
    EXPECT_FALSE(store.boolForKey(AppNeverEnlargeKey));
    auto ctl = std::make_unique<ZKPreferencesWndCtl>();
    ctl->loadAtLaunch();
    ctl->showWindow();
    QWidget* view = ctl->generalViewCtl()->view();
    auto* check = view->findChild<QCheckBox*>(QStringLiteral("chkNeverEnlarge"));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(check->window()));
    EXPECT_EQ(check->text(), "Never enlarge the picture");
    EXPECT_FALSE(check->isChecked());
    // The click lands 8 pixels from the left edge, halfway down the check box.
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    EXPECT_TRUE(check->isChecked());
    // A new store read from the same file sees only what is on disk, so this proves the click
    // wrote the value and did not just keep it in memory.
    EXPECT_TRUE(UserDefaults(store.filePath()).boolForKey(AppNeverEnlargeKey)) << "stored at the click";
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    // The second click clears the stored value again.
    EXPECT_FALSE(UserDefaults(store.filePath()).boolForKey(AppNeverEnlargeKey));
    ctl->closeWindow();
}
