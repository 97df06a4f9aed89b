/*
 * Offers the move list's rows as a flat, read-only item model. setRows() swaps in a whole new row
 * model and rebuilds the index from row id to position within one model reset, so readers never
 * see the two disagree. data() then answers from the stored rows, taking a row that is not a pair
 * to be a crossroads.
 */
#include "app/movelist/MoveListRows.h"

#include "core/model/MoveLabels.h"

#include <QStringList>
#include <QVariantList>

namespace corvane {

namespace {

// Depth first: an option's own moves come before those of the crossroads nested in it, and both
// before the next option.
void collectNodeIDs(const MoveListRowModel::Crossroads& crossroads, QVariantList& ids) {
    for (const auto& option : crossroads.options) {
        for (const auto& node : option.moves)
            ids << node->id();
        for (const auto& nested : option.subCrossroads)
            collectNodeIDs(nested, ids);
    }
}

} // namespace

void MoveListRows::setRows(MoveListRowModel rows) {
    beginResetModel();
    rows_ = std::move(rows);
    index_.clear();
    index_.reserve(qsizetype(rows_.rows.size()));
    for (std::size_t i = 0; i < rows_.rows.size(); ++i)
        index_.insert(rows_.rows[i].id(), int(i));
    endResetModel();
}

int MoveListRows::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.rows.size());
}

QVariant MoveListRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const MoveListRowModel::Row& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // The row as a reader would say it: "12. e4 e5", or the replaced move and its options.
        if (const auto* pair = r.pair()) {
            // Pair 12 with e4 and no Black move reads "12. e4 …"; a move that exists but has no
            // SAN reads "?".
            QStringList parts{QString::number(pair->number) + QLatin1Char('.')};
            for (const auto& node : {pair->white, pair->black})
                parts << (node ? node->san().value_or(QStringLiteral("?")) : QStringLiteral("…"));
            return parts.join(QLatin1Char(' '));
        }
        const auto* crossroads = r.crossroads();
        // Labels are always in English notation here, whatever style the list is painted in.
        QStringList parts{moveLabel(*crossroads->replaced, NotationStyle::Style::english)};
        for (const auto& option : crossroads->options)
            parts << option.letter + QLatin1Char(' ') +
                         moveLabel(*option.root, NotationStyle::Style::english);
        return parts.join(QStringLiteral(" · "));
    }
    case rowIDRole:
        return r.id();
    case kindRole:
        return r.pair() ? QStringLiteral("pair") : QStringLiteral("crossroads");
    case nodeIDsRole: {
        QVariantList ids;
        if (const auto* pair = r.pair()) {
            for (const auto& node : {pair->white, pair->black})
                if (node)
                    ids << node->id();
        } else {
            collectNodeIDs(*r.crossroads(), ids);
        }
        return ids;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MoveListRows::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names.insert(rowIDRole, "rowID");
    names.insert(kindRole, "kind");
    names.insert(nodeIDsRole, "nodeIDs");
    return names;
}

} // namespace corvane
