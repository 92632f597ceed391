// "Same as source" in the panel's resolution and frame-rate lists: the item's
// output follows the source's own size (the crop's, when cropped) and frame
// rate.
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"

#include <QComboBox>

namespace {

const QString kSource = QStringLiteral("source");

int sourceEntry(const QComboBox* list)
{
    return list->findData(kSource);
}

// The entry is picked and its text not edited since.
bool sourcePicked(const QComboBox* list)
{
    const int entry = list->currentIndex();
    return entry >= 0 && list->itemData(entry).toString() == kSource && list->currentText() == list->itemText(entry);
}

} // namespace

void ZKFmtSettingsViewCtl::offerSameAsSource()
{
    if ((mediaSyc && mediaSyc->isAudioOnly()) || FormatUtils::formatType(selectedProfile()) == DestFmtTypeAudio)
        return;
    for (QComboBox* list : { pCombResolution, pCombFps })
        if (list->count() > 0 && sourceEntry(list) < 0)
            list->addItem(tr("Same as source"), kSource);
}

void ZKFmtSettingsViewCtl::showSameAsSource(const LSMedia& media)
{
    if (media.isAudioOnly() || media.eumDestFmtType == DestFmtTypeAudio)
        return;
    if (media.bSameSizeAsSource && sourceEntry(pCombResolution) >= 0) {
        pCombResolution->setCurrentIndex(sourceEntry(pCombResolution));
        strLastCorrectRes = media.strOResolution;
    }
    if (media.bSameFpsAsSource && sourceEntry(pCombFps) >= 0)
        pCombFps->setCurrentIndex(sourceEntry(pCombFps));
}

bool ZKFmtSettingsViewCtl::sameAsSourceText(const QComboBox* list) const
{
    return sourceEntry(list) >= 0 && list->currentText() == list->itemText(sourceEntry(list));
}

void ZKFmtSettingsViewCtl::readSameAsSource(LSMedia& media)
{
    media.bSameSizeAsSource = sourcePicked(pCombResolution);
    media.bSameFpsAsSource = sourcePicked(pCombFps);
    media.followSource();
}
