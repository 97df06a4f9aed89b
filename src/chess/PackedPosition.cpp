/*
 * Converts a position to a compact fixed-size form and back. The occupancy says which squares hold
 * pieces, and the four-bit piece codes follow in ascending square order, so no code needs to store
 * its square. Two routines gather the codes, a plain loop and a faster one for processors with
 * quick bit gathering; both must give the same words, since unpack does not know which one ran.
 * There is room for 32 codes.
 */
#include "chess/PackedPosition.h"

#include "chess/PositionAccess.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace corvane::chess {

namespace {

// The occupied squares' codes, nibble i being the code of the i-th occupied
// square, as two words: one packing per move of an import.
void gatherCodes(const Position& position, Bitboard occupied, std::uint64_t words[2]) {
    // Clearing both words first leaves the unused nibbles zero. In the standard starting position
    // White's sixteen pieces fill the first word, and the pawn on a7 opens the second.
    words[0] = words[1] = 0;
    Bitboard b = occupied;
    for (int word = 0; word < 2 && b; ++word) {
        std::uint64_t nibbles = 0;
        for (int shift = 0; shift < 64 && b; shift += 4, b &= b - 1)
            nibbles |= std::uint64_t(PositionAccess::codeAt(position, Square(std::countr_zero(b))) & 0x0f)
                       << shift;
        words[word] = nibbles;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// The same sixteen squares at a time with bit gathering, where the processor
// does it quickly (not on AMD processors before Zen 3, where it is microcode).
bool hasFastBitGathering() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 7 reports BMI2 in bit 8 of EBX.
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 8)))
        return false;
    unsigned vendor[3] = {0, 0, 0};
    // The vendor text comes in the order EBX, EDX, ECX, hence the swapped last two slots.
    if (!__get_cpuid(0, &a, &vendor[0], &vendor[2], &vendor[1]))
        return false;
    if (std::memcmp(vendor, "AuthenticAMD", 12) != 0)
        return true;
    __get_cpuid(1, &a, &b, &c, &d);
    // The full family is the base field plus the extended one: 0x0f + 0x0a = 0x19.
    const unsigned family = ((a >> 8) & 0x0f) + ((a >> 20) & 0xff);
    return family >= 0x19;
}

// Call only after hasFastBitGathering has returned true; elsewhere the instructions may not exist.
__attribute__((target("bmi2,popcnt"))) void gatherCodesBmi2(const Position& position, Bitboard occupied,
                                                            std::uint64_t words[2]) {
    constexpr std::uint64_t lowNibbles = 0x0f0f0f0f0f0f0f0fULL;
    unsigned __int128 codes = 0;
    unsigned filled = 0;
    for (Square first = 0; first < 64; first += 16) {
        const unsigned squares = static_cast<unsigned>(occupied >> first) & 0xffff;
        // The skip matters beyond speed: once 32 codes are in, `filled` is 128, and shifting a
        // 128-bit value that far is undefined.
        if (!squares)
            continue;
        std::uint64_t bytes[2];
        std::memcpy(bytes, PositionAccess::codes(position) + first, sizeof bytes);
        const std::uint64_t nibbles =
            _pext_u64(bytes[0], lowNibbles) | (_pext_u64(bytes[1], lowNibbles) << 32);
        // Each occupied square's bit is spread to its own nibble and widened to a mask, then the
        // chosen nibbles are squeezed together. Squares 0b101 become 0x101, then 0xf0f, so nibbles
        // 0 and 2 end up side by side.
        const std::uint64_t kept = _pext_u64(nibbles, _pdep_u64(squares, 0x1111111111111111ULL) * 0x0f);
        codes |= static_cast<unsigned __int128>(kept) << filled;
        filled += 4 * static_cast<unsigned>(std::popcount(squares));
    }
    words[0] = static_cast<std::uint64_t>(codes);
    words[1] = static_cast<std::uint64_t>(codes >> 64);
}

#endif

} // namespace

PackedPosition::PackedPosition(const Position& position) {
    const Bitboard occupied = position.occupied();
    std::memcpy(occupied_.data(), &occupied, sizeof occupied);
    // Nibble i of the codes lies in byte i / 2, low half first.
    std::uint64_t words[2];
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The processor is asked once, on the first packing, and the answer is kept.
    static const bool fastBitGathering = hasFastBitGathering();
    if (fastBitGathering)
        gatherCodesBmi2(position, occupied, words);
    else
#endif
        gatherCodes(position, occupied, words);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(codes_.data(), words, sizeof words);
    else
        for (int i = 0; i < 16; ++i)
            codes_[i] = static_cast<std::uint8_t>(words[i >> 3] >> ((i & 7) * 8));
    // Clocks saturate instead of wrapping: 70000 is stored as 65535, not 4464.
    halfmove_ = static_cast<std::uint16_t>(std::min(position.halfmoveClock(), 0xffff));
    fullmove_ = static_cast<std::uint16_t>(std::min(position.fullmoveNumber(), 0xffff));
    // Bit 0 is the side to move and the castling rights lie above it; unpack takes them apart the
    // same way.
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
    // Squares must be visited in the same ascending order as when packing, since only the order
    // ties a nibble to its square. In each nibble bit 3 is the colour and the low three bits are
    // the kind.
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
