/*
 * Checks how a study's move tree is turned into verdicts, using made-up engine evaluations.
 * positionsToEvaluate lists the distinct positions that need an evaluation; analyze then walks the
 * same tree, asks a lookup for each key and produces a verdict per move and per line, seen from
 * the study's colour. Evaluations are given for the side to move, so their sign often has to be
 * turned. Most tests fill an EvalTable, in which unset positions count as equal and dropped ones
 * as missing. The rest check outcome bounds, the loss limit and the JSON form.
 */
#include "core/studies/StudyTreeAnalysis.h"

#include "StudyTreeFixtures.h"
#include "core/model/MoveNode.h"
#include "core/util/WinPercent.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

const chess::Color white = chess::Color::white;
const chess::Color black = chess::Color::black;

// Five positions with the root, the last one checkmate with White to move.
const QString foolsMate = QStringLiteral("1. f3 e5 2. g4 Qh4# *");
// White to move; 1. Qf7 stalemates the king on h8.
const QString stalemateStart = QStringLiteral("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");

// One expected row: the moves from the root, how deeply variations are nested there, and the
// half-moves played from the root.
struct Listed {
    QStringList path;
    int variationDepth;
    std::int64_t ply;
};

} // namespace

TEST(StudyTreeAnalysis, MoveVerdictByNodeID) {
    const auto root = MoveNode::makeRoot(chess::Position::standard());
    // The same position as root but another node, so a lookup by position would wrongly find a
    // verdict for it.
    const auto other = MoveNode::makeRoot(chess::Position::standard());
    StudyTreeAnalysis analysis;
    EXPECT_FALSE(analysis.moveVerdict(*root));

    analysis.moveVerdicts.insert(root->id(), StudyMoveVerdict{2.5});
    ASSERT_TRUE(analysis.moveVerdict(*root));
    EXPECT_DOUBLE_EQ(analysis.moveVerdict(*root)->loss, 2.5);
    EXPECT_FALSE(analysis.moveVerdict(*other));
}

TEST(StudyTreeAnalyzer, ListsTheMainLineByPlyThenEachVariationLevel) {
    const auto study = studyOf(QStringLiteral("1. e4 e5 (1... c5 2. Nf3 (2. c3 d5)) 2. Nf3 Nc6 *"));
    // The whole main line comes first, then the variations by depth. Ply restarts with each level:
    // c5 is at 2, as an alternative to e5, although it follows a position at ply 4.
    const std::vector<Listed> expected = {
        {{}, 0, 0},
        {{"e4"}, 0, 1},
        {{"e4", "e5"}, 0, 2},
        {{"e4", "e5", "Nf3"}, 0, 3},
        {{"e4", "e5", "Nf3", "Nc6"}, 0, 4},
        {{"e4", "c5"}, 1, 2},
        {{"e4", "c5", "Nf3"}, 1, 3},
        {{"e4", "c5", "c3"}, 2, 3},
        {{"e4", "c5", "c3", "d5"}, 2, 4},
    };
    const auto listed = StudyTreeAnalyzer::positionsToEvaluate(*study->root());
    // The sizes must match before the loop, which indexes listed by the expected rows.
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path.join(' ').toStdString());
        const auto node = nodeAt(*study, expected[i].path);
        EXPECT_EQ(listed[i].key, keyAt(*study, expected[i].path));
        EXPECT_EQ(listed[i].position, node->position());
        EXPECT_EQ(listed[i].variationDepth, expected[i].variationDepth);
        EXPECT_EQ(listed[i].ply, expected[i].ply);
    }
}

TEST(StudyTreeAnalyzer, ListsATranspositionOncePerHalfMoveClock) {
    // Three knight moves either way: the same position with the same clock.
    const auto sameClock = studyOf(QStringLiteral("1. Nf3 (1. Nc3 Nf6 2. Nf3) 1... Nf6 2. Nc3 *"));
    const QString mainKey = keyAt(*sameClock, {"Nf3", "Nf6", "Nc3"});
    ASSERT_EQ(keyAt(*sameClock, {"Nc3", "Nf6", "Nf3"}), mainKey);
    const auto once = StudyTreeAnalyzer::positionsToEvaluate(*sameClock->root());
    // Root, three main-line moves and three variation moves make 7 nodes; the shared final
    // position is listed once, leaving 6.
    ASSERT_EQ(once.size(), 6u);
    const auto listedAt =
        std::find_if(once.begin(), once.end(), [&](const auto& p) { return p.key == mainKey; });
    ASSERT_NE(listedAt, once.end());
    EXPECT_EQ(listedAt->variationDepth, 0) << "listed at its first node in walk order";

    // Both nodes' verdicts read the one evaluation, counted once.
    EvalTable table;
    table.set(mainKey, 40.0);
    const auto analysis = StudyTreeAnalyzer::analyze(*sameClock->root(), white, 13, table.lookup());
    EXPECT_EQ(analysis.evaluatedPositions, 6);
    const auto viaMain = analysis.moveVerdict(*nodeAt(*sameClock, {"Nf3", "Nf6", "Nc3"}));
    const auto viaVariation = analysis.moveVerdict(*nodeAt(*sameClock, {"Nc3", "Nf6", "Nf3"}));
    ASSERT_TRUE(viaMain && viaVariation);
    // Black is to move after 2. Nc3, so 40 for Black reads as -40 for White.
    EXPECT_EQ(viaMain->evalForStudyColor, (EvalPOV{-40.0, std::nullopt}));
    EXPECT_EQ(viaVariation->evalForStudyColor, viaMain->evalForStudyColor);

    // A pawn move last on one side: the same placement, another clock.
    const auto otherClock = studyOf(QStringLiteral("1. Nf3 (1. d4 d5 2. Nf3) 1... d5 2. d4 *"));
    // After 2. d4 the clock is 0, but after 2. Nf3 it is 1. The clock is part of the key, so all 7
    // nodes stay separate.
    EXPECT_NE(keyAt(*otherClock, {"Nf3", "d5", "d4"}), keyAt(*otherClock, {"d4", "d5", "Nf3"}));
    EXPECT_EQ(StudyTreeAnalyzer::positionsToEvaluate(*otherClock->root()).size(), 7u);
}

TEST(StudyTreeAnalyzer, NeverListsMateOrStalemate) {
    const auto mated = studyOf(foolsMate);
    const auto listed = StudyTreeAnalyzer::positionsToEvaluate(*mated->root());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed.back().key, keyAt(*mated, {"f3", "e5", "g4"}));

    const auto stalemate = studyOf(QStringLiteral("1. Qf7 *"), stalemateStart);
    // Only the root is listed, since 1. Qf7 ends the game.
    EXPECT_EQ(StudyTreeAnalyzer::positionsToEvaluate(*stalemate->root()).size(), 1u);

    // The final position of the mate above used as a root: nothing is left to evaluate.
    const auto fromMate = studyOf(
        QStringLiteral("*"), QStringLiteral("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"));
    EXPECT_TRUE(StudyTreeAnalyzer::positionsToEvaluate(*fromMate->root()).empty());

    // The evaluation is for the side to move, here the mated one, hence -1. The last field marks a
    // finished game; stalemate gives a score of 0 instead of a mate.
    EXPECT_EQ(StudyTreeAnalyzer::terminalEvaluation(fromMate->root()->position()),
              (EvalPOV{std::nullopt, -1, true}));
    EXPECT_EQ(StudyTreeAnalyzer::terminalEvaluation(nodeAt(*stalemate, {"Qf7"})->position()),
              (EvalPOV{0.0, std::nullopt, true}));
    EXPECT_FALSE(StudyTreeAnalyzer::terminalEvaluation(chess::Position::standard()));
}

TEST(StudyTreeAnalyzer, ARootWithoutMovesIsListedButNeverLookedUp) {
    const auto study = studyOf(QStringLiteral("*"));
    EXPECT_EQ(StudyTreeAnalyzer::positionsToEvaluate(*study->root()).size(), 1u);
    int asked = 0;
    // Counts its calls: without a move there is no verdict to compute, so analyze asks for
    // nothing. The result is empty and yet complete, as no position is missing.
    const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), white, 13, [&](const QString&) {
        ++asked;
        return std::optional(StudyPositionEval{0.0, std::nullopt, 13});
    });
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(analysis.isEmpty());
    EXPECT_TRUE(analysis.isComplete());
    EXPECT_EQ(analysis.evaluatedPositions, 0);
    EXPECT_EQ(analysis.depth, 13);
}

TEST(StudyTreeAnalyzer, AMateInOneWinsForTheMatingColourAndLosesForTheOther) {
    const auto study = studyOf(foolsMate);
    EvalTable table;
    // Positive for the side to move. The other positions stay equal, so 2. g4 takes White from 50
    // % to 0 %.
    table.set(keyAt(*study, {"f3", "e5", "g4"}), std::nullopt, 1); // Black to move mates in one
    const auto leaf = nodeAt(*study, {"f3", "e5", "g4", "Qh4#"});
    const auto g4 = nodeAt(*study, {"f3", "e5", "g4"});

    // The same tree and table for both colours: mover and loss must not change, only whose loss it
    // is and how the line ends.
    for (const chess::Color studyColor : {black, white}) {
        SCOPED_TRACE(studyColor == black ? "for Black" : "for White");
        const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), studyColor, 13, table.lookup());
        const auto mating = analysis.moveVerdict(*leaf);
        ASSERT_TRUE(mating);
        EXPECT_EQ(mating->mover, black);
        EXPECT_EQ(mating->isStudySide, studyColor == black);
        // Black stood at 100 % before the mate and stands at 100 % after it.
        EXPECT_DOUBLE_EQ(mating->loss, 0.0);
        const auto line = analysis.lineVerdict(*leaf);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->plyCount, 4);
        if (studyColor == black) {
            EXPECT_EQ(line->outcome, StudyLineOutcome::winning);
            EXPECT_DOUBLE_EQ(line->finalWinPercent, 100.0);
            // The mated side has -1; turned to Black this becomes 1.
            EXPECT_EQ(line->finalEval, (EvalPOV{std::nullopt, 1, true}));
            // White's 2. g4 threw away an equal game.
            EXPECT_DOUBLE_EQ(line->worstOpponentLoss, 50.0);
            EXPECT_EQ(line->worstOpponentNodeID, g4->id());
            EXPECT_TRUE(line->punishesOpponent());
        } else {
            EXPECT_EQ(line->outcome, StudyLineOutcome::losing);
            EXPECT_DOUBLE_EQ(line->finalWinPercent, 0.0);
            EXPECT_EQ(line->worstOwnNodeID, g4->id());
            // The 50 points lost by 2. g4 are now the study side's own, so the line is condemned
            // at its leaf.
            EXPECT_EQ(analysis.condemnedLeafIDs(), QSet<QUuid>{leaf->id()});
        }
        // The mated position is never looked up: four keys, all found.
        EXPECT_EQ(analysis.evaluatedPositions, 4);
        EXPECT_EQ(analysis.missingPositions, 0);
    }
}

TEST(StudyTreeAnalyzer, AStalemateLeafIsEqual) {
    const auto study = studyOf(QStringLiteral("1. Qf7 *"), stalemateStart);
    EvalTable table;
    // White to move stands far ahead at the root, so the stalemate costs everything above 50 %.
    table.set(keyAt(*study, {}), 900.0);
    const auto leaf = nodeAt(*study, {"Qf7"});
    const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), white, 13, table.lookup());
    const auto line = analysis.lineVerdict(*leaf);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->finalEval, (EvalPOV{0.0, std::nullopt, true}));
    EXPECT_EQ(line->outcome, StudyLineOutcome::equal);
    EXPECT_DOUBLE_EQ(line->finalWinPercent, 50.0);
    EXPECT_DOUBLE_EQ(analysis.moveVerdict(*leaf)->loss, WinPercent::fromCentipawns(900.0) - 50.0);
}

TEST(StudyTreeAnalyzer, OutcomeBounds) {
    // Each lower bound belongs to the better class, so the bounds are not symmetric: 50 is already
    // better while -50 is still equal, and 150 is winning while -150 is only worse. A mate score
    // outranks centipawns, mate 0 means the side is already mated, and no score at all counts as
    // equal.
    const std::vector<std::tuple<std::optional<double>, std::optional<int>, StudyLineOutcome>> cases = {
        {150.0, std::nullopt, StudyLineOutcome::winning},
        {149.0, std::nullopt, StudyLineOutcome::better},
        {50.0, std::nullopt, StudyLineOutcome::better},
        {49.0, std::nullopt, StudyLineOutcome::equal},
        {-50.0, std::nullopt, StudyLineOutcome::equal},
        {-51.0, std::nullopt, StudyLineOutcome::worse},
        {-150.0, std::nullopt, StudyLineOutcome::worse},
        {-151.0, std::nullopt, StudyLineOutcome::losing},
        {std::nullopt, 0, StudyLineOutcome::losing},
        {std::nullopt, 3, StudyLineOutcome::winning},
        {9999.0, -2, StudyLineOutcome::losing},
        {std::nullopt, std::nullopt, StudyLineOutcome::equal},
    };
    for (const auto& [cp, mate, outcome] : cases) {
        // The value -1e9 only labels the trace of cases without centipawns.
        SCOPED_TRACE(cp ? *cp : -1e9);
        EXPECT_EQ(studyLineOutcome(EvalPOV{cp, mate}), outcome);
    }

    // A leaf's evaluation is for its side to move (Black after 1. e4): turned to the study colour.
    const auto study = studyOf(QStringLiteral("1. e4 *"));
    EvalTable table;
    // Black is to move at -150. For White that is 150, exactly the bound for winning; for Black it
    // stays -150, which is worse but not yet losing.
    table.set(keyAt(*study, {"e4"}), -150.0);
    const auto leaf = nodeAt(*study, {"e4"});
    EXPECT_EQ(
        StudyTreeAnalyzer::analyze(*study->root(), white, 13, table.lookup()).lineVerdict(*leaf)->outcome,
        StudyLineOutcome::winning);
    EXPECT_EQ(
        StudyTreeAnalyzer::analyze(*study->root(), black, 13, table.lookup()).lineVerdict(*leaf)->outcome,
        StudyLineOutcome::worse);

    // Every outcome must survive the trip through its text form, which is matched with its case:
    // "Winning" is refused.
    for (const StudyLineOutcome outcome : allStudyLineOutcomes)
        EXPECT_EQ(studyLineOutcomeFromRawValue(rawValue(outcome)), outcome);
    EXPECT_EQ(rawValue(StudyLineOutcome::worse), QStringLiteral("worse"));
    EXPECT_FALSE(studyLineOutcomeFromRawValue(u"Winning"));
}

TEST(StudyTreeAnalyzer, AnEqualWorstLossKeepsTheShallowerNode) {
    // Each side loses the same twice: 1. e4 and 2. Nf3 for White, 1... e5 and 2... Nc6 for Black.
    const auto study = studyOf(QStringLiteral("1. e4 e5 2. Nf3 Nc6 *"));
    EvalTable table;
    // Black at 100 puts White at -100, and the unset position after each reply is equal again.
    // White thus loses the same share on both moves, and Black gives the same share back twice.
    table.set(keyAt(*study, {"e4"}), 100.0);
    table.set(keyAt(*study, {"e4", "e5", "Nf3"}), 100.0);
    const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), white, 13, table.lookup());
    const auto line = analysis.lineVerdict(*nodeAt(*study, {"e4", "e5", "Nf3", "Nc6"}));
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->worstOwnLoss, 50.0 - WinPercent::fromCentipawns(-100.0));
    // Compared exactly, not approximately: the tie has to be a real one for the choice of node to
    // mean anything.
    EXPECT_EQ(analysis.moveVerdict(*nodeAt(*study, {"e4", "e5", "Nf3"}))->loss, line->worstOwnLoss);
    EXPECT_EQ(line->worstOwnNodeID, nodeAt(*study, {"e4"})->id());
    EXPECT_EQ(line->worstOpponentNodeID, nodeAt(*study, {"e4", "e5"})->id());
    // The loss stays below the limit of 15, so having a worst node does not condemn the line by
    // itself.
    EXPECT_TRUE(line->isOwnSideSound());
    EXPECT_TRUE(analysis.condemnedLeafIDs().isEmpty());
}

TEST(StudyTreeAnalyzer, SiblingBranchesNeverSeeEachOthersLosses) {
    const auto study = studyOf(QStringLiteral("1. e4 e5 (1... c5) *"));
    EvalTable table;
    // White is to move at 300, so Black falls from 50 % to the win chance of -300.
    table.set(keyAt(*study, {"e4", "e5"}), 300.0); // 1... e5 blunders
    const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), white, 13, table.lookup());
    const auto e5 = nodeAt(*study, {"e4", "e5"});
    const auto blundered = analysis.lineVerdict(*e5);
    const auto sibling = analysis.lineVerdict(*nodeAt(*study, {"e4", "c5"}));
    ASSERT_TRUE(blundered && sibling);
    EXPECT_DOUBLE_EQ(blundered->worstOpponentLoss, 50.0 - WinPercent::fromCentipawns(-300.0));
    EXPECT_EQ(blundered->worstOpponentNodeID, e5->id());
    EXPECT_FALSE(analysis.moveVerdict(*e5)->isStudySide);
    // The running worst loss belongs to one path. If it were carried over after 1... e5 was
    // visited, this sibling would inherit that blunder.
    EXPECT_DOUBLE_EQ(sibling->worstOpponentLoss, 0.0);
    EXPECT_FALSE(sibling->worstOpponentNodeID);
    EXPECT_FALSE(sibling->worstOwnNodeID) << "a loss of 0 never sets a worst node";
}

TEST(StudyTreeAnalyzer, AMissingEvaluationCostsTheVerdictsThatNeedIt) {
    const auto study = studyOf(QStringLiteral("1. e4 e5 *"));
    const auto e4 = nodeAt(*study, {"e4"});
    const auto e5 = nodeAt(*study, {"e4", "e5"});

    EvalTable noParent;
    // A move needs the evaluations before and after it, so 1. e4 loses its verdict with the root.
    // The line needs its leaf's evaluation and keeps its verdict.
    noParent.drop(keyAt(*study, {}));
    const auto first = StudyTreeAnalyzer::analyze(*study->root(), white, 13, noParent.lookup());
    EXPECT_FALSE(first.moveVerdict(*e4));
    EXPECT_TRUE(first.moveVerdict(*e5));
    EXPECT_TRUE(first.lineVerdict(*e5));
    EXPECT_EQ(first.evaluatedPositions, 2) << "the move's own position still counts";
    EXPECT_EQ(first.missingPositions, 1);
    EXPECT_FALSE(first.isComplete());

    EvalTable noLeaf;
    // Without the leaf's evaluation both the last move and the line go without a verdict, while 1.
    // e4 keeps its own.
    noLeaf.drop(keyAt(*study, {"e4", "e5"}));
    const auto second = StudyTreeAnalyzer::analyze(*study->root(), white, 13, noLeaf.lookup());
    EXPECT_TRUE(second.moveVerdict(*e4));
    EXPECT_FALSE(second.moveVerdict(*e5));
    EXPECT_FALSE(second.lineVerdict(*e5));
    EXPECT_EQ(second.missingPositions, 1) << "asked twice, counted once";
    EXPECT_EQ(second.evaluatedPositions, 2);
}

TEST(StudyTreeAnalysis, ALossOfFifteenCondemnsTheLine) {
    StudyTreeAnalysis analysis;
    // The limit is inclusive: 15.0 condemns and 14.99 does not.
    const std::vector<std::pair<double, bool>> cases = {
        {15.0, true}, {14.99, false}, {40.0, true}, {0.0, false}};
    QSet<QUuid> condemned;
    for (const auto& [loss, isCondemned] : cases) {
        StudyLineVerdict verdict;
        verdict.leafID = QUuid::createUuid();
        // Both sides get the same loss, so one value tests the two predicates, which answer in
        // opposite ways: 15 makes the own side unsound and the opponent punished.
        verdict.worstOwnLoss = loss;
        verdict.worstOpponentLoss = loss;
        EXPECT_EQ(verdict.isOwnSideSound(), !isCondemned) << loss;
        EXPECT_EQ(verdict.punishesOpponent(), isCondemned) << loss;
        analysis.lineVerdicts.insert(verdict.leafID, verdict);
        if (isCondemned)
            condemned.insert(verdict.leafID);
    }
    // Only the study side's own loss condemns a leaf, and the set holds exactly the lines at 15 or
    // more.
    EXPECT_EQ(analysis.condemnedLeafIDs(), condemned);
}

TEST(StudyPositionEval, JSONLeavesAbsentScoresOut) {
    const StudyPositionEval centipawns{12.5, std::nullopt, 13};
    // An absent score leaves its key out instead of writing null, and reading it back gives an
    // absent score again.
    EXPECT_EQ(centipawns.toJson(), (QJsonObject{{"cp", 12.5}, {"depth", 13}}));
    const StudyPositionEval mate{std::nullopt, -3, 18};
    EXPECT_EQ(mate.toJson(), (QJsonObject{{"mate", -3}, {"depth", 18}}));
    for (const auto& eval : {centipawns, mate})
        EXPECT_EQ(StudyPositionEval::fromJson(eval.toJson()), eval);
    EXPECT_FALSE(StudyPositionEval::fromJson(QJsonObject{{"cp", 1.0}})) << "depth is required";
    // A fractional mate is refused outright, not rounded to 1.
    EXPECT_FALSE(StudyPositionEval::fromJson(QJsonObject{{"mate", 1.5}, {"depth", 3}}));
}
