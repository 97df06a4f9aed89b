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
// Legality still needs isLegalMove, or isLegalCandidate.
Bitboard candidateOrigins(const Position& position, PieceKind kind, Square to);

// isLegalMove for a move of a piece of `kind` from one of candidateOrigins'
// squares, without finding the origins again: the promotion and the king's safety.
bool isLegalCandidate(const Position& position, PieceKind kind, Move move);

} // namespace corvane::chess
