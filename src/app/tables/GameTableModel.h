#pragma once

#include "core/library/DisplayableGame.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMimeData>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The rows a game table shows, one column. It owns no game: it holds the
// caller's rows and is reset as a whole, never row by row.
class GameTableModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // The row's idString.
    static constexpr int idRole = Qt::UserRole + 1;

    // What a drag of these rows carries (in table order); nothing: no drag.
    using PasteboardItem = std::function<std::unique_ptr<QMimeData>(const std::vector<DisplayableGamePtr>&)>;

    explicit GameTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }

    const std::vector<DisplayableGamePtr>& items() const { return items_; }
    // Nothing outside the rows.
    const DisplayableGame* itemAt(int row) const;
    // -1 when no row has that id.
    int rowOf(const QString& id) const;

    // New rows, told to the views as one reset.
    void resetItems(std::vector<DisplayableGamePtr> items);
    // The same with the rows' ids already read, in row order.
    void resetItems(std::vector<DisplayableGamePtr> items, std::vector<QString> ids);
    // The same ids in the same order: the rows stay, nothing is told.
    void replaceItemsInPlace(std::vector<DisplayableGamePtr> items);

    void setPasteboardItem(PasteboardItem pasteboardItem);
    // The row's display and accessible text; without one, "White – Black".
    using RowText = std::function<QString(const DisplayableGame&)>;
    void setRowText(RowText rowText) { rowText_ = std::move(rowText); }

  private:
    std::vector<DisplayableGamePtr> items_;
    // The rows' ids when given with them; else read from the rows.
    std::vector<QString> ids_;
    // Made on the first look-up: a search that resets 100,000 rows with
    // nothing selected never needs it.
    mutable std::optional<QHash<QString, int>> indexByID_;
    PasteboardItem pasteboardItem_;
    RowText rowText_;
};

} // namespace corvane
