// The panel's "Tracks" box: which audio and subtitle tracks of the item the
// output keeps, which audio track is its default, and what the chosen output
// cannot hold.
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A property on each checkbox that holds its 1-based track number. fillDefaultAudioList and
// writeTracks read it back.
constexpr const char* kTrackNumber = "trackNumber";

// Joins the non-empty parts with commas: codec, language, title in curly quotes, "mono" for one
// channel, "N channels" for more, and "picture" for picture subtitles. A channel count of 0 or
// less adds nothing. With no parts the text ends after the colon, as in "Audio 2: ".
QString trackText(const QString& kind, int number, const ZKAVTrackInfo& t)
{
    QStringList parts;
    if (!t.codecName.isEmpty())
        parts << t.codecName;
    if (!t.language.isEmpty())
        parts << t.language;
    if (!t.title.isEmpty())
        parts << QStringLiteral("\u201c%1\u201d").arg(t.title);
    if (t.channels == 1)
        parts << ZKFmtSettingsViewCtl::tr("mono");
    else if (t.channels > 1)
        parts << ZKFmtSettingsViewCtl::tr("%1 channels").arg(t.channels);
    if (t.isPictureSubtitle)
        parts << ZKFmtSettingsViewCtl::tr("picture");
    //: "Audio 2: ac3, fra, 6 channels"
    return ZKFmtSettingsViewCtl::tr("%1 %2: %3").arg(kind).arg(number).arg(parts.join(QStringLiteral(", ")));
}

// Returns the 1-based position of the stream whose index equals audioStreamIndex. With stream
// indexes 1, 2, 3 and audioStreamIndex 2, it returns 2. With no match it returns 1, and with no
// audio streams it returns 0.
int sourceDefaultAudio(const LSMedia& m)
{
    for (qsizetype i = 0; i < m.audioStreams.size(); ++i)
        if (m.audioStreams.at(i).index == m.audioStreamIndex)
            return int(i) + 1;
    return m.audioStreams.isEmpty() ? 0 : 1;
}

} // namespace

// Rebuilds the box from scratch for each item; the earlier checkboxes are deleted, not reused.
void ZKFmtSettingsViewCtl::fillTracks()
{
    qDeleteAll(audioTrackChecks);
    qDeleteAll(subtitleTrackChecks);
    audioTrackChecks.clear();
    subtitleTrackChecks.clear();
    const LSMedia* m = mediaSyc.get();
    // The box appears only when there is a choice to make: more than one audio track, or any
    // subtitle track.
    const bool shown = m && (m->audioStreams.size() > 1 || !m->subtitleStreams.isEmpty());
    boxTracks->setVisible(shown);
    if (!shown) {
        pCombDefaultAudio->clear();
        lblTrackNote->clear();
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(boxTracks->layout());
    // Counts the inserted checkboxes, so they go to the top of the box in order: audio tracks
    // first, then subtitles, ahead of the widgets the layout already holds.
    int at = 0;
    auto add = [&](const QString& kind, int number, const ZKAVTrackInfo& t, bool checked, QList<QCheckBox*>& into) {
        auto* check = new QCheckBox(trackText(kind, number, t), boxTracks);
        // Gives object names such as "audioTrack2" or "subtitleTrack1".
        check->setObjectName(QStringLiteral("%1Track%2").arg(&into == &audioTrackChecks ? "audio" : "subtitle").arg(number));
        check->setProperty(kTrackNumber, number);
        check->setChecked(checked);
        // clicked fires only for the user's clicks, not for setChecked from code.
        connect(check, &QCheckBox::clicked, this, [this, check] { trackCheckClicked(check); });
        layout->insertWidget(at++, check);
        check->setVisible(true);
        into << check;
    };
    for (qsizetype i = 0; i < m->audioStreams.size(); ++i) {
        const int n = int(i) + 1;
        // An empty stored list means every audio track is kept.
        add(tr("Audio"), n, m->audioStreams.at(i), m->aryAudioTracks.isEmpty() || m->aryAudioTracks.contains(n),
            audioTrackChecks);
    }
    for (qsizetype i = 0; i < m->subtitleStreams.size(); ++i) {
        const int n = int(i) + 1;
        // bNoSubtitles unchecks every subtitle; otherwise an empty list means all are kept.
        const bool checked = !m->bNoSubtitles && (m->arySubtitleTracks.isEmpty() || m->arySubtitleTracks.contains(n));
        add(tr("Subtitle"), n, m->subtitleStreams.at(i), checked, subtitleTrackChecks);
    }
    // Writing puts the default track first in the stored list, so that first entry is the default
    // to keep. With no stored list, the source's own default is kept.
    fillDefaultAudioList(m->aryAudioTracks.isEmpty() ? sourceDefaultAudio(*m) : m->aryAudioTracks.first());
    refreshTrackNote();
}

// The default audio list holds the checked audio tracks; keep stays chosen
// when it is one of them.
void ZKFmtSettingsViewCtl::fillDefaultAudioList(int keep)
{
    pCombDefaultAudio->clear();
    for (QCheckBox* check : audioTrackChecks) {
        if (!check->isChecked())
            continue;
        const int n = check->property(kTrackNumber).toInt();
        pCombDefaultAudio->addItem(check->text(), n);
    }
    // When keep is not among the checked tracks, the first entry is chosen. An empty list has no
    // entry to choose.
    const int index = pCombDefaultAudio->findData(keep);
    pCombDefaultAudio->setCurrentIndex(index >= 0 ? index : 0);
    // With one checked audio track there is nothing to choose.
    pCombDefaultAudio->setEnabled(pCombDefaultAudio->count() > 1);
}

void ZKFmtSettingsViewCtl::trackCheckClicked(QCheckBox* check)
{
    if (audioTrackChecks.contains(check)) {
        // The output keeps at least one audio track.
        const bool anyAudio
            = std::any_of(audioTrackChecks.cbegin(), audioTrackChecks.cend(), [](QCheckBox* c) { return c->isChecked(); });
        // Unchecking the last audio track is undone, so at least one stays checked.
        if (!anyAudio)
            check->setChecked(true);
        // The list is rebuilt from the new checks, keeping the chosen default if it is still
        // checked.
        fillDefaultAudioList(pCombDefaultAudio->currentData().toInt());
    }
    if (m_presentation == Presentation::Embedded)
        finishedSettings();
    else
        refreshTrackNote();
}

// Everything checked with the source's own default track is no choice: the
// item then keeps the tracks as a new item does.
void ZKFmtSettingsViewCtl::writeTracks()
{
    // With the box hidden or empty, the stored track choices stay as they are.
    if (!mediaSyc || !boxTracks->isVisibleTo(this) || (audioTrackChecks.isEmpty() && subtitleTrackChecks.isEmpty()))
        return;
    LSMedia& m = *mediaSyc;
    QList<int> audio;
    bool allAudio = true;
    // 0 when the default list is empty.
    const int chosenDefault = pCombDefaultAudio->currentData().toInt();
    for (QCheckBox* check : audioTrackChecks) {
        const int n = check->property(kTrackNumber).toInt();
        if (!check->isChecked()) {
            allAudio = false;
            continue;
        }
        // The default goes to the front. With 1, 2 and 3 checked and default 3, the list is [3, 1,
        // 2].
        if (n == chosenDefault)
            audio.prepend(n);
        else
            audio << n;
    }
    // Every track kept, with the source's default, is stored as an empty list. Example: all three
    // checked with default 1 in a source whose default is 1 gives [].
    if (allAudio && (chosenDefault == 0 || chosenDefault == sourceDefaultAudio(m)))
        audio.clear();
    m.aryAudioTracks = audio;

    QList<int> subtitles;
    for (QCheckBox* check : subtitleTrackChecks)
        if (check->isChecked())
            subtitles << check->property(kTrackNumber).toInt();
    // True only when there are subtitle checkboxes and none is checked. Checking all gives an
    // empty list instead.
    m.bNoSubtitles = !subtitleTrackChecks.isEmpty() && subtitles.isEmpty();
    if (subtitles.size() == subtitleTrackChecks.size())
        subtitles.clear();
    m.arySubtitleTracks = subtitles;
}

void ZKFmtSettingsViewCtl::refreshTrackNote()
{
    // Hidden box, no note.
    if (!mediaSyc || !boxTracks->isVisibleTo(this)) {
        lblTrackNote->clear();
        lblTrackNote->hide();
        return;
    }
    // The sheet writes nothing before it is asked: the note is worked out on
    // a copy that carries the controls' choice.
    std::shared_ptr<LSMedia> probe = mediaSyc;
    // In the sheet, writeTracks writes to mediaSyc. Swapping the copy in makes it write to the
    // copy, and the swap back restores the item, leaving probe holding the copy. Embedded, probe
    // shares the item, which the commit has already written.
    if (m_presentation == Presentation::Sheet) {
        probe = mediaSyc->copy();
        std::swap(mediaSyc, probe);
        writeTracks();
        std::swap(mediaSyc, probe);
    }
    const LSMedia& m = *probe;
    // Audio-only when either the item or the chosen profile has no video.
    const bool audioOnly = m.isAudioOnly() || FormatUtils::formatType(selectedProfile()) == DestFmtTypeAudio;
    const QString note
        = ConvertOperation::planTracksFor(m, audioOnly, strCurExtName.trimmed().toLower()).note;
    lblTrackNote->setText(note);
    lblTrackNote->setVisible(!note.isEmpty());
}
