#include "chess/PackedPosition.h"

#include "chess/PositionAccess.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corvane::chess {

PackedPosition::PackedPosition(const Position& position) {
    const Bitboard occupied = position.occupied();
    std::memcpy(occupied_.data(), &occupied, sizeof occupied);
    int i = 0;
    for (Bitboard b = occupied; b; b &= b - 1, ++i) {
        const auto code = PositionAccess::codeAt(position, Square(std::countr_zero(b)));
        codes_[i >> 1] |= static_cast<std::uint8_t>((code & 0x0f) << ((i & 1) * 4));
    }
    halfmove_ = static_cast<std::uint16_t>(std::min(position.halfmoveClock(), 0xffff));
    fullmove_ = static_cast<std::uint16_t>(std::min(position.fullmoveNumber(), 0xffff));
    state_ = static_cast<std::uint8_t>(index(position.sideToMove()) | (position.castlingRights() << 1));
    ep_ = static_cast<std::uint8_t>(position.enPassantTarget());
}

Position PackedPosition::unpack() const {
    Position position;
    Bitboard occupied = 0;
    std::memcpy(&occupied, occupied_.data(), sizeof occupied);
    int i = 0;
    for (Bitboard b = occupied; b; b &= b - 1, ++i) {
        const int code = (codes_[i >> 1] >> ((i & 1) * 4)) & 0x0f;
        PositionAccess::put(position, static_cast<Color>(code >> 3), static_cast<PieceKind>(code & 7),
                            Square(std::countr_zero(b)));
    }
    PositionAccess::setSide(position, (state_ & 1) ? Color::black : Color::white);
    PositionAccess::setCastling(position, state_ >> 1);
    PositionAccess::setEnPassant(position, ep_);
    PositionAccess::setClocks(position, halfmove_, fullmove_);
    return position;
}

} // namespace corvane::chess
