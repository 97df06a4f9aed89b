#include "chess/Legality.h"

#include "chess/AttackTables.h"
#include "chess/MoveGen.h"

namespace corvane::chess {

namespace {

using K = PieceKind;

constexpr Bitboard rankBits(int r) {
    return Bitboard{0xff} << (8 * r);
}

// Whether the king of the side to move stands attacked once `occupied`
// replaces the board's occupancy and the pieces on `captured` are gone.
bool kingExposed(const Position& p, Square king, Bitboard occupied, Bitboard captured) {
    const Color them = opposite(p.sideToMove());
    const Bitboard alive = ~captured;
    const Bitboard queens = p.bitboard(them, K::queen);
    return ((knightAttacks(king) & p.bitboard(them, K::knight)) |
            (pawnAttacks(p.sideToMove(), king) & p.bitboard(them, K::pawn)) |
            (kingAttacks(king) & p.bitboard(them, K::king)) |
            (bishopAttacks(king, occupied) & (p.bitboard(them, K::bishop) | queens)) |
            (rookAttacks(king, occupied) & (p.bitboard(them, K::rook) | queens))) &
           alive;
}

} // namespace

Bitboard candidateOrigins(const Position& p, PieceKind kind, Square to) {
    const Color us = p.sideToMove();
    const Bitboard ours = p.bitboard(us, kind);
    if (p.occupied(us) & bit(to))
        return 0;
    if (kind != K::pawn)
        return ours & pieceAttacks(us, kind, to, p.occupied());

    const int up = us == Color::white ? 8 : -8;
    Bitboard origins = 0;
    if ((p.occupied(opposite(us)) & bit(to)) || to == p.enPassantTarget())
        origins |= pawnAttacks(opposite(us), to) & ours;
    if (!(p.occupied() & bit(to))) {
        const Square one = to - up;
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
        if (lastRank != m.promotion.has_value())
            return false;
        if (m.promotion && (*m.promotion == K::pawn || *m.promotion == K::king))
            return false;
    } else if (m.promotion) {
        return false;
    }

    if (kind == K::king)
        return !kingExposed(p, to, p.occupied() ^ bit(from), bit(to));
    Bitboard occupied = (p.occupied() ^ bit(from)) | bit(to);
    Bitboard captured = bit(to);
    if (kind == K::pawn && to == p.enPassantTarget()) {
        const Square victim = us == Color::white ? to - 8 : to + 8;
        occupied ^= bit(victim);
        captured |= bit(victim);
    }
    return !kingExposed(p, p.kingSquare(us), occupied, captured);
}

} // namespace corvane::chess
