#pragma once

#include "chess/Piece.h"
#include "chess/SquareSet.h"

#include <array>
#include <cstdint>

namespace corvane::chess {

// Attack sets of a piece standing on a square, for a given occupancy.
// Leapers and lines are tables; sliders use magic bitboards. All are computed
// by the compiler, so they are usable from any static initialiser.
namespace tables {

struct Magic {
    Bitboard mask;
    Bitboard magic;
    const Bitboard* attacks;
    unsigned shift;

    constexpr unsigned slot(Bitboard occupied) const {
        return static_cast<unsigned>(((occupied & mask) * magic) >> shift);
    }
};

extern const std::array<std::array<Bitboard, 64>, 2> pawn;
extern const std::array<Bitboard, 64> knight;
extern const std::array<Bitboard, 64> king;
extern const std::array<Magic, 64> bishopMagic;
extern const std::array<Magic, 64> rookMagic;
extern const std::array<std::array<Bitboard, 64>, 64> between;
extern const std::array<std::array<Bitboard, 64>, 64> line;

} // namespace tables

inline Bitboard pawnAttacks(Color c, Square s) {
    return tables::pawn[index(c)][s];
}
inline Bitboard knightAttacks(Square s) {
    return tables::knight[s];
}
inline Bitboard kingAttacks(Square s) {
    return tables::king[s];
}
inline Bitboard bishopAttacks(Square s, Bitboard occupied) {
    const tables::Magic& m = tables::bishopMagic[s];
    return m.attacks[m.slot(occupied)];
}
inline Bitboard rookAttacks(Square s, Bitboard occupied) {
    const tables::Magic& m = tables::rookMagic[s];
    return m.attacks[m.slot(occupied)];
}
inline Bitboard queenAttacks(Square s, Bitboard occupied) {
    return bishopAttacks(s, occupied) | rookAttacks(s, occupied);
}
Bitboard pieceAttacks(Color c, PieceKind k, Square s, Bitboard occupied);

// Squares strictly between two aligned squares, else empty.
inline Bitboard betweenSquares(Square a, Square b) {
    return tables::between[a][b];
}
// The whole line (rank, file or diagonal) through two aligned squares, else empty.
inline Bitboard lineThrough(Square a, Square b) {
    return tables::line[a][b];
}

} // namespace corvane::chess
