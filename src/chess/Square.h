#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// A square is its index 0..63: a1 = 0, h1 = 7, a2 = 8, h8 = 63.
// A plain int keeps arithmetic and table lookups free of casts.
using Square = int;

inline constexpr Square noSquare = 64;

constexpr int fileOf(Square s) {
    return s & 7;
} // a = 0 … h = 7
constexpr int rankOf(Square s) {
    return s >> 3;
} // rank 1 = 0 … rank 8 = 7
constexpr Square makeSquare(int file, int rank) {
    return rank * 8 + file;
}
constexpr bool isSquare(int s) {
    return s >= 0 && s < 64;
}

// "e4" for 28.
std::string squareName(Square s);

// Reads "e4" (file letter and rank digit, lower case only); nothing otherwise.
std::optional<Square> parseSquare(std::string_view name);

} // namespace corvane::chess
