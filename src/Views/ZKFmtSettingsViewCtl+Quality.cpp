// The settings panel's video rate modes beyond a bit rate: constant quality
// (a slider on the encoder's own scale) and a target size in megabytes.
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Convert/VideoRateControl.h"
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// The encoder the panel shows: the codec list's readable name through the
// catalogue's map.
QString shownEncoder(const QComboBox* codecs)
{
    // The list shows readable names; the catalogue's map turns one into the encoder name, and a
    // name the map lacks is returned as it stands, so the scale lookup still gets a name.
    const QString readable = codecs->currentText();
    return FormatUtils::sharedInstance().dicCodecMap().value(readable, readable);
}

// Slider positions run from the smaller file (0) to the better picture.
int positionFor(const VideoRateControl::QualityScale& s, double quality)
{
    // The quality passes through effectiveQuality first; refreshQualityScale passes -1 when
    // neither a pending move nor an item supplies one.
    const double q = VideoRateControl::effectiveQuality(s, quality);
    // The distance is measured from the worse end. With lowerIsBetter, minimum 0 and maximum 51,
    // quality 23 gives position 28. With a higher-is-better scale of 1 to 31, quality 5 gives
    // position 4.
    return int(std::lround(s.lowerIsBetter ? s.maximum - q : q - s.minimum));
}

// The inverse of positionFor, with no rounding. Position 28 on a lower-is-better scale of 0 to 51
// gives 23, so each slider step is one unit of the encoder's scale.
double qualityAt(const VideoRateControl::QualityScale& s, int position)
{
    return s.lowerIsBetter ? s.maximum - position : s.minimum + position;
}

} // namespace

// Builds three form rows: the quality radio with its slider and value label, the end captions, and
// the size radio with its field. Both radios join mtrxBitrate, so they are exclusive with the
// panel's other rate radios, and their clicks reach bitrateOptionDown as ids 2 and 3.
void ZKFmtSettingsViewCtl::buildRateModeRows(QWidget* box, QFormLayout* form)
{
    radioQuality = new QRadioButton(tr("Quality"), box);
    radioQuality->setObjectName(QStringLiteral("radioQuality"));
    sliderQuality = new QSlider(Qt::Horizontal, box);
    sliderQuality->setObjectName(QStringLiteral("sliderQuality"));
    sliderQuality->setAccessibleName(tr("Quality"));
    // Page Up and Page Down move three units of the encoder's scale.
    sliderQuality->setPageStep(3);
    lblQualityValue = new QLabel(box);
    lblQualityValue->setObjectName(QStringLiteral("lblQualityValue"));
    // The label is wide enough for two digits plus 4 pixels, so the slider keeps its width as the
    // value goes from 9 to 10.
    lblQualityValue->setMinimumWidth(lblQualityValue->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 4);
    auto* qualityRow = new QWidget(box);
    auto* qualityLayout = new QHBoxLayout(qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->setSpacing(4);
    qualityLayout->addWidget(radioQuality);
    qualityLayout->addWidget(sliderQuality, 1);
    qualityLayout->addWidget(lblQualityValue);

    qualityEnds = new QWidget(box);
    qualityEnds->setObjectName(QStringLiteral("qualityEnds"));
    auto* ends = new QHBoxLayout(qualityEnds);
    ends->setContentsMargins(0, 0, 0, 0);
    auto* smaller = new QLabel(tr("smaller file"), qualityEnds);
    auto* better = new QLabel(tr("better picture"), qualityEnds);
    QFont small = smaller->font();
    // The captions are 1.5 points smaller but never below 6. A font sized in pixels reports -1
    // here, so it gets 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    smaller->setFont(small);
    better->setFont(small);
    ends->addWidget(smaller);
    ends->addStretch(1);
    ends->addWidget(better);

    radioTargetSize = new QRadioButton(tr("Size (MB)"), box);
    radioTargetSize->setObjectName(QStringLiteral("radioTargetSize"));
    editTargetSize = new QLineEdit(box);
    editTargetSize->setObjectName(QStringLiteral("editTargetSize"));
    editTargetSize->setAccessibleName(tr("Target size in megabytes"));
    auto* sizeRow = new QWidget(box);
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(4);
    sizeLayout->addWidget(radioTargetSize);
    sizeLayout->addWidget(editTargetSize, 1);

    // Ids 2 and 3 keep these radios apart from the bitrate choice (id 1) in bitrateOptionDown,
    // which leaves bSampeQuality alone for ids above 1.
    mtrxBitrate->addButton(radioQuality, 2);
    mtrxBitrate->addButton(radioTargetSize, 3);
    // An empty label puts each row in the field column, under the rows the layout already holds.
    form->addRow(QString(), qualityRow);
    form->addRow(QString(), qualityEnds);
    form->addRow(QString(), sizeRow);
}

void ZKFmtSettingsViewCtl::connectRateModeControls()
{
    // Only the user's moves count: values set from code are blocked.
    connect(sliderQuality, &QSlider::valueChanged, this, &ZKFmtSettingsViewCtl::qualitySliderMoved);
    // Unlike the slider's valueChanged, textEdited fires only for the user's typing. The lambda
    // drops the text because targetSizeEdited takes none.
    connect(editTargetSize, &QLineEdit::textEdited, this, [this] { targetSizeEdited(); });
}

void ZKFmtSettingsViewCtl::refreshQualityScale()
{
    // The scale follows the codec list's current text, so it changes as soon as a codec is picked.
    const auto scale = VideoRateControl::qualityScaleFor(shownEncoder(pCombVCodec));
    // setRange and setValue would otherwise emit valueChanged, and qualitySliderMoved would then
    // set a pending quality and, when embedded, commit.
    const QSignalBlocker block(sliderQuality);
    if (!scale) {
        // A 0 to 0 range leaves one position, so the slider cannot move.
        sliderQuality->setRange(0, 0);
        lblQualityValue->clear();
        radioQuality->setToolTip(tr("This codec has no quality scale"));
    } else {
        sliderQuality->setRange(0, int(scale->maximum - scale->minimum));
        // A move not yet written wins over the item's stored quality. With neither, -1 is passed
        // on to effectiveQuality.
        const double chosen = m_pendingQuality ? *m_pendingQuality : (mediaSyc ? mediaSyc->dVQuality : -1.0);
        sliderQuality->setValue(positionFor(*scale, chosen));
        // The label shows the value at the rounded slider position, so a stored 22.6 appears as
        // the whole value the slider holds.
        lblQualityValue->setNum(qualityAt(*scale, sliderQuality->value()));
        radioQuality->setToolTip(QString());
    }
    // A codec without a scale cannot be in quality mode.
    if (!scale && radioQuality->isChecked()) {
        // bitrateOptionDown(1) enables the bitrate list and, when embedded, clears bSampeQuality
        // and commits the switch.
        radioBitrate->setChecked(true);
        bitrateOptionDown(1);
    }
    // The codec list's enabled state stands for whether video settings apply at all.
    setRateModeControlsEnabled(pCombVCodec->isEnabled());
}

void ZKFmtSettingsViewCtl::showRateMode()
{
    // Sets only the rate-mode radios, the size field and the slider. The bitrate and same-quality
    // radios were already set by configureMtrixBitrate, which calls this last.
    if (!mediaSyc)
        return;
    const LSMedia& m = *mediaSyc;
    if (m.eumVRateMode == VRateModeQuality)
        radioQuality->setChecked(true);
    else if (m.eumVRateMode == VRateModeSize)
        radioTargetSize->setChecked(true);
    // !(x > 0) also catches NaN, not only zero and negative sizes.
    double megabytes = m.dVTargetSize;
    if (!(megabytes > 0)) {
        // A first suggestion: what the bit rates give now.
        megabytes = std::max(1.0, std::round((m.dVOBitrate + m.dAOBitrate) * 0.125 * m.dTrimLength / 1000.0));
    }
    // The 'g' format with 10 digits shows 14.5, not 14.500000.
    editTargetSize->setText(QString::number(megabytes, 'g', 10));
    refreshQualityScale();
    // Placed after refreshQualityScale so the bitrate list stays off in quality and size modes,
    // even though configureMtrixBitrate may have enabled it.
    if (m.eumVRateMode != VRateModeBitrate)
        pCombVBitrate->setEnabled(false);
}

// enabled is the panel's overall video state. The quality radio also needs a scale for the current
// codec. The slider and the size field are live only while their own radio is checked, and the end
// captions grey with the slider.
void ZKFmtSettingsViewCtl::setRateModeControlsEnabled(bool enabled)
{
    const bool hasScale = VideoRateControl::qualityScaleFor(shownEncoder(pCombVCodec)).has_value();
    radioQuality->setEnabled(enabled && hasScale);
    radioTargetSize->setEnabled(enabled);
    sliderQuality->setEnabled(enabled && hasScale && radioQuality->isChecked());
    qualityEnds->setEnabled(sliderQuality->isEnabled());
    editTargetSize->setEnabled(enabled && radioTargetSize->isChecked());
}

void ZKFmtSettingsViewCtl::qualitySliderMoved(int position)
{
    const auto scale = VideoRateControl::qualityScaleFor(shownEncoder(pCombVCodec));
    // With no scale the move is ignored and any earlier pending value stays.
    if (!scale)
        return;
    // The value stays pending until writeRateMode copies it into the item.
    m_pendingQuality = qualityAt(*scale, position);
    lblQualityValue->setNum(*m_pendingQuality);
    // The embedded panel writes at once; the sheet keeps the move until its own commit.
    if (m_presentation == Presentation::Embedded)
        finishedSettings();
}

void ZKFmtSettingsViewCtl::targetSizeEdited()
{
    if (m_presentation == Presentation::Embedded)
        finishedSettings();
}

// The mode follows the checked radio. With neither rate-mode radio checked, including when same
// quality is checked, the mode is bitrate.
void ZKFmtSettingsViewCtl::writeRateMode(LSMedia& m)
{
    if (radioQuality->isChecked())
        m.eumVRateMode = VRateModeQuality;
    else if (radioTargetSize->isChecked())
        m.eumVRateMode = VRateModeSize;
    else
        m.eumVRateMode = VRateModeBitrate;
    // A pending quality is written once and then dropped, so a later commit does not write it
    // again.
    if (m_pendingQuality) {
        m.dVQuality = *m_pendingQuality;
        m_pendingQuality.reset();
    }
    // A size that is no positive number keeps the last good one.
    const double megabytes = FormatUtils::lenientDouble(editTargetSize->text());
    // The size is stored only in size mode, and only when it is finite and in (0, 1e7]; otherwise
    // dVTargetSize keeps its last value.
    if (m.eumVRateMode == VRateModeSize && std::isfinite(megabytes) && megabytes > 0 && megabytes <= 1e7)
        m.dVTargetSize = megabytes;
}
