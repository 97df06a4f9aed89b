/*
 * Holds sets of squares in one 64-bit word, so that union, intersection and counting cost a few
 * instructions whatever the number of squares. SquareSet wraps a Bitboard to make it iterable in
 * range-based loops: the iterator carries its own copy of the bits, yields the lowest and clears
 * it, and ends when none are left.
 */
#pragma once

#include "chess/Square.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace corvane::chess {

// One bit per square, bit n for square n.
using Bitboard = std::uint64_t;

constexpr Bitboard bit(Square s) {
    // The square must be 0 to 63: shifting by 64, the value of noSquare, is undefined.
    return Bitboard{1} << s;
}

// Without a popcnt instruction in the target, std::popcount becomes a library
// call; the bit-twiddling form is several times faster than that call.
constexpr int popCount(Bitboard b) {
#if defined(__POPCNT__)
    return std::popcount(b);
#else
    // Adds up neighbouring counts in pairs, then nibbles, then bytes. A low byte of 0xff goes to
    // 0xaa (a two in each pair), 0x44, then 0x08; the multiplication sums all eight bytes in the
    // top one, where the largest total, 64, fits.
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
#endif
}

// A set of squares, iterated in ascending square order (a1, b1 … h8).
class SquareSet {
  public:
    constexpr SquareSet() = default;
    constexpr explicit SquareSet(Bitboard bits) : bits_(bits) {}

    constexpr Bitboard bits() const { return bits_; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr int size() const { return popCount(bits_); }
    constexpr bool contains(Square s) const { return (bits_ >> s) & 1; }
    constexpr void insert(Square s) { bits_ |= bit(s); }
    constexpr void erase(Square s) { bits_ &= ~bit(s); }

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Square;
        using difference_type = std::ptrdiff_t;
        using pointer = const Square*;
        using reference = Square;

        constexpr iterator() = default;
        constexpr explicit iterator(Bitboard b) : b_(b) {}
        constexpr Square operator*() const { return std::countr_zero(b_); }
        constexpr iterator& operator++() {
            // Clears the lowest set bit: 0b10100 & 0b10011 leaves 0b10000, moving from square 2 to
            // square 4.
            b_ &= b_ - 1;
            return *this;
        }
        constexpr iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        constexpr bool operator==(const iterator&) const = default;

      private:
        Bitboard b_ = 0;
    };
    constexpr iterator begin() const { return iterator(bits_); }
    constexpr iterator end() const { return iterator(0); }

    friend constexpr bool operator==(SquareSet, SquareSet) = default;
    friend constexpr SquareSet operator|(SquareSet a, SquareSet b) { return SquareSet(a.bits_ | b.bits_); }
    friend constexpr SquareSet operator&(SquareSet a, SquareSet b) { return SquareSet(a.bits_ & b.bits_); }

  private:
    Bitboard bits_ = 0;
};

} // namespace corvane::chess
