/*
 * Tests the format settings panel, its sheet, the menu-image scaling and the format description
 * cell, all against profiles from the shared FormatUtils catalogue. Helpers build a video or audio
 * LSMedia filled from a named profile and drive the controls as a user would: key events,
 * whole-text replacement, and picks that emit activated. Fixtures catch every alert through
 * AlertAnswers and count both the delegate callback and the settingsDidChanged signal. Each panel
 * test shows an item with flushWithMedia, acts on the controls, runs queued events, then checks
 * the item's fields and the commit count. Sheet tests add a ListDelegate that holds the list the
 * Previous and Next buttons step through.
 */
#include "Platform/AlertPanel.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "Views/VQMediaInfoViewCtl.h"
#include "Views/ZKFmtSettingsViewCtl+Menu.h"
#include "Views/ZKFmtSettingsViewCtl+Sheet.h"
#include "Views/ZKFmtSettingsViewCtl.h"
#include "Views/ZKFormatDescriptionCell.h"
#include "support/AlertAnswers.h"
#include "support/TestMedia.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Profile titles that must exist in the catalogue. The commit cases rely on kVideoFmt and
// kOtherVideoFmt being video profiles with different extensions (mp4 and webm) and on kAudioFmt
// being an audio profile.
const QString kVideoFmt = QStringLiteral("MP4 H.264 Video (mp4)");
const QString kOtherVideoFmt = QStringLiteral("WebM VP9 Video (webm)");
const QString kAudioFmt = QStringLiteral("MP3 Audio (mp3)");

// Every lookup, menu group and fillMedia call in these tests goes through this one shared
// instance, so expected values come from the same data the panel reads.
const FormatUtils& catalogue()
{
    return FormatUtils::sharedInstance();
}

// A missing title is reported as a non-fatal failure and yields an empty map, so the calling test
// goes on and fails at its own checks rather than crashing here.
QVariantMap profile(const QString& title)
{
    auto p = catalogue().fmtDictionaryWitName(title);
    EXPECT_TRUE(p.has_value()) << title.toStdString();
    return p.value_or(QVariantMap());
}

// The default choice that a profile gives for one setting key, such as "vcodec" or "abitrate".
// Commit checks compare item fields against it.
QString def(const QString& title, const char* key)
{
    return FormatUtils::choiceDefault(profile(title), QString::fromLatin1(key));
}

// A video item of 1920*1080 at 2345 kbit/s, with a profile applied as the loader does.
std::shared_ptr<LSMedia> videoItem(const QString& fmt = QStringLiteral("new iPhone"))
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/videos/holiday trip.mov");
    // The video item uses mediaType 0 and audioItem uses 1. The panel's video lists and source
    // line depend on which kind of item is shown.
    m->mediaType = 0;
    m->videoCodecName = QStringLiteral("h264");
    m->pixWidth = 1920;
    m->pixHeight = 1080;
    m->videoFps = 25;
    // Bit rates are in bits per second. 2345000 shows as "2345 kbps" in the source line and is the
    // 2345 that the commit rules fall back to as the source's bit rate.
    m->videoBitrate = 2345000;
    m->audioCodecName = QStringLiteral("aac");
    m->audioChannels = 2;
    m->audioSamplerate = 48000;
    m->audioBitrate = 128000;
    // Applies the named profile to the item the way the loader does. With the default "new iPhone"
    // the resolution becomes 1920*1080, which the resolution tests assert before they start
    // typing.
    catalogue().fillMedia(m, fmt);
    return m;
}

// An audio-only item with no video fields set. The menu offers it only the audio group, and its
// source line reads "Video: none" when probed.
std::shared_ptr<LSMedia> audioItem()
{
    auto m = std::make_shared<LSMedia>();
    m->filePath = QStringLiteral("/music/song.flac");
    m->mediaType = 1;
    m->audioCodecName = QStringLiteral("flac");
    m->audioChannels = 2;
    m->audioSamplerate = 44100;
    m->audioBitrate = 900000;
    catalogue().fillMedia(m, QStringLiteral("AAC Audio (m4a)"));
    return m;
}

// Keeps the profiles' order, so a group's expected rows can be compared title by title against the
// menu model.
QStringList titles(const QVariantList& profiles)
{
    QStringList out;
    for (const QVariant& p : profiles)
        out << p.toMap().value(QStringLiteral("title")).toString();
    return out;
}

// Sends a press and a release for each character straight to the widget, so any per-key validation
// runs before the next character. The key code is the character's upper-case code, while the event
// text carries the character as typed, and that text is what a line edit inserts.
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Sends only a press. A line edit handles Backspace on the press, so no release is needed.
void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Replaces the whole text of a list in one edit, as pasting over a selection does.
void retype(QComboBox* list, const QString& text)
{
    // Selecting all and inserting replaces the text in a single change, so the panel sees one edit
    // instead of one per character. An empty text is produced by Backspace over the selection,
    // which also arrives as a single key edit.
    QLineEdit* edit = list->lineEdit();
    edit->selectAll();
    if (text.isEmpty()) {
        pressKey(edit, Qt::Key_Backspace);
        return;
    }
    edit->insert(text);
}

void pickEntry(QComboBox* list, const QString& text)
{
    // The match is exact and case-sensitive, so "320" cannot match "3200". When the entry is
    // absent, the fatal assertion returns only from this helper, not from the calling test.
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << text.toStdString();
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
    // stand for a user's pick.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void pickFormat(ZKFmtSettingsViewCtl& panel, const QString& title)
{
    // Menu rows include group headers and separators, so a profile's row is found by title through
    // FmtMenu rather than by its index in the catalogue.
    const int row = FmtMenu::indexOfTitle(qobject_cast<QStandardItemModel*>(panel.pBtnFormat->model()), title);
    ASSERT_GE(row, 0) << title.toStdString();
    panel.pBtnFormat->setCurrentIndex(row);
    emit panel.pBtnFormat->activated(row);
}

// The parts of an alert request that the tests compare: its title, its message and its default
// button text.
struct Alert {
    QString title, message, button;
};

// Records what the panel tells its delegate. It counts settings changes and keeps the last panel
// that reported one. It also keeps, in order, the items for which more info was asked and each
// item the panel showed.
struct CountingDelegate : ZKFmtSettingsViewCtlDelegate {
    int calls = 0;
    ZKFmtSettingsViewCtl* last = nullptr;
    std::vector<std::shared_ptr<LSMedia>> infoAsked, shown;
    void fmtSettingsViewCtlSettingsDidChanged(ZKFmtSettingsViewCtl* panel) override
    {
        ++calls;
        last = panel;
    }
    void fmtSettingsViewCtlShowMediaInfo(ZKFmtSettingsViewCtl*, const std::shared_ptr<LSMedia>& media) override
    {
        infoAsked.push_back(media);
    }
    void fmtSettingsViewCtlDidShowMedia(ZKFmtSettingsViewCtl*, const std::shared_ptr<LSMedia>& media) override
    {
        shown.push_back(media);
    }
};

QStringList listEntries(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// The alert hook is installed before the panel exists, so any alert raised while the panel is
// built or used is recorded and answered with the default return.
class SettingsPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        answers.emplace([this](const AlertRequest& r) {
            alerts.push_back({ r.title, r.message, r.defaultButton });
            return int(AlertDefaultReturn);
        });
        panel = std::make_unique<ZKFmtSettingsViewCtl>();
        panel->setDelegate(&delegate);
        // The Qt signal is counted separately from the delegate call. CommitRules expects both
        // counts to be equal.
        QObject::connect(panel.get(), &ZKFmtSettingsViewCtl::settingsDidChanged, [this] { ++signals_; });
    }
    // Alerts are unhooked first. The panel is declared last among the members, so it is destroyed
    // before the delegate whose address it holds.
    void TearDown() override { answers.reset(); }

    std::vector<Alert> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
    CountingDelegate delegate;
    int signals_ = 0;
    std::unique_ptr<ZKFmtSettingsViewCtl> panel;
};

} // namespace

TEST_F(SettingsPanel, MenuGroupsProfilesAndAudioOnlyItemsGetOnlyTheAudioGroup)
{
    auto* model = qobject_cast<QStandardItemModel*>(panel->pBtnFormat->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 0); // empty until an item is shown

    struct Case {
        std::shared_ptr<LSMedia> item;
        QList<std::pair<QString, QStringList>> groups;
    };
    // A video item gets three groups (devices, video formats, audio formats). An audio item gets
    // only the audio group, in both cases in catalogue order.
    const Case cases[] = {
        { videoItem(),
            { { "Devices", titles(catalogue().aryDevices()) }, { "Video Formats", titles(catalogue().aryVideoFmts()) },
                { "Audio Formats", titles(catalogue().aryAudioFmts()) } } },
        { audioItem(), { { "Audio Formats", titles(catalogue().aryAudioFmts()) } } },
    };
    // The same model is refilled for each case, so the walk also checks that no rows from the
    // earlier item remain.
    for (const Case& c : cases) {
        panel->flushWithMedia(c.item);
        int row = 0;
        for (int g = 0; g < c.groups.size(); ++g) {
            const auto& [header, profiles] = c.groups[g];
            ASSERT_FALSE(profiles.isEmpty());
            // Every group after the first is preceded by one separator row.
            if (g > 0) {
                EXPECT_TRUE(FmtMenu::isSeparator(model->index(row, 0))) << row;
                ++row;
            }
            // A header is a disabled row at indent 0 with no image. Profiles follow at indent 1,
            // enabled, each with its menu image.
            const QStandardItem* h = model->item(row++);
            EXPECT_EQ(h->text(), header);
            EXPECT_EQ(h->data(FmtMenu::IndentRole).toInt(), 0);
            EXPECT_FALSE(h->flags() & Qt::ItemIsEnabled);
            EXPECT_TRUE(h->data(FmtMenu::MenuImageRole).isNull());
            for (const QString& title : profiles) {
                const QStandardItem* item = model->item(row++);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->text(), title);
                EXPECT_EQ(item->data(FmtMenu::IndentRole).toInt(), 1);
                EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled);
                const QImage source = FormatUtils::profileImage(profile(title));
                const QImage shown = item->data(FmtMenu::MenuImageRole).value<QImage>();
                ASSERT_FALSE(source.isNull()) << title.toStdString();
                EXPECT_EQ(shown.height(), 36);
                // The image is scaled to 36 pixels high and its width is truncated. For example, a
                // 100*50 source gives 100 / (50/36) = 72.
                EXPECT_EQ(shown.width(), int(source.width() / (source.height() / 36.0)));
            }
        }
        // After the last profile there are no rows left, so the walk covered the whole model.
        EXPECT_EQ(row, model->rowCount());
        // The menu selects the profile already applied to the item.
        EXPECT_EQ(panel->selectedFormatTitle(), c.item->strFmtName);
    }
}

TEST(FormatMenu, MenuImageHeightAndTruncatedWidth)
{
    // Worked sizes: 72*72 becomes 36*36, and 50*70 gives 50 / (70/36) = 25.7, truncated to 25. For
    // 10*1000 the width is 10 / 27.8 = 0.36, truncated to 0, and the result is a null image.
    const struct {
        QSize source;
        QSize shown;
    } cases[] = { { { 72, 72 }, { 36, 36 } }, { { 100, 50 }, { 72, 36 } }, { { 50, 70 }, { 25, 36 } },
        { { 10, 1000 }, { 0, 0 } } };
    for (const auto& c : cases) {
        QImage source(c.source, QImage::Format_ARGB32);
        source.fill(Qt::red);
        const QImage shown = FmtMenu::menuImage(source);
        // A shown size of 0*0 counts as empty, so those cases expect a null image and skip the
        // size check.
        EXPECT_EQ(shown.isNull(), c.shown.isEmpty()) << c.source.width();
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown.size(), c.shown) << c.source.width();
        }
    }
    EXPECT_TRUE(FmtMenu::menuImage(QImage()).isNull());
}

TEST_F(SettingsPanel, ShowingAnItemFillsTheControlsAndWritesNothing)
{
    auto item = videoItem(kVideoFmt);
    item->bSampeQuality = false;
    item->dVOBitrate = 2500;
    item->vOFps = 25;
    item->strOResolution = QStringLiteral("854*480");
    item->readableAOCodecName = QStringLiteral("AAC");
    item->dAOBitrate = 96;
    item->dAOSamplerate = 32000;
    item->aspectOption = AspectOption16x9;
    // A copy is taken before showing, to prove that showing writes nothing back into the item.
    const auto before = item->copy();
    panel->flushWithMedia(item);

    // Showing an item never counts as a settings change.
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_EQ(panel->media(), item);
    EXPECT_EQ(panel->selectedFormatTitle(), kVideoFmt);
    const QVariantMap p = profile(kVideoFmt);
    // The profile's codecs, then copying where the file holds the source's (H.264 and AAC in MP4).
    const QString copy = QStringLiteral("Same as source (copy)");
    EXPECT_EQ(listEntries(panel->pCombVCodec), FormatUtils::choiceValues(p, "vcodec") << copy);
    // The profile's sizes and frame rates, then the source's own.
    const QString source = QStringLiteral("Same as source");
    EXPECT_EQ(listEntries(panel->pCombResolution), FormatUtils::choiceValues(p, "resolution") << source);
    EXPECT_EQ(listEntries(panel->pCombFps), FormatUtils::choiceValues(p, "framerate") << source);
    EXPECT_EQ(listEntries(panel->pCombACodec), FormatUtils::choiceValues(p, "acodec") << copy);
    EXPECT_EQ(listEntries(panel->pCombSamplerate), FormatUtils::choiceValues(p, "samplerate"));
    EXPECT_EQ(panel->pCombVCodec->currentText(), item->readableVOCodecName);
    EXPECT_EQ(panel->pCombVBitrate->currentText(), QStringLiteral("2500"));
    EXPECT_EQ(panel->pCombFps->currentText(), QStringLiteral("25"));
    EXPECT_EQ(panel->pCombResolution->currentText(), QStringLiteral("854*480"));
    EXPECT_EQ(panel->pCombABitrate->currentText(), QStringLiteral("96"));
    EXPECT_EQ(panel->pCombSamplerate->currentText(), QStringLiteral("32000"));
    // The aspect list's index is the aspect option itself, as the aspect commit case shows.
    // AspectOption16x9 is the entry at index 2.
    EXPECT_EQ(panel->pBtnAspect->currentIndex(), 2);
    // With bSampeQuality false, the bit-rate radio is checked and its list is editable. The second
    // flush below shows the opposite.
    EXPECT_TRUE(panel->radioBitrate->isChecked());
    EXPECT_TRUE(panel->pCombVBitrate->isEnabled());
    EXPECT_EQ(panel->strCurExtName, QStringLiteral("mp4"));
    // The source line is the codec, then width*height, the frame rate with two decimals, and the
    // bit rate in kbit/s. For example, 2345000 b/s prints as 2345.
    EXPECT_EQ(panel->lblOrigenVideoInfo->text(), QStringLiteral("Video: h264, 1920*1080, 25.00 fps, 2345 kbps"));
    EXPECT_EQ(panel->lblOrigenAudioInfo->text(), QStringLiteral("Audio: aac, 2 channels, 48000 Hz, 128 kbps"));

    // Nothing of the item changed.
    EXPECT_EQ(item->dAOSamplerate, 32000);
    EXPECT_EQ(item->strOResolution, before->strOResolution);
    EXPECT_EQ(item->dVOBitrate, 2500);
    EXPECT_EQ(item->aspectOption, AspectOption16x9);

    // Same quality: radio 0 and a disabled bit-rate list.
    item->bSampeQuality = true;
    panel->flushWithMedia(item);
    EXPECT_TRUE(panel->radioSameQuality->isChecked());
    EXPECT_FALSE(panel->pCombVBitrate->isEnabled());
    EXPECT_EQ(delegate.calls, 0);
}

TEST_F(SettingsPanel, SourceLinesOfProbedClips)
{
    struct Case {
        QString path;
        QString video;
        QString audio;
    };
    // Each file is probed synchronously and then given an audio or a video profile by its own
    // kind, just as the loader would fill it.
    auto probe = [](const QString& path) {
        auto m = LSMedia::mediaWithPath(path);
        EXPECT_TRUE(m->loadValuesSynchronously()) << path.toStdString();
        catalogue().fillMedia(m, m->isAudioOnly() ? QStringLiteral("AAC Audio (m4a)") : QStringLiteral("new iPhone"));
        return m;
    };
    const auto video = probe(TestMedia::videoWithAudio());
    const auto anamorphic = probe(TestMedia::anamorphic());
    const auto audio = probe(TestMedia::audioOnly());
    // Rounds bits to whole kbit/s with no decimals, matching the panel's text. For example, 127800
    // b/s prints as 128.
    const auto kbps = [](int64_t bits) { return QString::asprintf("%.0f", bits / 1000.0); };
    const Case cases[] = {
        { video->filePath, "Video: h264, 320*240, 25.00 fps, " + kbps(video->videoBitrate) + " kbps",
            "Audio: aac, 2 channels, 44100 Hz, " + kbps(video->audioBitrate) + " kbps" },
        { anamorphic->filePath, "Video: mpeg2video, 720*576, 25.00 fps, " + kbps(anamorphic->videoBitrate) + " kbps",
            "Audio: mp2, 1 channels, 48000 Hz, " + kbps(anamorphic->audioBitrate) + " kbps" },
        { audio->filePath, "Video: none", "Audio: aac, 2 channels, 48000 Hz, " + kbps(audio->audioBitrate) + " kbps" },
    };
    // The audio clip is shown last, after a video clip, so the checks that follow see whether
    // video values were left behind.
    for (const auto& [item, c] : { std::pair { video, cases[0] }, { anamorphic, cases[1] }, { audio, cases[2] } }) {
        panel->flushWithMedia(item);
        EXPECT_EQ(panel->lblOrigenVideoInfo->text(), c.video);
        EXPECT_EQ(panel->lblOrigenAudioInfo->text(), c.audio);
    }
    // The audio file's video lists show nothing of the video shown before.
    EXPECT_TRUE(panel->pCombVBitrate->currentText().isEmpty());
    EXPECT_TRUE(panel->pCombResolution->currentText().isEmpty());
    EXPECT_FALSE(panel->pCombVCodec->isEnabled());
}

TEST_F(SettingsPanel, FrameRatesKeepTheirDecimals)
{
    // Whole rates print without decimals; 29.97 stays 29.97 so that a later
    // commit of another change does not round it.
    const struct {
        double fps;
        const char* shown;
    } cases[] = { { 25, "25" }, { 29.97, "29.97" }, { 23.976, "23.976" }, { 23.5, "23.5" }, { 0, "0" } };
    for (const auto& c : cases) {
        auto item = videoItem(kVideoFmt);
        item->vOFps = c.fps;
        panel->flushWithMedia(item);
        EXPECT_EQ(panel->pCombFps->currentText(), QString::fromLatin1(c.shown)) << c.fps;
        // Retyping the audio bit rate causes a commit. The frame rate must come back from its list
        // unchanged. For example, 29.97 must not become 30, and 23.976 must not become 23.98.
        retype(panel->pCombABitrate, QStringLiteral("160"));
        EXPECT_DOUBLE_EQ(item->vOFps, c.fps);
    }
}

TEST_F(SettingsPanel, NoItemDisablesEverythingButKeepsTheMenu)
{
    panel->flushWithMedia(videoItem());
    const int entries = panel->pBtnFormat->count();
    panel->flushWithMedia(nullptr);
    EXPECT_EQ(panel->media(), nullptr);
    // Clearing the item keeps the menu's entries, so the menu is not rebuilt to empty.
    EXPECT_EQ(panel->pBtnFormat->count(), entries);
    // Both info labels fall back to their placeholder texts.
    EXPECT_EQ(panel->lblOrigenVideoInfo->text(), QStringLiteral("Video Info"));
    EXPECT_EQ(panel->lblOrigenAudioInfo->text(), QStringLiteral("Audio Info"));
    for (QWidget* w : std::initializer_list<QWidget*> { panel->pBtnFormat, panel->pCombVCodec, panel->pCombResolution,
             panel->pCombVBitrate, panel->pCombFps, panel->pCombACodec, panel->pCombSamplerate, panel->pCombABitrate,
             panel->pBtnAspect, panel->radioSameQuality, panel->radioBitrate })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // A commit without an item does nothing.
    panel->finishedSettings();
    EXPECT_EQ(delegate.calls, 0);
}

TEST_F(SettingsPanel, CommitRules)
{
    using Act = std::function<void(ZKFmtSettingsViewCtl&)>;
    using Check = std::function<void(const LSMedia& before, const LSMedia& after, ZKFmtSettingsViewCtl&)>;
    struct Case {
        const char* name;
        bool audioOnly;
        Act act;
        Check check;
        int commits;
    };
    // The source's bit rate in kbit/s, from videoItem's 2345000 b/s. Same quality, and any refused
    // bit rate, commit this value.
    const double sourceKbps = 2345;
    // In each case, commits is the exact number of delegate calls expected. -1 means at least one,
    // for acts whose typing may commit more than once.
    const std::vector<Case> cases = {
        { "picking a video profile writes its defaults", false, [](auto& p) { pickFormat(p, kOtherVideoFmt); },
            [&](const LSMedia& b, const LSMedia& a, auto&) {
                EXPECT_EQ(a.strFmtName, kOtherVideoFmt);
                EXPECT_EQ(a.eumDestFmtType, FormatUtils::formatType(profile(kOtherVideoFmt)));
                EXPECT_FALSE(a.imgFormat.isNull());
                EXPECT_EQ(a.readableVOCodecName, def(kOtherVideoFmt, "vcodec"));
                EXPECT_EQ(a.vOVCodecName, catalogue().dicCodecMap().value(a.readableVOCodecName));
                EXPECT_FALSE(a.vOVCodecName.isEmpty());
                EXPECT_EQ(a.strOResolution, def(kOtherVideoFmt, "resolution"));
                // The profile's default resolution is also split into its two numbers, here 1280
                // and 720.
                EXPECT_EQ(a.iOWidth, 1280);
                EXPECT_EQ(a.iOHeight, 720);
                EXPECT_DOUBLE_EQ(a.vOFps, FormatUtils::lenientDouble(def(kOtherVideoFmt, "framerate")));
                // The item started in same-quality mode, so a profile pick writes the source's bit
                // rate, not a profile default.
                EXPECT_DOUBLE_EQ(a.dVOBitrate, sourceKbps); // same quality
                EXPECT_EQ(a.readableAOCodecName, def(kOtherVideoFmt, "acodec"));
                EXPECT_EQ(a.vOACodecName, catalogue().dicCodecMap().value(a.readableAOCodecName));
                EXPECT_DOUBLE_EQ(a.dAOBitrate, FormatUtils::lenientDouble(def(kOtherVideoFmt, "abitrate")));
                EXPECT_DOUBLE_EQ(a.dAOSamplerate, FormatUtils::lenientDouble(def(kOtherVideoFmt, "samplerate")));
                EXPECT_EQ(a.strOutFileExt, QStringLiteral("webm"));
                EXPECT_TRUE(a.strProfileName.isEmpty());
                // The summary text is not rebuilt by a commit.
                EXPECT_EQ(a.strDescription, b.strDescription);
            },
            1 },
        { "an audio profile for a video item keeps the video fields", false, [](auto& p) { pickFormat(p, kAudioFmt); },
            [](const LSMedia& b, const LSMedia& a, ZKFmtSettingsViewCtl& p) {
                EXPECT_EQ(a.eumDestFmtType, DestFmtTypeAudio);
                EXPECT_EQ(a.strOutFileExt, QStringLiteral("mp3"));
                EXPECT_EQ(a.readableAOCodecName, def(kAudioFmt, "acodec"));
                EXPECT_EQ(a.readableVOCodecName, b.readableVOCodecName);
                EXPECT_EQ(a.strOResolution, b.strOResolution);
                EXPECT_EQ(a.iOWidth, b.iOWidth);
                EXPECT_DOUBLE_EQ(a.vOFps, b.vOFps);
                EXPECT_DOUBLE_EQ(a.dVOBitrate, b.dVOBitrate);
                // A video item given an audio profile keeps its video fields, while the video
                // lists are emptied and disabled.
                for (QComboBox* list : { p.pCombVCodec, p.pCombVBitrate, p.pCombFps, p.pCombResolution }) {
                    EXPECT_FALSE(list->isEnabled()) << list->objectName().toStdString();
                    EXPECT_EQ(list->count(), 0) << list->objectName().toStdString();
                    EXPECT_TRUE(list->currentText().isEmpty()) << list->objectName().toStdString();
                }
                EXPECT_FALSE(p.radioSameQuality->isEnabled());
            },
            1 },
        { "an audio-only item becomes audio output", true, [](auto& p) { pickFormat(p, kAudioFmt); },
            [](const LSMedia&, const LSMedia& a, auto&) {
                EXPECT_EQ(a.eumDestFmtType, DestFmtTypeAudio);
                EXPECT_EQ(a.strFmtName, kAudioFmt);
                EXPECT_DOUBLE_EQ(a.dAOBitrate, FormatUtils::lenientDouble(def(kAudioFmt, "abitrate")));
            },
            1 },
        { "a chosen bit rate is taken as typed", false,
            [](auto& p) {
                p.radioBitrate->click();
                // The text is read leniently. Blanks and the unit are dropped, so " 800kbps"
                // commits 800.
                retype(p.pCombVBitrate, QStringLiteral(" 800kbps"));
            },
            [](const LSMedia&, const LSMedia& a, auto&) {
                EXPECT_FALSE(a.bSampeQuality);
                EXPECT_DOUBLE_EQ(a.dVOBitrate, 800);
            },
            -1 },
        { "a bit rate below 10 gives the source's", false,
            [](auto& p) {
                p.radioBitrate->click();
                // Values below 10 are refused for the video bit rate. For example, 9.5 falls back
                // to 2345.
                retype(p.pCombVBitrate, QStringLiteral("9.5"));
            },
            [&](const LSMedia&, const LSMedia& a, auto&) { EXPECT_DOUBLE_EQ(a.dVOBitrate, sourceKbps); }, -1 },
        { "an empty bit rate gives the source's", false,
            [](auto& p) {
                p.radioBitrate->click();
                retype(p.pCombVBitrate, QString());
            },
            [&](const LSMedia&, const LSMedia& a, auto&) { EXPECT_DOUBLE_EQ(a.dVOBitrate, sourceKbps); }, 2 },
        { "a non-numeric bit rate gives the source's", false,
            [](auto& p) {
                p.radioBitrate->click();
                retype(p.pCombVBitrate, QStringLiteral("x"));
            },
            [&](const LSMedia&, const LSMedia& a, auto&) { EXPECT_DOUBLE_EQ(a.dVOBitrate, sourceKbps); }, 2 },
        { "same quality commits the source's bit rate at once", false,
            [](auto& p) {
                p.radioBitrate->click();
                retype(p.pCombVBitrate, QStringLiteral("3000"));
                // Switching back to same quality commits the source's bit rate at once and
                // disables the list, dropping the 3000 typed before.
                p.radioSameQuality->click();
            },
            [&](const LSMedia&, const LSMedia& a, ZKFmtSettingsViewCtl& p) {
                EXPECT_TRUE(a.bSampeQuality);
                EXPECT_DOUBLE_EQ(a.dVOBitrate, sourceKbps);
                EXPECT_FALSE(p.pCombVBitrate->isEnabled());
            },
            -1 },
        { "blanks and a leading zero leave the resolution", false,
            [](auto& p) { retype(p.pCombResolution, QStringLiteral("1280 * 0720")); },
            [](const LSMedia&, const LSMedia& a, auto&) {
                // "1280 * 0720" is stored normalised as "1280*720", without blanks or the leading
                // zero.
                EXPECT_EQ(a.strOResolution, QStringLiteral("1280*720"));
                EXPECT_EQ(a.iOWidth, 1280);
                EXPECT_EQ(a.iOHeight, 720);
            },
            -1 },
        { "a width and a star give height 0", false,
            [](auto& p) {
                // The profile's resolution "1280*720" loses its three height digits one key at a
                // time. Each key commits, which gives three calls. The final "1280*" is stored as
                // height 0.
                p.pCombResolution->lineEdit()->end(false);
                for (int i = 0; i < 3; ++i)
                    pressKey(p.pCombResolution->lineEdit(), Qt::Key_Backspace);
            },
            [](const LSMedia&, const LSMedia& a, ZKFmtSettingsViewCtl& p) {
                EXPECT_EQ(p.pCombResolution->currentText(), QStringLiteral("1280*"));
                EXPECT_EQ(a.iOWidth, 1280);
                EXPECT_EQ(a.iOHeight, 0);
                EXPECT_EQ(a.strOResolution, QStringLiteral("1280*0"));
            },
            3 },
        { "a typed frame rate is read leniently", false,
            [](auto& p) { retype(p.pCombFps, QStringLiteral("  23.976 fps")); },
            [](const LSMedia&, const LSMedia& a, auto&) { EXPECT_DOUBLE_EQ(a.vOFps, 23.976); }, -1 },
        { "a codec the map does not hold gives no tool codec", false,
            [](auto& p) { retype(p.pCombACodec, QStringLiteral("Speex")); },
            [](const LSMedia&, const LSMedia& a, auto&) {
                // A codec name missing from the codec map is kept as typed, but it leaves the tool
                // codec name empty.
                EXPECT_EQ(a.readableAOCodecName, QStringLiteral("Speex"));
                EXPECT_TRUE(a.vOACodecName.isEmpty());
            },
            -1 },
        { "typed audio rates", false,
            [](auto& p) {
                retype(p.pCombABitrate, QStringLiteral("256"));
                retype(p.pCombSamplerate, QStringLiteral("22050"));
            },
            [](const LSMedia&, const LSMedia& a, auto&) {
                EXPECT_DOUBLE_EQ(a.dAOBitrate, 256);
                EXPECT_DOUBLE_EQ(a.dAOSamplerate, 22050);
            },
            -1 },
        { "a list pick commits after the control took the value", false,
            [](auto& p) {
                // A fatal assertion in an act returns from the lambda only. The checks that follow
                // it in the loop still run.
                ASSERT_NE(p.media()->dAOSamplerate, 32000);
                pickEntry(p.pCombSamplerate, QStringLiteral("32000"));
                // Queued: nothing is written before the event loop runs.
                EXPECT_NE(p.media()->dAOSamplerate, 32000);
                QCoreApplication::processEvents();
            },
            [](const LSMedia&, const LSMedia& a, auto&) { EXPECT_DOUBLE_EQ(a.dAOSamplerate, 32000); }, 1 },
        { "the aspect entry is the item's aspect option", false,
            [](auto& p) {
                // The aspect list's index is the AspectOption value, so picking index
                // AspectOption4x3 must store that option.
                p.pBtnAspect->setCurrentIndex(AspectOption4x3);
                emit p.pBtnAspect->activated(AspectOption4x3);
                QCoreApplication::processEvents();
            },
            [](const LSMedia&, const LSMedia& a, auto&) { EXPECT_EQ(a.aspectOption, AspectOption4x3); }, 1 },
        { "a commit clears the profile name", false,
            [](auto& p) {
                // The profile name is set behind the panel's back. A plain commit must clear it,
                // as every commit does.
                p.media()->strProfileName = QStringLiteral("iPad Air");
                p.finishedSettings();
            },
            [](const LSMedia&, const LSMedia& a, auto&) { EXPECT_TRUE(a.strProfileName.isEmpty()); }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh item. The description is given a value so that the rule that
        // commits leave it alone can be checked.
        auto item = c.audioOnly ? audioItem() : videoItem(kVideoFmt);
        item->strDescription = QStringLiteral("summary before");
        panel->flushWithMedia(item);
        // The copy is taken after showing, which writes nothing, so it is the item as the panel
        // first saw it.
        const auto before = item->copy();
        delegate.calls = 0;
        signals_ = 0;
        alerts.clear();
        c.act(*panel);
        // Runs queued commits, such as list picks, before the check looks at the item.
        QCoreApplication::processEvents();
        c.check(*before, *item, *panel);
        if (c.commits >= 0)
            EXPECT_EQ(delegate.calls, c.commits);
        else
            EXPECT_GE(delegate.calls, 1);
        // Every delegate call is matched by one signal, each came from this panel, and no case
        // raises an alert.
        EXPECT_EQ(signals_, delegate.calls);
        EXPECT_EQ(delegate.last, panel.get());
        EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(SettingsPanel, SwitchingItemsKeepsEachItemsSettings)
{
    auto first = videoItem(kVideoFmt);
    auto second = videoItem(kVideoFmt);
    panel->flushWithMedia(first);
    pickFormat(*panel, kOtherVideoFmt);
    retype(panel->pCombABitrate, QStringLiteral("96"));
    panel->flushWithMedia(second);
    retype(panel->pCombABitrate, QStringLiteral("320"));
    // Each commit writes into the item shown at that moment. Showing the first item again brings
    // back its own profile and bit rate, not the second item's.
    panel->flushWithMedia(first);
    EXPECT_EQ(panel->selectedFormatTitle(), kOtherVideoFmt);
    EXPECT_EQ(panel->pCombABitrate->currentText(), QStringLiteral("96"));
    EXPECT_EQ(first->strFmtName, kOtherVideoFmt);
    EXPECT_DOUBLE_EQ(first->dAOBitrate, 96);
    EXPECT_EQ(second->strFmtName, kVideoFmt);
    EXPECT_DOUBLE_EQ(second->dAOBitrate, 320);
}

TEST_F(SettingsPanel, ResolutionCheckRefusesAnythingButOneStar)
{
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> keys;
        int alerts;
        const char* text;
    };
    // In each case, alerts is the number of refusals and text is what the field holds after the
    // keys. A refused key puts back the last text that held exactly one star.
    const std::vector<Case> cases = {
        { "a second star",
            [](QLineEdit* e) {
                e->end(false);
                typeText(e, "*");
            },
            1, "1920*1080" },
        { "removing the star",
            [](QLineEdit* e) {
                // Position 5 is just after the star of "1920*1080", so Backspace deletes the star.
                // That edit is refused.
                e->setCursorPosition(5);
                pressKey(e, Qt::Key_Backspace);
            },
            1, "1920*1080" },
        // Typing a new size over a selected one fails at the first key and
        // again at its star: "6" is refused, "40" extends the height, "*"
        // is refused, "480" extends it again.
        { "typing over the whole text",
            [](QLineEdit* e) {
                e->selectAll();
                typeText(e, "640*480");
            },
            2, "1920*108040480" },
        { "editing the height",
            [](QLineEdit* e) {
                e->end(false);
                for (int i = 0; i < 4; ++i)
                    pressKey(e, Qt::Key_Backspace);
                typeText(e, "720");
            },
            0, "1920*720" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        // Cleared so that the last good text starts from this case's item and not from the one
        // before.
        panel->strLastCorrectRes.clear();
        auto item = videoItem();
        ASSERT_EQ(item->strOResolution, QStringLiteral("1920*1080"));
        panel->flushWithMedia(item);
        c.keys(panel->pCombResolution->lineEdit());
        EXPECT_EQ(int(alerts.size()), c.alerts);
        for (const Alert& a : alerts) {
            EXPECT_EQ(a.title, QStringLiteral("Please input right format"));
            EXPECT_EQ(a.message, QStringLiteral("Like this 640*480"));
            EXPECT_EQ(a.button, QStringLiteral("OK"));
        }
        EXPECT_EQ(panel->pCombResolution->currentText(), QString::fromLatin1(c.text));
        // After the keys, the field, the panel's last good text and the item's resolution all
        // agree.
        EXPECT_EQ(panel->strLastCorrectRes, panel->pCombResolution->currentText());
        EXPECT_EQ(item->strOResolution, panel->pCombResolution->currentText());
    }
}

TEST_F(SettingsPanel, LastGoodResolutionSurvivesFromOneItemToTheNext)
{
    auto first = videoItem();
    panel->flushWithMedia(first);
    panel->pCombResolution->lineEdit()->end(false);
    // A second star is refused, but digits after the star are not. Here the height grows to 10800.
    typeText(panel->pCombResolution->lineEdit(), "0"); // 1920*10800 passes
    EXPECT_EQ(panel->strLastCorrectRes, QStringLiteral("1920*10800"));
    auto second = videoItem(kVideoFmt);
    panel->flushWithMedia(second);
    // The second item's own resolution is shown, and a star is typed at its end.
    panel->pCombResolution->lineEdit()->end(false);
    typeText(panel->pCombResolution->lineEdit(), "*");
    ASSERT_EQ(alerts.size(), 1u);
    // The text put back is the last good text, which came from the first item.
    EXPECT_EQ(panel->pCombResolution->currentText(), QStringLiteral("1920*10800"));
    EXPECT_EQ(second->strOResolution, QStringLiteral("1920*10800"));
}

TEST_F(SettingsPanel, SaveSettinsToDefaultsStoresTheProfileUnderTheItemsKind)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    struct Case {
        std::function<std::shared_ptr<LSMedia>()> item;
        QString pick;
        QString key;
    };
    // The key follows the kind of output. A video profile is stored under the video key, and an
    // audio profile under the audio key, even for a video item.
    const std::vector<Case> cases = {
        { [] { return videoItem(kVideoFmt); }, kOtherVideoFmt, AppDefaultVideoCodecNameKey1 },
        { [] { return audioItem(); }, kAudioFmt, AppDefaultAudioCodecNameKey1 },
        // A video item given an audio profile is audio output now.
        { [] { return videoItem(kVideoFmt); }, QStringLiteral("FLAC Lossless Audio (flac)"),
            AppDefaultAudioCodecNameKey1 },
    };
    for (const Case& c : cases) {
        // Both keys are cleared so that each case can check that the other key stays unstored.
        defaults.removeObjectForKey(AppDefaultVideoCodecNameKey1);
        defaults.removeObjectForKey(AppDefaultAudioCodecNameKey1);
        panel->flushWithMedia(c.item());
        pickFormat(*panel, c.pick);
        panel->saveSettinsToDefaults();
        // Written out at once: a second reader of the file sees it.
        UserDefaults reader(defaults.filePath());
        EXPECT_EQ(reader.stringForKey(c.key), c.pick);
        const QString other
            = c.key == AppDefaultVideoCodecNameKey1 ? AppDefaultAudioCodecNameKey1 : AppDefaultVideoCodecNameKey1;
        EXPECT_FALSE(reader.hasStoredValue(other));
    }
    // With no item shown, the profile still in the menu decides by its own kind.
    defaults.removeObjectForKey(AppDefaultAudioCodecNameKey1);
    // The audio profile stays selected in the menu after the item is cleared to nullptr. Saving
    // then still stores it under the audio key.
    panel->flushWithMedia(audioItem());
    pickFormat(*panel, kAudioFmt);
    panel->flushWithMedia(nullptr);
    panel->saveSettinsToDefaults();
    EXPECT_EQ(UserDefaults(defaults.filePath()).stringForKey(AppDefaultAudioCodecNameKey1), kAudioFmt);
}

TEST_F(SettingsPanel, MoreInfoAsksTheDelegateForTheItemShownAndTellsItEachNewItem)
{
    panel->show();
    auto first = videoItem();
    panel->flushWithMedia(first);
    // flushWithMedia tells the delegate about each new item, and the More Info button asks about
    // the item shown at the time of the click.
    ASSERT_FALSE(delegate.shown.empty());
    EXPECT_EQ(delegate.shown.back(), first);
    QTest::mouseClick(panel->btnMoreInfo, Qt::LeftButton);
    ASSERT_EQ(delegate.infoAsked.size(), 1u);
    EXPECT_EQ(delegate.infoAsked.back(), first);
    auto second = audioItem();
    panel->flushWithMedia(second);
    EXPECT_EQ(delegate.shown.back(), second);
    QTest::mouseClick(panel->btnMoreInfo, Qt::LeftButton);
    ASSERT_EQ(delegate.infoAsked.size(), 2u);
    EXPECT_EQ(delegate.infoAsked.back(), second);
}

TEST_F(SettingsPanel, FocusOnFormatMenuOpensIt)
{
    panel->show();
    panel->flushWithMedia(videoItem());
    // Focusing the format menu opens its popup. The popup is closed again so it does not stay open
    // past the test.
    panel->focusOnFmtPopUpButton();
    EXPECT_TRUE(panel->pBtnFormat->view()->isVisible());
    panel->pBtnFormat->hidePopup();
}

// ---------------------------------------------------------------------------
// The sheet

namespace {

// Stands in for the main list. It reports the count and an item's position, and it moves the sheet
// to the previous or next item when asked.
struct ListDelegate : FormatSettingWndCtlDelegate {
    std::vector<std::shared_ptr<LSMedia>> items;
    FormatSettingWndCtl* sheet = nullptr;
    std::vector<std::string> calls;

    int32_t mediasCount() override { return int32_t(items.size()); }
    int32_t indexOfMedia(const std::shared_ptr<LSMedia>& m) override
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == m)
                return int32_t(i);
        return -1;
    }
    // Wraps around both ends. For i=0, by=-1 and n=3, -1 % 3 is -1, plus 3 gives 2, and 2 % 3 is
    // 2. An item not in the list (i=-1) steps to item 0 going forward and to item 1 going back.
    void step(int by)
    {
        const int n = int(items.size());
        const int i = indexOfMedia(sheet->mediaSyc());
        sheet->setMediaSyc(items[size_t(((i + by) % n + n) % n)]);
    }
    void formatWndPrevDown(QObject*) override
    {
        calls.push_back("prev");
        step(-1);
    }
    void formatWndNextDown(QObject*) override
    {
        calls.push_back("next");
        step(1);
    }
};

class SettingsSheet : public ::testing::Test {
protected:
    // Alerts are hooked as in the panel fixture. The sheet is parented to owner, and the keys the
    // Done tests read are removed so that they start unstored.
    void SetUp() override
    {
        answers.emplace([this](const AlertRequest& r) {
            alerts.push_back({ r.title, r.message, r.defaultButton });
            return int(AlertDefaultReturn);
        });
        sheet = std::make_unique<FormatSettingWndCtl>(&owner);
        list.sheet = sheet.get();
        sheet->setDelegate(&list);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        for (const QString& k :
            { AppDefaultVideoCodecNameKey1, AppDefaultAudioCodecNameKey1, Default_Profile_key, UseIBooksAuthor })
            d.removeObjectForKey(k);
    }
    void TearDown() override { answers.reset(); }

    QWidget owner;
    std::vector<Alert> alerts;
    std::optional<TestSupport::AlertAnswers> answers;
    ListDelegate list;
    // Declared last, so the sheet is destroyed before the delegate and owner it refers to.
    std::unique_ptr<FormatSettingWndCtl> sheet;
};

} // namespace

TEST_F(SettingsSheet, PreviousAndNextFollowThePositionInTheList)
{
    struct Case {
        int count;
        int index;
        bool prev;
        bool next;
    };
    // Previous is enabled when the item has one before it, and Next when it has one after it. An
    // item not in a 3-item list enables both, while one item or an empty list enables neither.
    const Case cases[] = { { 1, 0, false, false }, { 0, -1, false, false }, { 3, 0, false, true }, { 3, 1, true, true },
        { 3, 2, true, false }, { 3, -1, true, true } };
    for (const Case& c : cases) {
        list.items.clear();
        for (int i = 0; i < c.count; ++i)
            list.items.push_back(videoItem());
        sheet->setMediaSyc(c.index >= 0 ? list.items[size_t(c.index)] : videoItem());
        EXPECT_EQ(sheet->btnPrev->isEnabled(), c.prev) << c.count << " " << c.index;
        EXPECT_EQ(sheet->btnNext->isEnabled(), c.next) << c.count << " " << c.index;
    }
    // Building a sheet makes it the shared instance.
    EXPECT_EQ(FormatSettingWndCtl::sharedFormatSettingWndCtl(), sheet.get());
}

TEST_F(SettingsSheet, EditsWaitForPreviousNextOrDone)
{
    list.items = { videoItem(kVideoFmt), videoItem(kVideoFmt), videoItem(kVideoFmt) };
    // The title is the item's file name without its folder.
    sheet->setMediaSyc(list.items[0]);
    EXPECT_EQ(sheet->lblTitle->text(), QStringLiteral("holiday trip.mov"));
    ZKFmtSettingsViewCtl& form = *sheet->settingsView;
    const auto before = list.items[0]->copy();

    pickFormat(form, kOtherVideoFmt);
    form.radioBitrate->click();
    retype(form.pCombVBitrate, QStringLiteral("1800"));
    pickEntry(form.pCombABitrate, QStringLiteral("320"));
    // Inside the sheet, the form's commits stay with the sheet even after queued events run. The
    // item keeps its values until Previous, Next or Done.
    QCoreApplication::processEvents();
    // Nothing reached the item yet.
    EXPECT_EQ(list.items[0]->strFmtName, kVideoFmt);
    EXPECT_TRUE(list.items[0]->bSampeQuality);
    EXPECT_DOUBLE_EQ(list.items[0]->dVOBitrate, before->dVOBitrate);
    EXPECT_DOUBLE_EQ(list.items[0]->dAOBitrate, before->dAOBitrate);

    // Next first writes the pending edits into the current item and then asks the delegate to
    // step. Item 0 gets the new profile's extension along with the typed values.
    sheet->btnNext->click();
    EXPECT_EQ(list.calls, std::vector<std::string> { "next" });
    EXPECT_EQ(list.items[0]->strFmtName, kOtherVideoFmt);
    EXPECT_FALSE(list.items[0]->bSampeQuality);
    EXPECT_DOUBLE_EQ(list.items[0]->dVOBitrate, 1800);
    EXPECT_DOUBLE_EQ(list.items[0]->dAOBitrate, 320);
    EXPECT_EQ(list.items[0]->strOutFileExt, QStringLiteral("webm"));
    EXPECT_EQ(sheet->mediaSyc(), list.items[1]);
    EXPECT_TRUE(sheet->btnPrev->isEnabled());

    // Previous does the same for item 1: the 64 typed while it was shown goes into it before the
    // sheet steps back.
    retype(form.pCombABitrate, QStringLiteral("64"));
    sheet->btnPrev->click();
    EXPECT_EQ(list.calls, (std::vector<std::string> { "next", "prev" }));
    EXPECT_DOUBLE_EQ(list.items[1]->dAOBitrate, 64);
    EXPECT_EQ(sheet->mediaSyc(), list.items[0]);
}

TEST_F(SettingsSheet, CancelLeavesTheItemAsItWas)
{
    auto item = videoItem(kVideoFmt);
    list.items = { item };
    // beginSheet shows the sheet window-modal to its owner.
    sheet->beginSheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    sheet->setMediaSyc(item);
    const auto before = item->copy();
    ZKFmtSettingsViewCtl& form = *sheet->settingsView;
    pickFormat(form, kAudioFmt);
    form.radioBitrate->click();
    retype(form.pCombABitrate, QStringLiteral("32"));
    // Cancel closes with Rejected and leaves every pending edit unwritten, including the change to
    // an audio profile.
    sheet->btnCancel->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(item->strFmtName, before->strFmtName);
    EXPECT_EQ(item->eumDestFmtType, before->eumDestFmtType);
    EXPECT_EQ(item->bSampeQuality, before->bSampeQuality);
    EXPECT_EQ(item->strOutFileExt, before->strOutFileExt);
    EXPECT_DOUBLE_EQ(item->dAOBitrate, before->dAOBitrate);
}

TEST_F(SettingsSheet, ResolutionAlertHasItsOwnTitle)
{
    sheet->setMediaSyc(videoItem());
    QLineEdit* edit = sheet->settingsView->pCombResolution->lineEdit();
    edit->end(false);
    typeText(edit, "*");
    ASSERT_EQ(alerts.size(), 1u);
    // The sheet raises the same refusal as the panel, but under its own shorter title, and the
    // resolution is put back.
    EXPECT_EQ(alerts[0].title, QStringLiteral("input right format"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Like this 640*480"));
    EXPECT_EQ(sheet->settingsView->pCombResolution->currentText(), QStringLiteral("1920*1080"));
}

TEST_F(SettingsSheet, DoneStoresDefaultsWhenAskedAndCommits)
{
    struct Case {
        bool check;
        QString pick;
        std::map<QString, QVariant> stored;
    };
    // Nothing is stored with the box unchecked. When checked, only the key for the profile's kind
    // is written, together with UseIBooksAuthor false.
    const std::vector<Case> cases = {
        { false, kOtherVideoFmt, {} },
        { true, kOtherVideoFmt, { { AppDefaultVideoCodecNameKey1, kOtherVideoFmt }, { UseIBooksAuthor, false } } },
        { true, kAudioFmt, { { AppDefaultAudioCodecNameKey1, kAudioFmt }, { UseIBooksAuthor, false } } },
    };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.toStdString());
        for (const QString& k : { AppDefaultVideoCodecNameKey1, AppDefaultAudioCodecNameKey1, UseIBooksAuthor })
            defaults.removeObjectForKey(k);
        // Writes out the removals, so the reader below finds no value left over from the previous
        // case.
        defaults.synchronize();
        auto item = videoItem(kVideoFmt);
        sheet->setMediaSyc(item);
        sheet->btnChkDefault->setChecked(c.check);
        pickFormat(*sheet->settingsView, c.pick);
        sheet->beginSheet();
        sheet->btnDone->click();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(item->strFmtName, c.pick);
        // A second reader of the defaults file proves that Done has already written the values
        // out.
        UserDefaults reader(defaults.filePath());
        for (const QString& k : { AppDefaultVideoCodecNameKey1, AppDefaultAudioCodecNameKey1, UseIBooksAuthor }) {
            const auto it = c.stored.find(k);
            if (it == c.stored.end())
                EXPECT_FALSE(reader.hasStoredValue(k)) << k.toStdString();
            else
                EXPECT_EQ(reader.objectForKey(k).toString(), it->second.toString()) << k.toStdString();
        }
    }
}

TEST_F(SettingsSheet, BookProfileShowsTheDeviceChoiceInsteadOfTheSettings)
{
    // The book profile must exist in the catalogue, because the test picks it through the format
    // menu.
    const QString book = FormatSettingWndCtl::iBooksAuthorTitle();
    ASSERT_TRUE(catalogue().fmtDictionaryWitName(book).has_value());
    auto item = videoItem(kVideoFmt);
    sheet->setMediaSyc(item);
    ZKFmtSettingsViewCtl& form = *sheet->settingsView;
    EXPECT_TRUE(sheet->boxProfile->isHidden());
    EXPECT_FALSE(form.boxVideo->isHidden());

    // Picking the book profile hides the video and audio settings. It shows instead a device list
    // in catalogue order, with the device's picture.
    pickFormat(form, book);
    EXPECT_FALSE(sheet->boxProfile->isHidden());
    EXPECT_TRUE(form.boxVideo->isHidden());
    EXPECT_TRUE(form.boxAudio->isHidden());
    EXPECT_EQ(listEntries(sheet->pBtnProfile), titles(catalogue().aryDevices()));
    EXPECT_FALSE(sheet->profileImgView->pixmap().isNull());

    pickEntry(sheet->pBtnProfile, QStringLiteral("iPad Air"));
    EXPECT_FALSE(sheet->profileImgView->pixmap().isNull());
    sheet->btnChkDefault->setChecked(true);
    // With the box checked, Done stores the chosen device and UseIBooksAuthor true, and leaves the
    // video key unstored.
    sheet->btnDone->click();
    UserDefaults reader(UserDefaults::standardUserDefaults().filePath());
    EXPECT_EQ(reader.stringForKey(Default_Profile_key), QStringLiteral("iPad Air"));
    EXPECT_TRUE(reader.boolForKey(UseIBooksAuthor));
    EXPECT_FALSE(reader.hasStoredValue(AppDefaultVideoCodecNameKey1));
    // The item takes the book profile with its own extension.
    EXPECT_EQ(item->strFmtName, book);
    // The item gets the book profile's own extension and default video codec, not the device's.
    EXPECT_EQ(item->strOutFileExt, profile(book).value(QStringLiteral("ext")).toString());
    EXPECT_EQ(item->readableVOCodecName, def(book, "vcodec"));

    // Another pick brings the settings back.
    sheet->setMediaSyc(videoItem(kVideoFmt));
    // A new item starts with the device choice hidden. Picking another profile after the book
    // profile hides it again and brings back both setting groups.
    EXPECT_TRUE(sheet->boxProfile->isHidden());
    pickFormat(form, book);
    pickFormat(form, kVideoFmt);
    EXPECT_TRUE(sheet->boxProfile->isHidden());
    EXPECT_FALSE(form.boxVideo->isHidden());
    EXPECT_FALSE(form.boxAudio->isHidden());
}

// ---------------------------------------------------------------------------
// The format description cell

TEST(FormatDescriptionCell, IconClickPostsTheNotification)
{
    // The cell draws a profile row from its image and from a map of video and audio descriptions,
    // and posts a notification when its icon is clicked.
    QListView view;
    QStandardItemModel model;
    auto* row = new QStandardItem(QStringLiteral("new iPhone"));
    row->setData(FormatUtils::profileImage(profile(QStringLiteral("new iPhone"))), Qt::DecorationRole);
    row->setData(QVariantMap { { "VideoDescription", "H.264, 1920*1080" }, { "AudioDescription", "AAC, 160 kbps" } },
        FormatDescriptionCell::DicFormatRole);
    model.appendRow(row);
    FormatDescriptionCell cell;
    view.setModel(&model);
    view.setItemDelegate(&cell);
    view.resize(320, 120);
    view.show();

    QObject context;
    int posted = 0;
    // The observer is registered with context, and each time it is called it checks that the
    // notification was posted with no object.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("LSFormatIconDidClickedNotification"), &context, [&](const Notification& n) {
            ++posted;
            EXPECT_EQ(n.object, nullptr);
        });
    const QRect frame = view.visualRect(model.index(0, 0));
    // The icon area is inset 4 pixels from the left and 2 from the top, is 40 pixels wide and is 4
    // pixels shorter than the row. For example, a row at (0,0) that is 40 high gives (4,2,40,36).
    EXPECT_EQ(FormatDescriptionCell::iconRect(frame), QRect(frame.x() + 4, frame.y() + 2, 40, frame.height() - 4));
    const QPoint icon = FormatDescriptionCell::iconRect(frame).center();
    const QPoint title = FormatDescriptionCell::titleRect(frame).center();
    // Sends a press at down and a release at up to the viewport, so the press and the release can
    // fall in different areas.
    auto click = [&](QPoint down, QPoint up) {
        QMouseEvent press(QEvent::MouseButtonPress, down, view.viewport()->mapToGlobal(down), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, up, view.viewport()->mapToGlobal(up), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    };
    const struct {
        QPoint down, up;
        int posted;
    } cases[] = { { icon, icon, 1 }, { icon, title, 0 }, { title, icon, 0 }, { title, title, 0 } };
    for (const auto& c : cases) {
        posted = 0;
        click(c.down, c.up);
        EXPECT_EQ(posted, c.posted) << c.down.x() << "," << c.up.x();
    }
}
