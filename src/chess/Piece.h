#pragma once

#include "chess/Square.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace corvane::chess {

enum class Color : std::uint8_t { white = 0, black = 1 };

constexpr Color opposite(Color c) {
    return c == Color::white ? Color::black : Color::white;
}
constexpr int index(Color c) {
    return static_cast<int>(c);
}

// Ordered by value, so that tables indexed by kind read naturally.
enum class PieceKind : std::uint8_t { pawn = 0, knight = 1, bishop = 2, rook = 3, queen = 4, king = 5 };

constexpr int index(PieceKind k) {
    return static_cast<int>(k);
}

// A pawn promotes to a knight, a bishop, a rook or a queen, never to a king or a pawn.
constexpr bool isPromotionPiece(PieceKind k) {
    return k != PieceKind::pawn && k != PieceKind::king;
}

// English SAN letter of a kind: 'P', 'N', 'B', 'R', 'Q', 'K'.
char pieceLetter(PieceKind kind);
// FEN letter of a coloured piece: upper case for white, lower case for black.
char fenLetter(Color color, PieceKind kind);
// Reads a FEN letter ("PNBRQKpnbrqk"); nothing otherwise.
std::optional<std::pair<Color, PieceKind>> parseFenLetter(char c);
// Reads an upper-case SAN piece letter ("NBRQK", and 'P'); nothing otherwise.
std::optional<PieceKind> parsePieceLetter(char c);

// A piece standing on a square of a position.
struct Piece {
    Color color = Color::white;
    PieceKind kind = PieceKind::pawn;
    Square square = 0;

    friend constexpr bool operator==(const Piece&, const Piece&) = default;
};

} // namespace corvane::chess
