#pragma once

#include "chess/Piece.h"
#include "chess/Square.h"

#include <cstdint>
#include <optional>

namespace corvane::chess {

// A move by its squares. Castling is the king's move (e1g1), en passant the
// pawn's move to the empty target square; the rest follows from the position.
struct Move {
    // Bytes keep a move at four bytes; they read as Square without a cast.
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    std::optional<PieceKind> promotion;

    constexpr Move() = default;
    constexpr Move(Square f, Square t, std::optional<PieceKind> p = std::nullopt)
        : from(static_cast<std::uint8_t>(f)), to(static_cast<std::uint8_t>(t)), promotion(p) {}

    friend constexpr bool operator==(const Move&, const Move&) = default;
};

} // namespace corvane::chess
