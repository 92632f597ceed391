#pragma once

#include "Media/LSMedia.h"

#include <QAbstractListModel>
#include <QList>

// The list view's data source: row i shows element i of the main window's
// list. The window changes the list only through these operations, so that
// the view hears of every change.
class MediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    MediaListModel(QList<LSMediaPtr>& medias, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

    void insertBlock(int at, const QList<LSMediaPtr>& items);
    void removeRange(int first, int last);
    void moveRow(int from, int to);
    void resetWith(const QList<LSMediaPtr>& items);
    void rowsChanged(const QList<int>& rows);
    // Puts another item in the row's place (an item whose file came back).
    void replaceRow(int row, const LSMediaPtr& item);

private:
    QList<LSMediaPtr>& m_medias;
};
