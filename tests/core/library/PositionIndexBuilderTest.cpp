/*
 * Covers the indexing of a game tree by position, and the path strings that lead from an index
 * entry back to a node. Tree supplies one small game with variations and a preview branch. The
 * builder tests check the entries, their order and the node limit; the path tests check the text
 * form and then walk the same tree with resolve. A path lists ply:child pairs only where a line
 * leaves the first child, so building and resolving must agree on how children are numbered.
 */
#include "core/library/PositionIndexBuilder.h"
#include "core/library/VariationPath.h"

#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/positions/PositionKey.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The SAN is read against the position of the parent node, so it has to be legal there. The check
// is an EXPECT because ASSERT needs a function that returns void.
MoveNode::Ptr play(GameDocument& doc, const MoveNode::Ptr& from, const char* san, bool ephemeral = false) {
    const auto move = chess::parseSan(from->position(), san);
    EXPECT_TRUE(move) << san;
    return doc.addMove(*move, from, ephemeral);
}

// Main line 1.e4 e5 2.Nf3; 1.d4 d5 2.c4 from the root's second child, with
// 2.Nf3 and 2.Bf4 as the second and third children at ply 3; 1.Nc3 d5 a preview.
struct Tree {
    // Declared before the node pointers, so the document exists before anything refers to its
    // nodes.
    GameDocument doc{chess::Position::standard(), GameTags::blank()};
    MoveNode::Ptr e4, e5, nf3, d4, d5, c4, bf4, nc3;

    // The order of the calls numbers the children, and the paths in the tests depend on it. Under
    // the root e4 is 0, d4 is 1 and Nc3 is 2; under d5, c4 is 0, Nf3 is 1 and Bf4 is 2.
    Tree() {
        const auto root = doc.root();
        e4 = play(doc, root, "e4");
        e5 = play(doc, e4, "e5");
        nf3 = play(doc, e5, "Nf3");
        d4 = play(doc, root, "d4");
        d5 = play(doc, d4, "d5");
        c4 = play(doc, d5, "c4");
        play(doc, d5, "Nf3");
        bf4 = play(doc, d5, "Bf4");
        nc3 = play(doc, root, "Nc3", true);
        play(doc, nc3, "d5", true);
    }
};

TEST(PositionIndexBuilder, MainLineThenVariationsWithTheirPaths) {
    Tree tree;
    const QUuid game = QUuid::createUuid();
    const auto result = PositionIndexBuilder::build(tree.doc, game, PositionIndexBuilder::KeyForm::zobrist);
    EXPECT_FALSE(result.truncated);
    // Ten moves were played, but the two preview moves are not indexed. These checks stop the
    // test, since the loop below reads eight entries by index.
    ASSERT_EQ(result.nodeCount, 8);
    ASSERT_EQ(result.entries.size(), 8u);

    struct Expected {
        qint64 ply;
        const char* san;
        std::optional<QString> path;
    };
    // Child 0 is never spelled out. The moves d5 and c4 are first children, so they keep the 1:1
    // inherited from d4, while Nf3 and Bf4 leave the first child at ply 3 and add 3:1 and 3:2.
    const Expected expected[] = {
        {1, "e4", std::nullopt},        {2, "e5", std::nullopt},        {3, "Nf3", std::nullopt},
        {1, "d4", QString("1:1")},      {2, "d5", QString("1:1")},      {3, "c4", QString("1:1")},
        {3, "Nf3", QString("1:1.3:1")}, {3, "Bf4", QString("1:1.3:2")},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& o = result.entries[i].occurrence;
        EXPECT_EQ(o.gameID, game);
        EXPECT_EQ(o.ply, expected[i].ply) << i;
        EXPECT_EQ(o.san, expected[i].san) << i;
        EXPECT_EQ(o.path, expected[i].path) << i;
    }
    // The start position is indexed with the first move.
    EXPECT_EQ(result.entries[0].key, "463b96181691fc9c");
    // An entry is keyed by the position before its move. The fen4 form stops after the en passant
    // field, so the move counters do not separate equal positions.
    EXPECT_EQ(PositionIndexBuilder::build(tree.doc, game, PositionIndexBuilder::KeyForm::fen4).entries[0].key,
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(PositionIndexBuilder, NodeLimit) {
    Tree tree;
    const QUuid game = QUuid::createUuid();
    using PositionIndexBuilder::KeyForm;
    // A limit of 0 gives no entries but reports truncation, which tells it apart from a game
    // without moves, tested last.
    const auto none = PositionIndexBuilder::build(tree.doc, game, KeyForm::zobrist, 0);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_TRUE(none.truncated);
    const auto full = PositionIndexBuilder::build(tree.doc, game, KeyForm::zobrist);
    // The limit is inclusive: with eight nodes, 8 completes the index and 7 cuts it.
    const auto exact = PositionIndexBuilder::build(tree.doc, game, KeyForm::zobrist, full.nodeCount);
    EXPECT_FALSE(exact.truncated);
    EXPECT_EQ(exact.nodeCount, full.nodeCount);
    const auto cut = PositionIndexBuilder::build(tree.doc, game, KeyForm::zobrist, full.nodeCount - 1);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nodeCount, full.nodeCount - 1);

    GameDocument empty(chess::Position::standard(), GameTags::blank());
    const auto nothing = PositionIndexBuilder::build(empty, game, KeyForm::zobrist);
    EXPECT_FALSE(nothing.truncated);
    EXPECT_EQ(nothing.nodeCount, 0);
}

TEST(VariationPath, FormatAndParse) {
    // No departures from the main line means no path at all, not an empty string.
    EXPECT_FALSE(VariationPath::format({}));
    EXPECT_EQ(VariationPath::format({{1, 1}, {4, 2}}), "1:1.4:2");
    // When a ply appears twice, the later pair replaces the earlier one, so child 2 remains.
    EXPECT_EQ(VariationPath::parse(QString("3:1.3:2")), (std::map<qint64, qint64>{{3, 2}}));
    EXPECT_EQ(VariationPath::parse(QString("+3:1")), (std::map<qint64, qint64>{{3, 1}}));
    // An empty segment between two dots is skipped and the rest is still read.
    EXPECT_EQ(VariationPath::parse(QString("1:1..4:2")), (std::map<qint64, qint64>{{1, 1}, {4, 2}}));
    // Plies start at 1, children cannot be negative, and a pair needs exactly two whole numbers.
    // Bad input gives an empty map, the same as having no path.
    for (const char* bad : {"0:1", "3:-1", "3:", ":1", "3:1:2", "a:1", "3:1x", ""})
        EXPECT_TRUE(VariationPath::parse(QString(bad)).empty()) << bad;
    EXPECT_TRUE(VariationPath::parse(std::nullopt).empty());
}

TEST(VariationPath, Resolve) {
    Tree tree;
    const auto root = tree.doc.root();
    EXPECT_EQ(VariationPath::resolve(root, 2, std::nullopt), tree.e5);
    // Only ply 1 is named, so plies 2 and 3 take the first child: d4, d5, c4.
    EXPECT_EQ(VariationPath::resolve(root, 3, QString("1:1")), tree.c4);
    EXPECT_EQ(VariationPath::resolve(root, 3, QString("1:1.3:2")), tree.bf4);
    EXPECT_EQ(VariationPath::resolve(root, 1, QString("1:2")), tree.nc3); // a preview node is walked too
    // Nothing is returned for a child index beyond the existing ones, for a ply past the end of
    // the line, or for ply 0, which would be the root itself.
    EXPECT_FALSE(VariationPath::resolve(root, 3, QString("1:1.3:5")));
    EXPECT_FALSE(VariationPath::resolve(root, 4, std::nullopt));
    EXPECT_FALSE(VariationPath::resolve(root, 0, std::nullopt));
}

} // namespace
} // namespace corvane
