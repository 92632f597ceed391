// "Same as source (copy)" in the panel's codec lists: offered when the output
// file can hold the source's codec; settings a copied stream cannot take are
// refused with the job's own reason.
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Convert/ConvertOperation.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

// The item data of the copy entry in both codec lists, and the codec value the media holds when
// copy was chosen.
const QString kCopy = QStringLiteral("copy");

int copyEntry(const QComboBox* list)
{
    // -1 when offerCopy added no copy entry to this list.
    return list->findData(kCopy);
}

} // namespace

void ZKFmtSettingsViewCtl::offerCopy()
{
    if (!mediaSyc)
        return;
    const LSMedia& m = *mediaSyc;
    const QString ext = strCurExtName.trimmed().toLower();
    if (ext.isEmpty())
        return;
    // Video copy is not offered for an audio-only source or for an audio output profile.
    const bool audioOutput = m.isAudioOnly() || FormatUtils::formatType(selectedProfile()) == DestFmtTypeAudio;
    if (!audioOutput && !m.videoCodecName.isEmpty() && ConvertOperation::containerCanHold(ext, m.videoCodecName))
        pCombVCodec->addItem(tr("Same as source (copy)"), kCopy);
    QStringList codecs;
    for (const ZKAVTrackInfo& a : m.audioStreams)
        codecs << a.codecName;
    // The single audio codec name stands in only when no audio streams are listed. With neither,
    // no audio copy entry is added.
    if (codecs.isEmpty() && !m.audioCodecName.isEmpty())
        codecs << m.audioCodecName;
    // Audio copy needs every listed stream's codec to fit the output container.
    const bool holdsAll = !codecs.isEmpty()
        && std::all_of(codecs.cbegin(), codecs.cend(),
            [&ext](const QString& c) { return ConvertOperation::containerCanHold(ext, c); });
    if (holdsAll)
        pCombACodec->addItem(tr("Same as source (copy)"), kCopy);
}

void ZKFmtSettingsViewCtl::showCopyChoice(const LSMedia& media)
{
    // Copy is selected only where the list offers it. Otherwise the list stays as it is.
    if (media.vOVCodecName == kCopy && copyEntry(pCombVCodec) >= 0)
        pCombVCodec->setCurrentIndex(copyEntry(pCombVCodec));
    if (media.vOACodecName == kCopy && copyEntry(pCombACodec) >= 0)
        pCombACodec->setCurrentIndex(copyEntry(pCombACodec));
    refreshCopyNote();
}

// Picking copy for the video takes the source's own size and frame rate,
// which a copied picture keeps.
void ZKFmtSettingsViewCtl::copyPicked(QComboBox* list)
{
    if (list != pCombVCodec || !mediaSyc || list->currentData().toString() != kCopy)
        return;
    const LSMedia& m = *mediaSyc;
    if (m.pixWidth > 0 && m.pixHeight > 0)
        pCombResolution->setEditText(QStringLiteral("%1*%2").arg(m.pixWidth).arg(m.pixHeight));
    if (m.videoFps > 0) {
        QString fps = QString::number(m.videoFps, 'f', 3);
        // Trailing zeros and a bare point are dropped: 29.970 becomes "29.97" and 25.000 becomes
        // "25", matching list texts exactly.
        while (fps.endsWith(QLatin1Char('0')))
            fps.chop(1);
        if (fps.endsWith(QLatin1Char('.')))
            fps.chop(1);
        const int entry = pCombFps->findText(fps, Qt::MatchExactly);
        if (entry >= 0)
            pCombFps->setCurrentIndex(entry);
        else
            pCombFps->setEditText(fps);
    }
    strLastCorrectRes = pCombResolution->currentText();
}

bool ZKFmtSettingsViewCtl::refuseCopyProblem(const std::function<void()>& restore)
{
    // mediaSyc must be set. On a problem, restore runs first, then the panel is redrawn from the
    // media, then the reason is shown. The return value tells the caller that the change was
    // refused.
    const std::optional<QString> problem = ConvertOperation::copyProblemFor(*mediaSyc);
    if (!problem)
        return false;
    restore();
    flushInterfaceWithMedia(mediaSyc);
    showAlert(tr("The streams cannot be copied"), *problem, tr("OK"));
    return true;
}

void ZKFmtSettingsViewCtl::refreshCopyNote()
{
    const LSMedia* m = mediaSyc.get();
    // A disabled video list counts as no copy.
    const bool copied = m && pCombVCodec->isEnabled() && pCombVCodec->currentData().toString() == kCopy;
    // A trim start of 1 ms or less counts as untrimmed.
    const bool trimmed = m && m->dTrimStart > 0.001;
    lblCopyNote->setText(copied && trimmed
            ? tr("The trim starts at the key frame before its start: the copied video cannot be cut elsewhere.")
            : QString());
    lblCopyNote->setVisible(copied && trimmed);
}
