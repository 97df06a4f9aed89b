#pragma once

#include "chess/MoveGen.h"
#include "chess/Position.h"
#include "chess/Rules.h"

#include <optional>
#include <vector>

namespace corvane::chess {

// A mutable board set up from a position, for playing moves one at a time as
// a user does: by start and end squares, with promotion as a second step.
// It keeps the positions played through, for repetitions.
class Board {
  public:
    explicit Board(Position start = Position::standard());

    const Position& position() const { return history_.back(); }
    // Every position since the start, the current one last.
    const std::vector<Position>& history() const { return history_; }

    // Moves the piece on `from` to `to`. Gives the move played, or nothing
    // when it is not legal. A pawn reaching the last rank is not played yet:
    // the move (without promotion) is returned and stays pending until
    // completePromotion; position() is unchanged meanwhile.
    std::optional<Move> move(Square from, Square to);

    // The pending promotion, if any.
    std::optional<Move> pendingPromotion() const { return pending_; }

    // Completes the pending promotion with a knight, bishop, rook or queen.
    // Gives the move played, or nothing (no pending promotion, bad kind).
    std::optional<Move> completePromotion(PieceKind kind);

    // Plays a whole move (promotion included). Gives false when not legal.
    bool play(Move m);

    SquareSet legalDestinations(Square from) const;
    GameStatus status() const;

  private:
    std::vector<Position> history_;
    std::optional<Move> pending_;
};

} // namespace corvane::chess
