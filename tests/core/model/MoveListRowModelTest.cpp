/*
 * Checks how a move tree is flattened into the rows of a move list: pairs of White and Black
 * moves, with crossroads rows between them that hold the alternatives to a main-line move. Trees
 * are built by hand, passed to MoveListRowModel::build with a display mode and an optional loss
 * lookup, and the rows are compared with the nodes they came from. Two maps from node id to row id
 * are checked along with the rows: one gives the top-level row, the other the innermost
 * crossroads. The last tests cover the display modes and their stored setting.
 */
#include "core/model/MoveListRowModel.h"

#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/studies/StudyTreeAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace corvane;
using Row = MoveListRowModel::Row;

namespace {

// Row ids hold the node's UUID in upper case without braces, so both steps are needed for the
// expected ids to match.
QString uuidText(const MoveNode::Ptr& node) {
    return node->id().toString(QUuid::WithoutBraces).toUpper();
}
// Expects the node that names the pair: White's move, or Black's when the pair has no White move.
QString pairID(const MoveNode::Ptr& node) {
    return QStringLiteral("p-") + uuidText(node);
}
// Expects the move being replaced, not one of the alternatives.
QString crossID(const MoveNode::Ptr& node) {
    return QStringLiteral("x-") + uuidText(node);
}

// A move tree built from SAN texts; moves are appended in the order they are played.
struct Tree {
    MoveNode::Ptr root;

    // Starts from the standard position when no FEN is given. The parsed FEN is dereferenced
    // unchecked, so the text must be valid.
    explicit Tree(const char* fen = nullptr)
        : root(MoveNode::makeRoot(fen ? *chess::Position::fromFen(fen) : chess::Position::standard())) {}

    // The text is read in the parent's position, so the same SAN can mean different moves under
    // different parents. If it does not parse, the failure names the text and value() then throws,
    // ending the test.
    MoveNode::Ptr add(const MoveNode::Ptr& parent, const char* san) {
        const auto move = chess::parseSan(parent->position(), san);
        EXPECT_TRUE(move.has_value()) << san;
        return add(parent, move.value());
    }
    MoveNode::Ptr add(const MoveNode::Ptr& parent, chess::Move move) {
        // The child stores the position after its move. Making it links it to the parent but does
        // not list it there; appendChild does that.
        auto child = MoveNode::makeChild(QUuid::createUuid(), move, *parent->position().play(move), parent);
        // Order of insertion decides the main line: the first child added continues it, and later
        // ones become alternatives.
        parent->appendChild(child);
        return child;
    }
};

void expectPair(const Row& row, std::int64_t number, const MoveNode::Ptr& white, const MoveNode::Ptr& black,
                bool alt) {
    const MoveListRowModel::Pair* pair = row.pair();
    // Leaves this helper only; the calling test carries on with its next check.
    ASSERT_NE(pair, nullptr) << row.id().toStdString();
    EXPECT_EQ(pair->number, number);
    EXPECT_EQ(pair->white, white);
    EXPECT_EQ(pair->black, black);
    EXPECT_EQ(pair->alt, alt);
    // The id comes from White's move when there is one, so a pair keeps its id when Black's reply
    // is added later.
    EXPECT_EQ(pair->id, (white ? white : black)->id());
}

// Returns a reference into the row, so the model must outlive it. A fatal assertion cannot be used
// in a function that returns a value; on a wrong row type the failure is recorded and an empty
// object returned instead of dereferencing null.
const MoveListRowModel::Crossroads& expectCrossroads(const Row& row, const MoveNode::Ptr& replaced) {
    static const MoveListRowModel::Crossroads empty;
    const MoveListRowModel::Crossroads* c = row.crossroads();
    EXPECT_NE(c, nullptr) << row.id().toStdString();
    if (!c)
        return empty;
    EXPECT_EQ(c->replaced, replaced);
    EXPECT_EQ(row.id(), crossID(replaced));
    return *c;
}

} // namespace

TEST(MoveListRowModel, RootOnlyGivesNothing) {
    Tree tree;
    const auto model = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    EXPECT_TRUE(model.rows.empty());
    EXPECT_TRUE(model.rowIDByNodeID.isEmpty());
    EXPECT_TRUE(model.deepRowIDByNodeID.isEmpty());
}

// Both moves of a pair map to the row named after White's move. The deep map stays empty because
// it covers nodes inside crossroads, not main-line moves.
TEST(MoveListRowModel, MainLinePairs) {
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    const auto e5 = tree.add(e4, "e5");
    const auto nf3 = tree.add(e5, "Nf3");

    const auto model = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    ASSERT_EQ(model.rows.size(), 2u);
    expectPair(model.rows[0], 1, e4, e5, false);
    expectPair(model.rows[1], 2, nf3, nullptr, true);
    EXPECT_EQ(model.rows[0].id(), pairID(e4));
    EXPECT_EQ(model.rows[1].id(), pairID(nf3));

    const QHash<QUuid, QString> expected{
        {e4->id(), pairID(e4)}, {e5->id(), pairID(e4)}, {nf3->id(), pairID(nf3)}};
    EXPECT_EQ(model.rowIDByNodeID, expected);
    EXPECT_TRUE(model.deepRowIDByNodeID.isEmpty());
}

// A game set up with Black to move opens with a pair holding only Black's move,
// numbered from the position, not from 1.
TEST(MoveListRowModel, GameStartingWithBlackToMove) {
    Tree tree("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12");
    const auto e5 = tree.add(tree.root, "e5");
    const auto c5 = tree.add(tree.root, "c5");
    const auto nf3 = tree.add(e5, "Nf3");
    const auto nc6 = tree.add(nf3, "Nc6");

    const auto model = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    ASSERT_EQ(model.rows.size(), 3u);
    expectPair(model.rows[0], 12, nullptr, e5, false);
    EXPECT_EQ(model.rows[0].id(), pairID(e5));
    // The alternative to Black's first move sits right after that pair, and the row after it still
    // has its alt flag flipped, as if the crossroads were not there.
    const auto& c = expectCrossroads(model.rows[1], e5);
    ASSERT_EQ(c.options.size(), 1u);
    EXPECT_EQ(c.options[0].root, c5);
    expectPair(model.rows[2], 13, nf3, nc6, true);
}

TEST(MoveListRowModel, CrossroadsByDisplayMode) {
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    const auto e5 = tree.add(e4, "e5");
    const auto nf3 = tree.add(e5, "Nf3");
    const auto c5 = tree.add(e4, "c5");
    const auto c5nf3 = tree.add(c5, "Nf3");

    // Both modes give the same rows here because the variation has no branches of its own;
    // NestedCrossroads shows where they part.
    for (VariationDisplayMode mode : {VariationDisplayMode::all, VariationDisplayMode::principal}) {
        SCOPED_TRACE(VariationDisplayModeInfo::rawValue(mode).toStdString());
        const auto model = MoveListRowModel::build(tree.root, mode, nullptr);
        ASSERT_EQ(model.rows.size(), 3u);
        expectPair(model.rows[0], 1, e4, e5, false);
        const auto& c = expectCrossroads(model.rows[1], e5);
        EXPECT_EQ(c.depth, 1);
        EXPECT_FALSE(c.replacedLoss.has_value());
        ASSERT_EQ(c.options.size(), 1u);
        EXPECT_EQ(c.options[0].letter, "A");
        EXPECT_EQ(c.options[0].root, c5);
        // An option carries its whole line, starting with the alternative itself and following
        // first children.
        EXPECT_EQ(c.options[0].moves, (std::vector<MoveNode::Ptr>{c5, c5nf3}));
        EXPECT_TRUE(c.options[0].subCrossroads.empty());
        EXPECT_FALSE(c.options[0].loss.has_value());
        // The pair after a crossroads keeps alternating.
        expectPair(model.rows[2], 2, nf3, nullptr, true);

        EXPECT_EQ(model.rowIDByNodeID.value(c5->id()), crossID(e5));
        EXPECT_EQ(model.rowIDByNodeID.value(c5nf3->id()), crossID(e5));
        // Variation nodes appear in both maps, with equal values here since there is only one
        // level. A main-line node such as e5 is in the first map alone.
        EXPECT_EQ(model.deepRowIDByNodeID.value(c5nf3->id()), crossID(e5));
        EXPECT_EQ(model.rowIDByNodeID.value(e5->id()), pairID(e4));
        EXPECT_FALSE(model.deepRowIDByNodeID.contains(e5->id()));
    }

    // With variations hidden, their nodes have no row, so looking one up finds nothing rather than
    // the nearest pair.
    const auto plain = MoveListRowModel::build(tree.root, VariationDisplayMode::none, nullptr);
    ASSERT_EQ(plain.rows.size(), 2u);
    expectPair(plain.rows[0], 1, e4, e5, false);
    expectPair(plain.rows[1], 2, nf3, nullptr, true);
    EXPECT_FALSE(plain.rowIDByNodeID.contains(c5->id()));
    EXPECT_TRUE(plain.deepRowIDByNodeID.isEmpty());
}

// White's alternatives come before Black's, for a completed pair and for a
// White move left without a reply, whether it ends the line or not.
TEST(MoveListRowModel, CrossroadsOrderAroundPairs) {
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    const auto d4 = tree.add(tree.root, "d4");
    const auto e5 = tree.add(e4, "e5");
    const auto c5 = tree.add(e4, "c5");
    const auto nf3 = tree.add(e5, "Nf3");
    const auto bc4 = tree.add(e5, "Bc4");

    const auto model = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    ASSERT_EQ(model.rows.size(), 5u);
    expectPair(model.rows[0], 1, e4, e5, false);
    EXPECT_EQ(expectCrossroads(model.rows[1], e4).options.at(0).root, d4);
    EXPECT_EQ(expectCrossroads(model.rows[2], e5).options.at(0).root, c5);
    expectPair(model.rows[3], 2, nf3, nullptr, true);
    // Bc4 replaces a White move that ends the line without a reply; its crossroads must still
    // follow as the last row.
    EXPECT_EQ(expectCrossroads(model.rows[4], nf3).options.at(0).root, bc4);
}

TEST(MoveListRowModel, NestedCrossroads) {
    // 1.e4 e5 (1...c5 2.Nf3 (2.c3 d5 (2...Nf6)) d6) 2.Nf3
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    const auto e5 = tree.add(e4, "e5");
    tree.add(e5, "Nf3");
    const auto c5 = tree.add(e4, "c5");
    const auto c5nf3 = tree.add(c5, "Nf3");
    const auto d6 = tree.add(c5nf3, "d6");
    const auto c3 = tree.add(c5, "c3");
    const auto d5 = tree.add(c3, "d5");
    const auto nf6 = tree.add(c3, "Nf6");

    const auto all = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    ASSERT_EQ(all.rows.size(), 3u);
    const auto& top = expectCrossroads(all.rows[1], e5);
    ASSERT_EQ(top.options.size(), 1u);
    const auto& option = top.options[0];
    // The option follows c5's first children, Nf3 then d6. The c3 branch is not part of this line
    // and shows up as a nested crossroads instead.
    EXPECT_EQ(option.moves, (std::vector<MoveNode::Ptr>{c5, c5nf3, d6}));
    ASSERT_EQ(option.subCrossroads.size(), 1u);
    const auto& nested = option.subCrossroads[0];
    // c3 is the alternative to Nf3, so the nested crossroads is keyed by Nf3 and sits one level
    // deeper.
    EXPECT_EQ(nested.replaced, c5nf3);
    EXPECT_EQ(nested.depth, 2);
    ASSERT_EQ(nested.options.size(), 1u);
    EXPECT_EQ(nested.options[0].letter, "A");
    EXPECT_EQ(nested.options[0].moves, (std::vector<MoveNode::Ptr>{c3, d5}));
    ASSERT_EQ(nested.options[0].subCrossroads.size(), 1u);
    EXPECT_EQ(nested.options[0].subCrossroads[0].replaced, d5);
    EXPECT_EQ(nested.options[0].subCrossroads[0].depth, 3);
    // Counts through all levels: the crossroads at Nf3 plus the one at d5 inside it.
    EXPECT_EQ(option.subCrossroadsCount(), 2);
    EXPECT_EQ(MoveListRowModel::crossroadsRowID(nested), crossID(c5nf3));

    // Top-level map: the crossroads row; deep map: the innermost crossroads.
    for (const auto& node : {c5, c5nf3, d6, c3, d5, nf6})
        EXPECT_EQ(all.rowIDByNodeID.value(node->id()), crossID(e5));
    EXPECT_EQ(all.deepRowIDByNodeID.value(c5->id()), crossID(e5));
    EXPECT_EQ(all.deepRowIDByNodeID.value(d6->id()), crossID(e5));
    // Being an option of a crossroads places a node in it: c3 and d5 belong to the one replacing
    // Nf3, while Nf6, an option against d5, goes one level further down.
    EXPECT_EQ(all.deepRowIDByNodeID.value(c3->id()), crossID(c5nf3));
    EXPECT_EQ(all.deepRowIDByNodeID.value(d5->id()), crossID(c5nf3));
    EXPECT_EQ(all.deepRowIDByNodeID.value(nf6->id()), crossID(d5));

    // This mode stops at depth 1. The top option is still built, but the branch at c3, which would
    // be depth 2, is dropped.
    const auto principal = MoveListRowModel::build(tree.root, VariationDisplayMode::principal, nullptr);
    const auto& flat = expectCrossroads(principal.rows.at(1), e5);
    EXPECT_TRUE(flat.options.at(0).subCrossroads.empty());
    EXPECT_EQ(flat.options.at(0).subCrossroadsCount(), 0);
    // Without a nested row, a nested line's nodes are not shown at all.
    EXPECT_FALSE(principal.rowIDByNodeID.contains(c3->id()));
    EXPECT_EQ(principal.deepRowIDByNodeID.value(d6->id()), crossID(e5));
}

TEST(MoveListRowModel, CrossroadsNeedsASibling) {
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    // The root has no parent and e4 has no sibling yet, so neither has anything to offer as an
    // alternative.
    EXPECT_FALSE(MoveListRowModel::crossroads(tree.root, 1, VariationDisplayMode::all, nullptr));
    EXPECT_FALSE(MoveListRowModel::crossroads(e4, 1, VariationDisplayMode::all, nullptr));

    const auto d4 = tree.add(tree.root, "d4");
    // The node asked about need not be the first child: for d4 the remaining sibling e4 becomes
    // the option. The depth is stored as passed in, here 4.
    const auto c = MoveListRowModel::crossroads(d4, 4, VariationDisplayMode::all, nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->depth, 4);
    EXPECT_EQ(c->options.at(0).root, e4);
    // The line includes its starting node and then follows first children, so d4 is left out.
    EXPECT_EQ(MoveListRowModel::line(tree.root), (std::vector<MoveNode::Ptr>{tree.root, e4}));
}

// The index is zero-based and held at Z, so letters stop being unique from the 27th option on;
// they serve as labels, not as keys.
TEST(MoveListRowModel, Letters) {
    const std::vector<std::pair<std::int64_t, const char*>> cases = {{0, "A"},  {1, "B"},  {24, "Y"},
                                                                     {25, "Z"}, {26, "Z"}, {1000, "Z"}};
    for (const auto& [index, letter] : cases)
        EXPECT_EQ(MoveListRowModel::letter(index), letter) << index;

    // Twenty-seven alternatives to a queen move: A … Y, then Z twice.
    Tree tree("4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1");
    const auto moves = chess::legalMoves(tree.root->position());
    // One move becomes the main line and 27 become options, so 28 are needed. The check must be
    // fatal because the loop reads that many moves.
    ASSERT_GE(moves.size(), 28);
    for (int i = 0; i < 28; ++i)
        tree.add(tree.root, moves[i]);
    const auto model = MoveListRowModel::build(tree.root, VariationDisplayMode::all, nullptr);
    ASSERT_EQ(model.rows.size(), 2u);
    const auto& c = expectCrossroads(model.rows[1], tree.root->children().front());
    ASSERT_EQ(c.options.size(), 27u);
    QString letters;
    for (const auto& option : c.options)
        letters += option.letter;
    EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZZ");
}

TEST(MoveListRowModel, StudyLosses) {
    Tree tree;
    const auto e4 = tree.add(tree.root, "e4");
    const auto d4 = tree.add(tree.root, "d4");
    const auto c4 = tree.add(tree.root, "c4");
    tree.add(tree.root, "Nf3"); // no verdict

    struct Case {
        std::optional<double> replaced, first, second;
        std::optional<bool> better;
    };
    // The alternative counts as better when the smallest known loss plus 1 is strictly below the
    // replaced move's loss: 3+1 < 4.5 and 8.5+1 < 10 hold. Without a loss for the replaced move,
    // or without one for an option, there is no answer rather than false.
    const std::vector<Case> cases = {
        {4.5, 3, 5, true},
        {4, 3, 5, false}, // 3 + 1 is not less than 4
        {4, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 0, 0, std::nullopt},
        {10, std::nullopt, 8.5, true},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, so a verdict from one case cannot stand in for a missing one
        // in the next.
        StudyTreeAnalysis analysis;
        if (c.replaced)
            analysis.moveVerdicts.insert(e4->id(), {*c.replaced});
        if (c.first)
            analysis.moveVerdicts.insert(d4->id(), {*c.first});
        if (c.second)
            analysis.moveVerdicts.insert(c4->id(), {*c.second});

        const auto model =
            MoveListRowModel::build(tree.root, VariationDisplayMode::all, analysis.lossLookup());
        ASSERT_EQ(model.rows.size(), 2u);
        const auto& x = expectCrossroads(model.rows[1], e4);
        // Options keep the order in which the moves were added: d4, c4, then Nf3, whose loss stays
        // empty throughout.
        ASSERT_EQ(x.options.size(), 3u);
        EXPECT_EQ(x.replacedLoss, c.replaced);
        EXPECT_EQ(x.options[0].loss, c.first);
        EXPECT_EQ(x.options[1].loss, c.second);
        EXPECT_FALSE(x.options[2].loss.has_value());
        EXPECT_EQ(x.studyAlternativeIsBetter(), c.better);
    }
}

// Depth is what sets the modes apart for the builder: 0 makes no crossroads, 1 stops at the first
// level, and the largest int leaves nesting unbounded in practice.
TEST(VariationDisplayMode, RawValuesAndDepths) {
    for (VariationDisplayMode mode : VariationDisplayModeInfo::allCases)
        EXPECT_EQ(VariationDisplayModeInfo::fromRawValue(VariationDisplayModeInfo::rawValue(mode)), mode);
    EXPECT_EQ(VariationDisplayModeInfo::rawValue(VariationDisplayMode::principal), "principal");
    EXPECT_FALSE(VariationDisplayModeInfo::fromRawValue("Principal"));
    EXPECT_EQ(VariationDisplayModeInfo::maxDepth(VariationDisplayMode::all), std::numeric_limits<int>::max());
    EXPECT_EQ(VariationDisplayModeInfo::maxDepth(VariationDisplayMode::principal), 1);
    EXPECT_EQ(VariationDisplayModeInfo::maxDepth(VariationDisplayMode::none), 0);
}

TEST(VariationDisplayMode, StoredSetting) {
    test::ScopedSettings settings;
    // Read before anything is written, so this checks the default.
    EXPECT_EQ(VariationDisplayModeInfo::stored(), VariationDisplayMode::all);

    const std::vector<std::pair<const char*, VariationDisplayMode>> cases = {
        {"principal", VariationDisplayMode::principal},
        {"none", VariationDisplayMode::none},
        {"all", VariationDisplayMode::all},
        {"Principal", VariationDisplayMode::all},
        {"", VariationDisplayMode::all},
    };
    // A stored text that is not an exact raw value, such as one with a capital letter, falls back
    // to the default instead of failing.
    for (const auto& [text, mode] : cases) {
        QSettings().setValue("variationDisplayMode", QString::fromLatin1(text));
        EXPECT_EQ(VariationDisplayModeInfo::stored(), mode) << text;
    }
}
