// The panel's layout: the top band with the format menu, the video and audio
// boxes, and the bottom band with the source's own properties.
#include "Views/ZKFmtSettingsViewCtl.h"

#include "Views/ZKFmtSettingsViewCtl+Menu.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A band behind a row of controls: black at opacity 0.1, with hairline edges
// (the grid colour, or black at opacity 0.1), readable in light and dark palettes.
class ZKStyleBandView : public QWidget {
public:
    // Bit flags, combined with | in the edges argument.
    enum Edge { TopEdgeShade = 1, BottomEdgeGrid = 2 };

    ZKStyleBandView(int edges, QWidget* parent)
        : QWidget(parent)
        , m_edges(edges)
    {
        // No style-sheet background is painted under the band's own fill.
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        // Translucent black over whatever lies below, so the band is darker in both light and dark
        // palettes.
        p.fillRect(r, QColor::fromRgbF(0, 0, 0, 0.1));
        if (m_edges & TopEdgeShade)
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor::fromRgbF(0, 0, 0, 0.1));
        if (m_edges & BottomEdgeGrid)
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), palette().color(QPalette::Mid));
    }

private:
    int m_edges;
};

QComboBox* makeList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // Editable, so values missing from the list can be typed in.
    list->setEditable(true);
    // Typed values stay texts of the control; they never join the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    // No completer, so typing is never completed to a list entry.
    list->setCompleter(nullptr);
    list->setMinimumContentsLength(9);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

// A control with its unit after it. Every row of a box gets the unit column
// (empty where there is no unit), so that the controls line up.
QWidget* withUnit(QWidget* control, const QString& unit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The control takes the spare width, and the unit label stays fixed.
    layout->addWidget(control, 1);
    auto* label = new QLabel(unit, row);
    // The column is as wide as the widest unit in the user's language.
    const QFontMetrics metrics = label->fontMetrics();
    // The same units are measured in every row with the same font, so each unit column comes out
    // equally wide. Two pixels are added as slack.
    const int widest = std::max({ metrics.horizontalAdvance(ZKFmtSettingsViewCtl::tr("kbps")),
        metrics.horizontalAdvance(ZKFmtSettingsViewCtl::tr("fps")), metrics.horizontalAdvance(ZKFmtSettingsViewCtl::tr("Hz")),
        metrics.horizontalAdvance(unit) });
    label->setFixedWidth(widest + 2);
    layout->addWidget(label);
    return row;
}

// The "more information" glyph: a ringed "i" in the text colour.
QIcon infoIcon(const QPalette& palette, qreal dpr)
{
    const int side = 16;
    // Drawn at device pixels for the screen's ratio so the 16-unit glyph stays sharp.
    QPixmap pixmap(QSize(side, side) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette.color(QPalette::WindowText);
    ink.setAlphaF(0.75);
    p.setPen(QPen(ink, 1.3));
    // The ring is inset by 1.5 so the 1.3-wide pen is not clipped at the pixmap edge.
    p.drawEllipse(QRectF(1.5, 1.5, side - 3, side - 3));
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    // The dot of the "i", then its stem below it.
    p.drawEllipse(QRectF(side / 2.0 - 1.1, 4.0, 2.2, 2.2));
    p.drawRoundedRect(QRectF(side / 2.0 - 1.0, 7.0, 2.0, 5.5), 0.8, 0.8);
    return QIcon(pixmap);
}

QFormLayout* makeForm(QWidget* box)
{
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    form->setContentsMargins(10, 8, 10, 10);
    return form;
}

} // namespace

void ZKFmtSettingsViewCtl::buildLayout()
{
    // No root margins or spacing, so the bands reach the panel's edges and touch the boxes.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top band: the format menu.
    topStyleView = new ZKStyleBandView(ZKStyleBandView::BottomEdgeGrid, this);
    topStyleView->setObjectName(QStringLiteral("topStyleView"));
    auto* top = new QHBoxLayout(topStyleView);
    top->setContentsMargins(12, 8, 12, 8);
    top->setSpacing(8);
    auto* fmtLabel = new QLabel(tr("Format:"), topStyleView);
    pBtnFormat = new QComboBox(topStyleView);
    pBtnFormat->setObjectName(QStringLiteral("pBtnFormat"));
    // The model is parented to the combo box and is deleted with it.
    m_fmtMenuModel = new QStandardItemModel(pBtnFormat);
    pBtnFormat->setModel(m_fmtMenuModel);
    pBtnFormat->setItemDelegate(new FmtMenu::Delegate(pBtnFormat));
    pBtnFormat->setIconSize(QSize(28, 20));
    pBtnFormat->setMaxVisibleItems(14);
    pBtnFormat->setMinimumContentsLength(22);
    pBtnFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pBtnFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fmtLabel->setBuddy(pBtnFormat);
    btnMoreInfo = new QToolButton(topStyleView);
    btnMoreInfo->setObjectName(QStringLiteral("btnMoreInfo"));
    // The icon depends on the palette, so changeEvent draws it again on a palette change.
    refreshInfoIcon();
    btnMoreInfo->setIconSize(QSize(16, 16));
    // The sheet shows no information window.
    btnMoreInfo->setVisible(m_presentation == Presentation::Embedded);
    btnMoreInfo->setAutoRaise(true);
    btnMoreInfo->setToolTip(tr("Media Information"));
    top->addWidget(fmtLabel);
    top->addWidget(pBtnFormat, 1);
    top->addWidget(btnMoreInfo);
    root->addWidget(topStyleView);

    // The settings: video and audio side by side.
    boxFmts = new QWidget(this);
    boxFmts->setObjectName(QStringLiteral("boxFmts"));
    auto* boxes = new QHBoxLayout(boxFmts);
    boxes->setContentsMargins(12, 10, 12, 10);
    boxes->setSpacing(12);

    boxVideo = new QGroupBox(tr("Video"), boxFmts);
    boxVideo->setObjectName(QStringLiteral("boxVideo"));
    QFormLayout* video = makeForm(boxVideo);
    pCombVCodec = makeList(QStringLiteral("pCombVCodec"), boxVideo);
    pCombResolution = makeList(QStringLiteral("pCombResolution"), boxVideo);
    pCombResolution->setToolTip(tr("Width and height, like 640*480"));
    pCombFps = makeList(QStringLiteral("pCombFps"), boxVideo);
    pCombVBitrate = makeList(QStringLiteral("pCombVBitrate"), boxVideo);
    radioSameQuality = new QRadioButton(tr("Same as source"), boxVideo);
    radioSameQuality->setObjectName(QStringLiteral("radioSameQuality"));
    radioBitrate = new QRadioButton(boxVideo);
    radioBitrate->setObjectName(QStringLiteral("radioBitrate"));
    radioBitrate->setAccessibleName(tr("Chosen bit rate"));
    mtrxBitrate = new QButtonGroup(this);
    // Ids 0 and 1 tell the two bit-rate choices apart. The group keeps only one of them checked.
    mtrxBitrate->addButton(radioSameQuality, 0);
    mtrxBitrate->addButton(radioBitrate, 1);
    // Same as source is checked at the start.
    radioSameQuality->setChecked(true);
    // The chosen-rate row is a text-less radio button followed by the bit-rate list with its unit.
    // It sits under Same as source with an empty label.
    auto* rateRow = new QWidget(boxVideo);
    auto* rateLayout = new QHBoxLayout(rateRow);
    rateLayout->setContentsMargins(0, 0, 0, 0);
    rateLayout->setSpacing(4);
    rateLayout->addWidget(radioBitrate);
    rateLayout->addWidget(withUnit(pCombVBitrate, tr("kbps"), rateRow), 1);
    pBtnAspect = new QComboBox(boxVideo);
    pBtnAspect->setObjectName(QStringLiteral("pBtnAspect"));
    // The entry index is the item's aspect option.
    pBtnAspect->addItems({ tr("Keep source"), tr("Fit output size"), tr("16:9"), tr("4:3") });
    video->addRow(tr("Codec:"), withUnit(pCombVCodec, QString(), boxVideo));
    video->addRow(tr("Resolution:"), withUnit(pCombResolution, QString(), boxVideo));
    video->addRow(tr("Frame rate:"), withUnit(pCombFps, tr("fps"), boxVideo));
    video->addRow(tr("Bit rate:"), radioSameQuality);
    video->addRow(QString(), rateRow);
    // Its rows go between the bit-rate rows and the aspect row.
    buildRateModeRows(boxVideo, video);
    video->addRow(tr("Aspect:"), withUnit(pBtnAspect, QString(), boxVideo));
    // Hidden until refreshCopyNote has a note to show. It takes the full form width.
    lblCopyNote = new QLabel(boxVideo);
    lblCopyNote->setObjectName(QStringLiteral("lblCopyNote"));
    lblCopyNote->setWordWrap(true);
    lblCopyNote->hide();
    video->addRow(lblCopyNote);

    boxAudio = new QGroupBox(tr("Audio"), boxFmts);
    boxAudio->setObjectName(QStringLiteral("boxAudio"));
    QFormLayout* audio = makeForm(boxAudio);
    pCombACodec = makeList(QStringLiteral("pCombACodec"), boxAudio);
    pCombSamplerate = makeList(QStringLiteral("pCombSamplerate"), boxAudio);
    pCombABitrate = makeList(QStringLiteral("pCombABitrate"), boxAudio);
    audio->addRow(tr("Codec:"), withUnit(pCombACodec, QString(), boxAudio));
    audio->addRow(tr("Sample rate:"), withUnit(pCombSamplerate, tr("Hz"), boxAudio));
    audio->addRow(tr("Bit rate:"), withUnit(pCombABitrate, tr("kbps"), boxAudio));

    // Top alignment keeps the shorter box from stretching to the taller one's height.
    boxes->addWidget(boxVideo, 1, Qt::AlignTop);
    boxes->addWidget(boxAudio, 1, Qt::AlignTop);
    root->addWidget(boxFmts);

    // The item's tracks: a check box each (made for each item shown), the
    // default audio track, and the note of what the output cannot hold.
    boxTracks = new QGroupBox(tr("Tracks"), this);
    boxTracks->setObjectName(QStringLiteral("boxTracks"));
    auto* tracks = new QVBoxLayout(boxTracks);
    tracks->setContentsMargins(10, 8, 10, 10);
    tracks->setSpacing(4);
    auto* defaultRow = new QHBoxLayout();
    defaultRow->setSpacing(8);
    auto* defaultLabel = new QLabel(tr("Default audio:"), boxTracks);
    pCombDefaultAudio = new QComboBox(boxTracks);
    pCombDefaultAudio->setObjectName(QStringLiteral("pCombDefaultAudio"));
    pCombDefaultAudio->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pCombDefaultAudio->setMinimumContentsLength(16);
    defaultLabel->setBuddy(pCombDefaultAudio);
    defaultRow->addWidget(defaultLabel);
    defaultRow->addWidget(pCombDefaultAudio, 1);
    tracks->addLayout(defaultRow);
    lblTrackNote = new QLabel(boxTracks);
    lblTrackNote->setObjectName(QStringLiteral("lblTrackNote"));
    lblTrackNote->setWordWrap(true);
    lblTrackNote->hide();
    tracks->addWidget(lblTrackNote);
    // Hidden at the start.
    boxTracks->hide();
    auto* tracksRow = new QHBoxLayout();
    // The wrapping row gives the tracks box the same side margins as the settings boxes.
    tracksRow->setContentsMargins(12, 0, 12, 10);
    tracksRow->addWidget(boxTracks);
    root->addLayout(tracksRow);
    // The room left goes below the boxes, so that the tracks sit right under them.
    root->addStretch(1);

    // Bottom band: what the source file holds.
    bottomStyleView = new ZKStyleBandView(ZKStyleBandView::TopEdgeShade | ZKStyleBandView::BottomEdgeGrid, this);
    bottomStyleView->setObjectName(QStringLiteral("bottomStyleView"));
    auto* bottom = new QVBoxLayout(bottomStyleView);
    bottom->setContentsMargins(12, 6, 12, 6);
    bottom->setSpacing(2);
    lblOrigenVideoInfo = new QLabel(bottomStyleView);
    lblOrigenVideoInfo->setObjectName(QStringLiteral("lblOrigenVideoInfo"));
    lblOrigenAudioInfo = new QLabel(bottomStyleView);
    lblOrigenAudioInfo->setObjectName(QStringLiteral("lblOrigenAudioInfo"));
    // The source details can be selected and copied, in a font at 92% of the label's size.
    for (QLabel* label : { lblOrigenVideoInfo, lblOrigenAudioInfo }) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.92);
        label->setFont(font);
        bottom->addWidget(label);
    }
    lblOrigenVideoInfo->setText(tr("Video Info"));
    lblOrigenAudioInfo->setText(tr("Audio Info"));
    root->addWidget(bottomStyleView);
}

void ZKFmtSettingsViewCtl::refreshInfoIcon()
{
    // Drawn from the current palette and pixel ratio each time.
    btnMoreInfo->setIcon(infoIcon(palette(), devicePixelRatioF()));
}

void ZKFmtSettingsViewCtl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The button check covers palette changes that arrive before buildLayout has made the button.
    if (event->type() == QEvent::PaletteChange && btnMoreInfo)
        refreshInfoIcon();
}
