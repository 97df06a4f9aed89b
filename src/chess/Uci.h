#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// The engine's long algebraic notation: "e2e4", "e7e8q", castling "e1g1".
// Only a knight, bishop, rook or queen is written as a promotion piece.
std::string toUci(Move move);

// Reads the notation without a position (syntax only); promotion letters
// are n, b, r, q in lower case.
std::optional<Move> parseUciText(std::string_view text);

// Reads the notation to a legal move of `position`, or nothing.
std::optional<Move> parseUci(const Position& position, std::string_view text);

} // namespace corvane::chess
