// The settings panel's Quality slider and Size field, driven with key and
// mouse events, and what the list row says of each mode.
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "Views/ZKTableCellView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<LSMedia> phoneItem()
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/videos/holiday trip.mov");
    m->mediaType = 0;
    m->videoCodecName = QStringLiteral("h264");
    m->pixWidth = 1920;
    m->pixHeight = 1080;
    m->videoFps = 25;
    m->videoBitrate = 2345000;
    m->audioCodecName = QStringLiteral("aac");
    m->audioChannels = 2;
    m->audioSamplerate = 48000;
    m->audioBitrate = 128000;
    m->duration = 100;
    m->dTrimLength = 100;
    FormatUtils::sharedInstance().fillMedia(m, QStringLiteral("new iPhone"));
    return m;
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
}

} // namespace

TEST(QualityPanel, TheSliderAndTheSizeFieldSetTheItemsRateMode)
{
    ZKFmtSettingsViewCtl panel;
    panel.resize(700, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto m = phoneItem();
    panel.flushWithMedia(m);
    int commits = 0;
    QObject::connect(&panel, &ZKFmtSettingsViewCtl::settingsDidChanged, [&] { ++commits; });

    // Bit rate first: the slider and the field wait.
    EXPECT_EQ(m->eumVRateMode, VRateModeBitrate);
    EXPECT_FALSE(panel.sliderQuality->isEnabled());
    EXPECT_FALSE(panel.editTargetSize->isEnabled());
    EXPECT_TRUE(panel.radioQuality->isEnabled());
    // Its ends say what each way gives.
    QStringList ends;
    for (const QLabel* l : panel.qualityEnds->findChildren<QLabel*>())
        ends << l->text();
    EXPECT_EQ(ends, QStringList({ "smaller file", "better picture" }));

    click(panel.radioQuality);
    EXPECT_TRUE(panel.radioQuality->isChecked());
    EXPECT_EQ(m->eumVRateMode, VRateModeQuality);
    EXPECT_TRUE(panel.sliderQuality->isEnabled());
    EXPECT_FALSE(panel.pCombVBitrate->isEnabled());
    // x264's scale, its default shown: 23, on a slider of 0..51.
    EXPECT_EQ(panel.sliderQuality->maximum(), 51);
    EXPECT_EQ(panel.lblQualityValue->text(), "23");
    EXPECT_LT(m->dVQuality, 0) << "the default is kept until the slider moves";
    EXPECT_TRUE(ZKTableCellView::notesText(*m).endsWith("Estimate file Size : depends on content"));

    // Right is the better picture: a lower rate factor.
    panel.sliderQuality->setFocus();
    QTest::keyClick(panel.sliderQuality, Qt::Key_Right);
    QTest::keyClick(panel.sliderQuality, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(m->dVQuality, 21);
    EXPECT_EQ(panel.lblQualityValue->text(), "21");
    QTest::keyClick(panel.sliderQuality, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(m->dVQuality, 51);
    QTest::keyClick(panel.sliderQuality, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(m->dVQuality, 48);
    EXPECT_TRUE(ZKTableCellView::codecSummary(*m).startsWith("H.264, 1920*1080, quality 48\n"));

    // Size: the field offers what the bit rates give now; typing sets it.
    click(panel.radioTargetSize);
    EXPECT_EQ(m->eumVRateMode, VRateModeSize);
    EXPECT_TRUE(panel.editTargetSize->isEnabled());
    EXPECT_FALSE(panel.sliderQuality->isEnabled());
    EXPECT_FALSE(panel.editTargetSize->text().isEmpty());
    panel.editTargetSize->setFocus();
    QTest::keyClick(panel.editTargetSize, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(panel.editTargetSize, "12.5");
    EXPECT_DOUBLE_EQ(m->dVTargetSize, 12.5);
    EXPECT_TRUE(ZKTableCellView::notesText(*m).endsWith("Estimate file Size : 12.50 MB"));
    // A text that is no size keeps the last good one.
    QTest::keyClick(panel.editTargetSize, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(panel.editTargetSize, "x");
    EXPECT_DOUBLE_EQ(m->dVTargetSize, 12.5);
    EXPECT_GT(commits, 5);

    // Back to a bit rate: the quality chosen stays with the item.
    click(panel.radioBitrate);
    EXPECT_EQ(m->eumVRateMode, VRateModeBitrate);
    EXPECT_DOUBLE_EQ(m->dVQuality, 48);
    EXPECT_TRUE(ZKTableCellView::codecSummary(*m).contains("kbps"));

    // Showing the item again shows its mode and values.
    m->eumVRateMode = VRateModeQuality;
    panel.flushWithMedia(nullptr);
    panel.flushWithMedia(m);
    EXPECT_TRUE(panel.radioQuality->isChecked());
    EXPECT_EQ(panel.lblQualityValue->text(), "48");
    EXPECT_EQ(panel.editTargetSize->text(), "12.5");
}

TEST(QualityPanel, TheSheetWritesTheModeOnlyWhenDone)
{
    auto m = phoneItem();
    ZKFmtSettingsViewCtl sheet(ZKFmtSettingsViewCtl::Presentation::Sheet, nullptr);
    sheet.resize(700, 600);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.flushWithMedia(m);
    click(sheet.radioQuality);
    sheet.sliderQuality->setFocus();
    QTest::keyClick(sheet.sliderQuality, Qt::Key_Left);
    EXPECT_EQ(m->eumVRateMode, VRateModeBitrate) << "nothing is written before the commit";
    EXPECT_LT(m->dVQuality, 0);
    sheet.finishedSettings();
    EXPECT_EQ(m->eumVRateMode, VRateModeQuality);
    EXPECT_DOUBLE_EQ(m->dVQuality, 24);
}
