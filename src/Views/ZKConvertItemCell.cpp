/*
 * One row of a conversion list showing a thumbnail, the output name, a progress indicator with
 * pause/continue and cancel buttons, a state line and a percentage. setObjectValue binds the row
 * to an LSMedia and resets its controls. refreshDisplay then reads the media's state, remaining
 * time and progress through load() and updates the labels, the buttons' visibility and the
 * play/pause icon; it can be called repeatedly as these change. setStatusNote adds a note that
 * failed or finished rows append to their state text. The buttons change only the row's own look
 * and post notifications with the cell as sender.
 */
#include "Views/ZKConvertItemCell.h"

#include "Media/LSMedia.h"
#include "Platform/NotificationCenter.h"
#include "Settings/GlobalResources.h"
#include "Views/ConvertPrgCell.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

// The icon shows image in normal mode and downImage in active mode.
QToolButton* makeButton(QWidget* parent, const char* image, const char* downImage)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(25, 26);
    button->setIconSize(QSize(22, 22));
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(GlobalResources::imageNamed(QString::fromLatin1(image))), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(GlobalResources::imageNamed(QString::fromLatin1(downImage))), QIcon::Active);
    button->setIcon(icon);
    return button;
}

} // namespace

ZKConvertItemCell::ZKConvertItemCell(QWidget* parent)
    : QWidget(parent)
{
    m_image = new QLabel(this);
    m_image->setFixedSize(72, 54);
    m_image->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    _indicator = new ConvertPrgIndicator(this);
    _lblSubTitle = new QLabel(this);
    // A long reason is cut at the row's edge rather than widening the row.
    _lblSubTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _lblProgress = new QLabel(this);
    _lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _btnPlayPause = makeButton(this, "PrgPause", "PrgPauseDown");
    _btnCancel = makeButton(this, "PrgCanceled", "PrgCanceledDown");
    // Records the icon already set, so setPlayPauseImage skips a request for the same name.
    m_playPauseImage = QStringLiteral("PrgPause");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // The thumbnail spans all three rows of column 0, and column 1 takes the extra width.
    grid->addWidget(m_image, 0, 0, 3, 1);
    grid->addWidget(m_title, 0, 1, 1, 2);
    grid->addWidget(_indicator, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(_btnPlayPause);
    buttons->addWidget(_btnCancel);
    grid->addLayout(buttons, 1, 2);
    auto* texts = new QHBoxLayout;
    texts->addWidget(_lblSubTitle, 1);
    texts->addWidget(_lblProgress);
    grid->addLayout(texts, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(_btnPlayPause, &QToolButton::clicked, this, [this] { togglePlayPauseDown(); });
    connect(_btnCancel, &QToolButton::clicked, this, [this] { cancelConvertDown(); });
}

void ZKConvertItemCell::setPlayPauseImage(const QString& name)
{
    // The same name with "Down" appended gives the active-mode icon, matching makeButton's pairs.
    if (m_playPauseImage == name)
        return;
    m_playPauseImage = name;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(GlobalResources::imageNamed(name)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(GlobalResources::imageNamed(name + QStringLiteral("Down"))), QIcon::Active);
    _btnPlayPause->setIcon(icon);
}

// The title, thumbnail and state line stay visible whatever the flag.
void ZKConvertItemCell::setControlsVisible(bool visible)
{
    _indicator->setVisible(visible);
    _btnPlayPause->setVisible(visible);
    _btnCancel->setVisible(visible);
    _lblProgress->setVisible(visible);
}

void ZKConvertItemCell::setObjectValue(const std::shared_ptr<LSMedia>& media)
{
    m_media = media;
    // A reused row gets its controls and pause icon back before its new media is shown.
    setControlsVisible(true);
    setPlayPauseImage(QStringLiteral("PrgPause"));
    refreshDisplay();
}

void ZKConvertItemCell::refreshDisplay()
{
    // Without bound media nothing changes.
    if (!m_media)
        return;
    const LSMedia& m = *m_media;
    QString name = m.strOutFileName;
    if (!m.strOutFileExt.isEmpty())
        name += QLatin1Char('.') + m.strOutFileExt;
    // An empty name keeps the previous title, and an unchanged one is not set again.
    if (!name.isEmpty() && m_title->text() != name)
        m_title->setText(name);
    // The thumbnail is set only while the label has none, scaled to fit 72x54.
    if (m_image->pixmap().isNull() && !m.imgThumbnail.isNull())
        m_image->setPixmap(
            QPixmap::fromImage(m.imgThumbnail.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    const int32_t state = m.eumCvtState.load();
    // Below zero: no estimate measured yet.
    const double left = m.dLeftTime.load();
    // Example: left = -1 shows the estimating text, while left = 90 shows what
    // getEstimateStrBySecond makes of 90 seconds.
    const QString leftText = left < 0 ? QCoreApplication::translate("ZKConvertItemCell", "Estimating\u2026")
                                      : GlobalFun::getEstimateStrBySecond(left);
    QString stateText = ConvertPrgCell::stateText(state, leftText);
    QString note = m_note;
    // What the output could not hold (subtitles an AVI cannot take) follows
    // the result of a finished conversion.
    const bool trackNote = state == CvtStateFinished && !m.strTrackNote.isEmpty();
    // The track note joins any status note after one space.
    if (trackNote)
        note = note.isEmpty() ? m.strTrackNote : note + QLatin1Char(' ') + m.strTrackNote;
    // Example: a failed row with note N shows the state text, then ": ", then N; other states
    // ignore the note.
    if (!note.isEmpty() && (state == CvtStateFailed || state == CvtStateFinished))
        stateText = QCoreApplication::translate("ZKConvertItemCell", "%1: %2").arg(stateText, note);
    // On a finished row with a track note, the label's tooltip becomes the cell's tooltip plus a
    // new line and the track note, or the full state text when the cell has no tooltip. This
    // replaces the tooltip setStatusNote gave the label.
    if (trackNote)
        _lblSubTitle->setToolTip(toolTip().isEmpty() ? stateText : toolTip() + QLatin1Char('\n') + m.strTrackNote);
    // A long reason ends in an ellipsis; the tooltip has the whole of it.
    const int room = _lblSubTitle->width();
    _lblSubTitle->setText(
        room > 40 ? _lblSubTitle->fontMetrics().elidedText(stateText, Qt::ElideRight, room) : stateText);
    // A finished row hides all four controls; a failed row keeps only the indicator; a paused row
    // offers continue. Other states leave the icon as it is.
    if (state == CvtStateFinished)
        setControlsVisible(false);
    else if (state == CvtStateFailed) {
        // Nothing left to pause or cancel, and no percentage to show.
        _btnPlayPause->setVisible(false);
        _btnCancel->setVisible(false);
        _lblProgress->setVisible(false);
    }
    else if (state == CvtStatePaused)
        setPlayPauseImage(QStringLiteral("PrgContinue"));
    else if (state == CvtStateConverting)
        setPlayPauseImage(QStringLiteral("PrgPause"));
    // The percentage and indicator update in every state, even while hidden.
    const double progress = m.dProgress.load();
    _lblProgress->setText(ConvertPrgCell::percentText(progress));
    _indicator->setValue(progress);
}

void ZKConvertItemCell::setStatusNote(const QString& note, const QString& toolTip)
{
    // An identical repeat call does nothing; otherwise the cell and the state label both take the
    // tooltip, and the row is refreshed from the media.
    if (m_note == note && this->toolTip() == toolTip)
        return;
    m_note = note;
    setToolTip(toolTip);
    _lblSubTitle->setToolTip(toolTip);
    refreshDisplay();
}

void ZKConvertItemCell::togglePlayPauseDown()
{
    // The icon is chosen from the state before the click: a converting item shows continue, and
    // any other state shows pause. The cell itself changes no conversion state; it only posts the
    // notification.
    const bool converting = m_media && m_media->cvtState() == CvtStateConverting;
    setPlayPauseImage(converting ? QStringLiteral("PrgContinue") : QStringLiteral("PrgPause"));
    NotificationCenter::defaultCenter().postNotification(LSConvertDidTogglePausePlayNotification, this);
}

void ZKConvertItemCell::cancelConvertDown()
{
    // Hiding the controls at once leaves no button for a second cancel; the cancellation itself is
    // only posted.
    setControlsVisible(false);
    NotificationCenter::defaultCenter().postNotification(LSConvertDidClickCancelNotification, this);
}
