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

// What a game table shows, row by row. A long list hands its rows over as one
// of these so that each row is made only when the table reads it: a screenful
// of 300,000, not the whole list at each change.
class GameRows {
  public:
    virtual ~GameRows() = default;
    virtual std::size_t size() const = 0;
    // Lives as long as the rows do.
    virtual const DisplayableGame& at(std::size_t row) const = 0;
    virtual QString idAt(std::size_t row) const = 0;
    // The same rows in the same order: nothing to tell the views.
    virtual bool sameRowsAs(const GameRows& other) const = 0;
    // The same ids in the same order, row for row.
    virtual bool sameIDsAs(const GameRows& other) const;
    // The first row with that id, read row by row: for a look-up or two, where
    // an index of every id would cost more.
    virtual std::optional<std::size_t> find(const QString& id) const;
};
using GameRowsPtr = std::shared_ptr<const GameRows>;

// Rows already made, with their ids when the caller has them.
class GameRowsList final : public GameRows {
  public:
    explicit GameRowsList(std::vector<DisplayableGamePtr> items, std::vector<QString> ids = {});
    std::size_t size() const override { return items_.size(); }
    const DisplayableGame& at(std::size_t row) const override { return *items_[row]; }
    QString idAt(std::size_t row) const override {
        return ids_.empty() ? items_[row]->idString() : ids_[row];
    }
    bool sameRowsAs(const GameRows& other) const override;
    bool sameIDsAs(const GameRows& other) const override;
    const std::vector<DisplayableGamePtr>& items() const { return items_; }

  private:
    std::vector<DisplayableGamePtr> items_;
    std::vector<QString> ids_;
};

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

    const GameRows& rows() const { return *rows_; }
    const GameRowsPtr& sharedRows() const { return rows_; }
    // Nothing outside the rows.
    const DisplayableGame* itemAt(int row) const;
    // The row, kept alive should the model's rows be replaced meanwhile.
    DisplayableGamePtr sharedItemAt(int row) const;
    // -1 when no row has that id.
    int rowOf(const QString& id) const;

    // New rows, told to the views as one reset.
    void resetItems(std::vector<DisplayableGamePtr> items);
    // The same with the rows' ids already read, in row order.
    void resetItems(std::vector<DisplayableGamePtr> items, std::vector<QString> ids);
    void resetRows(GameRowsPtr rows);
    // The same ids in the same order: the rows stay where they are and are drawn again.
    void replaceItemsInPlace(std::vector<DisplayableGamePtr> items);
    void replaceRowsInPlace(GameRowsPtr rows);

    void setPasteboardItem(PasteboardItem pasteboardItem);
    // The row's display and accessible text; without one, "White – Black".
    using RowText = std::function<QString(const DisplayableGame&)>;
    void setRowText(RowText rowText) { rowText_ = std::move(rowText); }

  private:
    GameRowsPtr rows_;
    // Made once the rows are looked up more than a few times: a search that
    // resets 100,000 rows with nothing selected never needs it, nor the
    // click that selects one.
    mutable std::optional<QHash<QString, int>> indexByID_;
    mutable int lookups_ = 0;
    PasteboardItem pasteboardItem_;
    RowText rowText_;
};

} // namespace corvane
