/*
 * Keeps a Qt list model in step with a list of media items that it holds by reference, so the
 * model and its owner share one list. Rows map one to one to list elements. Every insertion,
 * removal, move, reset or replacement is wrapped in Qt's begin/end or dataChanged signals so that
 * attached views repaint. data hands out the item itself under LSMediaRole, the file's complete
 * base name for display and editing, and the output name as accessible text.
 */
#include "Common/WindowController/MainWndController+Model.h"

#include "Views/ZKTableCellView.h"

#include <QFileInfo>

MediaListModel::MediaListModel(QList<LSMediaPtr>& medias, QObject* parent)
    : QAbstractListModel(parent), m_medias(medias)
{
}

int MediaListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_medias.size());
}

QVariant MediaListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_medias.size())
        return {};
    const LSMediaPtr& media = m_medias[index.row()];
    switch (role) {
    case LSMediaRole:
        return QVariant::fromValue(media);
    case Qt::DisplayRole:
    case Qt::EditRole:
        return media ? QFileInfo(media->filePath).completeBaseName() : QString();
    case Qt::AccessibleTextRole:
        return media ? media->strOutFileName : QString();
    default:
        return {};
    }
}

bool MediaListModel::setData(const QModelIndex&, const QVariant&, int)
{
    // The title editor writes into the item itself.
    return false;
}

Qt::ItemFlags MediaListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the root, which only accepts drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

Qt::DropActions MediaListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

void MediaListModel::insertBlock(int at, const QList<LSMediaPtr>& items)
{
    // An empty block returns early, since Qt needs last to be at least first; inserting 3 items at
    // 2 announces rows 2 to 4.
    if (items.isEmpty())
        return;
    beginInsertRows({}, at, at + int(items.size()) - 1);
    for (qsizetype i = 0; i < items.size(); ++i)
        m_medias.insert(at + i, items[i]);
    endInsertRows();
}

void MediaListModel::removeRange(int first, int last)
{
    beginRemoveRows({}, first, last);
    // The range is inclusive: first 2 and last 4 remove 3 items.
    m_medias.remove(first, last - first + 1);
    endRemoveRows();
}

void MediaListModel::moveRow(int from, int to)
{
    if (from == to)
        return;
    // Qt names the destination as the row the item goes before, counted
    // before the move.
    const int destination = to > from ? to + 1 : to;
    // Moving row 1 to 3 tells Qt destination 4, while QList::move(1, 3) leaves the item at index
    // 3.
    beginMoveRows({}, from, from, {}, destination);
    m_medias.move(from, to);
    endMoveRows();
}

void MediaListModel::resetWith(const QList<LSMediaPtr>& items)
{
    beginResetModel();
    m_medias = items;
    endResetModel();
}

void MediaListModel::rowsChanged(const QList<int>& rows)
{
    for (int row : rows) {
        // Rows outside the list are skipped without a signal.
        if (row >= 0 && row < m_medias.size())
            emit dataChanged(index(row), index(row));
    }
}

void MediaListModel::replaceRow(int row, const LSMediaPtr& item)
{
    if (row < 0 || row >= m_medias.size())
        return;
    m_medias[row] = item;
    emit dataChanged(index(row), index(row));
}
