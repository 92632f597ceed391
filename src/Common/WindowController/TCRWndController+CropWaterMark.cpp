// The edit window's crop and watermark controls: the crop type, the crop
// delegate, the text or picture watermark with its colours, size, position
// and opacity, and their stored settings.
#include "Common/WindowController/TCRWndController.h"

#include "Common/WindowController/MainWndController.h"
#include "Convert/ConvertOperation.h"
#include "Platform/AlertPanel.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsKeys.h"
#include "Views/LSAVPlayerActionView.h"
#include "Views/LSMediaPlayer.h"
#include "Views/MyImageView.h"
#include "Views/MyStepTxtField.h"
#include "Views/ZKColorWell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAlphaSteps = 100;  // the opacity slider runs 0..100 for 0..1

// Runs a window-modal open dialog for one existing picture file. It returns an empty string when
// the dialog is cancelled or nothing is selected, and wmBrowseImgDown treats that as no choice.
QString choosePictureFile(QWidget* parent)
{
    QFileDialog dialog(parent, TCRWndController::tr("Choose a Picture"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(TCRWndController::tr("Pictures (*.jpg *.png *.tiff *.bmp *.tif *.jpeg *.gif)"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Rounds to whole numbers with no decimals: 1920.4 by 1080 gives "1920*1080".
QString sizeText(const QSizeF& size)
{
    return QString::asprintf("%.0f*%.0f", size.width(), size.height());
}

}  // namespace

// Builds the crop group and the watermark group in one column. The button ids of both groups are
// the values read back through checkedId: the crop tag goes straight to the player's setCropMode,
// and the watermark id becomes the item's waterMarkType.
QWidget* TCRWndController::buildCropWaterMarkArea()
{
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    // Crop.
    auto* cropBox = new QGroupBox(tr("Crop"), area);
    auto* cropLayout = new QGridLayout(cropBox);
    m_mtrixCropMode = new QButtonGroup(this);
    const QStringList cropNames = {tr("None"), tr("4:3"), tr("16:9"), tr("Free")};
    // The tag is also the crop-type id that button(CropTypeNone) and button(CropTypeFree) look up,
    // so the order of cropNames must follow those values. Two cells per row: tag 0 goes to (0,0),
    // 1 to (0,1), 2 to (1,0) and 3 to (1,1).
    for (int tag = 0; tag < cropNames.size(); ++tag) {
        auto* cell = new QRadioButton(cropNames[tag], cropBox);
        m_mtrixCropMode->addButton(cell, tag);
        cropLayout->addWidget(cell, tag / 2, tag % 2);
    }
    m_mtrixCropMode->button(CropTypeNone)->setChecked(true);
    // idClicked comes only from a click, not from setChecked, so the cells that the load methods
    // check do not run cropTypeDown again.
    connect(m_mtrixCropMode, &QButtonGroup::idClicked, this, [this] { cropTypeDown(); });
    m_lblCropedSize = new QLabel(QStringLiteral("0*0"), cropBox);
    m_lblOrigenSize = new QLabel(QStringLiteral("0*0"), cropBox);
    m_btnCropReset = new QPushButton(tr("Reset"), cropBox);
    connect(m_btnCropReset, &QPushButton::clicked, this, &TCRWndController::cropResetDown);
    cropLayout->addWidget(new QLabel(tr("Crop Size:"), cropBox), 2, 0);
    cropLayout->addWidget(m_lblCropedSize, 2, 1);
    cropLayout->addWidget(new QLabel(tr("Original Size:"), cropBox), 3, 0);
    cropLayout->addWidget(m_lblOrigenSize, 3, 1);
    cropLayout->addWidget(m_btnCropReset, 4, 1);
    // Detect takes column 0 of the Reset row, and its status label spans the row below.
    addCropDetectControls(cropBox, cropLayout, 4);
    column->addWidget(cropBox);

    // Watermark.
    auto* wmBox = new QGroupBox(tr("Watermark"), area);
    auto* form = new QFormLayout(wmBox);
    m_mtrixWMOption = new QButtonGroup(this);
    auto* textCell = new QRadioButton(tr("Text"), wmBox);
    auto* imageCell = new QRadioButton(tr("Picture"), wmBox);
    m_mtrixWMOption->addButton(textCell, WaterMarkTypeText);
    m_mtrixWMOption->addButton(imageCell, WaterMarkTypeImage);
    textCell->setChecked(true);
    connect(m_mtrixWMOption, &QButtonGroup::idClicked, this, [this] { mtrixWMTypeDown(); });
    auto* types = new QHBoxLayout;
    types->addWidget(textCell);
    types->addWidget(imageCell);
    form->addRow(types);

    m_lblWMText = new QLineEdit(wmBox);
    m_lblWMText->setPlaceholderText(tr("Watermark text"));
    // textEdited fires only for typing, not for setText, so loading an item's text does not start
    // a refresh.
    connect(m_lblWMText, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_lblWMText); });
    form->addRow(tr("Text:"), m_lblWMText);

    // The size lives in two controls. The stepper pushes its value into this field through
    // takeIntValueFrom, and typing in the field is copied back to the stepper by
    // controlTextDidChange with the stepper's signals blocked.
    m_lblWMTextSize = new MyStepTxtField(wmBox);
    m_lblWMTextSize->setFixedWidth(60);
    m_stepperWMTextSize = new QSpinBox(wmBox);
    m_stepperWMTextSize->setRange(1, 500);
    // Only the arrows show: the size field beside it holds the number.
    m_stepperWMTextSize->setFixedWidth(18);
    // Clearing the text and highlight colours hides the spin box's own number, so only its arrows
    // show.
    QPalette arrowsOnly = m_stepperWMTextSize->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText, QPalette::Highlight})
        arrowsOnly.setColor(role, Qt::transparent);
    m_stepperWMTextSize->setPalette(arrowsOnly);
    m_stepperWMTextSize->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_stepperWMTextSize->setToolTip(tr("Font size"));
    connect(m_stepperWMTextSize, &QSpinBox::valueChanged, m_lblWMTextSize, &MyStepTxtField::takeIntValueFrom);
    connect(m_lblWMTextSize, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_lblWMTextSize); });
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_lblWMTextSize);
    sizeRow->addWidget(m_stepperWMTextSize);
    sizeRow->addStretch(1);
    form->addRow(tr("Size:"), sizeRow);

    m_colorWMText = new ZKColorWell(wmBox);
    m_colorWMText->setToolTip(tr("Text colour"));
    m_colorWMTextBg = new ZKColorWell(wmBox);
    m_colorWMTextBg->setToolTip(tr("Background colour"));
    m_btnWMTextBgColor = new QCheckBox(tr("Background"), wmBox);
    connect(m_btnWMTextBgColor, &QCheckBox::clicked, this, &TCRWndController::chkEnableWMTextBGDown);
    auto* colors = new QHBoxLayout;
    colors->addWidget(m_colorWMText);
    colors->addWidget(m_btnWMTextBgColor);
    colors->addWidget(m_colorWMTextBg);
    colors->addStretch(1);
    form->addRow(tr("Colour:"), colors);

    m_imgViewWM = new MyImageView(wmBox);
    m_imgViewWM->setFixedSize(96, 64);
    m_btnWMBrowse = new QPushButton(tr("Browse…"), wmBox);
    connect(m_btnWMBrowse, &QPushButton::clicked, this, &TCRWndController::wmBrowseImgDown);
    auto* picture = new QHBoxLayout;
    picture->addWidget(m_imgViewWM);
    picture->addWidget(m_btnWMBrowse, 0, Qt::AlignBottom);
    picture->addStretch(1);
    form->addRow(tr("Picture:"), picture);

    m_pBtnWMLocation = new QComboBox(wmBox);
    const QStringList places = {tr("Top Left"), tr("Top Right"), tr("Center"), tr("Bottom Left"), tr("Bottom Right")};
    for (int tag = 0; tag < places.size(); ++tag)
        m_pBtnWMLocation->addItem(places[tag], tag);
    connect(m_pBtnWMLocation, &QComboBox::activated, this, [this] { popBtnPositionDown(); });
    form->addRow(tr("Position:"), m_pBtnWMLocation);

    m_sliderWMTAlpha = new QSlider(Qt::Horizontal, wmBox);
    m_sliderWMTAlpha->setRange(0, kAlphaSteps);
    // The opacity starts at 0.8, which is slider value 80.
    m_sliderWMTAlpha->setValue(int(std::lround(0.8 * kAlphaSteps)));
    m_lblTransValue = new QLabel(wmBox);
    connect(m_sliderWMTAlpha, &QSlider::valueChanged, this, [this] { transValueChanged(); });
    auto* alpha = new QHBoxLayout;
    alpha->addWidget(m_sliderWMTAlpha, 1);
    alpha->addWidget(m_lblTransValue);
    form->addRow(tr("Opacity:"), alpha);

    m_btnWMReset = new QPushButton(tr("Clear Watermark"), wmBox);
    connect(m_btnWMReset, &QPushButton::clicked, this, &TCRWndController::resetWaterMarkDown);
    form->addRow(m_btnWMReset);

    column->addWidget(wmBox);
    column->addStretch(1);
    // Never narrower than its controls need in the current language.
    area->setMinimumWidth(std::max(260, column->minimumSize().width()));
    return area;
}

// Runs once, from awakeFromNib, after the watermark controls exist. The colour wells are connected
// before the stored values are loaded, so the guard flag makes each setColor's refresh return
// early. Only the single refresh at the end rebuilds the watermark.
void TCRWndController::awakeCropWaterMark()
{
    // Shows the starting slider value as opacity, for example "0.80".
    m_lblTransValue->setText(QString::asprintf("%0.2f", m_sliderWMTAlpha->value() / double(kAlphaSteps)));
    // The "color" of both wells is observed.
    connect(m_colorWMText, &ZKColorWell::colorChanged, this, [this] { refreshPlayerWaterMarkImage(); });
    connect(m_colorWMTextBg, &ZKColorWell::colorChanged, this, [this] { refreshPlayerWaterMarkImage(); });
    m_imgViewWM->setDelegate(this);

    m_wmRefreshPretected = true;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (const std::optional<QColor> c = defaults.colorForKey(WaterMarkTextColorKey))
        m_colorWMText->setColor(*c);
    if (const std::optional<QColor> c = defaults.colorForKey(WaterMarkTextBGColorKey))
        m_colorWMTextBg->setColor(*c);
    // A stored size that is missing or not a whole number gives 40. toLongLong reports that
    // through isNumber.
    const QVariant size = defaults.objectForKey(WaterMarkTextSizeKey);
    bool isNumber = false;
    const qint64 n = size.toLongLong(&isNumber);
    m_lblWMTextSize->setText(isNumber ? QString::asprintf("%lld", static_cast<long long>(n)) : QStringLiteral("40"));
    // Blocked so that the stepper does not write its value back into the field it was just set
    // from.
    m_stepperWMTextSize->blockSignals(true);
    m_stepperWMTextSize->setValue(int(m_lblWMTextSize->integerValue()));
    m_stepperWMTextSize->blockSignals(false);
    m_wmRefreshPretected = false;
    applyWaterMarkTypeRule();
    refreshPlayerWaterMarkImage();
}

// The crop label rounds the given rectangle's size. The original-size label changes only while an
// item is shown.
void TCRWndController::showCropLabels(const QRectF& crop)
{
    m_lblCropedSize->setText(QString::asprintf("%0.0f*%0.0f", crop.width(), crop.height()));
    if (m_curMedia)
        m_lblOrigenSize->setText(sizeText(m_curMedia->displaySize()));
}

// Copies one item's crop and watermark into the controls; a null item changes nothing. An empty
// crop size checks None and shows "0*0", whatever eumCropType holds. A crop type with no matching
// cell leaves the cells as they were.
void TCRWndController::loadCropWaterMarkValues(const LSMediaPtr& media)
{
    if (!media)
        return;
    // Crop.
    if (media->rcCroped.size().isEmpty()) {
        m_mtrixCropMode->button(CropTypeNone)->setChecked(true);
        m_lblCropedSize->setText(QString::asprintf("%d*%d", 0, 0));
    } else {
        if (QAbstractButton* cell = m_mtrixCropMode->button(media->eumCropType))
            cell->setChecked(true);
        m_lblCropedSize->setText(QString::asprintf("%0.0f*%0.0f", media->rcCroped.width(), media->rcCroped.height()));
    }
    m_lblOrigenSize->setText(sizeText(media->displaySize()));

    // Watermark, without recomposing at every control.
    m_wmRefreshPretected = true;
    if (QAbstractButton* cell = m_mtrixWMOption->button(int(media->waterMarkType)))
        cell->setChecked(true);
    m_lblWMText->setText(media->waterMartText);
    m_colorWMText->setColor(media->wmTextColor);
    // An invalid background colour means no background. The well then keeps the colour it last
    // had.
    m_btnWMTextBgColor->setChecked(media->wmTextBgColor.isValid());
    if (media->wmTextBgColor.isValid())
        m_colorWMTextBg->setColor(media->wmTextBgColor);
    m_lblWMTextSize->setText(QString::asprintf("%lld", static_cast<long long>(media->wmTextFontSize)));
    m_stepperWMTextSize->blockSignals(true);
    m_stepperWMTextSize->setValue(int(media->wmTextFontSize));
    m_stepperWMTextSize->blockSignals(false);
    m_imgViewWM->setImage(media->waterMarkImage);
    // For example, wmTransValue 0.35 gives slider value 35 and the label "0.35". The label is set
    // here as well because valueChanged does not fire when the value stays the same.
    m_sliderWMTAlpha->setValue(int(std::lround(media->wmTransValue * kAlphaSteps)));
    m_lblTransValue->setText(QString::asprintf("%0.2f", m_sliderWMTAlpha->value() / double(kAlphaSteps)));
    // A position that no entry carries leaves the combo box on its current entry.
    const int place = m_pBtnWMLocation->findData(int(media->wmItemPosition));
    if (place >= 0)
        m_pBtnWMLocation->setCurrentIndex(place);

    // Audio-only items get every crop and watermark control disabled. The type rule runs only for
    // items with a picture, because it would turn some of those controls on again.
    const bool picture = !media->isAudioOnly();
    for (QAbstractButton* cell : m_mtrixCropMode->buttons())
        cell->setEnabled(picture);
    m_btnCropReset->setEnabled(picture);
    // Keeps a running detection when it is for this item, and stops it otherwise.
    cropDetectFollowItem(media);
    setWaterMarkControlsEnabled(picture);
    if (picture)
        applyWaterMarkTypeRule();
    // The guard is lifted first, so this refresh writes the freshly loaded controls into the item
    // and rebuilds its watermark for the player.
    m_wmRefreshPretected = false;
    refreshPlayerWaterMarkImage();
}

void TCRWndController::setWaterMarkControlsEnabled(bool enabled)
{
    for (QAbstractButton* cell : m_mtrixWMOption->buttons())
        cell->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblWMText, m_lblWMTextSize, m_stepperWMTextSize, m_colorWMText,
                                                      m_colorWMTextBg, m_btnWMTextBgColor, m_btnWMBrowse, m_imgViewWM,
                                                      m_pBtnWMLocation, m_sliderWMTAlpha, m_btnWMReset})
        w->setEnabled(enabled);
}

// A checked Text type turns the text, size and colour controls on and the picture controls off.
// Any other checkedId, including -1 when nothing is checked, counts as Picture.
void TCRWndController::applyWaterMarkTypeRule()
{
    const bool text = m_mtrixWMOption->checkedId() == WaterMarkTypeText;
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblWMText, m_lblWMTextSize, m_stepperWMTextSize, m_colorWMText,
                                                      m_colorWMTextBg, m_btnWMTextBgColor})
        w->setEnabled(text);
    m_btnWMBrowse->setEnabled(!text);
    m_imgViewWM->setEnabled(!text);
}

// ---------------------------------------------------------------- crop

bool TCRWndController::refuseForCopiedVideo(const std::function<void(LSMedia&)>& change, const QString& title)
{
    // Acts only when the item's video codec, trimmed, is exactly "copy". For every other item the
    // function returns false at once and nothing is checked.
    if (!m_curMedia || m_curMedia->vOVCodecName.trimmed() != QLatin1String("copy"))
        return false;
    // Only what the change brings in is refused: a problem the item already
    // had is left to the conversion.
    const std::optional<QString> before = ConvertOperation::copyProblemFor(*m_curMedia);
    // The change is tried on a copy, so the shown item is untouched whether or not the change is
    // refused. The change is refused, and true is returned, only when the copy gets a problem that
    // is new or different from the one before. An unchanged problem, or none, lets it through.
    const std::shared_ptr<LSMedia> trial = m_curMedia->copy();
    change(*trial);
    const std::optional<QString> after = ConvertOperation::copyProblemFor(*trial);
    if (!after || after == before)
        return false;
    AlertRequest request;
    request.title = title;
    request.message = *after;
    request.window = this;
    AlertPanel::runModal(request);
    return true;
}

// When any crop other than None is picked for a copied video, the check tries a non-empty crop
// rectangle on a copy. A refusal puts the check back on the cell that matches what the item has.
// Otherwise the tag goes to the player; -1, meaning no cell is checked, is skipped.
void TCRWndController::cropTypeDown()
{
    const int tag = m_mtrixCropMode->checkedId();
    if (tag > CropTypeNone && m_curMedia
        && refuseForCopiedVideo([](LSMedia& m) { m.rcCroped = QRectF(0, 0, 2, 2); }, tr("The crop cannot be used"))) {
        // The item keeps what it had, and so do the controls.
        const int kept = m_curMedia->rcCroped.size().isEmpty() ? int(CropTypeNone) : int(m_curMedia->eumCropType);
        if (QAbstractButton* cell = m_mtrixCropMode->button(kept))
            cell->setChecked(true);
        return;
    }
    if (m_pMediaPlayer && tag >= 0)
        m_pMediaPlayer->setCropMode(tag);
}

// Checks None and takes the same path as a click on it. None is never refused, because the check
// runs only for tags above CropTypeNone.
void TCRWndController::cropResetDown()
{
    m_mtrixCropMode->button(CropTypeNone)->setChecked(true);
    cropTypeDown();
}

// Called by the crop overlay and by the automatic crop with a rectangle counted from the
// bottom-left. An empty rectangle clears the item's crop.
void TCRWndController::playerViewDidChangeCropArea(const QRectF& rect)
{
    if (!m_curMedia)
        return;
    if (rect.size().isEmpty()) {
        m_curMedia->rcCroped = QRectF();
    } else {
        // The crop view counts from the bottom-left, the item from the top-left.
        m_curMedia->rcCroped
            = QRectF(rect.x(), m_curMedia->pixHeight - rect.y() - rect.height(), rect.width(), rect.height());
    }
    // The labels read only the width and height, which are the same in both coordinate systems.
    showCropLabels(rect.size().isEmpty() ? QRectF() : rect);
    // The watermark sits in the cropped picture: it moves with the crop. The
    // item's own settings are used (the controls may still show the last item
    // while a newly shown one sets its crop).
    if (m_curMedia->hasWaterMark()) {
        m_curMedia->buildWatermarkImage();
        if (m_pMediaPlayer) {
            m_pMediaPlayer->setWaterMarkImage(m_curMedia->resultWaterMarkImg);
            m_pMediaPlayer->playerView()->update();
        }
    }
}

// ---------------------------------------------------------------- watermark

void TCRWndController::mtrixWMTypeDown()
{
    applyWaterMarkTypeRule();
    refreshPlayerWaterMarkImage();
}

// Typing in the size field is mirrored into the stepper with its signals blocked, so the stepper
// does not rewrite the text while it is being typed. The stepper stops at its 1 to 500 range; the
// field keeps what was typed.
void TCRWndController::controlTextDidChange(QObject* sender)
{
    if (sender == m_lblWMTextSize) {
        m_stepperWMTextSize->blockSignals(true);
        m_stepperWMTextSize->setValue(int(m_lblWMTextSize->integerValue()));
        m_stepperWMTextSize->blockSignals(false);
    }
    refreshPlayerWaterMarkImage();
}

void TCRWndController::transValueChanged()
{
    // Shows the slider value divided by 100 to two places: 35 shows "0.35".
    m_lblTransValue->setText(QString::asprintf("%0.2f", m_sliderWMTAlpha->value() / double(kAlphaSteps)));
    refreshPlayerWaterMarkImage();
}

void TCRWndController::chkEnableWMTextBGDown()
{
    refreshPlayerWaterMarkImage();
}

void TCRWndController::popBtnPositionDown()
{
    refreshPlayerWaterMarkImage();
}

void TCRWndController::MyImageViewImageDidChanged(MyImageView* view)
{
    (void)view;
    refreshPlayerWaterMarkImage();
}

// The chooser from the window services is used when one is set, and the Qt file dialog otherwise.
// An empty path means nothing was chosen.
void TCRWndController::wmBrowseImgDown()
{
    const WindowServices::PictureChooser& chooser = services().choosePicture;
    const QString path = chooser ? chooser(this) : choosePictureFile(this);
    if (path.isEmpty())
        return;
    // A file that cannot be read gives the well no picture.
    m_imgViewWM->setImage(QImage(path));
}

// Only the text and the picture are cleared. The type, colours, size, position and opacity stay.
// The guard makes the two changes give a single refresh.
void TCRWndController::resetWaterMarkDown()
{
    m_wmRefreshPretected = true;
    m_lblWMText->clear();
    m_imgViewWM->setImage(QImage());
    m_wmRefreshPretected = false;
    refreshPlayerWaterMarkImage();
}

// Every watermark control ends up here. The controls are written into the shown item, and then the
// player gets the item's built image, or a null image when the item has no watermark. Nothing
// happens while the load guard is set.
void TCRWndController::refreshPlayerWaterMarkImage()
{
    if (m_wmRefreshPretected)
        return;
    setCustomWaterMarkImage();
    if (!m_pMediaPlayer || !m_curMedia)
        return;
    m_pMediaPlayer->setWaterMarkImage(m_curMedia->hasWaterMark() ? m_curMedia->resultWaterMarkImg : QImage());
    m_pMediaPlayer->playerView()->update();
}

void TCRWndController::setCustomWaterMarkImage()
{
    if (!m_curMedia)
        return;
    // Reads every watermark control into an item. The same function is used twice: first on the
    // trial copy for the copied-video check, and then on the shown item.
    const auto fromControls = [this](LSMedia& m) {
        // A checkedId of -1, when no type is checked, becomes 0.
        m.waterMarkType = static_cast<::waterMarkType>(std::max(0, m_mtrixWMOption->checkedId()));
        m.waterMartText = m_lblWMText->text();
        m.wmTextColor = m_colorWMText->color();
        // An unchecked background is stored as an invalid colour, which loadCropWaterMarkValues
        // reads back as "no background".
        m.wmTextBgColor = m_btnWMTextBgColor->isChecked() ? m_colorWMTextBg->color() : QColor();
        m.wmTextFontSize = m_lblWMTextSize->integerValue();
        m.waterMarkImage = m_imgViewWM->image();
        m.wmTransValue = m_sliderWMTAlpha->value() / double(kAlphaSteps);
        m.wmItemPosition = static_cast<::wmItemPosition>(m_pBtnWMLocation->currentData().toInt());
    };
    // On a refusal, the controls are reloaded from the item, which undoes the control change just
    // made.
    if (refuseForCopiedVideo(fromControls, tr("The watermark cannot be used"))) {
        // The controls go back to the item's watermark (none).
        loadCropWaterMarkValues(m_curMedia);
        return;
    }
    LSMedia& m = *m_curMedia;
    fromControls(m);
    m.buildWatermarkImage();
}

// Called from windowWillClose. Both colours are always saved. The size is saved only when it is
// positive, so a blank or zero field keeps the stored size.
void TCRWndController::storeWaterMarkSettings()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setColor(m_colorWMText->color(), WaterMarkTextColorKey);
    defaults.setColor(m_colorWMTextBg->color(), WaterMarkTextBGColorKey);
    const qint64 size = m_lblWMTextSize->integerValue();
    if (size > 0)
        defaults.setInteger(size, WaterMarkTextSizeKey);
    defaults.synchronize();
}
