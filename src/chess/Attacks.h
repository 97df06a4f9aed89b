#pragma once

#include "chess/Position.h"
#include "chess/SquareSet.h"

namespace corvane::chess {

// The squares of the pieces of `by` that attack `target`. Pinned pieces count:
// this is about attack, not about legal capture.
SquareSet attackers(const Position& position, Square target, Color by);

// The same after the pieces on `removed` are lifted from the board: sliders
// behind them now see through (x-ray), for static exchange. Pieces on
// `removed` never count as attackers.
SquareSet attackers(const Position& position, Square target, Color by, SquareSet removed);

// The squares the piece on `from` attacks (empty when the square is empty).
SquareSet attackedSquares(const Position& position, Square from);

// Whether a piece of `by` attacks `target`.
bool isAttacked(const Position& position, Square target, Color by);

} // namespace corvane::chess
