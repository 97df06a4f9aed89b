#pragma once

#include "chess/Position.h"

#include <array>
#include <cstdint>

namespace corvane::chess {

// The 781 published Polyglot Random64 numbers: 0–767 piece on square
// (64 × kind + square, kinds black pawn, white pawn, black knight … white king),
// 768–771 castling K Q k q, 772–779 en-passant file, 780 white to move.
const std::array<std::uint64_t, 781>& polyglotRandom64();

inline constexpr int polyglotCastlingOffset = 768;
inline constexpr int polyglotEnPassantOffset = 772;
inline constexpr int polyglotTurnOffset = 780;

// The Polyglot kind number of a piece: 2 × kind + (white ? 1 : 0), kinds in
// order pawn, knight, bishop, rook, queen, king.
constexpr int polyglotPieceKind(Color c, PieceKind k) {
    return 2 * index(k) + (c == Color::white ? 1 : 0);
}

// The Polyglot book key of a position. The en-passant file counts only when a
// pawn of the side to move stands beside the pawn that made the double step.
std::uint64_t polyglotKey(const Position& position);

// The en-passant file counts in the key (the rule above).
bool polyglotCountsEnPassant(const Position& position);

} // namespace corvane::chess
