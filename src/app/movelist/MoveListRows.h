#pragma once

#include "core/model/MoveListRowModel.h"

#include <QAbstractListModel>

namespace corvane {

// The move list's rows as an item model, one item per row of the row
// model, so that what the list shows can be read without painting it.
class MoveListRows : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        // "p-…" or "x-…", the row's identity.
        rowIDRole = Qt::UserRole + 1,
        // "pair" or "crossroads".
        kindRole,
        // The ids of the nodes the row shows, outermost line first.
        nodeIDsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(MoveListRowModel rows);
    const MoveListRowModel& rowModel() const { return rows_; }
    const MoveListRowModel::Row& row(int index) const { return rows_.rows[std::size_t(index)]; }
    // The row's index, or -1.
    int indexOf(const QString& rowID) const { return index_.value(rowID, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    MoveListRowModel rows_;
    QHash<QString, int> index_;
};

} // namespace corvane
