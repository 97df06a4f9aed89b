/*
 * Keeps a game with its variations as a tree of positions stored in one vector, where a node's id
 * is its place in that vector. Children hang from their parent as a linked list through firstChild
 * and nextSibling. lastChild_ runs parallel to nodes_, and byIndex_ maps move indexes to ids, so
 * each new node must enter all three.
 */
#include "chess/GameRecord.h"

#include "chess/San.h"

namespace corvane::chess {

namespace {

// The index after `i` in the same line.
MoveIndex following(MoveIndex i) {
    if (i.color == Color::white)
        return {i.number, Color::black, i.variation};
    return {i.number + 1, Color::white, i.variation};
}

} // namespace

GameRecord::GameRecord(Position start, TagRecord tags) : tags_(std::move(tags)) {
    GameNode root;
    root.position = start;
    // The root takes the index of the move before the start, so that following gives the first
    // move its right number: from move 1 with White to move, the root is 0 Black and its first
    // child 1 White.
    root.index = start.sideToMove() == Color::white ? MoveIndex{start.fullmoveNumber() - 1, Color::black, 0}
                                                    : MoveIndex{start.fullmoveNumber(), Color::white, 0};
    nodes_.push_back(std::move(root));
    lastChild_.push_back(-1);
    byIndex_.emplace(nodes_[rootId].index, rootId);
}

std::optional<GameRecord::NodeId> GameRecord::nodeAt(MoveIndex i) const {
    const auto it = byIndex_.find(i);
    if (it == byIndex_.end())
        return std::nullopt;
    return it->second;
}

bool GameRecord::contains(MoveIndex i) const {
    return byIndex_.count(i) != 0;
}

std::optional<Position> GameRecord::position(MoveIndex i) const {
    if (auto id = nodeAt(i))
        return nodes_[*id].position;
    return std::nullopt;
}

std::optional<Move> GameRecord::move(MoveIndex i) const {
    auto id = nodeAt(i);
    if (!id || *id == rootId)
        return std::nullopt;
    return nodes_[*id].move;
}

std::optional<MoveIndex> GameRecord::append(Move move, MoveIndex after) {
    const auto parent = nodeAt(after);
    if (!parent)
        return std::nullopt;
    // Replaying a known move returns the existing node instead of adding a duplicate.
    for (int c = nodes_[*parent].firstChild; c >= 0; c = nodes_[c].nextSibling)
        if (nodes_[c].move == move)
            return nodes_[c].index;
    // A reference into nodes_, which the push_back in appendChild can invalidate; do not use it
    // after that call.
    const Position& before = nodes_[*parent].position;
    if (!before.isLegal(move))
        return std::nullopt;
    const NodeId id = appendChild(*parent, move, toSan(before, move), before.after(move));
    return nodes_[id].index;
}

GameRecord::NodeId GameRecord::appendChild(NodeId parent, Move move, std::string san, const Position& after) {
    const NodeId id = static_cast<NodeId>(nodes_.size());
    GameNode node;
    node.move = move;
    node.san = std::move(san);
    node.position = after;
    node.parent = parent;

    const MoveIndex next = following(nodes_[parent].index);
    if (nodes_[parent].firstChild < 0) {
        // A line is a chain of first children, so its number stays unique.
        node.index = next;
        nodes_[parent].firstChild = id;
    } else {
        // A sideline shares number and colour with the first child, so a fresh variation number
        // tells them apart. Its own first children inherit that number through following.
        node.index = {next.number, next.color, nextVariation_++};
        nodes_[lastChild_[parent]].nextSibling = id;
    }
    lastChild_[parent] = id;
    // Must precede the push_back, which moves node away.
    byIndex_.emplace(node.index, id);
    nodes_.push_back(std::move(node));
    lastChild_.push_back(-1);
    return id;
}

std::vector<GameRecord::NodeId> GameRecord::children(NodeId id) const {
    std::vector<NodeId> result;
    for (int c = nodes_[id].firstChild; c >= 0; c = nodes_[c].nextSibling)
        result.push_back(c);
    return result;
}

// Follows first children only and leaves out the root, which holds no move.
std::vector<GameRecord::NodeId> GameRecord::mainLine() const {
    std::vector<NodeId> line;
    for (int c = nodes_[rootId].firstChild; c >= 0; c = nodes_[c].firstChild)
        line.push_back(c);
    return line;
}

} // namespace corvane::chess
