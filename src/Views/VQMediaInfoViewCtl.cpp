/*
 * Shows a media item's properties as a two-column outline of names and values, grouped into
 * summary, video, audio and, when the item has tags, metadata. The controller keeps the groups as
 * lists of keyed items. VQMediaInfoModel exposes them to a QTreeView and asks the controller for
 * each cell text when the view queries it. getValueWithIndex reads each value from the current
 * LSMedia by the item's position in its group. flushWithItem swaps in a new media item, rebuilds
 * the groups, resets the model and refits the names column, so it needs the outline and model
 * already built, as the constructor arranges.
 */
#include "Views/VQMediaInfoViewCtl.h"

#include "Media/LSMedia.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Group titles by group position: indexes 0–2 match the types the constructor gives makeGroup, and
// index 3 is the metadata group.
const char* const kGroupNames[] = {
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Summary"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Video Stream"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Audio Stream"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Meta Data"),
};

// The order of the labels in this array and the two below is a contract with getValueWithIndex:
// the label at position n is answered by case n of its type. Inserting or reordering a label needs
// the same change in that switch.
const char* const kSummaryRows[] = {
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "File"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Format"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Stream count"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Size"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Duration"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Bit rate"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Date Created"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Data Modified"),
};

const char* const kVideoRows[] = {
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Codec"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Pixel format"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Duration"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Width"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Height"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "SAR"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "DAR"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Frame rate"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Bit rate"),
};

const char* const kAudioRows[] = {
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Codec"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Sample format"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Duration"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Bit rate"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Sample rate"),
    QT_TRANSLATE_NOOP("VQMediaInfoViewCtl", "Channel"),
};

// Items keep the untranslated source text as their key, and objectValueForTableColumn translates
// it when displayed. type becomes itemType and must equal the group's position in the data source.
template <size_t N> QList<VQMediaSubInfoItemPtr> makeGroup(const char* const (&labels)[N], int32_t type)
{
    QList<VQMediaSubInfoItemPtr> group;
    for (const char* label : labels)
        group.append(VQMediaSubInfoItem::itemWithKey(QString::fromLatin1(label), type));
    return group;
}

// Attribute dates print in local time; an unknown date prints nothing.
QString dateText(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // Fixed year-month-day order with 24-hour minutes and no seconds, whatever the locale.
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ratioText(const ZKAVRational& r)
{
    // Printed as stored, without reduction: 16 and 9 give 16:9, while 32 and 18 give 32:18.
    return QString::asprintf("%d:%d", r.num, r.den);
}

constexpr quintptr kGroupId = 0; // internal id of a group row; rows carry group + 1

} // namespace

// The outline's data source: groups are the lists of the controller's data
// source, rows their items. Texts come from the controller when asked.
class VQMediaInfoModel : public QAbstractItemModel {
public:
    // The controller is both the Qt parent, which deletes the model, and the data source; the
    // model holds no copy of the groups.
    explicit VQMediaInfoModel(VQMediaInfoViewCtl* ctl)
        : QAbstractItemModel(ctl)
        , m_ctl(ctl)
    {
    }

    void reload()
    {
        // An empty reset is enough because every query reads the controller's current groups; it
        // makes the view drop all indexes after _dataSource is replaced.
        beginResetModel();
        endResetModel();
    }

    // Two levels. Top-level indexes are groups with internal id 0, and a child's id is its group
    // row plus one, so row 4 of group 1 carries id 2. Both levels have two columns, and
    // out-of-range rows, columns or parents give an invalid index.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (row < 0 || column < 0 || column >= 2)
            return {};
        const auto& groups = m_ctl->dataSource();
        if (!parent.isValid())
            return row < groups.size() ? createIndex(row, column, kGroupId) : QModelIndex();
        if (parent.internalId() != kGroupId || parent.row() >= groups.size())
            return {};
        if (row >= groups.at(parent.row()).size())
            return {};
        return createIndex(row, column, quintptr(parent.row() + 1));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || child.internalId() == kGroupId)
            return {};
        // Reverses the id scheme: id 2 gives group row 1 in column 0.
        return createIndex(int(child.internalId() - 1), 0, kGroupId);
    }

    int rowCount(const QModelIndex& parent) const override
    {
        const auto& groups = m_ctl->dataSource();
        if (!parent.isValid())
            return int(groups.size());
        // Only the lists are expandable.
        if (parent.internalId() != kGroupId || parent.column() != 0 || parent.row() >= groups.size())
            return 0;
        return int(groups.at(parent.row()).size());
    }

    int columnCount(const QModelIndex&) const override { return 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const bool isGroup = index.internalId() == kGroupId;
        // Group rows pass row -1, which objectValueForTableColumn answers with the group title in
        // the key column and nothing in the value column.
        const int group = isGroup ? index.row() : int(index.internalId() - 1);
        const int row = isGroup ? -1 : index.row();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const QString text
                = m_ctl->objectValueForTableColumn(VQMediaInfoViewCtl::columnIdentifier(index.column()), group, row);
            // Tooltips show only non-empty value cells, so a value cut short by the middle elision
            // can still be read.
            if (role == Qt::ToolTipRole && (isGroup || index.column() == 0 || text.isEmpty()))
                return {};
            return text;
        }
        case Qt::ForegroundRole:
            // Labels in a softer tone than the values they name.
            if (!isGroup && index.column() == 0) {
                const QPalette& pal = m_ctl->palette();
                QColor text = pal.color(QPalette::Text);
                const QColor base = pal.color(QPalette::Base);
                // A 65/35 blend of the text and base colours: black text on a white base gives a
                // grey of 0.35 in each channel.
                return QColor::fromRgbF(text.redF() * 0.65 + base.redF() * 0.35,
                    text.greenF() * 0.65 + base.greenF() * 0.35, text.blueF() * 0.65 + base.blueF() * 0.35);
            }
            return {};
        case Qt::FontRole:
            if (isGroup) {
                // Titles use the controller's current font in bold, so they follow later font
                // changes on the controller.
                QFont font = m_ctl->font();
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Cells can be selected for highlighting but never edited.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    VQMediaInfoViewCtl* m_ctl;
};

namespace {

// Rows with a little air around the text.
class VQMediaInfoRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds 6 pixels to the style's height; with uniform row heights the first row's hint sets
        // them all.
        size.setHeight(size.height() + 6);
        return size;
    }
};

} // namespace

VQMediaInfoViewCtl::VQMediaInfoViewCtl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VQMediaInfoViewCtl"));
    // Groups 0–2 always exist. Their item objects live as long as the controller, and each flush
    // copies these same pointers, which the pointer lookup in getItemValueWithInfoItem relies on.
    _staticDataSource = { makeGroup(kSummaryRows, 0), makeGroup(kVideoRows, 1), makeGroup(kAudioRows, 2) };
    _dataSource = _staticDataSource;

    _outlineView = new QTreeView(this);
    _outlineView->setObjectName(QStringLiteral("_outlineView"));
    _model = new VQMediaInfoModel(this);
    _outlineView->setModel(_model);
    _outlineView->setItemDelegate(new VQMediaInfoRowDelegate(_outlineView));
    _outlineView->setHeaderHidden(true);
    _outlineView->setAlternatingRowColors(true);
    _outlineView->setUniformRowHeights(true);
    _outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    _outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _outlineView->setTextElideMode(Qt::ElideMiddle);
    _outlineView->setIndentation(14);
    // The names column starts at 140 pixels and can be dragged; the values column takes the rest.
    _outlineView->header()->setStretchLastSection(true);
    _outlineView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    _outlineView->setColumnWidth(0, 140);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_outlineView);

    // An initial flush with no media shows every label with empty values.
    flushWithItem(nullptr);
    // Leaves at least 160 pixels for values beside the names column.
    _outlineView->setMinimumWidth(_outlineView->columnWidth(0) + 160);
}

VQMediaInfoViewCtl::~VQMediaInfoViewCtl() = default;

QString VQMediaInfoViewCtl::columnIdentifier(int column)
{
    // Any column other than 0 maps to the value column.
    return column == 0 ? QStringLiteral("key") : QStringLiteral("value");
}

QString VQMediaInfoViewCtl::getItemTypeName(int position)
{
    if (position < 0 || position >= int(std::size(kGroupNames)))
        return {};
    return tr(kGroupNames[position]);
}

void VQMediaInfoViewCtl::flushWithItem(const std::shared_ptr<LSMedia>& media)
{
    _media = media;
    // Each flush starts from the fixed groups, so the tags of a previous item never linger.
    auto groups = _staticDataSource;
    if (media && !media->metaData.isEmpty()) {
        // The tags come as a sorted map, which gives a stable row order.
        QList<VQMediaSubInfoItemPtr> meta;
        for (auto it = media->metaData.cbegin(); it != media->metaData.cend(); ++it)
            meta.append(VQMediaSubInfoItem::itemWithKey(it.key(), 3));
        groups.append(meta);
    }
    _dataSource = groups;
    _model->reload();
    for (int g = 0; g < _dataSource.size(); ++g)
        _outlineView->setFirstColumnSpanned(g, QModelIndex(), true);
    _outlineView->expandAll();
    // Clearing the selection drops any highlight left from the previous item.
    _outlineView->selectionModel()->clear();
    // The names column fits the longest name in the user's language (German
    // ones are longer) and the item's tag names.
    const int names = static_cast<QAbstractItemView*>(_outlineView)->sizeHintForColumn(0) + 8;
    // The hint is read through QAbstractItemView, where sizeHintForColumn is public, while the
    // virtual call still reaches QTreeView's version. It gets 8 pixels of margin and never drops
    // below 140.
    _outlineView->setColumnWidth(0, std::max(140, names));
}

QString VQMediaInfoViewCtl::objectValueForTableColumn(const QString& columnId, int group, int row) const
{
    const bool keyColumn = columnId == QLatin1String("key");
    // Out-of-range groups or rows give empty text, so a stale index shows nothing.
    if (group < 0 || group >= _dataSource.size())
        return {};
    if (row < 0)
        return keyColumn ? getItemTypeName(group) : QString();
    const auto& items = _dataSource.at(group);
    if (row >= items.size())
        return {};
    const VQMediaSubInfoItemPtr& item = items.at(row);
    if (keyColumn)
        return item->itemType == 3 ? item->itemKey : tr(item->itemKey.toLatin1().constData());
    return getItemValueWithInfoItem(item);
}

QString VQMediaInfoViewCtl::getItemValueWithInfoItem(const VQMediaSubInfoItemPtr& item) const
{
    // With no media every value is empty while the labels still show.
    if (!item || !_media)
        return {};
    if (item->itemType == 3)
        return _media->metaData.value(item->itemKey);
    if (item->itemType < 0 || item->itemType >= _dataSource.size())
        return {};
    // Finds the item by pointer in the group whose index equals itemType; that position picks the
    // case in getValueWithIndex.
    const int position = int(_dataSource.at(item->itemType).indexOf(item));
    return position < 0 ? QString() : getValueWithIndex(position, item->itemType);
}

QString VQMediaInfoViewCtl::getValueWithIndex(int index, int type) const
{
    const LSMedia* m = _media.get();
    if (!m)
        return {};
    switch (type) {
    case 0:
        switch (index) {
        case 0:
            return m->filePath;
        case 1:
            return m->formatName;
        case 2:
            return QString::asprintf("%d", m->streamCount);
        case 3: {
            // A file that cannot be examined (moved away) counts as empty.
            const QFileInfo info(m->filePath);
            const qint64 bytes = info.exists() ? info.size() : 0;
            return GlobalFun::getSizeStringByBytes(bytes, 1);
        }
        case 4:
            return GlobalFun::getTimeStringBySecond(m->duration);
        case 5:
            // Divided by 1000 and printed without decimals: 128000 shows as 128 Kbps.
            return QString::asprintf("%.0f Kbps", double(m->bitrate) / 1000.0);
        case 6: {
            const QFileInfo info(m->filePath);
            // A missing file gives no date; an invalid birth time prints nothing through dateText.
            return info.exists() ? dateText(info.birthTime()) : QString();
        }
        case 7: {
            const QFileInfo info(m->filePath);
            return info.exists() ? dateText(info.lastModified()) : QString();
        }
        default:
            return {};
        }
    case 1:
        switch (index) {
        case 0:
            return m->videoCodecName;
        case 1:
            return m->pixfmtName;
        case 2:
            return GlobalFun::getTimeStringBySecond(m->videoDuration);
        case 3:
            return QString::asprintf("%d", m->pixWidth);
        case 4:
            return QString::asprintf("%d", m->pixHeight);
        case 5:
            return ratioText(m->sample_aspect_ratio);
        case 6:
            return ratioText(m->display_aspect_ratio);
        case 7:
            return QString::asprintf("%.2f fps", m->videoFps);
        case 8:
            return QString::asprintf("%.2f Kbps", double(m->videoBitrate) / 1000.0);
        default:
            return {};
        }
    case 2:
        switch (index) {
        case 0:
            return m->audioCodecName;
        case 1:
            return m->audioSampleFmt;
        case 2:
            return GlobalFun::getTimeStringBySecond(m->audioDuration);
        case 3:
            return QString::asprintf("%.2f Kbps", double(m->audioBitrate) / 1000.0);
        case 4:
            // Printed without decimals, e.g. 44100 Hz.
            return QString::asprintf("%.0f Hz", double(m->audioSamplerate));
        case 5:
            return QString::asprintf("%d", m->audioChannels);
        default:
            return {};
        }
    default:
        return {};
    }
}
