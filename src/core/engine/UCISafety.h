#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {
class Position;
}

namespace corvane {

// Checks and repairs FEN text before it goes to the engine, which takes a
// malformed board badly and the en-passant and castling fields strictly. The
// rules library judges the text.
namespace UCISafety {

// The rules library reads the text as a position.
bool isValidFEN(std::string_view fen);

// Drops an en-passant square and castling rights that the board contradicts,
// keeping the text's other fields as written. Text the rules library refuses,
// or of fewer than three fields, comes back unchanged: callers refuse it first
// with isValidFEN.
std::string sanitizeFEN(std::string_view fen);

// The position's FEN, repaired, or nothing when it is not valid.
std::optional<std::string> safeFEN(const chess::Position& position);

} // namespace UCISafety
} // namespace corvane
