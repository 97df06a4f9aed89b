/*
 * Checks the figures computed for a study from its drill records and its move tree. Each test
 * parses a small PGN, stores hit and miss counts under position keys through drills.update, then
 * compares what drills.stats finds while matching those keys to the tree. Totals, weak branches
 * and priority positions count only positions the tree reaches, whereas recent activity counts
 * records by date whether or not they are in the tree. The clock is fixed, so the days are the
 * same on every run.
 */
#include "StudyTreeFixtures.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace corvane;
using test::nodeAt;
using test::studyOf;
using Stats = RepertoirePerformance::StudyStats;

namespace {

class StudyStatisticsTest : public testing::Test {
  protected:
    // Runs once before the suite's tests; tzset makes the C library take up the new TZ. The fixed
    // time, 12:00 UTC on 1 March, is 13:00 in Paris, far enough from midnight for an hour's shift
    // to stay on the same day.
    static void SetUpTestSuite() {
        // Days are counted in the local calendar.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    // Stores the record under the position, not the node, so it applies to every node that reaches
    // the same position. An earlier record for that position is replaced.
    void set(const GameDocument& document, const QStringList& sans, PositionStats stats) {
        drills.update(study, [&](StudyDrillState& state) {
            state.positions[RepertoirePerformance::positionKey(nodeAt(document, sans)->position())] = stats;
        });
    }
    // The box is constant and comes back as the last number of each expected PositionSummary.
    static PositionStats attempts(std::int64_t hits, std::int64_t misses) {
        return {.hits = hits, .misses = misses, .box = 2};
    }

    test::TempDir dir;
    // Declared before drills, whose clock lambda reads it.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    RepertoirePerformance drills{dir.path(), [this] { return now; }};
    const QUuid study = QUuid::createUuid();
};

TEST_F(StudyStatisticsTest, AStudyWithoutDrillStateIsAllZeros) {
    const Stats stats = drills.stats(study, *studyOf("1. e4 e5 *"));
    EXPECT_EQ(stats, Stats{});
    // Seven entries are there even without records, one for each day.
    EXPECT_EQ(stats.recentActivity, std::vector<int>(7, 0));
}

TEST_F(StudyStatisticsTest, ListsTheMostMissedPositionsOfThreeAttemptsOrMore) {
    const auto document = studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    set(*document, {"e4", "e5"}, attempts(3, 1));               // 1/4
    set(*document, {"e4"}, attempts(1, 2));                     // 2/3
    set(*document, {"e4", "e5", "Nf3"}, attempts(0, 2));        // two attempts only
    set(*document, {"e4", "e5", "Nf3", "Nc6"}, attempts(3, 0)); // never missed
    const Stats stats = drills.stats(study, *document);
    // Ordered by share of misses: 2/3, 1/4, then 0. Nf3 was missed every time but has only two
    // attempts, so it is left out; a position never missed still qualifies.
    EXPECT_EQ(stats.priorityPositions,
              (std::vector<RepertoirePerformance::PositionSummary>{
                  {"1. e4", 1, 2, 2}, {"1. e4 e5", 3, 1, 2}, {"1. e4 e5 2. Nf3 Nc6", 3, 0, 2}}));
    EXPECT_EQ(stats.movesFromDrills, 12);
    // The totals include the position with two attempts: hits 3 + 1 + 0 + 3 = 7 out of 4 + 3 + 2 +
    // 3 = 12.
    EXPECT_DOUBLE_EQ(stats.masteryPercent, 7.0 / 12.0 * 100.0);
    EXPECT_EQ(stats.movesFromGames, 0);
}

TEST_F(StudyStatisticsTest, WeakBranchesComeWeakestFirstAtMostFour) {
    const auto document = studyOf("1. e4 (1. d4 d5) (1. c4 c5) (1. Nf3 Nf6) (1. g3) (1. b3) 1... e5 *");
    set(*document, {"e4"}, attempts(1, 1));
    set(*document, {"e4", "e5"}, attempts(1, 2)); // e4: 2 of 5
    set(*document, {"d4"}, attempts(3, 1));       // 75 %
    set(*document, {"c4", "c5"}, attempts(1, 1)); // 50 %
    set(*document, {"Nf3"}, attempts(2, 2));      // 50 %
    set(*document, {"g3"}, attempts(0, 1));       // 0 %; b3 never drilled
    const Stats stats = drills.stats(study, *document);
    std::vector<std::pair<QString, double>> branches;
    for (const auto& branch : stats.weakBranches)
        branches.emplace_back(branch.label, branch.masteryPercent);
    // Each first move sums the attempts of its whole subtree, so e4 has 2 hits of 5 and c4 counts
    // through its reply alone. Of five drilled branches d4, the strongest, is cut; c4 and Nf3 tie
    // and keep the tree's order. A branch without attempts, b3, is left out, not shown as 0 %.
    EXPECT_EQ(branches, (std::vector<std::pair<QString, double>>{
                            {"g3", 0.0}, {"e4", 40.0}, {"c4", 50.0}, {"Nf3", 50.0}}));
    EXPECT_EQ(stats.weakBranches[1].rootNodeID, nodeAt(*document, {"e4"})->id());
}

TEST_F(StudyStatisticsTest, ATransposedPositionCountsAtEachNodeAndIsListedOnceAtTheLast) {
    // Both orders reach one position, and its key ignores the half-move clock: 2 after the knight
    // moves, 0 after the pawn moves.
    const auto document = studyOf("1. e4 (1. Nf3 Nc6 2. e4 e5) 1... e5 2. Nf3 Nc6 *");
    set(*document, {"e4", "e5", "Nf3", "Nc6"}, attempts(1, 2));
    const Stats stats = drills.stats(study, *document);
    // Three attempts counted at two nodes give 6, and each branch gets 1 hit of 3. The priority
    // list shows the position once, with the path of the node met last, in the variation.
    EXPECT_EQ(stats.movesFromDrills, 6);
    EXPECT_EQ(stats.priorityPositions,
              (std::vector<RepertoirePerformance::PositionSummary>{{"1. Nf3 Nc6 2. e4 e5", 1, 2, 2}}));
    ASSERT_EQ(stats.weakBranches.size(), 2u);
    EXPECT_DOUBLE_EQ(stats.weakBranches[0].masteryPercent, 100.0 / 3.0);
}

TEST_F(StudyStatisticsTest, PathsNumberTheirMoves) {
    const auto document = studyOf("1. e4 e5 2. Nf3 Nf6 3. Nc3 Nc6 4. Bb5 *");
    const auto& root = *document->root();
    EXPECT_EQ(RepertoirePerformance::pathSAN(*nodeAt(*document, {"e4", "e5", "Nf3", "Nf6"}), root),
              "1. e4 e5 2. Nf3 Nf6");
    const auto nc3 = nodeAt(*document, {"e4", "e5", "Nf3", "Nf6", "Nc3"});
    // The ancestor's own move is left out. The path then starts with Black's move, which needs the
    // "3..." form.
    EXPECT_EQ(RepertoirePerformance::pathSAN(
                  *nodeAt(*document, {"e4", "e5", "Nf3", "Nf6", "Nc3", "Nc6", "Bb5"}), *nc3),
              "3... Nc6 4. Bb5");
    EXPECT_EQ(RepertoirePerformance::pathSAN(root, root), "");
}

TEST_F(StudyStatisticsTest, RecentActivityCountsPositionsByTheDayOfTheirLastRecord) {
    const auto document = studyOf("1. e4 *");
    // These keys are plain words and match no position, so the records can count only towards
    // activity.
    drills.update(study, [&](StudyDrillState& state) {
        state.positions["today"] = {.lastSeen = now};
        state.positions["today too"] = {.lastSeen = now.addSecs(-3600)};
        state.positions["yesterday"] = {.lastSeen = now.addDays(-1)};
        state.positions["six days"] = {.lastSeen = now.addDays(-6)};
        state.positions["seven days"] = {.lastSeen = now.addDays(-7)};
        state.positions["tomorrow"] = {.lastSeen = now.addDays(1)};
        state.positions["never"] = {};
    });
    const Stats stats = drills.stats(study, *document);
    // Oldest day first, today last: "six days" falls in slot 0, "yesterday" in slot 5 and the two
    // of today in slot 6. Seven days ago, tomorrow and a record without a date fall outside.
    EXPECT_EQ(stats.recentActivity, (std::vector<int>{1, 0, 0, 0, 0, 1, 2}));
    EXPECT_TRUE(stats.priorityPositions.empty()) << "positions the tree does not reach count nowhere else";
    EXPECT_EQ(stats.movesFromDrills, 0);
}

} // namespace
