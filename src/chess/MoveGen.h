#pragma once

#include "chess/Move.h"
#include "chess/Position.h"
#include "chess/SquareSet.h"

#include <climits>
#include <cstdint>

namespace corvane::chess {

// A fixed-capacity list of moves: no allocation. 256 exceeds the most moves
// any reachable position has (218); parseFen refuses the material that could
// exceed it, and a push past the end is dropped rather than written.
class MoveList {
  public:
    static constexpr int capacity = 256;

    MoveList() {} // leaves the storage uninitialised: lists are made per node

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Move& operator[](int i) const { return moves_[i]; }
    const Move* begin() const { return moves_; }
    const Move* end() const { return moves_ + size_; }
    bool contains(Move m) const;

    void push(Move m) {
        if (size_ < capacity)
            moves_[size_++] = m;
    }
    void clear() { size_ = 0; }

  private:
    union {
        Move moves_[capacity];
    };
    int size_ = 0;
};

// Every legal move. The order is the generator's, the same every time for a
// given position; promotions come as queen, rook, bishop, knight.
MoveList legalMoves(const Position& position);

// The legal moves that end on `to`, in the same order as legalMoves.
MoveList legalMovesTo(const Position& position, Square to);

// The number of legal moves, at most `limit` (so the answer is
// min(count, limit)). Counting needs no move list, so it is cheap.
int legalMoveCount(const Position& position, int limit = INT_MAX);

// The legal destinations of the piece on `from` (empty for an empty square or
// a piece of the side not to move), in ascending square order. A promotion
// counts its square once.
SquareSet legalDestinations(const Position& position, Square from);

// Leaf count of the legal move tree to `depth` plies, counting in bulk at the
// last ply.
std::uint64_t perft(const Position& position, int depth);

} // namespace corvane::chess
