#pragma once

#include "chess/Piece.h"
#include "chess/Position.h"
#include "core/model/MoveNode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// The short summary of a study's tree that the studies browser shows beside
// it. Only reads the tree: call it where the tree may be read.
namespace StudyMetadataBuilder {

// Alternatives in the node's subtree: its leaves minus one.
int variationCount(const MoveNode& node);

// "1. e4 e5 2. Nf3", or "5... Nf6 6. Bg5 e6" when Black moves first.
QString formatMoves(const QStringList& sans, chess::Color sideToMove, int firstMoveNumber);

// Follows a move text such as "1. e4 e5" from the root, first matching child
// first; move numbers are skipped, anything else must be a child's SAN. None
// when a move is not found or the path names no move.
std::optional<chess::Position> positionAtPath(const QString& path, const MoveNode& root);

// The position the path reaches, else the one after the main line's tenth
// ply (its last when shorter), else the root's.
chess::Position previewPosition(const MoveNode& root, const std::vector<MoveNode::Ptr>& mainLine,
                                const std::optional<QString>& path = std::nullopt);

} // namespace StudyMetadataBuilder

} // namespace corvane
