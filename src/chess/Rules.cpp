/*
 * Decides whether a game is over, from the check test, the number of legal moves, the material
 * left, the half-move clock and earlier positions. gameStatus combines these tests in a fixed
 * order, and the first that holds gives the result.
 */
#include "chess/Rules.h"

#include "chess/MoveGen.h"

namespace corvane::chess {

bool isCheckmate(const Position& p) {
    return p.isCheck() && legalMoveCount(p, 1) == 0;
}

bool isStalemate(const Position& p) {
    return !p.isCheck() && legalMoveCount(p, 1) == 0;
}

bool hasInsufficientMaterial(const Position& p) {
    using K = PieceKind;
    if (p.bitboard(K::pawn) | p.bitboard(K::rook) | p.bitboard(K::queen))
        return false;
    const Bitboard knights = p.bitboard(K::knight);
    const Bitboard bishops = p.bitboard(K::bishop);
    if (popCount(knights | bishops) <= 1)
        return true;
    // Bishops alone, all on one square colour, can never mate.
    constexpr Bitboard darkSquares = 0xaa55aa55aa55aa55ULL;
    // Bishops of both sides are tested together: c1 and f8 are both dark, so nobody can mate,
    // while c1 and c8 differ and play goes on.
    return knights == 0 && ((bishops & darkSquares) == 0 || (bishops & ~darkSquares) == 0);
}

bool isFiftyMoveDraw(const Position& p) {
    return p.halfmoveClock() >= 100 && !isCheckmate(p);
}

bool isThreefoldRepetition(std::span<const Position> history) {
    if (history.empty())
        return false;
    const Position& last = history.back();
    // The last position counts as its own first occurrence, so two earlier matches make three.
    int seen = 1;
    for (std::size_t i = history.size() - 1; i-- > 0;)
        if (history[i].isRepetitionOf(last) && ++seen >= 3)
            return true;
    return false;
}

GameStatus gameStatus(std::span<const Position> history) {
    const Position& p = history.back();
    const bool check = p.isCheck();
    const bool noMoves = legalMoveCount(p, 1) == 0;
    if (check && noMoves)
        return {GameState::checkmate, std::nullopt};
    if (noMoves)
        return {GameState::draw, DrawReason::stalemate};
    if (hasInsufficientMaterial(p))
        return {GameState::draw, DrawReason::insufficientMaterial};
    // Checkmate has already returned above, so the clock alone decides here.
    if (p.halfmoveClock() >= 100)
        return {GameState::draw, DrawReason::fiftyMoves};
    if (isThreefoldRepetition(history))
        return {GameState::draw, DrawReason::repetition};
    return {check ? GameState::check : GameState::ongoing, std::nullopt};
}

} // namespace corvane::chess
