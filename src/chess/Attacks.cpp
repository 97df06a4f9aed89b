/*
 * Answers who attacks a square by looking outward from the target: each kind's attack set from
 * there is intersected with the pieces of that kind. The public functions differ in the occupancy
 * they pass and in how they wrap the result.
 */
#include "chess/Attacks.h"

#include "chess/AttackTables.h"

namespace corvane::chess {

namespace {

// Pawn attacks have a direction, so the lookup uses the other colour: white pawns attacking d5
// stand on c4 and e4, where a black pawn on d5 would attack. The last mask discards attackers
// missing from occupied, such as lifted ones.
Bitboard attackersWith(const Position& p, Square target, Color by, Bitboard occupied) {
    using K = PieceKind;
    const Bitboard diagonal = p.bitboard(by, K::bishop) | p.bitboard(by, K::queen);
    const Bitboard straight = p.bitboard(by, K::rook) | p.bitboard(by, K::queen);
    return ((pawnAttacks(opposite(by), target) & p.bitboard(by, K::pawn)) |
            (knightAttacks(target) & p.bitboard(by, K::knight)) |
            (kingAttacks(target) & p.bitboard(by, K::king)) | (bishopAttacks(target, occupied) & diagonal) |
            (rookAttacks(target, occupied) & straight)) &
           occupied;
}

} // namespace

SquareSet attackers(const Position& p, Square target, Color by) {
    return SquareSet(attackersWith(p, target, by, p.occupied()));
}

SquareSet attackers(const Position& p, Square target, Color by, SquareSet removed) {
    return SquareSet(attackersWith(p, target, by, p.occupied() & ~removed.bits()));
}

SquareSet attackedSquares(const Position& p, Square from) {
    const auto piece = p.pieceAt(from);
    if (!piece)
        return {};
    return SquareSet(pieceAttacks(piece->color, piece->kind, from, p.occupied()));
}

bool isAttacked(const Position& p, Square target, Color by) {
    return attackersWith(p, target, by, p.occupied()) != 0;
}

} // namespace corvane::chess
