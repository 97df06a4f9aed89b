#pragma once

#include "chess/Position.h"
#include "core/model/EngineLine.h"
#include "core/model/MoveNode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class PolyglotBook;

// Continuations offered as ghost lines: what a study, the opening book, the
// games of a collection or the game's own tree play from a position. Every
// line holds SAN texts and no evaluation; every operation gives nothing
// rather than an empty list. Main thread only (they read open documents).
namespace RepertoireProjection {

// A move played from the position in one collection game; its game is parsed
// only when a line is built from it.
struct CollectionMove {
    QString san;
    // Index in the game's main line of the move that follows `san`.
    qint64 ply = 0;
    std::function<std::shared_ptr<GameDocument>()> document;
};

inline constexpr int longestForcedStretch = 6;
inline constexpr int studyBranches = 5;
inline constexpr int studyLineBudget = 11;
inline constexpr int bookMovesTaken = 5;
inline constexpr int furtherBookPlies = 11;
inline constexpr int collectionMovesTaken = 5;
inline constexpr int furtherCollectionPlies = 10;
inline constexpr int furtherTreePlies = 11;

// The first node, breadth first, reaching the FEN's first four fields.
MoveNode::Ptr studyNode(const GameDocument& document, const QString& fen);
// Up to `limit` SANs along the first children below `node`.
QStringList mainLineSANs(const MoveNode& node, int limit);
// The SAN of moving the piece between the squares (files and ranks 0 to 7);
// nothing when a square is off the board or the move is refused.
std::optional<QString> sanForSquares(int fromFile, int fromRank, int toFile, int toRank,
                                     const chess::Position& position);

std::optional<std::vector<EngineLine>> continuations(const GameDocument& study, const QString& fen);
std::optional<std::vector<EngineLine>> bookLines(const chess::Position& position, const PolyglotBook& book);
std::optional<std::vector<EngineLine>> collectionLines(const std::vector<CollectionMove>& moves);
std::optional<std::vector<EngineLine>> treeLines(const std::vector<MoveNode::Ptr>& nodes);

} // namespace RepertoireProjection

} // namespace corvane
