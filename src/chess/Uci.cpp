/*
 * Converts moves to and from engine text. Reading has two stages: parseUciText builds a move from
 * the characters alone, then parseUci keeps it only if the position finds it legal.
 */
#include "chess/Uci.h"

#include "chess/MoveGen.h"

namespace corvane::chess {

std::string toUci(Move m) {
    std::string s = squareName(m.from) + squareName(m.to);
    if (m.promotion && isPromotionPiece(*m.promotion))
        s += static_cast<char>(pieceLetter(*m.promotion) - 'A' + 'a');
    return s;
}

std::optional<Move> parseUciText(std::string_view text) {
    // Checked first, so the substr calls and text[4] below stay in range.
    if (text.size() != 4 && text.size() != 5)
        return std::nullopt;
    const auto from = parseSquare(text.substr(0, 2));
    const auto to = parseSquare(text.substr(2, 2));
    if (!from || !to)
        return std::nullopt;
    Move m(*from, *to);
    if (text.size() == 5) {
        switch (text[4]) {
        case 'q':
            m.promotion = PieceKind::queen;
            break;
        case 'r':
            m.promotion = PieceKind::rook;
            break;
        case 'b':
            m.promotion = PieceKind::bishop;
            break;
        case 'n':
            m.promotion = PieceKind::knight;
            break;
        default:
            // An unknown fifth letter, upper-case 'Q' included, rejects the whole text instead of
            // being dropped.
            return std::nullopt;
        }
    }
    return m;
}

std::optional<Move> parseUci(const Position& p, std::string_view text) {
    const auto m = parseUciText(text);
    if (!m || !p.isLegal(*m))
        return std::nullopt;
    return m;
}

} // namespace corvane::chess
