/*
 * Presents a game's main line as a table with one row per full move: number, White's move, Black's
 * move. The moves are copied into a flat list by reload, and slotOf and indexOf convert between a
 * cell and a place in that list, shifted by one when Black moves first. Annotations and the
 * current node are not copied but read from the session when a cell is asked for, so the signals
 * connected in the constructor tell the views when to ask again.
 */
#include "app/game/GameMoveTableModel.h"

#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "core/model/NotationStyle.h"
#include "core/session/GameSession.h"

namespace corvane {

GameMoveTableModel::GameMoveTableModel(GameSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session), alive_(&session) {
    GameDocument& doc = session.document();
    connect(&doc, &GameDocument::treeVersionChanged, this, &GameMoveTableModel::reload);
    connect(&doc, &GameDocument::rootChanged, this, &GameMoveTableModel::reload);
    connect(&session.analysisVM(), &AnalysisViewModel::annotationsChanged, this, &GameMoveTableModel::reload);
    // Going to another move changes only the highlight, so the cells are repainted without a
    // reset, which would cost the views their selection.
    connect(&doc, &GameDocument::currentNodeChanged, this, [this] {
        if (!moves_.empty())
            emit dataChanged(index(0, whiteColumn), index(rowCount() - 1, blackColumn), {Qt::BackgroundRole});
    });
    reload();
}

void GameMoveTableModel::reload() {
    if (!alive_)
        return;
    // The row count depends on both fields, so they change together between the two reset calls.
    beginResetModel();
    moves_ = session_.document().mainLine();
    blackStarts_ = !moves_.empty() && !moves_.front()->isWhiteMove();
    endResetModel();
}

void GameMoveTableModel::setColorScheme(ColorScheme scheme) {
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    // No roles are listed, which tells the views that all of them may have changed.
    if (!moves_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

// Gives the place in moves_ for a cell, or -1 for the number column and for empty cells. When
// Black starts, row 0 gives -1 for White and 0 for Black, and row 1 starts with 1 for White.
// indexOf does the reverse and must keep the same shift.
int GameMoveTableModel::slotOf(int row, int column) const {
    if (column == numberColumn)
        return -1;
    const int slot = row * 2 + (column == blackColumn ? 1 : 0) - (blackStarts_ ? 1 : 0);
    return slot >= 0 && slot < int(moves_.size()) ? slot : -1;
}

int GameMoveTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: cells have no children.
    if (parent.isValid())
        return 0;
    // Rounds up to whole rows. Five moves from White give (5 + 0 + 1) / 2 = 3; four moves from
    // Black give (4 + 1 + 1) / 2 = 3, with the first White cell empty.
    return (int(moves_.size()) + (blackStarts_ ? 1 : 0) + 1) / 2;
}

int GameMoveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

MoveNode::Ptr GameMoveTableModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    const int slot = slotOf(index.row(), index.column());
    return slot < 0 ? nullptr : moves_[slot];
}

QModelIndex GameMoveTableModel::indexOf(const MoveNode::Ptr& node) const {
    // Compares node pointers, not moves, so a node outside the main line falls through to an
    // invalid index.
    for (int i = 0; i < int(moves_.size()); ++i) {
        if (moves_[i] != node)
            continue;
        const int slot = i + (blackStarts_ ? 1 : 0);
        return index(slot / 2, slot % 2 == 0 ? whiteColumn : blackColumn);
    }
    return {};
}

QVariant GameMoveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.column() == numberColumn) {
        if (role == Qt::DisplayRole) {
            const MoveNode::Ptr first = nodeAt(this->index(index.row(), whiteColumn));
            // The Black cell supplies the number when White's is empty, as in the first row of a
            // game that Black starts.
            const MoveNode::Ptr node = first ? first : nodeAt(this->index(index.row(), blackColumn));
            return node ? QStringLiteral("%1.").arg(node->moveNumber()) : QVariant();
        }
        if (role == Qt::ForegroundRole)
            return Palette::textTertiary.resolve(scheme_);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const MoveNode::Ptr node = nodeAt(index);
    if (!node)
        return {};
    const auto annotation = session_.analysisVM().annotation(*node);
    switch (role) {
    case Qt::DisplayRole: {
        QString text = localizedSAN(node->san().value_or(QString()));
        if (annotation)
            text += QLatin1Char(' ') + MoveClassificationInfo::compactGlyph(annotation->classification);
        // Removes the separating space when the class has an empty glyph.
        return text.trimmed();
    }
    case Qt::ForegroundRole:
        return annotation ? color(annotation->classification).resolve(scheme_)
                          : Palette::textPrimary.resolve(scheme_);
    case Qt::BackgroundRole:
        // While the current node lies in a side variation, no cell matches and nothing is
        // highlighted.
        if (node == session_.document().currentNode())
            return Palette::selection.resolve(scheme_);
        return {};
    case Qt::ToolTipRole:
        return annotation ? MoveClassificationInfo::localizedLabel(annotation->classification) : QVariant();
    case classificationRole:
        return annotation ? MoveClassificationInfo::rawValue(annotation->classification) : QVariant();
    default:
        return {};
    }
}

QVariant GameMoveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case numberColumn:
        return QStringLiteral("N°");
    case whiteColumn:
        return QStringLiteral("Blancs");
    case blackColumn:
        return QStringLiteral("Noirs");
    default:
        return {};
    }
}

} // namespace corvane
