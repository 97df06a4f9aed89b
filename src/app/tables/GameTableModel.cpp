/*
 * Serves a shared, read-only list of games to Qt's views as a single column. Rows are swapped as a
 * whole, either as a reset, which drops the id look-up, or in place, which keeps it and therefore
 * demands the same ids in the same order. Drags and row texts come from functions the caller
 * installs. Since the list is shared, a game handed out with shared ownership can outlive the
 * model's current rows.
 */
#include "app/tables/GameTableModel.h"

#include <algorithm>
#include <utility>

namespace corvane {

GameRowsList::GameRowsList(std::vector<DisplayableGamePtr> items, std::vector<QString> ids)
    : items_(std::move(items)), ids_(std::move(ids)) {
    // Ids come for every row or for none: idAt asks the games themselves when the vector is empty.
    Q_ASSERT(ids_.empty() || ids_.size() == items_.size());
}

bool GameRows::sameIDsAs(const GameRows& other) const {
    if (size() != other.size())
        return false;
    for (std::size_t row = 0; row < size(); ++row)
        if (idAt(row) != other.idAt(row))
            return false;
    return true;
}

std::optional<std::size_t> GameRows::find(const QString& id) const {
    for (std::size_t row = 0; row < size(); ++row)
        if (idAt(row) == id)
            return row;
    return std::nullopt;
}

bool GameRowsList::sameIDsAs(const GameRows& other) const {
    const auto* list = dynamic_cast<const GameRowsList*>(&other);
    // With ids stored on both sides the vectors are compared directly; otherwise the base class
    // reads them row by row through idAt.
    if (list && !ids_.empty() && !list->ids_.empty())
        return ids_ == list->ids_;
    return GameRows::sameIDsAs(other);
}

bool GameRowsList::sameRowsAs(const GameRows& other) const {
    const auto* list = dynamic_cast<const GameRowsList*>(&other);
    // Compares the game pointers, not their contents: an equal game rebuilt at another address
    // counts as a different row. Lists of different lengths are never the same.
    return list && std::equal(items_.begin(), items_.end(), list->items_.begin(), list->items_.end(),
                              [](const auto& a, const auto& b) { return a.get() == b.get(); });
}

// Starts with an empty list rather than a null pointer, as the other methods dereference rows_
// unchecked; resetRows needs a non-null list for the same reason.
GameTableModel::GameTableModel(QObject* parent)
    : QAbstractListModel(parent), rows_(std::make_shared<GameRowsList>(std::vector<DisplayableGamePtr>())) {}

int GameTableModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invalid root index.
    return parent.isValid() ? 0 : int(rows_->size());
}

QVariant GameTableModel::data(const QModelIndex& index, int role) const {
    const DisplayableGame* game = itemAt(index.row());
    if (!game || index.parent().isValid() || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (rowText_)
            return rowText_(*game);
        return game->white() + QStringLiteral(" – ") + game->black();
    case idRole:
        return rows_->idAt(std::size_t(index.row()));
    default:
        return {};
    }
}

Qt::ItemFlags GameTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without a function to fill the drag, the views are not told that rows can be dragged.
    if (pasteboardItem_)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList GameTableModel::mimeTypes() const {
    return {};
}

QMimeData* GameTableModel::mimeData(const QModelIndexList& indexes) const {
    if (!pasteboardItem_)
        return nullptr;
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (itemAt(index.row()))
            rows.push_back(index.row());
    // The indexes come in whatever order the view gives; sorting restores table order and unique
    // then drops repeats, which it only finds side by side. Rows 7, 2, 7 become 2, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return nullptr;
    std::vector<DisplayableGamePtr> dragged;
    dragged.reserve(rows.size());
    for (int row : rows)
        dragged.push_back(sharedItemAt(row));
    // The raw pointer passes to the caller, as Qt's mimeData expects.
    return pasteboardItem_(dragged).release();
}

const DisplayableGame* GameTableModel::itemAt(int row) const {
    return row >= 0 && size_t(row) < rows_->size() ? &rows_->at(size_t(row)) : nullptr;
}

DisplayableGamePtr GameTableModel::sharedItemAt(int row) const {
    const DisplayableGame* game = itemAt(row);
    // The pointer aims at the game but shares ownership of the whole list, so holding one row
    // keeps all of its list alive.
    return game ? DisplayableGamePtr(rows_, game) : nullptr;
}

int GameTableModel::rowOf(const QString& id) const {
    constexpr int scannedLookups = 4;
    // The first four look-ups after a reset scan the rows; the fifth builds the hash, which serves
    // the following ones.
    if (!indexByID_ && ++lookups_ <= scannedLookups) {
        const std::optional<std::size_t> row = rows_->find(id);
        return row ? int(*row) : -1;
    }
    if (!indexByID_) {
        QHash<QString, int>& index = indexByID_.emplace();
        index.reserve(qsizetype(rows_->size()));
        for (size_t row = 0; row < rows_->size(); ++row)
            index.insert(rows_->idAt(row), int(row));
    }
    return indexByID_->value(id, -1);
}

void GameTableModel::resetItems(std::vector<DisplayableGamePtr> items) {
    resetRows(std::make_shared<GameRowsList>(std::move(items)));
}

void GameTableModel::resetItems(std::vector<DisplayableGamePtr> items, std::vector<QString> ids) {
    Q_ASSERT(ids.size() == items.size());
    resetRows(std::make_shared<GameRowsList>(std::move(items), std::move(ids)));
}

void GameTableModel::resetRows(GameRowsPtr rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The index and its counter belong to the old rows, so both go before endResetModel lets the
    // views ask again.
    indexByID_.reset();
    lookups_ = 0;
    endResetModel();
}

void GameTableModel::replaceItemsInPlace(std::vector<DisplayableGamePtr> items) {
    replaceRowsInPlace(std::make_shared<GameRowsList>(std::move(items)));
}

void GameTableModel::replaceRowsInPlace(GameRowsPtr rows) {
    Q_ASSERT(rows->size() == rows_->size());
    // The ids are unchanged, so is the index; what the rows show may not be.
    rows_ = std::move(rows);
    // An empty list has no last row to name, so nothing is emitted.
    if (rows_->size() > 0)
        emit dataChanged(index(0, 0), index(int(rows_->size()) - 1, 0));
}

void GameTableModel::setPasteboardItem(PasteboardItem pasteboardItem) {
    pasteboardItem_ = std::move(pasteboardItem);
}

} // namespace corvane
