/*
 * Checks how a finished analysis is summed up for each side. Annotated moves and their ply
 * numbers, both keyed by move id, go into the result together with the position's origin, which
 * decides whose move each ply is. The tests then read the counts by classification, the accuracies
 * and the plies of one class and side.
 */
#include "core/analysisstore/AnalysisResult.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

MoveAnnotation annotation(MoveClassification classification, double accuracy) {
    MoveAnnotation a;
    a.classification = classification;
    a.accuracy = accuracy;
    return a;
}

TEST(AnalysisResult, SidesFollowTheOriginAndUnpliedMovesCountNowhere) {
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid unplied = QUuid::createUuid();
    // The third move has an annotation but no entry in the ply table, so it belongs to neither
    // side. Counted by mistake, it would show as a second blunder.
    const QHash<QUuid, MoveAnnotation> annotations{{first, annotation(MoveClassification::book, 5)},
                                                   {second, annotation(MoveClassification::blunder, 90)},
                                                   {unplied, annotation(MoveClassification::blunder, 90)}};
    const QHash<QUuid, int> plies{{first, 1}, {second, 2}};

    // From the standard origin odd plies are White's and even ones Black's: the book move on ply 1
    // goes to White, the blunder on ply 2 to Black.
    const AnalysisResult standard(annotations, plies, {50, 50, 50}, DocumentPly::Origin::standard());
    EXPECT_EQ(standard.whiteCounts, (std::map<MoveClassification, int>{{MoveClassification::book, 1}}));
    EXPECT_EQ(standard.blackCounts, (std::map<MoveClassification, int>{{MoveClassification::blunder, 1}}));
    // White's single move has an accuracy of 5, yet the side's figure does not go below 20.
    EXPECT_DOUBLE_EQ(standard.whiteAccuracy, 20) << "raised to the floor";
    EXPECT_EQ(standard.plies(MoveClassification::blunder, chess::Color::black), std::vector<int>{2});

    // Black to move at move 12: ply 1 is Black's.
    const AnalysisResult blackFirst(annotations, plies, {50, 50, 50},
                                    DocumentPly::Origin(chess::Color::black, 12), ECOEntry{"A00", "x"});
    EXPECT_EQ(blackFirst.blackCounts, (std::map<MoveClassification, int>{{MoveClassification::book, 1}}));
    // The same blunder on ply 2 is now White's.
    EXPECT_EQ(blackFirst.plies(MoveClassification::blunder, chess::Color::white), std::vector<int>{2});
    EXPECT_EQ(blackFirst.openingECO->code, QStringLiteral("A00"));

    EXPECT_TRUE(AnalysisResult::empty().plies(MoveClassification::best, chess::Color::white).empty());
    const AnalysisResult none({}, {}, {}, DocumentPly::Origin::standard());
    // A side without moves gets 0, not the floor of 20.
    EXPECT_EQ(none.whiteAccuracy, 0);
    EXPECT_TRUE(none.blackCounts.empty());
}

} // namespace
