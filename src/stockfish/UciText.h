/*
 * Appends numbers and blank-joined texts to a string the caller owns, adding to what it already
 * holds.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::stockfish::uci {

// Decimal, locale-free.
inline void appendInteger(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so 24 always suffice; to_chars
    // writes no terminator.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Texts (moves, tokens) joined by single blanks.
inline void appendJoined(std::string& out, const std::vector<std::string>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += moves[i];
    }
}

} // namespace corvane::stockfish::uci
