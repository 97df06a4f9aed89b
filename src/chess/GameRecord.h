#pragma once

#include "chess/Move.h"
#include "chess/Position.h"
#include "chess/TagRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::chess {

// Where a move stands in a game: its full-move number, the colour that made
// it, and its variation (0 for the main line; every new branch gets the next
// free number of its record).
struct MoveIndex {
    int number = 0;
    Color color = Color::black;
    int variation = 0;

    friend constexpr bool operator==(const MoveIndex&, const MoveIndex&) = default;
    friend constexpr auto operator<=>(const MoveIndex&, const MoveIndex&) = default;
};

} // namespace corvane::chess

template <> struct std::hash<corvane::chess::MoveIndex> {
    std::size_t operator()(const corvane::chess::MoveIndex& i) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(i.number)) << 33) ^
                                          (std::uint64_t(std::uint32_t(i.variation)) << 1) ^
                                          std::uint64_t(i.color == corvane::chess::Color::black));
    }
};

namespace corvane::chess {

// One node of a game's move tree. Node 0 is the starting position (no move).
struct GameNode {
    Move move;         // the move leading here (unset on the root)
    std::string san;   // its SAN as this library prints it
    Position position; // the position after the move
    MoveIndex index;
    int parent = -1;
    int firstChild = -1;   // the main continuation
    int nextSibling = -1;  // the next variation of the parent
    int glyph = 0;         // first move glyph 1–9 after the move, 0 when none
    std::vector<int> nags; // every "$N" and suffix glyph, in order, duplicates of one suffix folded
    std::string comment;   // comments after the move, joined with " "
};

// A game: starting position, tags and move tree, built by appending moves
// after a move index.
class GameRecord {
  public:
    using NodeId = int;
    static constexpr NodeId rootId = 0;

    explicit GameRecord(Position start = Position::standard(), TagRecord tags = {});

    const TagRecord& tags() const { return tags_; }
    TagRecord& tags() { return tags_; }
    const Position& startingPosition() const { return nodes_[rootId].position; }
    // Whether the starting position came from a FEN tag.
    bool startsFromSetUp() const { return setUp_; }
    void setStartsFromSetUp(bool v) { setUp_ = v; }

    // The index before the first move: (n − 1, black) with White to move at
    // move n, (n, white) with Black to move.
    MoveIndex startIndex() const { return nodes_[rootId].index; }

    // Appends a move after `after`. When the same move already follows there,
    // its index is returned; otherwise it becomes the main continuation when
    // there is none, else a new variation. Nothing when `after` is unknown or
    // the move is not legal there.
    std::optional<MoveIndex> append(Move move, MoveIndex after);

    bool contains(MoveIndex i) const;
    std::optional<Position> position(MoveIndex i) const; // after the move
    std::optional<Move> move(MoveIndex i) const;         // nothing for startIndex
    std::optional<NodeId> nodeAt(MoveIndex i) const;

    // The tree by node ids.
    const GameNode& node(NodeId id) const { return nodes_[id]; }
    GameNode& node(NodeId id) { return nodes_[id]; }
    std::size_t nodeCount() const { return nodes_.size(); }
    // Continuations of a node, the main one first, then the variations in order.
    std::vector<NodeId> children(NodeId id) const;
    // The main line, first move first (the root excluded).
    std::vector<NodeId> mainLine() const;

    // Appends a node for a legal move and its position, without checks: the
    // PGN reader's fast path. Gives the new node's id.
    NodeId appendChild(NodeId parent, Move move, std::string san, const Position& after);

    // The comment before the first move.
    std::string rootComment;
    // The game termination marker of the move text ("1-0", "0-1", "1/2-1/2",
    // "*"), empty when the text had none.
    std::string result;

  private:
    std::vector<GameNode> nodes_;
    std::vector<NodeId> lastChild_; // per node, so appending a variation is O(1)
    std::unordered_map<MoveIndex, NodeId> byIndex_;
    TagRecord tags_;
    int nextVariation_ = 1;
    bool setUp_ = false;
};

} // namespace corvane::chess
