/*
 * Maps piece kinds to letters and back through one table, deriving the lower-case FEN letters of
 * black from the upper-case ones.
 */
#include "chess/Piece.h"

namespace corvane::chess {

namespace {
// The order must match the values of PieceKind: a kind serves as index here, and a found index is
// cast back to a kind.
constexpr char letters[] = "PNBRQK";
}

char pieceLetter(PieceKind kind) {
    return letters[index(kind)];
}

char fenLetter(Color color, PieceKind kind) {
    const char c = letters[index(kind)];
    return color == Color::white ? c : static_cast<char>(c - 'A' + 'a');
}

std::optional<PieceKind> parsePieceLetter(char c) {
    for (int k = 0; k < 6; ++k)
        if (letters[k] == c)
            return static_cast<PieceKind>(k);
    return std::nullopt;
}

std::optional<std::pair<Color, PieceKind>> parseFenLetter(char c) {
    if (c >= 'a' && c <= 'z') {
        if (auto k = parsePieceLetter(static_cast<char>(c - 'a' + 'A')))
            return std::pair{Color::black, *k};
        return std::nullopt;
    }
    if (auto k = parsePieceLetter(c))
        return std::pair{Color::white, *k};
    return std::nullopt;
}

} // namespace corvane::chess
