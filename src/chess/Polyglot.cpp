#include "chess/Polyglot.h"

#include "chess/AttackTables.h"

#include <bit>

namespace corvane::chess {

bool polyglotCountsEnPassant(const Position& p) {
    const Square ep = p.enPassantTarget();
    const Color us = p.sideToMove();
    return ep != noSquare && (pawnAttacks(opposite(us), ep) & p.bitboard(us, PieceKind::pawn));
}

std::uint64_t polyglotKey(const Position& p) {
    const auto& keys = polyglotRandom64();
    std::uint64_t key = 0;
    for (int k = 0; k < 6; ++k) {
        const auto kind = static_cast<PieceKind>(k);
        for (Color c : {Color::black, Color::white}) {
            const std::uint64_t* table = keys.data() + 64 * polyglotPieceKind(c, kind);
            for (Bitboard b = p.bitboard(c, kind); b; b &= b - 1)
                key ^= table[std::countr_zero(b)];
        }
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
    if (polyglotCountsEnPassant(p))
        key ^= keys[polyglotEnPassantOffset + fileOf(p.enPassantTarget())];
    if (p.sideToMove() == Color::white)
        key ^= keys[polyglotTurnOffset];
    return key;
}

} // namespace corvane::chess
