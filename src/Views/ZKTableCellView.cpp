/*
 * Paints and edits the rows of the media list. Each row shows a thumbnail, the output name, a
 * format icon with its name and codec summary, and a notes column with trim, crop, estimated size
 * and track notes. composeRow turns an LSMedia into the row's texts. paint, helpEvent and the
 * editor methods all read the item through LSMediaRole. Every area comes from the same rectangle
 * helpers applied to the row rectangle, so painting, click hit tests, tooltips and the rename
 * editor's position agree. Format and actions clicks reach m_actionDelegate only when the press
 * and the release land on the same button.
 */
#include "Views/ZKTableCellView.h"

#include "Convert/ConvertOperation.h"
#include "Convert/VideoRateControl.h"

#include "Views/ZKTableRowView+Theme.h"
#include "Views/ZKTableRowView.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPixmapCache>
#include <QToolTip>

#include <cmath>

namespace {

QString number0(double value)
{
    // Rounds to a whole number with no decimals, so 127.6 gives "128".
    return QString::asprintf("%0.0f", value);
}

constexpr int kPadding = 14;
constexpr int kTitleTop = 12;
constexpr int kTitleHeight = 20;
constexpr int kDetailTop = 38;
constexpr int kFmtButtonSide = 34;
constexpr int kMoreSide = 26;

QColor secondaryText(const QPalette& pal, bool selected)
{
    // Selected rows use nearly opaque white; other rows use the palette's text colour at 62
    // percent opacity.
    if (selected)
        return QColor(255, 255, 255, 215);
    QColor text = pal.color(QPalette::Text);
    text.setAlphaF(0.62f);
    return text;
}

int contentLeft(const QRect& row)
{
    return row.left() + kPadding + ZKTableCellView::kThumbnailSize.width() + kPadding;
}

// Left edge of the notes column.
int notesLeft(const QRect& row)
{
    // The codec column takes at least 170 pixels, or 52 percent of the width left after the format
    // icon when that is larger. For example, 500 pixels of remaining width gives a 260-pixel codec
    // column before the notes.
    const int left = contentLeft(row) + kFmtButtonSide + 8;
    const int width = row.right() - kPadding - left;
    return left + std::max(170, int(width * 0.52));
}

}  // namespace

// The video rate of the row: the bit rate, "quality 23" or "25 MB".
QString ZKTableCellView::videoRateText(const LSMedia& m)
{
    // Constant-quality mode shows a quality only when the output codec has a quality scale;
    // otherwise the code falls through to the bit rate. Size mode also falls back to the bit rate
    // unless the target is positive.
    if (m.eumVRateMode == VRateModeQuality) {
        if (const auto scale = VideoRateControl::qualityScaleFor(m.vOVCodecName))
            return tr("quality %1").arg(VideoRateControl::effectiveQuality(*scale, m.dVQuality));
    }
    if (m.eumVRateMode == VRateModeSize && m.dVTargetSize > 0)
        return QStringLiteral("%1 MB").arg(QString::number(m.dVTargetSize, 'g', 10));
    return QStringLiteral("%1 kbps").arg(number0(m.dVOBitrate));
}

ZKTableCellView::ZKTableCellView(QObject* parent) : QStyledItemDelegate(parent) {}

QString ZKTableCellView::codecSummary(const LSMedia& m)
{
    // Streams that already fit are copied (when the preference says so):
    // they show as "copy" with what the source has.
    ConvertOperation::FittingCopy fit;
    // fittingCopyFor is consulted only when copying fitting streams is preferred; otherwise fit
    // keeps its default values.
    if (ConvertOperation::copyFittingStreamsPreferred())
        fit = ConvertOperation::fittingCopyFor(m);
    QString audioLine;
    // Copied audio shows the source's own rates, with the bit rate turned from bits to kilobits,
    // so 128000 shows as "128 kbps".
    if (fit.allAudio)
        audioLine = QStringLiteral("copy, %1 kbps, %2 HZ")
                        .arg(number0(m.audioBitrate / 1000.0), number0(m.audioSamplerate));
    else
        audioLine = QStringLiteral("%1, %2 kbps, %3 HZ")
                        .arg(m.readableAOCodecName, number0(m.dAOBitrate), number0(m.dAOSamplerate));
    // fit.audio holds zero-based track indices, which are shown counting from 1, so tracks 0 and 2
    // read "(copy: 1, 3)".
    if (!fit.allAudio && !fit.audio.isEmpty()) {
        // Only some of the audio tracks are copied: their numbers.
        QStringList numbers;
        for (const int a : fit.audio)
            numbers << QString::number(a + 1);
        audioLine += QStringLiteral(" (copy: %1)").arg(numbers.join(QStringLiteral(", ")));
    }
    // Audio outputs get only the audio line. Otherwise the video line comes first, and paint draws
    // each line of the newline-separated summary on its own row.
    if (m.eumDestFmtType == DestFmtTypeAudio)
        return audioLine;
    const QString videoLine = fit.video
        ? QStringLiteral("copy, %1*%2, %3 kbps").arg(m.pixWidth).arg(m.pixHeight).arg(number0(m.videoBitrate / 1000.0))
        : QStringLiteral("%1, %2, %3").arg(m.readableVOCodecName, m.strOResolution, videoRateText(m));
    return videoLine + QLatin1Char('\n') + audioLine;
}

QString ZKTableCellView::trackNote(const LSMedia& m)
{
    // The note the next conversion will give, by the job's own rule: it
    // follows the chosen output and tracks before anything is converted.
    const bool audioOnly = m.eumDestFmtType == DestFmtTypeAudio || m.isAudioOnly();
    const QString ext = m.strOutFileExt.trimmed().toLower();
    // Without an output extension there is no plan to compute, so the note already stored on the
    // item is shown instead.
    if (ext.isEmpty())
        return m.strTrackNote;
    return ConvertOperation::planTracksFor(m, audioOnly, ext).note;
}

QString ZKTableCellView::notesText(const LSMedia& m)
{
    QString notes;
    // The trim line appears only when the trimmed length differs from the full duration by more
    // than a tenth of a second.
    if (std::fabs(m.duration - m.dTrimLength) > 0.1)
        notes += tr("Trimed Length : %1\n").arg(GlobalFun::getTimeStringBySecond(m.dTrimLength));
    const bool audio = m.eumDestFmtType == DestFmtTypeAudio;
    // A zero-by-zero crop means no crop, and audio outputs never show a crop line.
    if (!audio && !(m.rcCroped.width() == 0 && m.rcCroped.height() == 0))
        notes += tr("Croped Size : %1\n")
                     .arg(QString::asprintf("%0.0f*%0.0f", m.rcCroped.width(), m.rcCroped.height()));
    double bitrate = audio ? m.dAOBitrate : m.dVOBitrate;
    // A copied stream keeps the source's own bit rate.
    if (ConvertOperation::copyFittingStreamsPreferred()) {
        // The estimate follows the stream that will actually be written: a copied stream uses the
        // source bit rate, given in bits and turned into kilobits.
        const ConvertOperation::FittingCopy fit = ConvertOperation::fittingCopyFor(m);
        if (audio ? fit.allAudio : fit.video)
            bitrate = (audio ? m.audioBitrate : m.videoBitrate) / 1000.0;
    }
    // Kilobits per second times 0.125 gives kilobytes per second; times the seconds and divided by
    // 1000 gives megabytes. For example, 1000 kbps for 60 seconds gives 7.5 MB.
    double megabytes = bitrate * 0.125 * m.dTrimLength / 1000.0;
    // A target size is the size; a constant quality gives what the content needs.
    if (!audio && m.eumVRateMode == VRateModeSize && m.dVTargetSize > 0)
        megabytes = m.dVTargetSize;
    // With a quality scale there is no bit rate to estimate from, so no number is shown; without a
    // scale, quality mode falls back to the bit-rate estimate.
    if (!audio && m.eumVRateMode == VRateModeQuality && VideoRateControl::qualityScaleFor(m.vOVCodecName))
        notes += tr("Estimate file Size : depends on content");
    else
        notes += tr("Estimate file Size : %1 MB").arg(GlobalFun::getMegabytesString(megabytes, 2));
    // The track note comes last, on its own line after the estimate.
    const QString tracks = trackNote(m);
    if (!tracks.isEmpty())
        notes += QLatin1Char('\n') + tracks;
    return notes;
}

ZKTableCellView::Content ZKTableCellView::composeRow(const LSMedia& m)
{
    Content c;
    // completeBaseName drops the folder and only the last extension, so "clip.part1.mp4" gives
    // "clip.part1".
    c.title = QFileInfo(m.filePath).completeBaseName();
    c.fmtTitle = m.strFmtName;
    c.fmtDesc = codecSummary(m);
    c.notes = notesText(m);
    c.showWaterMark = m.hasWaterMark();
    // An item that cannot be used now says why in place of its details.
    if (!m.isAvailable()) {
        c.fmtDesc = m.strUnavailableReason;
        c.notes.clear();
    }
    return c;
}

QString ZKTableCellView::sanitizedOutFileName(const QString& text)
{
    QString name;
    name.reserve(text.size());
    // Slashes, backslashes and control characters each become "_", so "a/b" gives "a_b" and no
    // separator can reach the output path.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            name += QLatin1Char('_');
        else
            name += ch;
    }
    // "." and ".." would name the folder or its parent: refused. A leading
    // dot would hide the output file: leading dots become "_".
    if (!name.isEmpty() && name.count(QLatin1Char('.')) == name.size())
        return {};
    // For example, ".hidden" becomes "_hidden".
    for (qsizetype i = 0; i < name.size() && name[i] == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    // A name of blanks only is refused as well. An empty result tells the caller to keep the old
    // name.
    if (name.trimmed().isEmpty())
        return {};
    return name;
}

bool ZKTableCellView::controlTextDidChange(LSMedia& media, const QString& text)
{
    // Returns true only when the stored name actually changes. Empty text, refused text, or a
    // result equal to the current name leaves the item untouched, and setModelData then tells no
    // one.
    if (text.isEmpty())
        return false;
    const QString name = sanitizedOutFileName(text);
    if (name.isEmpty() || name == media.strOutFileName)
        return false;
    media.strOutFileName = name;
    return true;
}

QRect ZKTableCellView::thumbnailRect(const QRect& row)
{
    // The thumbnail sits at the left padding and is centred vertically in the row.
    const int top = row.top() + (row.height() - kThumbnailSize.height()) / 2;
    return QRect(QPoint(row.left() + kPadding, top), kThumbnailSize);
}

QRect ZKTableCellView::moreButtonRect(const QRect& row)
{
    // The actions button reaches 4 pixels into the right padding, and its top is 3 pixels above
    // the title's top.
    return QRect(row.right() - kPadding - kMoreSide + 4, row.top() + kTitleTop - 3, kMoreSide, kMoreSide);
}

QRect ZKTableCellView::waterMarkRect(const QRect& row)
{
    // The 18-pixel watermark mark ends 4 pixels before the actions button.
    const QRect more = moreButtonRect(row);
    return QRect(more.left() - 22, row.top() + kTitleTop + 1, 18, 18);
}

QRect ZKTableCellView::titleRect(const QRect& row)
{
    // The title runs from 4 pixels left of the content to 8 pixels before the watermark slot, even
    // when no mark is drawn. paint insets it by 4 and 2 pixels; the rename editor takes the whole
    // rectangle.
    const int left = contentLeft(row);
    return QRect(left - 4, row.top() + kTitleTop - 2, waterMarkRect(row).left() - 8 - left + 4, kTitleHeight + 4);
}

QRect ZKTableCellView::fmtButtonRect(const QRect& row)
{
    return QRect(contentLeft(row), row.top() + kDetailTop + 2, kFmtButtonSide, kFmtButtonSide);
}

int ZKTableCellView::minimumRowWidth(const QFont& font)
{
    // The notes column must hold its longest usual lines in the user's
    // language; the codec column left of it gets its fixed least width.
    QFont smallFont = font;
    // This is the same small font paint uses for the detail lines, never below 7 points, so the
    // measured widths match what is drawn.
    smallFont.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.2));
    const QFontMetrics fm(smallFont);
    int notes = 0;
    for (const QString& line : {tr("Trimed Length : %1\n").arg(QStringLiteral("00:00:00")).trimmed(),
                                tr("Croped Size : %1\n").arg(QStringLiteral("1920*1080")).trimmed(),
                                tr("Estimate file Size : %1 MB").arg(QStringLiteral("9999.99"))})
        notes = std::max(notes, fm.horizontalAdvance(line));
    notes += 4;
    // The notes start after the codec column, which takes at least 170
    // points and otherwise 52 percent of what follows the format icon.
    const QRect probe(0, 0, 1000, kRowHeight);
    const int afterIcon = contentLeft(probe) + kFmtButtonSide + 8;
    // Finds the width needed after the format icon. While the notes fit in the 48 percent next to
    // a 170-pixel codec column (up to 156 pixels of notes), the width is 170 plus the notes.
    // Otherwise it is the notes divided by 0.48; for example, 240 gives 500, of which 260 is codec
    // column.
    const int rest = notes <= 170 * 48 / 52 ? 170 + notes : int(std::ceil(notes / 0.48));
    // The extra pixel balances notesLeft measuring from QRect::right, which is one less than left
    // plus width.
    return afterIcon + rest + kPadding + 1;
}

QSize ZKTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The least width: the list makes every row as wide as its view.
    return QSize(minimumRowWidth(option.font), kRowHeight);
}

void ZKTableCellView::drawThumbnail(QPainter* p, const QRect& rect, const LSMedia& m, bool dark) const
{
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 6, 6);
    p->save();
    p->setClipPath(clip);
    const QImage& image = m.imgThumbnail;
    // An audio picture is drawn as a square tile the height of the thumbnail box, unclipped and
    // without the dark frame. This path returns before the border is drawn.
    if (m.isAudioOnly() && !image.isNull()) {
        // The audio picture is a tile of its own: no frame behind it.
        p->setClipping(false);
        const int side = rect.height();
        const QRect target(rect.center().x() - side / 2, rect.top(), side, side);
        const qreal dpr = p->device()->devicePixelRatioF();
        // The cache key holds the image's cache key and the device-pixel size, so a new picture, a
        // new size or another screen scale builds a new pixmap instead of reusing a stale one.
        const QString key = QStringLiteral("rowthumb:%1:%2").arg(image.cacheKey()).arg(int(side * dpr));
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            pm = QPixmap::fromImage(image.scaled(QSize(side, side) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            QPixmapCache::insert(key, pm);
        }
        p->drawPixmap(target, pm);
        p->restore();
        return;
    }
    // The dark fill shows as letterbox bars around a picture that does not fill the box.
    p->fillRect(rect, dark ? QColor(10, 10, 12) : QColor(28, 28, 32));
    // Without a thumbnail, a 28-pixel film icon is centred on the dark fill.
    if (image.isNull()) {
        const QIcon film = UiTheme::icon(QStringLiteral("film"), QColor(255, 255, 255, 120));
        const int side = 28;
        film.paint(p, QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
    } else {
        const qreal dpr = p->device()->devicePixelRatioF();
        const QSize fitted = image.size().scaled(rect.size(), Qt::KeepAspectRatio);
        const QString key = QStringLiteral("rowthumb:%1:%2x%3").arg(image.cacheKey())
                                .arg(int(fitted.width() * dpr)).arg(int(fitted.height() * dpr));
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            // fitted already has the image's aspect ratio, so ignoring the aspect here only scales
            // to exact device pixels.
            pm = QPixmap::fromImage(image.scaled(fitted * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            QPixmapCache::insert(key, pm);
        }
        const QRect target(rect.left() + (rect.width() - fitted.width()) / 2,
                           rect.top() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        p->drawPixmap(target, pm);
    }
    p->restore();
    // The border is drawn after the clip is restored so its antialiased stroke is not cut by the
    // clip path.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(QColor(0, 0, 0, dark ? 120 : 50), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->restore();
}

void ZKTableCellView::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const LSMediaPtr media = index.data(LSMediaRole).value<LSMediaPtr>();
    const QRect row = option.rect;
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool dark = UiTheme::isDark(pal);

    ZKTableRowView::State state;
    state.selected = selected;
    state.mouseInside = hover;
    ZKTableRowView::drawBackground(p, row, pal, state);
    // Selection and hover backgrounds are drawn even for a row without media; the rest of the row
    // needs the item.
    if (!media)
        return;

    const Content c = composeRow(*media);
    p->save();
    // An unavailable item is drawn greyed.
    if (!media->isAvailable())
        p->setOpacity(0.45);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);

    drawThumbnail(p, thumbnailRect(row), *media, dark);

    const QColor primary = selected ? QColor(Qt::white) : pal.color(QPalette::Text);
    const QColor secondary = secondaryText(pal, selected);

    // Title (not while it is being edited: the editor covers it).
    QFont titleFont = option.font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(option.font.pointSizeF() + 1);
    p->setFont(titleFont);
    p->setPen(primary);
    const QRect title = titleRect(row).adjusted(4, 2, 0, -2);
    p->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(c.title, Qt::ElideMiddle, title.width()));

    if (c.showWaterMark)
        UiTheme::colorIcon(QStringLiteral("WaterMarkMark")).paint(p, waterMarkRect(row));

    // The actions button shows on the hovered and the selected rows.
    if (hover || selected) {
        const QRect more = moreButtonRect(row);
        // The round halo appears while the pointer is over the row or while the actions button is
        // pressed, which editorEvent records in m_pressedButton.
        if (m_pressedButton == 2 || hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(selected ? QColor(255, 255, 255, 40) : QColor(127, 127, 127, 40));
            p->drawEllipse(more.adjusted(1, 1, -1, -1));
        }
        const QColor color = selected ? QColor(Qt::white) : pal.color(QPalette::Text);
        UiTheme::icon(QStringLiteral("more"), color).paint(p, more.adjusted(4, 4, -4, -4));
    }

    // Format icon and name, codec summary.
    const QRect fmtBtn = fmtButtonRect(row);
    const QImage& fmtImage = media->imgFormat;
    // The format image keeps its aspect and is centred in the 34-pixel square; without an image,
    // the generic format icon fills the square.
    if (!fmtImage.isNull()) {
        const QSize fitted = fmtImage.size().scaled(fmtBtn.size(), Qt::KeepAspectRatio);
        const QRect target(fmtBtn.left() + (fmtBtn.width() - fitted.width()) / 2,
                           fmtBtn.top() + (fmtBtn.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        p->drawImage(target, fmtImage);
    } else {
        UiTheme::colorIcon(QStringLiteral("FormatGeneric")).paint(p, fmtBtn);
    }

    const int textLeft = fmtBtn.right() + 9;
    const int notesX = notesLeft(row);
    QFont fmtFont = option.font;
    fmtFont.setWeight(QFont::DemiBold);
    QFont smallFont = option.font;
    smallFont.setPointSizeF(std::max(7.0, option.font.pointSizeF() - 1.2));
    const QFontMetrics fmFmt(fmtFont);
    const QFontMetrics fmSmall(smallFont);
    // The format name and codec lines run from 9 pixels past the format icon to 12 pixels before
    // the notes column and are cut with an ellipsis beyond that.
    const int descWidth = notesX - 12 - textLeft;

    p->setFont(fmtFont);
    p->setPen(primary);
    int y = row.top() + kDetailTop;
    p->drawText(QRect(textLeft, y, descWidth, fmFmt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmFmt.elidedText(c.fmtTitle, Qt::ElideRight, descWidth));
    y += fmFmt.height() + 1;
    p->setFont(smallFont);
    p->setPen(secondary);
    for (const QString& line : c.fmtDesc.split(QLatin1Char('\n'))) {
        p->drawText(QRect(textLeft, y, descWidth, fmSmall.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmSmall.elidedText(line, Qt::ElideRight, descWidth));
        y += fmSmall.height();
    }

    // Notes block: one line per note, the estimate last.
    const int notesWidth = row.right() - kPadding - notesX;
    y = row.top() + kDetailTop + 1;
    // Empty parts are skipped, so the trailing newline of the trim and crop lines never leaves a
    // blank row.
    const QStringList notes = c.notes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : notes) {
        p->drawText(QRect(notesX, y, notesWidth, fmSmall.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmSmall.elidedText(line, Qt::ElideRight, notesWidth));
        y += fmSmall.height() + 1;
    }
    p->restore();
}

QWidget* ZKTableCellView::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const LSMediaPtr media = index.data(LSMediaRole).value<LSMediaPtr>();
    // A row without media gets no editor, so renaming does not start.
    if (!media)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    QFont font = editor->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + 1);
    editor->setFont(font);
    // The typed text is applied when the edit ends with Return (or the
    // focus leaves); Esc closes the editor without touching the item.
    return editor;
}

void ZKTableCellView::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const LSMediaPtr media = index.data(LSMediaRole).value<LSMediaPtr>();
    if (!line || !media)
        return;
    // The row may be redrawn while the user types (a thumbnail arriving, a
    // save): the editor keeps what was typed and only starts from the name.
    if (line->property("trelvioStarted").toBool())
        return;
    // The flag marks an editor that has already been filled; later calls keep whatever the user
    // has typed so far.
    line->setProperty("trelvioStarted", true);
    line->setText(media->strOutFileName.isEmpty() ? composeRow(*media).title : media->strOutFileName);
    line->selectAll();
}

void ZKTableCellView::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const LSMediaPtr media = index.data(LSMediaRole).value<LSMediaPtr>();
    if (!line || !media)
        return;
    // The delegate is told only when the item's name really changed. The const_cast exists because
    // this method is const while the delegate takes a non-const pointer.
    if (controlTextDidChange(*media, line->text()) && m_actionDelegate)
        m_actionDelegate->zkTableCellViewDidRename(const_cast<ZKTableCellView*>(this), index.row());
}

void ZKTableCellView::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(titleRect(option.rect));
}

bool ZKTableCellView::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const QPoint pos = mouse->position().toPoint();
        // 0 means no button, 1 the format icon and 2 the actions button. The same hit rectangles
        // are used for the press and the release.
        int button = 0;
        if (fmtButtonRect(option.rect).contains(pos))
            button = 1;
        else if (moreButtonRect(option.rect).contains(pos))   // shown under the pointer
            button = 2;
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressedButton = button;
        } else {
            const int pressed = m_pressedButton;
            m_pressedButton = 0;
            // The action fires only when the release lands on the same button as the press. The
            // pressed state is cleared first, so the next paint drops the halo.
            if (button != 0 && button == pressed && m_actionDelegate) {
                if (button == 1) {
                    m_actionDelegate->zkTableCellViewDidClickFmtBtn(this, index.row());
                } else {
                    const QRect more = moreButtonRect(option.rect);
                    // The menu is anchored at the button's bottom-left corner, mapped to the
                    // screen through the view's viewport when the delegate's parent is a view;
                    // otherwise the row coordinates are passed on unchanged.
                    QPoint global = more.bottomLeft();
                    if (auto* view = qobject_cast<QAbstractItemView*>(parent()))
                        global = view->viewport()->mapToGlobal(more.bottomLeft());
                    m_actionDelegate->moreActionDown(this, index.row(), global);
                }
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ZKTableCellView::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const LSMediaPtr media = index.data(LSMediaRole).value<LSMediaPtr>();
    if (!media)
        return false;
    const QPoint pos = event->pos();
    QString tip;
    // Areas are tested in this order. The watermark tip applies only when the mark is drawn, and
    // the notes tip only for an available item, since an unavailable row shows no notes.
    if (fmtButtonRect(option.rect).contains(pos))
        tip = tr("Choose the output format");
    else if (moreButtonRect(option.rect).contains(pos))
        tip = tr("Actions");
    else if (composeRow(*media).showWaterMark && waterMarkRect(option.rect).contains(pos))
        tip = tr("This item carries a watermark");
    else if (titleRect(option.rect).contains(pos) || thumbnailRect(option.rect).contains(pos))
        tip = tr("%1\nOutput name: %2").arg(media->filePath, media->strOutFileName);
    else if (pos.x() >= notesLeft(option.rect) && media->isAvailable())
        tip = trackNote(*media);  // the whole note, which the row may cut short
    // An empty tip hides any tooltip still showing and leaves the event unhandled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // Passing the row rectangle keeps the tip up while the pointer stays within this row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}
