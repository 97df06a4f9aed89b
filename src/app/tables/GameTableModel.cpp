#include "app/tables/GameTableModel.h"

#include <algorithm>
#include <utility>

namespace corvane {

GameTableModel::GameTableModel(QObject* parent) : QAbstractListModel(parent) {}

int GameTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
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
        return game->idString();
    default:
        return {};
    }
}

Qt::ItemFlags GameTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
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
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return nullptr;
    std::vector<DisplayableGamePtr> dragged;
    dragged.reserve(rows.size());
    for (int row : rows)
        dragged.push_back(items_[size_t(row)]);
    return pasteboardItem_(dragged).release();
}

const DisplayableGame* GameTableModel::itemAt(int row) const {
    return row >= 0 && size_t(row) < items_.size() ? items_[size_t(row)].get() : nullptr;
}

int GameTableModel::rowOf(const QString& id) const {
    if (!indexByID_) {
        QHash<QString, int>& index = indexByID_.emplace();
        index.reserve(qsizetype(items_.size()));
        for (size_t row = 0; row < items_.size(); ++row)
            index.insert(ids_.empty() ? items_[row]->idString() : ids_[row], int(row));
    }
    return indexByID_->value(id, -1);
}

void GameTableModel::resetItems(std::vector<DisplayableGamePtr> items) {
    beginResetModel();
    items_ = std::move(items);
    ids_.clear();
    indexByID_.reset();
    endResetModel();
}

void GameTableModel::resetItems(std::vector<DisplayableGamePtr> items, std::vector<QString> ids) {
    Q_ASSERT(ids.size() == items.size());
    beginResetModel();
    items_ = std::move(items);
    ids_ = std::move(ids);
    indexByID_.reset();
    endResetModel();
}

void GameTableModel::replaceItemsInPlace(std::vector<DisplayableGamePtr> items) {
    Q_ASSERT(items.size() == items_.size());
    // The ids are unchanged, so is the index.
    items_ = std::move(items);
}

void GameTableModel::setPasteboardItem(PasteboardItem pasteboardItem) {
    pasteboardItem_ = std::move(pasteboardItem);
}

} // namespace corvane
