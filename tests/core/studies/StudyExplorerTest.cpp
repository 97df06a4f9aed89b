/*
 * Checks how the moves played from one position are counted over several studies, each study
 * counting once per move, with the most played move first and the names of its studies beside it.
 */
#include "StudyTreeFixtures.h"
#include "core/model/GameDocument.h"
#include "core/studies/StudyExplorerProjection.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::RepertoireProjection;
using test::studyOf;

namespace {

const QString start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(StudyExplorer, CountsEachStudysContinuationsMostPlayedFirst) {
    const std::vector<StudyDocument> studies{{"A", studyOf("1. d4 d5 *")},
                                             {"B", studyOf("1. e4 e5 *")},
                                             {"C", studyOf("1. e4 (1. c4) 1... c5 *")}};
    // The total counts studies, not moves: C contributes both e4 and c4, so the move counts add up
    // to 4 while the total is 3.
    EXPECT_EQ(studyExplorer(start, studies),
              (StudyExplorerResult{3, {{"e4", 2, {"B", "C"}}, {"d4", 1, {"A"}}, {"c4", 1, {"C"}}}}));

    const std::vector<StudyDocument> oneEach{{"A", studyOf("1. d4 *")}, {"B", studyOf("1. e4 *")}};
    EXPECT_EQ(studyExplorer(start, oneEach), (StudyExplorerResult{2, {{"d4", 1, {"A"}}, {"e4", 1, {"B"}}}}))
        << "ties keep the first met first";
}

TEST(StudyExplorer, ALeafIsNoContinuationAndMoveCountersDoNotMatter) {
    const std::vector<StudyDocument> studies{{"A", studyOf("1. e4 *")}, {"B", studyOf("1. e4 e5 *")}};
    // Same position with other counters, 7 and 31. A ends here and adds nothing, so the total is
    // 1.
    const QString afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 7 31";
    EXPECT_EQ(studyExplorer(afterE4, studies), (StudyExplorerResult{1, {{"e5", 1, {"B"}}}}));
    EXPECT_EQ(studyExplorer(start, {}), StudyExplorerResult{});
    EXPECT_EQ(studyExplorer("8/8/8/8/8/8/8/K6k w - - 0 1", studies), StudyExplorerResult{});
}

TEST(StudyExplorer, FromHitsCountsAStudyOncePerMove) {
    const std::vector<std::pair<QString, QString>> hits{{"A", "d4"}, {"B", "e4"}, {"A", "d4"},
                                                        {"C", "e4"}, {"A", "e4"}, {"D", "Nf3"}};
    // A's repeated d4 counts once. e4 comes from B, C and A, named in the order of their hits, and
    // the total is the four distinct studies.
    EXPECT_EQ(studyExplorerFromHits(hits),
              (StudyExplorerResult{4, {{"e4", 3, {"B", "C", "A"}}, {"d4", 1, {"A"}}, {"Nf3", 1, {"D"}}}}));
    EXPECT_EQ(studyExplorerFromHits({}), StudyExplorerResult{});
}

} // namespace
