/*
 * Edits one media item's output settings: the format profile, video and audio codec lists, rates,
 * resolution, frame rate, aspect and tracks. flushWithMedia stores the shared LSMedia as mediaSyc,
 * and flushInterfaceWithMedia builds the format menu, fills the lists from the chosen profile and
 * then selects the item's own values. The user's picks and edits reach handlers that, in the
 * embedded presentation, call finishedSettings at once; the sheet presentation writes nothing
 * until its own commit. finishedSettings reads every control back into mediaSyc, may undo codec
 * and size changes through refuseCopyProblem, and then writes tracks and tells the delegate and
 * listeners.
 */
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"
#include "Platform/AlertPanel.h"
#include "Platform/Localizable.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "Views/ZKFmtSettingsViewCtl+Menu.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolButton>

#include <cmath>

namespace {

// Selects the entry with exactly this text, or shows the text with no entry
// selected when the list does not hold it.
void selectListValue(QComboBox* list, const QString& text)
{
    // Exact and case-sensitive: "AAC" does not select "aac". A value not in the list is shown as
    // edit text, and on a list that is not editable setEditText shows nothing.
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        list->setCurrentIndex(index);
    } else {
        list->setCurrentIndex(-1);
        list->setEditText(text);
    }
}

QString wholeNumberText(double value)
{
    // Rounds to a whole number, for example 127.6 to "128" and 44100.0 to "44100".
    return QString::asprintf("%0.0f", value);
}

// A frame rate is shown as the list's entry of the same value; other values
// keep their decimals (29.97 stays 29.97), so that a later commit of an
// unrelated change does not round the item's frame rate.
QString frameRateText(const QComboBox* list, double value)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toString() == QLatin1String("source"))
            continue; // "Same as source" is no number
        // Entries are compared as numbers within 1e-6, so a value of 25 matches an entry "25"
        // however the value was stored.
        if (std::fabs(FormatUtils::lenientDouble(list->itemText(i)) - value) < 1e-6)
            return list->itemText(i);
    }
    // 30.0 becomes "30", while 23.976 becomes "23.976", 12.5 becomes "12.500" trimmed to "12.5",
    // and 29.97003 becomes "29.970" trimmed to "29.97".
    if (std::fabs(value - std::round(value)) < 1e-6)
        return wholeNumberText(value);
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// The one-argument constructor gives the embedded presentation.
ZKFmtSettingsViewCtl::ZKFmtSettingsViewCtl(QWidget* parent)
    : ZKFmtSettingsViewCtl(Presentation::Embedded, parent)
{
}

ZKFmtSettingsViewCtl::ZKFmtSettingsViewCtl(Presentation presentation, QWidget* parent)
    : QWidget(parent)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("ZKFmtSettingsViewCtl"));
    // The controls are built in the constructor, so every member widget exists before any other
    // call.
    awakeFromNib();
}

ZKFmtSettingsViewCtl::~ZKFmtSettingsViewCtl() = default;

void ZKFmtSettingsViewCtl::showAlert(const QString& title, const QString& message, const QString& button)
{
    // The alert is modal over this panel's window.
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.defaultButton = button;
    request.window = this;
    AlertPanel::runModal(request);
}

void ZKFmtSettingsViewCtl::awakeFromNib()
{
    // awakeFromNib runs its work only once; later calls return here.
    if (nibAwaked)
        return;
    buildLayout();
    // The menu starts empty; it is built for each item shown.
    m_fmtMenuModel->clear();
    connectControls();
    // Embedded, the controls start disabled until an item is shown. The sheet leaves them enabled.
    if (m_presentation == Presentation::Embedded)
        clearAllFields();
    nibAwaked = true;
}

void ZKFmtSettingsViewCtl::connectControls()
{
    // activated fires only for the user's picks, not for setCurrentIndex from code.
    connect(pBtnFormat, &QComboBox::activated, this, [this](int) { pFormatBtnDown(); });
    connect(btnMoreInfo, &QToolButton::clicked, this, [this] { moreInfoClicked(btnMoreInfo); });
    // The clicked radio's id becomes bitrateOptionDown's tag.
    connect(mtrxBitrate, &QButtonGroup::idClicked, this, &ZKFmtSettingsViewCtl::bitrateOptionDown);
    connectRateModeControls();
    for (QComboBox* list :
        { pCombVCodec, pCombResolution, pCombVBitrate, pCombFps, pCombACodec, pCombSamplerate, pCombABitrate }) {
        // Only the user's own edits and picks count; setting a text or an
        // index from code sends neither signal.
        connect(list->lineEdit(), &QLineEdit::textEdited, this, [this, list] { controlTextDidChange(list); });
        connect(list, &QComboBox::activated, this, [this, list](int) { comboBoxSelectionDidChange(list); });
    }
    // The aspect is read at every commit; picking one commits too, so that
    // the choice reaches the item without another change.
    connect(pBtnAspect, &QComboBox::activated, this, [this](int) { comboBoxSelectionDidChange(pBtnAspect); });
    // The default-audio choice is read by writeTracks, so only the embedded panel needs to commit
    // it now.
    connect(pCombDefaultAudio, &QComboBox::activated, this, [this](int) {
        if (m_presentation == Presentation::Embedded)
            finishedSettings();
    });
}

// ---------------------------------------------------------------------------
// Showing an item

void ZKFmtSettingsViewCtl::flushWithMedia(const std::shared_ptr<LSMedia>& media)
{
    // Stored first because every method that follows reads mediaSyc.
    mediaSyc = media;
    flushInterfaceWithMedia(media);
}

void ZKFmtSettingsViewCtl::clearAllFields()
{
    lblOrigenVideoInfo->setText(tr("Video Info"));
    lblOrigenAudioInfo->setText(tr("Audio Info"));
    for (QWidget* w :
        std::initializer_list<QWidget*> { pBtnFormat, pCombVCodec, pCombResolution, pCombVBitrate, pCombFps,
            pCombACodec, pCombSamplerate, pCombABitrate, pBtnAspect, radioSameQuality, radioBitrate, btnMoreInfo })
        w->setEnabled(false);
    setRateModeControlsEnabled(false);
}

void ZKFmtSettingsViewCtl::enableAllFields()
{
    for (QWidget* w :
        std::initializer_list<QWidget*> { pBtnFormat, pCombVCodec, pCombResolution, pCombVBitrate, pCombFps,
            pCombACodec, pCombSamplerate, pCombABitrate, pBtnAspect, radioSameQuality, radioBitrate, btnMoreInfo })
        w->setEnabled(true);
    setRateModeControlsEnabled(true);
}

// Order matters: the profile's lists are loaded first, then the item's values are selected over
// their defaults, then copy and same-as-source choices, then the tracks box.
void ZKFmtSettingsViewCtl::flushInterfaceWithMedia(const std::shared_ptr<LSMedia>& media)
{
    const bool embedded = m_presentation == Presentation::Embedded;
    // The delegate hears of each item shown, including none.
    if (embedded && m_delegate)
        m_delegate->fmtSettingsViewCtlDidShowMedia(this, media);
    if (!media) {
        if (embedded)
            clearAllFields();
        // With no item, fillTracks hides the tracks box.
        fillTracks();
        return;
    }
    if (embedded)
        enableAllFields();
    // A quality move made for the item shown before is dropped.
    m_pendingQuality.reset();

    flushFmtMenuWithMeidaType(media->mediaType);
    const int entry = FmtMenu::indexOfTitle(m_fmtMenuModel, media->strFmtName);
    pBtnFormat->setCurrentIndex(entry);

    // This refills every list with the profile's choices and defaults, which the lines below
    // replace with the item's own values.
    loadSelectedProfile();
    // An audio file's disabled video lists show nothing rather than the
    // values of the item shown before; no commit of an audio file reads them.
    if (media->isAudioOnly()) {
        for (QComboBox* list : { pCombVCodec, pCombVBitrate, pCombFps, pCombResolution }) {
            list->clear();
            list->clearEditText();
        }
    }

    // Video values are shown only for a video item going to a non-audio format.
    if (!media->isAudioOnly() && media->eumDestFmtType != DestFmtTypeAudio) {
        selectListValue(pCombVCodec, media->readableVOCodecName);
        configureMtrixBitrate();
        selectListValue(pCombFps, frameRateText(pCombFps, media->vOFps));
        // The resolution is any text, kept even when the list has no such entry.
        pCombResolution->setEditText(media->strOResolution);
    }
    selectListValue(pCombACodec, media->readableAOCodecName);
    showCopyChoice(*media);
    // Runs after the resolution text is set, so a same-as-source item shows that entry instead.
    showSameAsSource(*media);
    selectListValue(pCombABitrate, wholeNumberText(media->dAOBitrate));
    selectListValue(pCombSamplerate, wholeNumberText(media->dAOSamplerate));

    fillSourceInfo();
    const int aspect = media->aspectOption;
    // An aspect outside the list's range shows the first entry.
    pBtnAspect->setCurrentIndex(aspect >= 0 && aspect < pBtnAspect->count() ? aspect : 0);
    fillTracks();
}

void ZKFmtSettingsViewCtl::fillSourceInfo()
{
    // Needs mediaSyc set; flushInterfaceWithMedia calls this only after an item is known.
    const LSMedia& m = *mediaSyc;
    if (m.isAudioOnly()) {
        // An audio file has no video properties to list.
        lblOrigenVideoInfo->setText(tr("Video: none"));
    } else {
        //: English: "Video: %1, %2*%3, %4 fps, %5 kbps" (codec, width, height, frame rate, bit rate)
        lblOrigenVideoInfo->setText(localizedKey(QT_TRANSLATE_NOOP("Localizable", "Video Info"),
                                                 "Video: %1, %2*%3, %4 fps, %5 kbps")
                                        .arg(m.videoCodecName)
                                        .arg(m.pixWidth)
                                        .arg(m.pixHeight)
                                        .arg(QString::asprintf("%.2f", m.videoFps))
                                        .arg(QString::asprintf("%.0f", double(m.videoBitrate) / 1000.0)));
    }
    // An empty audio codec name stands for no audio.
    if (m.audioCodecName.isEmpty()) {
        // A silent video has no audio properties to list.
        lblOrigenAudioInfo->setText(tr("Audio: none"));
        return;
    }
    //: English: "Audio: %1, %2 channels, %3 Hz, %4 kbps" (codec, channels, sample rate, bit rate)
    lblOrigenAudioInfo->setText(localizedKey(QT_TRANSLATE_NOOP("Localizable", "Audio Info"),
                                             "Audio: %1, %2 channels, %3 Hz, %4 kbps")
                                    .arg(m.audioCodecName)
                                    .arg(m.audioChannels)
                                    .arg(QString::asprintf("%.0f", double(m.audioSamplerate)))
                                    .arg(QString::asprintf("%.0f", double(m.audioBitrate) / 1000.0)));
}

// A video item's menu lists Devices, a separator, Video Formats, a separator, then Audio Formats.
// Any other media type gets only Audio Formats. Each group starts with a header item.
void ZKFmtSettingsViewCtl::flushFmtMenuWithMeidaType(int mediaType)
{
    const FormatUtils& catalogue = FormatUtils::sharedInstance();
    m_fmtMenuModel->clear();
    auto addGroup = [this](const QString& header, const QVariantList& profiles) {
        m_fmtMenuModel->appendRow(FmtMenu::headerItem(header));
        for (const QVariant& value : profiles) {
            const QVariantMap profile = value.toMap();
            QStandardItem* item = FmtMenu::profileItem(profile.value(QString::fromLatin1(FmtTitleKey)).toString());
            setItem(item, FormatUtils::profileImage(profile));
            m_fmtMenuModel->appendRow(item);
        }
    };
    if (mediaType == MediaTypeVideo) {
        addGroup(tr("Devices"), catalogue.aryDevices());
        m_fmtMenuModel->appendRow(FmtMenu::separatorItem());
        addGroup(tr("Video Formats"), catalogue.aryVideoFmts());
        m_fmtMenuModel->appendRow(FmtMenu::separatorItem());
    }
    addGroup(tr("Audio Formats"), catalogue.aryAudioFmts());
}

void ZKFmtSettingsViewCtl::setItem(QStandardItem* item, const QImage& image)
{
    if (!item)
        return;
    const QImage scaled = FmtMenu::menuImage(image);
    // A null image clears both roles, so no stale icon stays on the item.
    item->setData(scaled.isNull() ? QVariant() : QVariant(scaled), FmtMenu::MenuImageRole);
    item->setData(scaled.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(scaled))), Qt::DecorationRole);
}

QString ZKFmtSettingsViewCtl::selectedFormatTitle() const
{
    // With no entry selected, the title is empty.
    return pBtnFormat->currentIndex() < 0 ? QString() : pBtnFormat->currentText();
}

QVariantMap ZKFmtSettingsViewCtl::selectedProfile() const
{
    // With no profile of that title, the profile is an empty map.
    return FormatUtils::sharedInstance().fmtDictionaryWitName(selectedFormatTitle()).value_or(QVariantMap());
}

void ZKFmtSettingsViewCtl::configureMtrixBitrate()
{
    if (!mediaSyc)
        return;
    // The item's own video rate is shown even in same-quality mode, where the list is disabled.
    selectListValue(pCombVBitrate, wholeNumberText(mediaSyc->dVOBitrate));
    if (mediaSyc->bSampeQuality) {
        radioSameQuality->setChecked(true);
        pCombVBitrate->setEnabled(false);
    } else {
        radioBitrate->setChecked(true);
        pCombVBitrate->setEnabled(true);
        pCombVBitrate->setEditable(true);
    }
    // Runs last, so a quality or size mode can still disable the bitrate list.
    showRateMode();
}

// Clears both the entries and the edit text. Audio lists are always cleared; video lists only when
// videoToo is set.
void ZKFmtSettingsViewCtl::clearAllFormatInfo(bool videoToo)
{
    if (videoToo) {
        for (QComboBox* list : { pCombVCodec, pCombVBitrate, pCombFps, pCombResolution }) {
            list->clear();
            list->clearEditText();
        }
    }
    for (QComboBox* list : { pCombACodec, pCombABitrate, pCombSamplerate }) {
        list->clear();
        list->clearEditText();
    }
}

void ZKFmtSettingsViewCtl::setVideoControlsEnabled(bool enabled)
{
    for (QWidget* w :
        std::initializer_list<QWidget*> { pCombVCodec, pCombResolution, pCombFps, radioSameQuality, radioBitrate })
        w->setEnabled(enabled);
    // The bitrate list is live only while the bitrate radio is checked.
    pCombVBitrate->setEnabled(enabled && radioBitrate->isChecked());
    setRateModeControlsEnabled(enabled);
}

void ZKFmtSettingsViewCtl::fillList(QComboBox* list, const QVariantMap& profile, const QString& key)
{
    list->clear();
    list->addItems(FormatUtils::choiceValues(profile, key));
    // A profile default not in the value list is shown as edit text.
    selectListValue(list, FormatUtils::choiceDefault(profile, key));
}

void ZKFmtSettingsViewCtl::loadSelectedProfile()
{
    const QVariantMap profile = selectedProfile();
    const int type = FormatUtils::formatType(profile);
    // An audio profile disables the video controls and leaves their lists unfilled below.
    setVideoControlsEnabled(type != DestFmtTypeAudio);
    strCurExtName = profile.value(QString::fromLatin1(FmtExtKey)).toString();
    // An audio-only item keeps its video lists as they are.
    clearAllFormatInfo(!(mediaSyc && mediaSyc->isAudioOnly()));
    if (type != DestFmtTypeAudio) {
        fillList(pCombVCodec, profile, QString::fromLatin1(FmtVCodecKey));
        fillList(pCombVBitrate, profile, QString::fromLatin1(FmtVBitrateKey));
        fillList(pCombFps, profile, QString::fromLatin1(FmtFrameRateKey));
        fillList(pCombResolution, profile, QString::fromLatin1(FmtResolutionKey));
    }
    fillList(pCombACodec, profile, QString::fromLatin1(FmtACodecKey));
    fillList(pCombABitrate, profile, QString::fromLatin1(FmtABitrateKey));
    fillList(pCombSamplerate, profile, QString::fromLatin1(FmtSampleRateKey));
    // These add extra entries after the profile's values, so they run after every fillList.
    offerCopy();
    offerSameAsSource();
}

// ---------------------------------------------------------------------------
// The user's actions

void ZKFmtSettingsViewCtl::pFormatBtnDown()
{
    // A handler that returns true takes over the pick, and the profile is not loaded.
    if (m_pickHandler && m_pickHandler(selectedFormatTitle()))
        return;
    loadSelectedProfile();
    // The sheet keeps a pick pending until Previous, Next or Done, so that
    // Cancel leaves the item as it was.
    if (m_presentation == Presentation::Embedded)
        finishedSettings();
    else
        refreshTrackNote();
}

void ZKFmtSettingsViewCtl::bitrateOptionDown(int tag)
{
    // Tag 1 is the bitrate choice; every other id disables the bitrate list.
    const bool chosenRate = tag == 1;
    pCombVBitrate->setEnabled(chosenRate);
    if (chosenRate)
        pCombVBitrate->setEditable(true);
    setRateModeControlsEnabled(pCombVCodec->isEnabled());
    if (m_presentation != Presentation::Embedded)
        return; // the sheet writes the option with its commit
    // Tags 2 and 3 leave bSampeQuality alone; writeRateMode records those modes.
    if (mediaSyc && tag <= 1)
        mediaSyc->bSampeQuality = !chosenRate;
    finishedSettings();
}

void ZKFmtSettingsViewCtl::controlTextDidChange(QComboBox* control)
{
    // The resolution is checked on each edit of its text.
    if (control == pCombResolution)
        checkResolution();
    if (m_presentation == Presentation::Embedded)
        finishedSettings();
}

void ZKFmtSettingsViewCtl::comboBoxSelectionDidChange(QComboBox* control)
{
    if (control == pCombVCodec || control == pCombACodec)
        copyPicked(control);
    // A new video codec may have another quality scale, or none.
    if (control == pCombVCodec)
        refreshQualityScale();
    if (m_presentation != Presentation::Embedded)
        return;
    // Queued, so that the commit reads the control after the pick took effect.
    QMetaObject::invokeMethod(
        this, [this] { finishedSettings(); }, Qt::QueuedConnection);
}

// Accepts text with exactly one '*', such as "640*480", or the unedited same-as-source text.
// "640x480" or "1*2*3" brings up an alert and puts back the last accepted text. Returns whether
// the text was accepted.
bool ZKFmtSettingsViewCtl::checkResolution()
{
    // Before any check, the item's stored resolution serves as the last accepted text.
    if (strLastCorrectRes.isEmpty() && mediaSyc)
        strLastCorrectRes = mediaSyc->strOResolution;
    bool good = true;
    if (pCombResolution->currentText().split(QLatin1Char('*')).size() != 2 && !sameAsSourceText(pCombResolution)) {
        good = false;
        const QString title
            = m_presentation == Presentation::Embedded ? tr("Please input right format") : tr("input right format");
        showAlert(title, tr("Like this 640*480"), tr("OK"));
        pCombResolution->setEditText(strLastCorrectRes);
    }
    strLastCorrectRes = pCombResolution->currentText();
    return good;
}

// ---------------------------------------------------------------------------
// Commit

void ZKFmtSettingsViewCtl::finishedSettings()
{
    // The commit. Every control is read back into the item, and nothing is written when no item is
    // shown.
    if (!mediaSyc)
        return;
    LSMedia& m = *mediaSyc;
    // A change a copied stream cannot take is refused: the item keeps what
    // it had and the controls show it again.
    const QString oldVCodec = m.vOVCodecName, oldVReadable = m.readableVOCodecName, oldRes = m.strOResolution;
    const QString oldACodec = m.vOACodecName, oldAReadable = m.readableAOCodecName;
    const int32_t oldW = m.iOWidth, oldH = m.iOHeight;
    const double oldFps = m.vOFps;
    const bool oldSameSize = m.bSameSizeAsSource, oldSameFps = m.bSameFpsAsSource;
    const auto restore = [&] {
        m.bSameSizeAsSource = oldSameSize;
        m.bSameFpsAsSource = oldSameFps;
        m.vOVCodecName = oldVCodec;
        m.readableVOCodecName = oldVReadable;
        m.strOResolution = oldRes;
        m.vOACodecName = oldACodec;
        m.readableAOCodecName = oldAReadable;
        m.iOWidth = oldW;
        m.iOHeight = oldH;
        m.vOFps = oldFps;
    };
    const FormatUtils& catalogue = FormatUtils::sharedInstance();
    const QString title = selectedFormatTitle();
    const QVariantMap profile = catalogue.fmtDictionaryWitName(title).value_or(QVariantMap());
    const int type = FormatUtils::formatType(profile);

    m.imgFormat = FormatUtils::profileImage(profile);
    m.eumDestFmtType = type;
    m.strFmtName = title;
    // An audio-only item always goes to an audio format, whatever profile is picked.
    if (m.isAudioOnly())
        m.eumDestFmtType = DestFmtTypeAudio;
    // The stored profile name is cleared on every commit.
    m.strProfileName.clear();

    // A readable name the map lacks yields an empty codec name.
    const auto codecFor = [&catalogue](const QString& readable) { return catalogue.dicCodecMap().value(readable); };
    if (type != DestFmtTypeAudio) {
        // Embedded, bitrateOptionDown already stored this choice when the radio was clicked.
        if (m_presentation == Presentation::Sheet)
            m.bSampeQuality = radioSameQuality->isChecked();
        m.readableVOCodecName = pCombVCodec->currentText();
        m.vOVCodecName = codecFor(m.readableVOCodecName);
        // The copy entry counts only when picked and its text not edited since.
        if (pCombVCodec->currentData().toString() == QLatin1String("copy")
            && pCombVCodec->currentText() == pCombVCodec->itemText(pCombVCodec->currentIndex()))
            m.readableVOCodecName = m.vOVCodecName = QStringLiteral("copy");

        const QString resolution = pCombResolution->currentText();
        const int star = resolution.indexOf(QLatin1Char('*'));
        const int lastStar = resolution.lastIndexOf(QLatin1Char('*'));
        // Width comes from the text before the first '*', and height from the text after the last
        // one. "1280*720" gives 1280 and 720. Text without '*' is read whole for both.
        m.iOWidth = FormatUtils::lenientInt(star < 0 ? resolution : resolution.left(star));
        m.iOHeight = FormatUtils::lenientInt(lastStar < 0 ? resolution : resolution.mid(lastStar + 1));

        m.vOFps = FormatUtils::lenientDouble(pCombFps->currentText());

        // The source bit rate is in bits per second; dividing by 1000 gives kbps, so 2500000
        // becomes 2500.
        const double sourceRate = double(m.videoBitrate) / 1000.0;
        m.dVOBitrate = m.bSampeQuality ? sourceRate : FormatUtils::lenientDouble(pCombVBitrate->currentText());
        // A rate under 10 kbps, including text that reads as 0, falls back to the source's rate.
        if (m.dVOBitrate < 10)
            m.dVOBitrate = sourceRate;

        writeRateMode(m);

        // A text with exactly one '*' is stored rebuilt from its two numbers; any other text is
        // kept as typed.
        const QStringList parts = resolution.split(QLatin1Char('*'));
        m.strOResolution = parts.size() == 2
            ? QString::asprintf("%d*%d", FormatUtils::lenientInt(parts[0]), FormatUtils::lenientInt(parts[1]))
            : resolution;
        // Runs after the size and frame rate are written, so followSource can replace them with
        // the source's own.
        readSameAsSource(m);
    }
    m.readableAOCodecName = pCombACodec->currentText();
    m.vOACodecName = codecFor(m.readableAOCodecName);
    if (pCombACodec->currentData().toString() == QLatin1String("copy")
        && pCombACodec->currentText() == pCombACodec->itemText(pCombACodec->currentIndex()))
        m.readableAOCodecName = m.vOACodecName = QStringLiteral("copy");
    m.dAOBitrate = FormatUtils::lenientDouble(pCombABitrate->currentText());
    m.dAOSamplerate = FormatUtils::lenientDouble(pCombSamplerate->currentText());

    m.strOutFileExt = strCurExtName;
    // No aspect selected is stored as option 0.
    m.aspectOption = std::max(0, pBtnAspect->currentIndex());
    // When refuseCopyProblem refuses the change, it receives restore to put back the snapshot, and
    // the commit stops before tracks and notifications.
    if (m_presentation == Presentation::Embedded && refuseCopyProblem(restore))
        return;
    writeTracks();
    refreshTrackNote();
    refreshCopyNote();

    // The sheet's commit ends here with no notification.
    if (m_presentation != Presentation::Embedded)
        return;
    if (m_delegate)
        m_delegate->fmtSettingsViewCtlSettingsDidChanged(this);
    emit settingsDidChanged();
}

// ---------------------------------------------------------------------------
// Defaults, information window, focus

void ZKFmtSettingsViewCtl::saveSettinsToDefaults()
{
    // Without a selected format there is nothing to save.
    const QString title = selectedFormatTitle();
    if (title.isEmpty())
        return;
    // With no item shown the profile's own kind decides the key.
    const bool audio = mediaSyc ? mediaSyc->eumDestFmtType == DestFmtTypeAudio
                                : FormatUtils::formatType(selectedProfile()) == DestFmtTypeAudio;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The format title is saved as the default under the audio key or the video key, depending on
    // the item or profile type.
    defaults.setString(title, audio ? AppDefaultAudioCodecNameKey1 : AppDefaultVideoCodecNameKey1);
    defaults.synchronize();
}

void ZKFmtSettingsViewCtl::moreInfoClicked(QObject*)
{
    if (m_delegate)
        m_delegate->fmtSettingsViewCtlShowMediaInfo(this, mediaSyc);
}

void ZKFmtSettingsViewCtl::focusOnFmtPopUpButton()
{
    // Focuses the format list and opens its popup at once.
    pBtnFormat->setFocus(Qt::OtherFocusReason);
    pBtnFormat->showPopup();
}
