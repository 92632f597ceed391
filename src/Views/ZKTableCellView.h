#pragma once

#include "Media/LSMedia.h"

#include <QImage>
#include <QMetaType>
#include <QStyledItemDelegate>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<LSMedia>)

class ZKTableCellView;

// The model role that carries a row's item (std::shared_ptr<LSMedia>).
inline constexpr int LSMediaRole = Qt::UserRole + 1;

// Told about clicks on a row's buttons. Every operation is optional.
class ZKTableCellViewDelegate
{
public:
    virtual ~ZKTableCellViewDelegate() = default;
    // The row's output-format icon was clicked.
    virtual void zkTableCellViewDidClickFmtBtn(ZKTableCellView* cell, int row) {}
    // The row's actions button was clicked; globalPos is the button's
    // bottom-left corner on the screen.
    virtual void moreActionDown(ZKTableCellView* cell, int row, const QPoint& globalPos) {}
    // The title was edited into a new output name.
    virtual void zkTableCellViewDidRename(ZKTableCellView* cell, int row) {}
};

// Draws the media rows of the main list and edits their titles. A row shows
// its thumbnail, its title, the output format's icon and name, a codec
// summary, the notes block (trimmed length, crop size, size estimate) and a
// watermark mark; the background comes from ZKTableRowView.
class ZKTableCellView : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // What a row shows for one item.
    struct Content
    {
        QString title;        // the source file's name without folder and extension
        QString fmtTitle;     // strFmtName
        QString fmtDesc;      // one line for audio outputs, two otherwise
        QString notes;        // trim line, crop line, size estimate, track note
        bool showWaterMark = false;
    };

    static constexpr int kRowHeight = 96;
    static constexpr QSize kThumbnailSize{112, 63};
    // The least width a row needs to show its texts in the given font.
    static int minimumRowWidth(const QFont& font);

    explicit ZKTableCellView(QObject* parent = nullptr);

    // The composition of a row from its item.
    static Content composeRow(const LSMedia& media);
    static QString codecSummary(const LSMedia& media);
    // Trim line, crop line, size estimate, and what the output cannot hold
    // (trackNote) when there is something.
    static QString notesText(const LSMedia& media);
    // "Picture subtitles (track 2) left out: MP4 files cannot hold them."
    // for the item's chosen output; empty when it keeps everything.
    static QString trackNote(const LSMedia& media);

    // A typed title as an output file name: path separators and control
    // characters become "_" and leading dots are replaced, so that the
    // output always stays inside its folder. Empty when nothing usable is left.
    static QString sanitizedOutFileName(const QString& text);
    // The title field's rule: a non-empty text becomes the item's output
    // name; an empty one is ignored. Returns whether the name changed.
    static bool controlTextDidChange(LSMedia& media, const QString& text);

    void setActionDelegate(ZKTableCellViewDelegate* delegate) { m_actionDelegate = delegate; }
    ZKTableCellViewDelegate* actionDelegate() const { return m_actionDelegate; }

    // Parts of a row, in the row's coordinates (row = the item's rectangle).
    static QRect thumbnailRect(const QRect& row);
    static QRect titleRect(const QRect& row);
    static QRect fmtButtonRect(const QRect& row);
    static QRect moreButtonRect(const QRect& row);
    static QRect waterMarkRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void drawThumbnail(QPainter* painter, const QRect& rect, const LSMedia& media, bool dark) const;

    ZKTableCellViewDelegate* m_actionDelegate = nullptr;
    int m_pressedButton = 0;   // 1 format, 2 actions, while the mouse is down on it
};
