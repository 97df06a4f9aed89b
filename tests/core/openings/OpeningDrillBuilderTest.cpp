/*
 * Checks the study built from a list of games: their moves are merged into one tree, where each
 * move carries the number of games and the score of the side that played it. The two numbers
 * passed to build limit how deep the tree goes and how many games a move needs to be kept.
 */
#include "core/openings/OpeningDrillBuilder.h"

#include "core/model/GameDocument.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using OpeningDrillBuilder::GameInput;

GameInput game(const char* moves, std::optional<QString> result) {
    return GameInput{QString::fromLatin1(moves).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                     std::move(result)};
}

const std::vector<GameInput> threeGames = {
    game("e4 e5", QStringLiteral("1-0")),
    game("e4 c5", QStringLiteral("1/2-1/2")),
    game("d4", QStringLiteral("0-1")),
};

QString sanOf(const MoveNode::Ptr& node) {
    return node->san().value_or(QString());
}

TEST(OpeningDrillBuilder, MostPlayedLeadsAndMovesAreCommented) {
    const auto doc = OpeningDrillBuilder::build(threeGames, 20, 1);
    ASSERT_TRUE(doc);
    const auto& first = doc->root()->children();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(sanOf(first[0]), "e4");
    // One win and one draw over two games: (1 + 0.5) / 2 = 75 %.
    EXPECT_EQ(first[0]->comment(), "2 parties — 75 % pour les Blancs");
    EXPECT_EQ(sanOf(first[1]), "d4");
    EXPECT_EQ(first[1]->comment(), "1 partie — 0 % pour les Blancs");
    const auto& replies = first[0]->children();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(sanOf(replies[0]), "c5");
    // The score of a reply is seen from Black, so a draw gives 50 % and the 1-0 game gives 0 %. c5
    // stands before e5 although its game comes later in the input, so ties do not follow input
    // order.
    EXPECT_EQ(replies[0]->comment(), "1 partie — 50 % pour les Noirs");
    EXPECT_EQ(sanOf(replies[1]), "e5");
    EXPECT_EQ(replies[1]->comment(), "1 partie — 0 % pour les Noirs");
    EXPECT_EQ(doc->tags().other.value("Type"), "Study");
    EXPECT_EQ(doc->currentNode(), doc->root());
    EXPECT_EQ(doc->mainLine().size(), 2u);
}

TEST(OpeningDrillBuilder, ThresholdsAndLimits) {
    const auto two = OpeningDrillBuilder::build(threeGames, 20, 2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->root()->children().size(), 1u);
    EXPECT_TRUE(two->root()->children()[0]->children().empty());

    // With a depth of 0 the first moves are still there; the threshold of 1 would have kept the
    // replies, so it is the depth that removes them.
    const auto firstMoves = OpeningDrillBuilder::build(threeGames, 0, 1);
    ASSERT_TRUE(firstMoves);
    EXPECT_TRUE(firstMoves->root()->children()[0]->children().empty());

    // An illegal second move keeps the first; empty games do not count.
    const auto partial =
        OpeningDrillBuilder::build({game("e4 Ke3 Nf3", QStringLiteral("1-0")),
                                    game("", QStringLiteral("1-0")), game("e4", std::nullopt)},
                                   20, 2);
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->root()->children().size(), 1u);
    // The game without a result counts as played but scores nothing: 1 / 2 = 50 %.
    EXPECT_EQ(partial->root()->children()[0]->comment(), "2 parties — 50 % pour les Blancs");
    EXPECT_TRUE(partial->root()->children()[0]->children().empty());

    EXPECT_FALSE(OpeningDrillBuilder::build({}, 20, 1));
    // e4 is the most played move with two games, so a threshold of 3 leaves no move and no
    // document is built.
    EXPECT_FALSE(OpeningDrillBuilder::build(threeGames, 20, 3));
}

} // namespace
} // namespace corvane
