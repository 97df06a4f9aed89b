#include "chess/PackedPosition.h"

#include "chess/PositionAccess.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corvane::chess {

PackedPosition::PackedPosition(const Position& position) {
    const Bitboard occupied = position.occupied();
    std::memcpy(occupied_.data(), &occupied, sizeof occupied);
    // Nibble i of the codes lies in byte i / 2, low half first: two words
    // filled in registers and copied, one packing per move of an import.
    std::uint64_t words[2] = {0, 0};
    Bitboard b = occupied;
    for (int word = 0; word < 2 && b; ++word) {
        std::uint64_t nibbles = 0;
        for (int shift = 0; shift < 64 && b; shift += 4, b &= b - 1)
            nibbles |= std::uint64_t(PositionAccess::codeAt(position, Square(std::countr_zero(b))) & 0x0f)
                       << shift;
        words[word] = nibbles;
    }
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(codes_.data(), words, sizeof words);
    else
        for (int i = 0; i < 16; ++i)
            codes_[i] = static_cast<std::uint8_t>(words[i >> 3] >> ((i & 7) * 8));
    halfmove_ = static_cast<std::uint16_t>(std::min(position.halfmoveClock(), 0xffff));
    fullmove_ = static_cast<std::uint16_t>(std::min(position.fullmoveNumber(), 0xffff));
    state_ = static_cast<std::uint8_t>(index(position.sideToMove()) | (position.castlingRights() << 1));
    ep_ = static_cast<std::uint8_t>(position.enPassantTarget());
}

Position PackedPosition::unpack() const {
    Position position;
    Bitboard occupied = 0;
    std::memcpy(&occupied, occupied_.data(), sizeof occupied);
    std::uint64_t words[2];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words, codes_.data(), sizeof words);
    } else {
        words[0] = words[1] = 0;
        for (int i = 0; i < 16; ++i)
            words[i >> 3] |= std::uint64_t(codes_[i]) << ((i & 7) * 8);
    }
    Bitboard b = occupied;
    for (int word = 0; word < 2 && b; ++word)
        for (std::uint64_t nibbles = words[word], left = 16; left > 0 && b; --left, nibbles >>= 4, b &= b - 1)
            PositionAccess::put(position, static_cast<Color>((nibbles >> 3) & 1),
                                static_cast<PieceKind>(nibbles & 7), Square(std::countr_zero(b)));
    PositionAccess::setSide(position, (state_ & 1) ? Color::black : Color::white);
    PositionAccess::setCastling(position, state_ >> 1);
    PositionAccess::setEnPassant(position, ep_);
    PositionAccess::setClocks(position, halfmove_, fullmove_);
    return position;
}

} // namespace corvane::chess
