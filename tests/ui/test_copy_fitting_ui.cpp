// Copying streams that already fit, as a person meets it: the preference is
// clicked in the Preferences window and the main list's row says "copy"; the
// edit window refuses a crop or a watermark while the video is copied; and
// the main list's row shows what the output cannot hold.
#include "Common/WindowController/MainWndController.h"
#include "Common/WindowController/TCRWndController.h"
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMediaLoader.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "Preferences/ZKPreferGeneralViewCtl.h"
#include "Preferences/ZKPreferencesWndCtl.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "Views/MainTableView.h"
#include "Views/ZKTableCellView.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

// Lets gtest print a QString in a failed comparison as quoted text; it sits outside the anonymous
// namespace so that lookup on the QString argument can find it.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// H.264 1280*720 29.97 fps 3000 kbps, AAC 128 kbps, in MP4.
const QString kProfile = QStringLiteral("Android Phone");

// 2 s MP4, H.264 640x360 at 25 fps, about 300 kbps, AAC 96 kbps.
QString fittingSource()
{
    // The arguments are ffmpeg options: a lavfi test picture and a sine tone are encoded at low
    // bit rates, so the streams stay under kProfile's limits and qualify for copying; "-shortest"
    // ends the file with the shorter input.
    return TestMedia::make(QStringLiteral("copyfit_small.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", "-b:v", "300k", "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-shortest" });
}

// 2 s Matroska: H.264, AAC and a SubRip subtitle track.
QString subtitledSource()
{
    // The subtitle file lives beside the cached media so that later runs can reuse it.
    const QString subtitles = TestMedia::cacheDir() + QStringLiteral("/copyfit_subtitles.srt");
    QFile f(subtitles);
    // Written only when absent, so a file from an earlier run is kept as it is; its one cue shows
    // "Hello" from 0.5 s to 1.5 s.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n");
    f.close();
    // Each "-map" keeps one input, so the subtitle track is not dropped; "-c:s srt" stores it as
    // SubRip inside Matroska.
    return TestMedia::make(QStringLiteral("copyfit_subtitles.mkv"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=2", "-i", subtitles, "-map", "0", "-map", "1", "-map", "2",
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt",
            "-shortest" });
}

// Probes the file, names the output and then fills the output settings from kProfile, so the row
// and the copy checks see both the source values and the profile. EXPECT rather than ASSERT is
// used because gtest's fatal assertions only work in functions returning void.
LSMediaPtr loaded(const QString& path, const QString& name)
{
    LSMediaPtr item = LSMedia::mediaWithPath(path);
    QString error;
    EXPECT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = name;
    item->bSampeQuality = false;
    // fillMedia runs after the probe, so the checks against the profile can compare it with the
    // source's measured values.
    FormatUtils::sharedInstance().fillMedia(item, kProfile);
    return item;
}

// The click lands 8 px in from the left at half height, on the box's indicator rather than its
// text. The ASSERT stops the test when the box is hidden, because a hidden box would take no
// click.
void clickBox(QAbstractButton* box)
{
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Each test gets a fresh main window, an alert hook that records every alert instead of showing
// it, and a cleared copy preference.
class CopyFittingUi : public ::testing::Test {
protected:
    // FFmpeg and the global resources are set up once for the whole suite, before any media is
    // probed or any row is drawn.
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }

    // Both keys are removed so each test starts with copying off and the Preferences window not
    // reopening on a pane that an earlier test left.
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(AppCopyFittingStreamsKey);
        UserDefaults::standardUserDefaults().removeObjectForKey(ZKPreferencesWndCtl::lastPaneKey());
        // Every alert is recorded as "title | message" and answered with the default return, so no
        // modal panel waits for a click and the tests can compare exact texts.
        answers.emplace([this](const AlertRequest& r) {
            alerts << r.title + QStringLiteral(" | ") + r.message;
            return int(AlertDefaultReturn);
        });
        // A fixed size gives the list real rows to lay out and grab.
        main = std::make_unique<MainWndController>(nullptr, false);
        main->resize(1000, 600);
    }

    // The edit window goes first because it was built with the main window's pointer. The alert
    // hook goes after both windows, so alerts raised while they close are still answered. The
    // preference is cleared last so it cannot reach the next test.
    void TearDown() override
    {
        edit.reset();
        main.reset();
        answers.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(AppCopyFittingStreamsKey);
    }

    // Puts the item alone in the main list and selects it, then opens the edit window on index 0
    // as a sheet. Events are pumped before returning so the sheet's widgets are shown and can be
    // clicked.
    TCRWndController& openEdit(const LSMediaPtr& item)
    {
        main->setAryMedias({ item });
        main->selectMediaAtIndex(0);
        edit = std::make_unique<TCRWndController>(main.get());
        edit->flushWithSelIndexOfMedias(0);
        edit->beginSheet();
        TestSupport::pumpEvents(150);
        return *edit;
    }

    // Declared before edit, so at destruction edit is destroyed first even without TearDown.
    std::unique_ptr<MainWndController> main;
    std::unique_ptr<TCRWndController> edit;
    QStringList alerts;
    // Optional so TearDown can end the hook at a chosen point, after the windows are gone.
    std::optional<TestSupport::AlertAnswers> answers;
};

} // namespace

TEST_F(CopyFittingUi, ThePreferenceIsClickedAndTheRowSaysCopy)
{
    const LSMediaPtr item = loaded(fittingSource(), QStringLiteral("small"));
    main->setAryMedias({ item });
    // Before the preference is set, the video line shows the profile's encoding rather than the
    // source's 640x360.
    EXPECT_TRUE(ZKTableCellView::composeRow(*item).fmtDesc.startsWith("H.264, 1280*720"))
        << ZKTableCellView::composeRow(*item).fmtDesc.toStdString();

    ZKPreferencesWndCtl prefs;
    prefs.loadAtLaunch();
    prefs.showWindow();
    // Found by object name inside the General pane's view.
    auto* box = prefs.generalViewCtl()->view()->findChild<QCheckBox*>(QStringLiteral("chkCopyFitting"));
    ASSERT_NE(box, nullptr);
    // SetUp removed the key, so the box starts unchecked.
    EXPECT_FALSE(box->isChecked()) << "off unless the user turns it on";
    EXPECT_EQ(box->text(), "Copy streams that already fit the profile");
    clickBox(box);
    // Stored at once, before the window closes.
    EXPECT_TRUE(UserDefaults(UserDefaults::standardUserDefaults().filePath()).boolForKey(AppCopyFittingStreamsKey));
    // With copying on, the row has one line for video and one for audio, and the video line keeps
    // the source's 640*360 size.
    const QStringList lines = ZKTableCellView::composeRow(*item).fmtDesc.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith("copy, 640*360, ")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith("copy, ")) << lines.at(1).toStdString();
    // The size estimate follows the copied picture's own bit rate.
    const QString estimate = QString::asprintf("%.2f", item->videoBitrate / 1000.0 * 0.125 * item->dTrimLength / 1000.0);
    EXPECT_TRUE(ZKTableCellView::composeRow(*item).notes.contains("Estimate file Size : " + estimate + " MB"))
        << ZKTableCellView::composeRow(*item).notes.toStdString();

    // A crop makes the picture encoded again; the sound stays copied.
    item->rcCroped = QRectF(0, 0, 320, 180);
    // A non-empty rcCroped makes the video line show the profile again, while the audio line still
    // reads "copy".
    EXPECT_TRUE(ZKTableCellView::composeRow(*item).fmtDesc.startsWith("H.264, 1280*720"));
    EXPECT_TRUE(ZKTableCellView::composeRow(*item).fmtDesc.contains("\ncopy, "));
    // Cleared so the rest of the test sees the copyable item again.
    item->rcCroped = QRectF();

    // Closing and reopening shows that the checked state survives the window.
    EXPECT_TRUE(prefs.closeWindow());
    prefs.showWindow();
    EXPECT_TRUE(box->isChecked());
    clickBox(box);
    EXPECT_TRUE(prefs.closeWindow());
    // After the second click and the close, the stored value is false and no line of the row says
    // "copy".
    EXPECT_FALSE(UserDefaults(UserDefaults::standardUserDefaults().filePath()).boolForKey(AppCopyFittingStreamsKey));
    EXPECT_FALSE(ZKTableCellView::composeRow(*item).fmtDesc.contains("copy"));
}

TEST_F(CopyFittingUi, TheEditWindowRefusesACropOrWatermarkWhileTheVideoIsCopied)
{
    const LSMediaPtr item = loaded(fittingSource(), QStringLiteral("copied"));
    // Set by hand so the video counts as copied without the preference; the size and frame rate
    // are made to match the source so that copyProblemFor finds no problem with the starting
    // state.
    item->readableVOCodecName = item->vOVCodecName = QStringLiteral("copy");
    item->strOResolution = QStringLiteral("640*360");
    item->vOFps = item->videoFps;
    ASSERT_FALSE(ConvertOperation::copyProblemFor(*item));
    TCRWndController& w = openEdit(item);

    // A crop type clicked: refused with the job's reason, nothing changes.
    QAbstractButton* wide = w.mtrixCropMode()->button(CropType16x9);
    QTest::mouseClick(wide, Qt::LeftButton, Qt::NoModifier, QPoint(8, wide->height() / 2));
    // Exactly one alert: the click is refused once, with the title and the job's reason.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0),
        "The crop cannot be used | The video cannot be copied with a crop: cropping needs it encoded.");
    // The group stays on "none" and no rectangle is stored, so a refusal changes nothing.
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropTypeNone);
    EXPECT_TRUE(item->rcCroped.size().isEmpty());

    // "Detect" (the automatic crop) is refused before it looks for bars.
    QTest::mouseClick(w.btnCropDetect(), Qt::LeftButton);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.at(1), alerts.at(0));
    // The button stays enabled and no detection is running, so the refusal came before any work
    // started.
    EXPECT_TRUE(w.btnCropDetect()->isEnabled()) << "nothing runs";
    EXPECT_FALSE(w.isDetectingCrop());
    EXPECT_TRUE(item->rcCroped.size().isEmpty());
    // The duplicate is dropped so the watermark's alert is the one at index 1.
    alerts.removeLast();

    // Watermark text typed: refused at the first letter, the field is emptied.
    w.lblWMText()->setFocus();
    QTest::keyClicks(w.lblWMText(), "Hi");
    // At least two, not exactly two, because each typed letter may raise the alert again.
    ASSERT_GE(alerts.size(), 2);
    EXPECT_EQ(alerts.at(1),
        "The watermark cannot be used | The video cannot be copied with a watermark: the watermark needs it encoded.");
    EXPECT_FALSE(item->hasWaterMark());
    EXPECT_TRUE(w.lblWMText()->text().isEmpty());
    // After the refusal the copied job still has no problem to report.
    EXPECT_FALSE(ConvertOperation::copyProblemFor(*item));

    // Encoded video: the same clicks are taken.
    alerts.clear();
    // Only the codec names change; with an encoded video the same button click is taken without an
    // alert.
    item->readableVOCodecName = QStringLiteral("H.264");
    item->vOVCodecName = QStringLiteral("libx264");
    QTest::mouseClick(wide, Qt::LeftButton, Qt::NoModifier, QPoint(8, wide->height() / 2));
    EXPECT_EQ(w.mtrixCropMode()->checkedId(), CropType16x9);
    EXPECT_FALSE(item->rcCroped.size().isEmpty());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}

// With only the preference asking for copies, a crop or a watermark is no
// refusal: that item's picture is encoded again.
TEST_F(CopyFittingUi, WithThePreferenceACropMakesThePictureEncoded)
{
    // Set before loading, so the fitting check already sees the preference when the item is
    // filled.
    UserDefaults::standardUserDefaults().setBool(true, AppCopyFittingStreamsKey);
    const LSMediaPtr item = loaded(fittingSource(), QStringLiteral("fits"));
    // The source fits, so its video is copied before any edit.
    ASSERT_TRUE(ConvertOperation::fittingCopyFor(*item).video);
    TCRWndController& w = openEdit(item);
    QAbstractButton* square = w.mtrixCropMode()->button(CropType4x3);
    // With copying asked for only by the preference, the crop is taken silently: the video drops
    // out of the copy and the audio stays copied.
    QTest::mouseClick(square, Qt::LeftButton, Qt::NoModifier, QPoint(8, square->height() / 2));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    EXPECT_FALSE(item->rcCroped.size().isEmpty());
    EXPECT_FALSE(ConvertOperation::fittingCopyFor(*item).video);
    EXPECT_TRUE(ConvertOperation::fittingCopyFor(*item).allAudio);
    w.lblWMText()->setFocus();
    // The watermark is taken in the same way and raises no alert.
    QTest::keyClicks(w.lblWMText(), "Hi");
    EXPECT_TRUE(item->hasWaterMark());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(CopyFittingUi, TheMainRowShowsWhatTheOutputCannotHold)
{
    // The Matroska source has one subtitle track, which the AVI profile applied next cannot hold.
    const LSMediaPtr item = loaded(subtitledSource(), QStringLiteral("subtitled"));
    ASSERT_EQ(item->subtitleStreams.size(), 1);
    FormatUtils::sharedInstance().fillMedia(item, QStringLiteral("AVI Xvid Video (avi)"));
    // The row is given a fixed thumbnail before it is drawn.
    item->imgThumbnail = GlobalResources::imageNamed("ui/film");
    // A second item without subtitles, used to check that the note appears only where it applies.
    const LSMediaPtr plain = loaded(fittingSource(), QStringLiteral("plain"));
    const QString note = QStringLiteral("Subtitles left out: AVI files cannot hold them.");
    // The note is the last line of the notes, after a line break.
    EXPECT_TRUE(ZKTableCellView::composeRow(*item).notes.endsWith("\n" + note))
        << ZKTableCellView::composeRow(*item).notes.toStdString();
    EXPECT_FALSE(ZKTableCellView::composeRow(*plain).notes.contains("left out"));

    main->setAryMedias({ item, plain });
    main->show();
    // The list must be exposed on screen before its rows can be painted and grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TestSupport::pumpEvents(300);
    MainTableView* list = main->tbViewMedias();
    // The first row is the subtitled item, so its rectangle is the only area compared.
    const QModelIndex first = list->model()->index(0, 0);
    const QRect row = list->visualRect(first);
    ASSERT_FALSE(row.isEmpty());
    // Forces a repaint before each grab, so the image reflects the item's current fields.
    auto grabRow = [&] {
        list->viewport()->repaint();
        return list->viewport()->grab(row).toImage();
    };
    const QImage withNote = grabRow();
    // When the variable is set, a picture of the window is saved; otherwise this block is skipped.
    const QString shotPath = qEnvironmentVariable("TRELVIO_COPYFIT_SHOT");
    if (!shotPath.isEmpty()) {
        // The picture shows the second row's copied streams too.
        UserDefaults::standardUserDefaults().setBool(true, AppCopyFittingStreamsKey);
        list->viewport()->update();
        main->raise();
        main->activateWindow();
        TestSupport::pumpEvents(500);
        QImage shot;
        // On X11 the whole screen is grabbed; the widget's own grab is used if that fails or gives
        // a grey image.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen())
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (shot.isNull() || shot.allGray())
            shot = main->grab().toImage();
        EXPECT_TRUE(shot.save(shotPath));
        // Removed again so the comparison below runs with copying off, as when withNote was
        // grabbed.
        UserDefaults::standardUserDefaults().removeObjectForKey(AppCopyFittingStreamsKey);
    }

    // Without subtitles to leave out the row loses that line, and only it:
    // every changed pixel is in the notes column, right of the codec text.
    item->bNoSubtitles = true;
    // bNoSubtitles takes the subtitles out, so no track note is left.
    EXPECT_TRUE(ZKTableCellView::trackNote(*item).isEmpty());
    const QImage without = grabRow();
    ASSERT_EQ(without.size(), withNote.size());
    // leftmost starts at the width so that the first changed pixel lowers it through std::min.
    int changed = 0, leftmost = without.width();
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            if (without.pixel(x, y) != withNote.pixel(x, y)) {
                ++changed;
                leftmost = std::min(leftmost, x);
            }
    // More than 20 changed pixels shows that the note really disappeared, and a leftmost change
    // past the middle puts every change in the notes column.
    EXPECT_GT(changed, 20);
    EXPECT_GT(leftmost, without.width() / 2);

    // An output that holds the subtitles has nothing to say.
    item->bNoSubtitles = false;
    // Matroska holds subtitles, so with that profile there is nothing to note.
    FormatUtils::sharedInstance().fillMedia(item, QStringLiteral("MKV Matroska Video (mkv)"));
    EXPECT_TRUE(ZKTableCellView::trackNote(*item).isEmpty());
}
