#pragma once

#include "chess/Piece.h"
#include "chess/SquareSet.h"

namespace corvane::chess {

// Attack sets of a piece standing on a square, for a given occupancy.
// Sliders use magic bitboards built once, before main.
Bitboard pawnAttacks(Color c, Square s);
Bitboard knightAttacks(Square s);
Bitboard kingAttacks(Square s);
Bitboard bishopAttacks(Square s, Bitboard occupied);
Bitboard rookAttacks(Square s, Bitboard occupied);
Bitboard queenAttacks(Square s, Bitboard occupied);
Bitboard pieceAttacks(Color c, PieceKind k, Square s, Bitboard occupied);

// Squares strictly between two squares on a line, else empty.
Bitboard betweenSquares(Square a, Square b);
// The full line through two aligned squares, else empty.
Bitboard lineThrough(Square a, Square b);

} // namespace corvane::chess
