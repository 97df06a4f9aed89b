/*
 * Checks a game kept as a tree, where append plays a move after a given MoveIndex and returns the
 * index of the new or already present node. An index holds the move number, the side that moved
 * and the number of the line, and the tests chain each returned index into the next append.
 */
#include "chess/GameRecord.h"
#include "chess/Fen.h"
#include "chess/San.h"

#include <gtest/gtest.h>

#include <unordered_map>

using namespace corvane::chess;

TEST(GameRecord, AppendsAfterMoveIndices) {
    TagRecord tags;
    tags.set("White", "Alice");
    tags.set("ECO", "C20");
    tags.set("FEN", "");
    EXPECT_EQ(tags.white, "Alice");
    EXPECT_EQ(tags.get("ECO"), "C20");
    EXPECT_FALSE(tags.get("FEN")); // empty means absent

    GameRecord g(Position::standard(), tags);
    const MoveIndex start = g.startIndex();
    // The start has an index too: that of the half-move before the first one, hence Black's move 0
    // for a normal game.
    EXPECT_EQ(start, (MoveIndex{0, Color::black, 0}));
    EXPECT_FALSE(g.move(start));
    EXPECT_EQ(g.position(start), Position::standard());

    const auto e4 = g.append(Move(12, 28), start);
    ASSERT_TRUE(e4);
    EXPECT_EQ(*e4, (MoveIndex{1, Color::white, 0}));
    const auto e5 = g.append(Move(52, 36), *e4);
    EXPECT_EQ(*e5, (MoveIndex{1, Color::black, 0}));
    const auto c5 = g.append(Move(50, 34), *e4); // a second answer to 1. e4
    ASSERT_TRUE(c5);
    EXPECT_EQ(*c5, (MoveIndex{1, Color::black, 1}));
    const auto nf3 = g.append(Move(6, 21), *c5);
    // The reply keeps line number 1 from c5, while the move number goes up because White is to
    // move again.
    EXPECT_EQ(*nf3, (MoveIndex{2, Color::white, 1}));
    EXPECT_EQ(g.append(Move(52, 36), *e4), e5);                         // already there
    EXPECT_FALSE(g.append(Move(12, 28), *e4));                          // illegal there
    EXPECT_FALSE(g.append(Move(6, 21), MoveIndex{9, Color::white, 0})); // unknown index

    EXPECT_EQ(g.move(*nf3), Move(6, 21));
    EXPECT_EQ(g.position(*e5)->fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(g.node(*g.nodeAt(*c5)).san, "c5");
    EXPECT_EQ(g.mainLine().size(), 2u);

    // A freshly built index must find the entry, so hash and equality have to depend on the same
    // values.
    std::unordered_map<MoveIndex, int> byIndex{{*e4, 1}, {*c5, 2}};
    EXPECT_EQ(byIndex.at(MoveIndex{1, Color::black, 1}), 2);
}

TEST(GameRecord, StartsWithBlackToMove) {
    const Position p = *Position::fromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 12");
    GameRecord g(p);
    // Black moves first at move 12, so the half-move before it is White's 12th; Kd7 then shares
    // number 12 and e4 starts 13.
    EXPECT_EQ(g.startIndex(), (MoveIndex{12, Color::white, 0}));
    const auto kd7 = g.append(*parseSan(p, "Kd7"), g.startIndex());
    EXPECT_EQ(*kd7, (MoveIndex{12, Color::black, 0}));
    const auto e4 = g.append(*parseSan(*g.position(*kd7), "e4"), *kd7);
    EXPECT_EQ(*e4, (MoveIndex{13, Color::white, 0}));
}
