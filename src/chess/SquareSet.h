#pragma once

#include "chess/Square.h"

#include <bit>
#include <cstdint>

namespace corvane::chess {

// One bit per square, bit n for square n.
using Bitboard = std::uint64_t;

constexpr Bitboard bit(Square s) { return Bitboard{1} << s; }

// A set of squares, iterated in ascending square order (a1, b1 … h8).
class SquareSet {
public:
    constexpr SquareSet() = default;
    constexpr explicit SquareSet(Bitboard bits) : bits_(bits) {}

    constexpr Bitboard bits() const { return bits_; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr int size() const { return std::popcount(bits_); }
    constexpr bool contains(Square s) const { return (bits_ >> s) & 1; }
    constexpr void insert(Square s) { bits_ |= bit(s); }
    constexpr void erase(Square s) { bits_ &= ~bit(s); }

    class iterator {
    public:
        constexpr explicit iterator(Bitboard b) : b_(b) {}
        constexpr Square operator*() const { return std::countr_zero(b_); }
        constexpr iterator& operator++() { b_ &= b_ - 1; return *this; }
        constexpr bool operator==(const iterator&) const = default;
    private:
        Bitboard b_;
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
