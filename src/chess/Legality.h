#pragma once

#include "chess/Move.h"
#include "chess/Position.h"
#include "chess/SquareSet.h"

namespace corvane::chess {

// Whether one move is legal, without generating the others: geometry, then
// the king's safety after it. Castling defers to the generator.
bool isLegalMove(const Position& position, Move move);

// The squares of the side to move's pieces of `kind` whose move to `to` is
// pseudo-legal by geometry (attack or pawn push), promotion not considered.
// Legality still needs isLegalMove.
Bitboard candidateOrigins(const Position& position, PieceKind kind, Square to);

} // namespace corvane::chess
