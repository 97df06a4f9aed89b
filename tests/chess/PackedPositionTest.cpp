#include "chess/PackedPosition.h"

#include <gtest/gtest.h>

using namespace corvane::chess;

// Every field comes back, the clocks included, and the packed form keeps the
// side to move readable without unpacking.
TEST(PackedPosition, UnpacksToTheSamePosition) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Kq - 7 40",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", // en passant square
        "7k/8/8/8/8/8/8/K7 b - - 65535 65535",                          // clocks at their limit
        "8/8/8/8/8/8/8/K6k w - - 0 1",                                  // kings on a1 and h1 only
    };
    for (const char* fen : fens) {
        const Position position = *Position::fromFen(fen);
        ASSERT_TRUE(PackedPosition::fits(position)) << fen;
        const PackedPosition packed(position);
        EXPECT_EQ(packed.unpack(), position) << fen;
        EXPECT_EQ(packed.unpack().fen(), fen);
        EXPECT_EQ(packed.sideToMove(), position.sideToMove()) << fen;
    }
    // A line of play: every position on the way packs exactly.
    Position position = Position::standard();
    for (const char* uci : {"e2e4", "d7d5", "e4d5", "g8f6", "f1b5", "c7c6", "d5c6", "d8d2"}) {
        const Move move(*parseSquare(std::string_view(uci, 2)), *parseSquare(std::string_view(uci + 2, 2)));
        position = position.after(move);
        EXPECT_EQ(PackedPosition(position).unpack(), position) << uci;
    }
}

TEST(PackedPosition, ClocksBeyondSixteenBitsDoNotFit) {
    const Position position = *Position::fromFen("7k/8/8/8/8/8/8/K7 w - - 70000 1");
    EXPECT_FALSE(PackedPosition::fits(position));
    EXPECT_EQ(PackedPosition(position).unpack().halfmoveClock(), 65535);
}
