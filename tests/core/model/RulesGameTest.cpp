/*
 * Checks what a GameDocument hands to the chess rules library. Tests build a move tree, convert it
 * with rulesGame() or rulesTags(), and read the result back: the main line, the map from the
 * library's move indices to tree node ids, and the tags. Variations and previews must stay out of
 * the converted game.
 */
#include "core/model/GameDocument.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::addChild;
using test::addLine;

TEST(RulesGame, EmptyDocument) {
    GameDocument doc(chess::Position::standard(), GameTags());
    const auto rules = doc.rulesGame();
    EXPECT_TRUE(rules.nodeIDs.empty());
    EXPECT_TRUE(rules.game.mainLine().empty());
    EXPECT_EQ(rules.game.startingPosition(), chess::Position::standard());
    EXPECT_EQ(rules.game.tags().result, "*");
}

TEST(RulesGame, MainLineOnlyPassingOverPreviews) {
    GameDocument doc(chess::Position::standard(), GameTags());
    // Being the root's first child, the preview would become the main line if its ephemeral flag
    // were not looked at.
    auto preview = addChild(doc.root(), "d2d4");
    preview->setEphemeral(true);
    auto e4 = addChild(doc.root(), "e2e4");
    addChild(e4, "c7c5"); // a variation stays out
    std::vector<MoveNode::Ptr> line{e4};
    MoveNode::Ptr node = e4;
    // The two knights go out and back every four moves, so this line stays legal at any length; 39
    // of them after e2e4 make 40 nodes.
    const char* shuffle[] = {"g8f6", "g1f3", "f6g8", "f3g1"};
    for (int i = 0; i < 39; ++i)
        line.push_back(node = addChild(node, shuffle[i % 4]));
    auto children = e4->children();
    std::swap(children[0], children[1]); // the shuffle line is the main one
    e4->setChildren(children);

    const auto rules = doc.rulesGame();
    ASSERT_EQ(rules.nodeIDs.size(), 40u);
    const auto ids = rules.game.mainLine();
    ASSERT_EQ(ids.size(), 40u);
    EXPECT_EQ(rules.game.node(ids[0]).move, *e4->move());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The map is keyed by the library's own move index, so each place in the line goes through
        // the library's node first.
        const chess::MoveIndex index = rules.game.node(ids[i]).index;
        EXPECT_EQ(rules.nodeIDs.at(index), line[i]->id()) << i;
    }
}

TEST(RulesGame, SetUpPositionAndTags) {
    GameTags tags;
    tags.event = "Rapide";
    tags.result = GameResult::blackWins;
    tags.other["FEN"] = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12";
    tags.other["SetUp"] = "1";
    tags.other["WhiteElo"] = "2000";
    tags.other["ECO"] = "A00";
    tags.other["TimeControl"] = "600+5";
    GameDocument doc(test::positionFromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 12"), tags);
    addLine(doc.root(), {"e8d8", "e2e4"});

    const chess::TagRecord record = doc.rulesTags();
    EXPECT_EQ(record.event, "Rapide");
    EXPECT_EQ(record.site, "?");
    EXPECT_EQ(record.result, "0-1");
    EXPECT_EQ(record.fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12");
    EXPECT_EQ(record.setUp, "1");
    EXPECT_EQ(record.timeControl, "600+5");
    // FEN, SetUp and TimeControl land in fields of their own, and WhiteElo and ECO do not show up
    // here either.
    EXPECT_TRUE(record.other.empty());

    const auto rules = doc.rulesGame();
    EXPECT_EQ(rules.game.startingPosition(), doc.root()->position());
    EXPECT_EQ(rules.nodeIDs.size(), 2u);
    EXPECT_EQ(rules.game.tags(), record);
}

} // namespace
} // namespace corvane
