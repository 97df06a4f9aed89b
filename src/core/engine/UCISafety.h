#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {
class Position;
}

namespace corvane {

// Checks and repairs FEN text before it goes to the engine, which takes a
// malformed board badly and the en-passant and castling fields strictly.
namespace UCISafety {

// Row 0 is rank 8, column 0 is file a; "." for an empty square, else the
// piece letter of the placement field.
using Board = std::array<std::array<char, 8>, 8>;

// The placement has one king of each colour and eight ranks of eight squares.
// The other fields are not looked at.
bool isValidFEN(std::string_view fen);

// The square is the one a pawn of the side not to move has just crossed with
// a double step, as the board shows it.
bool isValidEnPassant(std::string_view square, std::string_view sideToMove, const Board& board);

// Drops an en-passant square and castling rights that the board contradicts.
// Text whose placement cannot be read comes back unchanged: callers refuse it
// first with isValidFEN.
std::string sanitizeFEN(std::string_view fen);

// The position's FEN, repaired, or nothing when it is not valid.
std::optional<std::string> safeFEN(const chess::Position& position);

} // namespace UCISafety
} // namespace corvane
