#pragma once

#include "chess/Position.h"

#include <array>
#include <cstdint>

namespace corvane::chess {

// A position in 30 bytes, for holding many of them (a move tree keeps one per
// move): the occupied squares, one four-bit piece code per occupied square in
// square order, and the state. Positions never hold more than 32 pieces (see
// Fen.h). Clocks above 65535 do not fit (`fits` tells): they are kept at 65535.
class PackedPosition {
  public:
    // The empty placeholder board of Position().
    PackedPosition() = default;
    explicit PackedPosition(const Position& position);

    static bool fits(const Position& position) {
        return position.halfmoveClock() <= 0xffff && position.fullmoveNumber() <= 0xffff;
    }

    Position unpack() const;
    Color sideToMove() const { return (state_ & 1) ? Color::black : Color::white; }

    friend bool operator==(const PackedPosition&, const PackedPosition&) = default;

  private:
    // Sixteen-bit fields keep the alignment at two, so an owner can put its
    // own small fields right after these 30 bytes.
    std::array<std::uint16_t, 4> occupied_{};
    std::array<std::uint8_t, 16> codes_{};
    std::uint16_t halfmove_ = 0;
    std::uint16_t fullmove_ = 1;
    std::uint8_t state_ = 0; // side to move in bit 0, castling rights above
    std::uint8_t ep_ = noSquare;
};

static_assert(sizeof(PackedPosition) == 30 && alignof(PackedPosition) == 2);

} // namespace corvane::chess
