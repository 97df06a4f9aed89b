/*
 * Judges one move by looking backwards from its target square instead of building a move list.
 * candidateOrigins finds the pieces that could reach the square, and isLegalCandidate then checks
 * the promotion and whether the mover's king would be attacked afterwards; isLegalMove runs both
 * for a move not yet checked. No position is changed: the state after the move is given as an
 * occupancy and a set of captured squares, which kingExposed lays over the old piece sets.
 */
#include "chess/Legality.h"

#include "chess/AttackTables.h"
#include "chess/MoveGen.h"

#include <array>
#include <bit>

namespace corvane::chess {

namespace {

using K = PieceKind;

// The squares a bishop (diagonal) or a rook reaches from a square on an empty board.
constexpr Bitboard emptyBoardRays(Square s, bool diagonal) {
    Bitboard rays = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || ((df != 0 && dr != 0) != diagonal))
                continue;
            for (int f = fileOf(s) + df, r = rankOf(s) + dr; f >= 0 && f < 8 && r >= 0 && r < 8;
                 f += df, r += dr)
                rays |= bit(makeSquare(f, r));
        }
    }
    return rays;
}

// Evaluated at compile time, so the two tables below are ready before any static initialiser runs.
template <bool diagonal> constexpr std::array<Bitboard, 64> rayTable() {
    std::array<Bitboard, 64> table{};
    for (Square s = 0; s < 64; ++s)
        table[s] = emptyBoardRays(s, diagonal);
    return table;
}

constexpr std::array<Bitboard, 64> diagonalRays = rayTable<true>();
constexpr std::array<Bitboard, 64> straightRays = rayTable<false>();

// The sliders among `sliders` that reach `s` with nothing between. Checking
// the few sliders on the square's lines against the small between-table is
// cheaper than a magic look-up, whose large tables are often out of cache.
Bitboard slidersReaching(Square s, Bitboard sliders, Bitboard occupied) {
    // The caller must pass only sliders that share a fitting line with `s`; nothing but the
    // squares between is tested here.
    Bitboard reaching = 0;
    for (; sliders; sliders &= sliders - 1) {
        const Square from = Square(std::countr_zero(sliders));
        if (!(betweenSquares(s, from) & occupied))
            reaching |= bit(from);
    }
    return reaching;
}

// Whether the king of the side to move stands attacked once `occupied`
// replaces the board's occupancy and the pieces on `captured` are gone.
bool kingExposed(const Position& p, Square king, Bitboard occupied, Bitboard captured) {
    const Color them = opposite(p.sideToMove());
    // The position still lists the captured pieces, so they are masked out; otherwise a knight
    // just taken would still give check.
    const Bitboard alive = ~captured;
    if (((knightAttacks(king) & p.bitboard(them, K::knight)) |
         (pawnAttacks(p.sideToMove(), king) & p.bitboard(them, K::pawn)) |
         (kingAttacks(king) & p.bitboard(them, K::king))) &
        alive)
        return true;
    const Bitboard queens = p.bitboard(them, K::queen);
    const Bitboard sliders = ((diagonalRays[king] & (p.bitboard(them, K::bishop) | queens)) |
                              (straightRays[king] & (p.bitboard(them, K::rook) | queens))) &
                             alive;
    return sliders && slidersReaching(king, sliders, occupied);
}

} // namespace

Bitboard candidateOrigins(const Position& p, PieceKind kind, Square to) {
    const Color us = p.sideToMove();
    const Bitboard ours = p.bitboard(us, kind);
    if (p.occupied(us) & bit(to))
        return 0;
    switch (kind) {
    case K::knight:
        return ours & knightAttacks(to);
    case K::king:
        return ours & kingAttacks(to);
    case K::bishop:
        return slidersReaching(to, ours & diagonalRays[to], p.occupied());
    case K::rook:
        return slidersReaching(to, ours & straightRays[to], p.occupied());
    case K::queen:
        return slidersReaching(to, ours & (diagonalRays[to] | straightRays[to]), p.occupied());
    case K::pawn:
        break;
    }

    const int up = us == Color::white ? 8 : -8;
    Bitboard origins = 0;
    // Seen backwards: our pawns that capture on `to` stand where an enemy pawn on `to` would
    // capture. The en passant target is empty, so it is tested separately.
    if ((p.occupied(opposite(us)) & bit(to)) || to == p.enPassantTarget())
        origins |= pawnAttacks(opposite(us), to) & ours;
    if (!(p.occupied() & bit(to))) {
        const Square one = to - up;
        // For a white pawn, e1 (4) gives 4 - 8 = -4, off the board. For e4 (28) the step square is
        // e3 (20); if that is empty, the origin can be e2 (12).
        if (isSquare(one)) {
            if (ours & bit(one))
                origins |= bit(one);
            else if (!(p.occupied() & bit(one)) && rankOf(to) == (us == Color::white ? 3 : 4))
                origins |= ours & bit(one - up);
        }
    }
    return origins;
}

bool isLegalMove(const Position& p, Move m) {
    const Square from = m.from, to = m.to;
    if (!isSquare(from) || !isSquare(to) || from == to)
        return false;
    const Color us = p.sideToMove();
    const auto piece = p.pieceAt(from);
    if (!piece || piece->color != us || (p.occupied(us) & bit(to)))
        return false;

    // Castling, such as e1g1 (4 to 6), also depends on rights, empty squares and the king's path,
    // so the generator decides.
    if (piece->kind == K::king && (to - from == 2 || from - to == 2))
        return legalMovesTo(p, to).contains(m);
    if (piece->kind == K::king ? !(kingAttacks(from) & bit(to))
                               : !(candidateOrigins(p, piece->kind, to) & bit(from)))
        return false;
    return isLegalCandidate(p, piece->kind, m);
}

bool isLegalCandidate(const Position& p, PieceKind kind, Move m) {
    const Square from = m.from, to = m.to;
    const Color us = p.sideToMove();
    const bool lastRank = rankOf(to) == (us == Color::white ? 7 : 0);
    if (kind == K::pawn) {
        // A pawn must name a piece exactly when it reaches the last rank: e7e8 without one fails,
        // and so does e2e4 with one.
        if (lastRank != m.promotion.has_value())
            return false;
        if (m.promotion && (*m.promotion == K::pawn || *m.promotion == K::king))
            return false;
    } else if (m.promotion) {
        return false;
    }

    // The old square is emptied, so a rook on e8 still hits a king that steps from e2 to e1.
    if (kind == K::king)
        return !kingExposed(p, to, p.occupied() ^ bit(from), bit(to));
    Bitboard occupied = (p.occupied() ^ bit(from)) | bit(to);
    Bitboard captured = bit(to);
    if (kind == K::pawn && to == p.enPassantTarget()) {
        // For e5xd6 the victim stands on d5 (43 - 8 = 35), not on the target. With both pawns off
        // the rank, a rook on h5 can reach a king on a5.
        const Square victim = us == Color::white ? to - 8 : to + 8;
        occupied ^= bit(victim);
        captured |= bit(victim);
    }
    return !kingExposed(p, p.kingSquare(us), occupied, captured);
}

} // namespace corvane::chess
