// The settings panel's "Tracks" box: clicks on its check boxes and its
// default audio list reach the item and the converted file.
#include "Platform/AlertPanel.h"
#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Media/LSMediaLoader.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"
#include "support/ComboInput.h"
#include "support/TestWait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestSupport::pickWithMouse;

// Profile name that loaded passes to FormatUtils; the first test uses it both for the four-track
// item and for the plain item it switches to.
const QString kMkv = QStringLiteral("MKV Matroska Video (mkv)");

// 1 s Matroska: H.264, AAC "eng" ("English", default), AAC "fra"
// ("Français", 6 channels) and a "deu" SubRip track.
QString twoLanguagesAndSubtitles()
{
    // The subtitle file is written only when it is not already in the test media cache, so later
    // runs reuse it.
    const QString subtitles = TestMedia::cacheDir() + QStringLiteral("/trackspanel_subtitles.srt");
    QFile f(subtitles);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("1\n00:00:00,500 --> 00:00:01,500\nHallo\n");
    f.close();
    // The four inputs are mapped in order (picture, 440 Hz tone, 880 Hz tone, SubRip file);
    // "-ac:a:1 6" gives only the second audio track six channels, and the dispositions make the
    // first audio track the default and clear it on the second.
    return TestMedia::make(QStringLiteral("trackspanel_source_1s.mkv"),
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=880:sample_rate=44100:duration=1", "-i", subtitles, "-map", "0", "-map", "1", "-map", "2",
            "-map", "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac:a:1",
            "6", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
            "-metadata:s:a:1", "language=fra", "-metadata:s:a:1", "title=Français", "-metadata:s:s:0",
            "language=deu", "-disposition:a:0", "default", "-disposition:a:1", "0" });
}

// A failed prepareMedia is recorded as a non-fatal failure, but the item is still returned and
// filled from the named profile, so later checks report what went wrong.
std::shared_ptr<LSMedia> loaded(const QString& path, const QString& profile)
{
    auto item = LSMedia::mediaWithPath(path);
    QString error;
    EXPECT_TRUE(LSMediaLoader::prepareMedia(*item, &error, false)) << qPrintable(error);
    item->strOutFileName = QStringLiteral("result");
    FormatUtils::sharedInstance().fillMedia(item, profile);
    return item;
}

// Looks up a child by object name; a miss is a non-fatal failure that returns null, which is why
// the first test asserts its three check boxes before using them.
template <typename T>
T* control(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// ASSERT_TRUE in a void helper returns only from the helper, not from the test; the press lands 8
// px from the left edge, at mid height.
void click(QWidget* w)
{
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
}

// What probe reads back: each audio stream's language tag and default flag in stream order, and
// the number of subtitle streams.
struct Output {
    QStringList audioLanguages;
    QList<int> audioDefault;
    int subtitles = 0;
};

// ffprobe is asked for JSON with each stream's type, default disposition and language tag; video
// streams are skipped, and a missing tag or flag reads as an empty string or 0.
Output probe(const QString& path)
{
    const QByteArray raw = TestMedia::ffprobe({ "-v", "error", "-show_entries",
        "stream=codec_type:stream_disposition=default:stream_tags=language", "-of", "json", path });
    Output out;
    for (const QJsonValue& v : QJsonDocument::fromJson(raw).object().value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s.value("codec_type").toString();
        if (type == QLatin1String("audio")) {
            out.audioLanguages << s.value("tags").toObject().value("language").toString();
            out.audioDefault << s.value("disposition").toObject().value("default").toInt();
        } else if (type == QLatin1String("subtitle")) {
            ++out.subtitles;
        }
    }
    return out;
}

// The conversion runs synchronously on this thread through main() rather than an OperationQueue;
// processEvents then delivers whatever the run posted before the path is used.
QString convert(const std::shared_ptr<LSMedia>& item, const QString& dir)
{
    ConvertOperation job(item);
    job.setOutputFolders(dir, dir);
    job.main();
    EXPECT_EQ(item->cvtState(), CvtStateFinished) << qPrintable(job.lastOutputLines().join('\n'));
    QCoreApplication::processEvents();
    return job.outputPath();
}

} // namespace

TEST(TracksPanel, ClicksChooseTheTracksOfTheItemAndOfTheConvertedFile)
{
    const QString source = twoLanguagesAndSubtitles();
    ASSERT_FALSE(source.isEmpty());
    const auto item = loaded(source, kMkv);
    ASSERT_EQ(item->audioStreams.size(), 2);
    ZKFmtSettingsViewCtl panel;
    panel.resize(640, 560);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The panel is shown first and then filled from the item, so every isVisible check below sees
    // the real layout.
    panel.flushWithMedia(item);

    ASSERT_TRUE(panel.boxTracks->isVisible());
    auto* english = control<QCheckBox>(&panel, "audioTrack1");
    auto* french = control<QCheckBox>(&panel, "audioTrack2");
    auto* german = control<QCheckBox>(&panel, "subtitleTrack1");
    ASSERT_TRUE(english && french && german);
    EXPECT_EQ(english->text(), QStringLiteral("Audio 1: aac, eng, \u201cEnglish\u201d, mono"));
    EXPECT_EQ(french->text(), QStringLiteral("Audio 2: aac, fra, \u201cFran\u00e7ais\u201d, 6 channels"));
    EXPECT_EQ(german->text(), QStringLiteral("Subtitle 1: subrip, deu"));
    // Every track starts checked, the default list starts at the source's default, and the note
    // stays hidden because a Matroska file holds every track.
    EXPECT_TRUE(english->isChecked() && french->isChecked() && german->isChecked());
    EXPECT_TRUE(panel.pCombDefaultAudio->currentText().startsWith(QStringLiteral("Audio 1")));
    EXPECT_FALSE(panel.lblTrackNote->isVisible());

    // When the variable names a path, a picture of the filled panel is saved there; otherwise
    // nothing is written.
    const QString shots = qEnvironmentVariable("TRELVIO_TRACKS_SHOT");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(panel.grab().save(shots));
    }

    // Unchecking a track keeps the others; the default list follows.
    click(english);
    EXPECT_FALSE(english->isChecked());
    // aryAudioTracks holds the kept tracks' numbers counted from 1, and the default list offers
    // only checked tracks, so one entry is left.
    EXPECT_EQ(item->aryAudioTracks, QList<int> { 2 });
    EXPECT_EQ(panel.pCombDefaultAudio->count(), 1);
    // The last audio track stays.
    click(french);
    // A click on the only checked audio track is undone: it stays checked and the list is
    // unchanged.
    EXPECT_TRUE(french->isChecked());
    EXPECT_EQ(item->aryAudioTracks, QList<int> { 2 });
    // Both again: French stays the default until English is picked.
    click(english);
    // The list is in output order with the default first, so re-checking English puts it after
    // French, which is still the default.
    EXPECT_EQ(item->aryAudioTracks, (QList<int> { 2, 1 }));
    // Everything checked with the source's default is no choice.
    pickWithMouse(panel.pCombDefaultAudio, QStringLiteral("Audio 1"), Qt::MatchContains);
    // All tracks checked with the source's own default equals the source, so the list is emptied
    // rather than stored as {1, 2}.
    EXPECT_TRUE(item->aryAudioTracks.isEmpty());

    // French as the default track; no subtitles.
    pickWithMouse(panel.pCombDefaultAudio, QStringLiteral("Audio 2"), Qt::MatchContains);
    EXPECT_EQ(item->aryAudioTracks, (QList<int> { 2, 1 }));
    click(german);
    // The only subtitle track unchecked is stored as the bNoSubtitles flag, not as a list of
    // subtitle tracks.
    EXPECT_TRUE(item->bNoSubtitles);

    // Another item and back: the controls show the item's choice.
    panel.flushWithMedia(loaded(TestMedia::videoWithAudio(), kMkv));
    EXPECT_FALSE(panel.boxTracks->isVisible());
    panel.flushWithMedia(item);
    EXPECT_FALSE(control<QCheckBox>(&panel, "subtitleTrack1")->isChecked());
    EXPECT_TRUE(panel.pCombDefaultAudio->currentText().startsWith(QStringLiteral("Audio 2")));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The tracks do not depend on the picture's size: the source's own keeps
    // the encode short.
    item->iOWidth = 320;
    item->iOHeight = 240;
    item->strOResolution = QStringLiteral("320*240");
    // The probe must see French first and marked default, English second and not default, and no
    // subtitle stream.
    const Output out = probe(convert(item, dir.path()));
    EXPECT_EQ(out.audioLanguages, (QStringList { "fra", "eng" }));
    EXPECT_EQ(out.audioDefault, (QList<int> { 1, 0 }));
    EXPECT_EQ(out.subtitles, 0);
}

// What the chosen output cannot hold is said before the conversion, and
// leaving the track out ends the note.
TEST(TracksPanel, TheNoteSaysWhatTheOutputCannotHold)
{
    const QString source = twoLanguagesAndSubtitles();
    ASSERT_FALSE(source.isEmpty());
    const auto item = loaded(source, QStringLiteral("AVI Xvid Video (avi)"));
    ZKFmtSettingsViewCtl panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.flushWithMedia(item);
    // The note appears at flush time because the subtitle track is still checked and the AVI
    // profile cannot hold it; unchecking it clears the note.
    EXPECT_TRUE(panel.lblTrackNote->isVisible());
    EXPECT_EQ(panel.lblTrackNote->text(), QStringLiteral("Subtitles left out: AVI files cannot hold them."));
    click(control<QCheckBox>(&panel, "subtitleTrack1"));
    EXPECT_TRUE(item->bNoSubtitles);
    EXPECT_FALSE(panel.lblTrackNote->isVisible());
}

// "Same as source (copy)" is offered where the output can hold the source's
// codec; a size, frame rate or crop a copy cannot take is refused.
TEST(TracksPanel, CopyIsOfferedWhereTheOutputHoldsTheCodecAndRefusedWithACrop)
{
    // Every alert's text is collected and answered with the default button, so no modal dialog
    // blocks the test and the tests can count the refusals.
    std::vector<QString> alerts;
    TestSupport::AlertAnswers answers([&alerts](const AlertRequest& r) {
        alerts.push_back(r.message);
        return int(AlertDefaultReturn);
    });
    ZKFmtSettingsViewCtl panel;
    panel.resize(640, 560);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // H.264 and AAC: an MP4 holds both, a WebM neither.
    const auto webm = loaded(TestMedia::videoWithAudio(), QStringLiteral("WebM VP9 Video (webm)"));
    panel.flushWithMedia(webm);
    // findData returns -1 when no entry carries "copy", so neither codec list offers copying for
    // WebM.
    EXPECT_LT(panel.pCombVCodec->findData(QStringLiteral("copy")), 0);
    EXPECT_LT(panel.pCombACodec->findData(QStringLiteral("copy")), 0);

    const auto item = loaded(TestMedia::videoWithAudio(), QStringLiteral("MP4 H.264 Video (mp4)"));
    panel.flushWithMedia(item);
    ASSERT_GE(panel.pCombVCodec->findData(QStringLiteral("copy")), 0);
    ASSERT_GE(panel.pCombACodec->findData(QStringLiteral("copy")), 0);
    pickWithMouse(panel.pCombVCodec, QStringLiteral("Same as source (copy)"), Qt::MatchContains);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return item->vOVCodecName == QLatin1String("copy"); }, 30000));
    // Choosing copy leaves the source's size and rate on the item, 320*240 at 25 fps, without any
    // alert.
    EXPECT_EQ(item->strOResolution, QStringLiteral("320*240"));
    EXPECT_DOUBLE_EQ(item->vOFps, 25.0);
    // The streamed message is only evaluated when the expectation fails, so front() is read only
    // when an alert exists.
    EXPECT_TRUE(alerts.empty()) << alerts.front().toStdString();
    pickWithMouse(panel.pCombACodec, QStringLiteral("Same as source (copy)"), Qt::MatchContains);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return item->vOACodecName == QLatin1String("copy"); }, 30000));

    // Another size: refused, the item keeps the source's.
    int other = -1;
    // Takes the first entry that names a size with '*' and differs from the source's; entries
    // without '*' are passed over.
    for (int i = 0; i < panel.pCombResolution->count() && other < 0; ++i)
        if (panel.pCombResolution->itemText(i).contains(QLatin1Char('*'))
            && panel.pCombResolution->itemText(i) != QStringLiteral("320*240"))
            other = i;
    ASSERT_GE(other, 0);
    const QString otherSize = panel.pCombResolution->itemText(other);
    pickWithMouse(panel.pCombResolution, otherSize, Qt::MatchContains);
    // Exactly one alert refuses the new size; afterwards the item, its codec and the combo all
    // still show the source's size and copy.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return alerts.size() == 1; }, 30000));
    EXPECT_TRUE(alerts.back().startsWith(QStringLiteral("The video cannot be copied at another size ("))) << alerts.back().toStdString();
    EXPECT_EQ(item->strOResolution, QStringLiteral("320*240"));
    EXPECT_EQ(item->vOVCodecName, QStringLiteral("copy"));
    EXPECT_EQ(panel.pCombResolution->currentText(), QStringLiteral("320*240"));

    // A trimmed copy says where it starts.
    EXPECT_FALSE(panel.lblCopyNote->isVisible());
    // The trim start is set directly and the panel refilled, so the copy note comes from
    // flushWithMedia reading the item.
    item->dTrimStart = 0.5;
    panel.flushWithMedia(item);
    EXPECT_TRUE(panel.lblCopyNote->isVisible());

    // A cropped item cannot have its video copied.
    const auto cropped = loaded(TestMedia::videoWithAudio(), QStringLiteral("MP4 H.264 Video (mp4)"));
    // The crop is set before the flush; picking copy then raises the second alert and both the
    // item and the combo keep the earlier codec.
    cropped->rcCroped = QRectF(0, 0, 160, 120);
    const QString before = cropped->vOVCodecName;
    panel.flushWithMedia(cropped);
    pickWithMouse(panel.pCombVCodec, QStringLiteral("Same as source (copy)"), Qt::MatchContains);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return alerts.size() == 2; }, 30000));
    EXPECT_EQ(alerts.back(), QStringLiteral("The video cannot be copied with a crop: cropping needs it encoded."));
    EXPECT_EQ(cropped->vOVCodecName, before);
    EXPECT_NE(panel.pCombVCodec->currentData().toString(), QStringLiteral("copy"));
}
