#include "chess/Polyglot.h"

#include "chess/AttackTables.h"

namespace corvane::chess {

std::uint64_t polyglotKey(const Position& p) {
    const auto& keys = polyglotRandom64();
    std::uint64_t key = 0;
    for (Square s : SquareSet(p.occupied())) {
        const Piece piece = *p.pieceAt(s);
        key ^= keys[64 * polyglotPieceKind(piece.color, piece.kind) + s];
    }
    const int rights = p.castlingRights();
    if (rights & whiteKingSide)
        key ^= keys[polyglotCastlingOffset + 0];
    if (rights & whiteQueenSide)
        key ^= keys[polyglotCastlingOffset + 1];
    if (rights & blackKingSide)
        key ^= keys[polyglotCastlingOffset + 2];
    if (rights & blackQueenSide)
        key ^= keys[polyglotCastlingOffset + 3];

    // A pawn of the side to move beside the pawn that just made the double
    // step, pinned or not: the book format's rule, not a legality test.
    const Square ep = p.enPassantTarget();
    if (ep != noSquare) {
        const Color us = p.sideToMove();
        if (pawnAttacks(opposite(us), ep) & p.bitboard(us, PieceKind::pawn))
            key ^= keys[polyglotEnPassantOffset + fileOf(ep)];
    }
    if (p.sideToMove() == Color::white)
        key ^= keys[polyglotTurnOffset];
    return key;
}

} // namespace corvane::chess
