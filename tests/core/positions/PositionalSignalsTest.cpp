#include "core/positions/PositionalSignals.h"

#include "chess/Position.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PositionalSignals, StaticExchange) {
    struct Case {
        const char* fen;
        const char* square;
        int value;
    };
    const Case cases[] = {
        // Pawn defended by a pawn, taken by the queen: the capture is forced.
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d5", -8},
        // Undefended knight attacked by a pawn.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "d5", 3},
        // No attacker; then a rook attacked by a bishop and defended by a pawn,
        // where the defender is behind whether it recaptures or not.
        {"4k3/8/4p3/3r4/8/8/8/4KB2 w - - 0 1", "d5", 0},
        {"4k3/8/4p3/3r4/8/8/6B1/4K3 w - - 0 1", "d5", 5},
        // A pinned attacker does not count.
        {"4k3/4b3/3B4/8/8/8/8/4RK2 b - - 0 1", "d6", 0},
        {"4k3/4b3/3B4/8/8/8/8/5K2 b - - 0 1", "d6", 3},
        // Empty square.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e4", 0},
    };
    for (const Case& c : cases) {
        const auto position = chess::Position::fromFen(c.fen);
        ASSERT_TRUE(position) << c.fen;
        const auto square = chess::parseSquare(c.square);
        EXPECT_EQ(PositionalSignals::staticExchange(*square, *position), c.value) << c.fen;
    }
}

chess::Position at(const char* fen) {
    const auto position = chess::Position::fromFen(fen);
    EXPECT_TRUE(position) << fen;
    return position.value_or(chess::Position::standard());
}

chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

TEST(PositionalSignals, DeadPositions) {
    using DP = PositionalSignals::DeadPosition;
    struct Case {
        const char* fen;
        std::optional<DP> expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", DP::bareKings},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", DP::lonelyMinor},
        {"4kb2/8/8/8/8/8/8/4K3 b - - 0 1", DP::lonelyMinor},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", DP::sameColourBishops}, // f8 and c1 are both dark
        {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", std::nullopt},         // g8 is light
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", std::nullopt},          // two bishops of one side
        {"4k3/8/8/8/8/8/8/4KNN1 w - - 0 1", std::nullopt},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", std::nullopt},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", std::nullopt},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", std::nullopt},
        {"4kb2/8/8/8/8/8/8/1NB1K3 w - - 0 1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionalSignals::deadPosition(at(c.fen)), c.expected) << c.fen;
    EXPECT_EQ(PositionalSignals::rawValue(DP::sameColourBishops), "sameColourBishops");
    EXPECT_EQ(PositionalSignals::allDeadPositions.front(), DP::bareKings);
}

TEST(PositionalSignals, LegalMovesAndMate) {
    struct Case {
        const char* fen;
        int count; // with limit 2
        bool mated;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, false},
        // One pawn push to the last rank: four moves, not one forced move.
        {"8/8/8/8/8/2k5/p7/K7 b - - 0 1", 2, false},
        {"k7/8/1K6/8/8/8/8/R7 b - - 0 1", 1, false}, // in check, one way out
        {"k6R/8/1K6/8/8/8/8/8 b - - 0 1", 0, true},
        {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", 0, false}, // stalemate
    };
    for (const Case& c : cases) {
        const auto position = at(c.fen);
        EXPECT_EQ(PositionalSignals::legalMoveCount(position, 2), c.count) << c.fen;
        EXPECT_EQ(PositionalSignals::isMated(position), c.mated) << c.fen;
    }
    EXPECT_LT(PositionalSignals::legalMoveCount(chess::Position::standard(), 2), 20);
    EXPECT_TRUE(PositionalSignals::isInCheck(at("k7/8/1K6/8/8/8/8/R7 b - - 0 1")));
}

TEST(PositionalSignals, Sacrifices) {
    struct Case {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool sacrifice;
    };
    const Case cases[] = {
        {"bishop to a safe square", "4k3/8/4p3/8/8/8/8/4KB2 w - - 0 1", "f1", "d3", false},
        {"bishop offered to a pawn", "4k3/8/2p5/8/8/8/8/4KB2 w - - 0 1", "f1", "b5", true},
        {"knight takes a defended pawn", "4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1", "c3", "d5", true},
        {"rook takes a defended rook", "3rk3/8/2p5/3r4/8/8/8/3RK3 w - - 0 1", "d1", "d5", false},
        {"pawn move", "4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1", "e3", "e4", false},
        {"made out of check", "4k3/8/2p5/8/8/8/4r3/4KB2 w - - 0 1", "f1", "e2", false},
    };
    for (const Case& c : cases) {
        const auto before = at(c.fen);
        const chess::Move move(sq(c.from), sq(c.to));
        ASSERT_TRUE(before.isLegal(move)) << c.what;
        EXPECT_EQ(PositionalSignals::isSacrifice(move, before, before.after(move)), c.sacrifice) << c.what;
    }
}

TEST(PositionalSignals, ThreatenedPieces) {
    // The knight in the corner is attacked by the rook; b6 and c7 are both covered.
    const auto trapped = at("N2r4/p2k4/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(PositionalSignals::isTrappedPiece(sq("a8"), trapped));
    // Attacked by a pawn with safe squares to go to.
    const auto hanging = at("4k3/8/8/2p5/3N4/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(PositionalSignals::isTrappedPiece(sq("d4"), hanging));
    EXPECT_FALSE(PositionalSignals::isTrappedPiece(sq("e1"), hanging));
    EXPECT_FALSE(PositionalSignals::isTrappedPiece(sq("c5"), hanging));

    EXPECT_EQ(PositionalSignals::hangingSquares(hanging, chess::Color::white),
              std::vector<chess::Square>{sq("d4")});
    EXPECT_TRUE(PositionalSignals::hangingSquares(hanging, chess::Color::black).empty());
    // The knight steps away: the threat on d4 is gone.
    const auto after = hanging.after(chess::Move(sq("d4"), sq("b5")));
    EXPECT_TRUE(
        PositionalSignals::hangingPieceRelieved(hanging, chess::Color::white, 3, std::nullopt, after));
    EXPECT_FALSE(PositionalSignals::hangingPieceRelieved(hanging, chess::Color::white, 3, sq("d4"), after));
    EXPECT_FALSE(
        PositionalSignals::hangingPieceRelieved(hanging, chess::Color::white, 4, std::nullopt, after));
    EXPECT_FALSE(
        PositionalSignals::hangingPieceRelieved(hanging, chess::Color::white, 3, std::nullopt, hanging));
}

TEST(PositionalSignals, KingZone) {
    struct Case {
        const char* fen;
        int count;
    };
    const Case cases[] = {
        {"4k3/R7/8/8/8/8/8/4K3 b - - 0 1", 3}, // d7, e7 and f7
        {"R3k3/8/8/8/8/8/8/4K3 b - - 0 1", 2}, // d8 and the king's own square; f8 lies behind the king
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionalSignals::kingZoneAttackCount(at(c.fen), chess::Color::black), c.count) << c.fen;
}

} // namespace
} // namespace corvane
