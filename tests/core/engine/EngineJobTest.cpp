/*
 * Checks that job priorities convert to and from the integers 0 to 4 and sort by them, and that
 * jobs and updates take their fields in declaration order.
 */
#include "core/engine/EngineJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace corvane {
namespace {

using P = EngineJobPriority;

TEST(EngineJobPriority, ComesFromRawValuesZeroToFourOnly) {
    EXPECT_EQ(engineJobPriorityFromRawValue(4), P::coach);
    EXPECT_EQ(engineJobPriorityFromRawValue(0), P::background);
    EXPECT_EQ(engineJobPriorityFromRawValue(2), P::currentPV);
    for (int raw : {5, -1, 100})
        EXPECT_FALSE(engineJobPriorityFromRawValue(raw)) << raw;
    for (int raw = 0; raw <= 4; ++raw)
        EXPECT_EQ(rawValue(*engineJobPriorityFromRawValue(raw)), raw);
}

TEST(EngineJobPriority, OrdersByRawValue) {
    EXPECT_GT(P::coach, P::ghost);
    EXPECT_LT(P::background, P::hover);
    std::vector<P> all{P::ghost, P::coach, P::background, P::currentPV, P::hover};
    std::sort(all.begin(), all.end());
    // With currentPV at 2, this order puts hover at 1 and ghost at 3.
    EXPECT_EQ(all, (std::vector<P>{P::background, P::hover, P::currentPV, P::ghost, P::coach}));
    EXPECT_EQ(std::set<P>(all.begin(), all.end()).size(), 5u);
}

TEST(EngineJob, IsBuiltFromItsSixFieldsInOrder) {
    const QUuid id = QUuid::createUuid();
    // The values are matched by position: 3 lands in multiPV and 18 in maxDepth. Swapping those
    // two fields in the struct would still compile, but the checks below would fail.
    EngineJob job{id, P::coach, chess::Position(), 3, 18, QStringList{"e2e4", "d2d4"}};
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(job.priority, P::coach);
    EXPECT_EQ(job.multiPV, 3);
    EXPECT_EQ(job.maxDepth, 18);
    EXPECT_EQ(job.searchmoves, (QStringList{"e2e4", "d2d4"}));

    EngineJobUpdate update{id, 12, {EngineLine{{"e2e4"}, 25.0, std::nullopt}}, true};
    EXPECT_EQ(update.jobID, job.id);
    EXPECT_TRUE(update.isFinal);
}

} // namespace
} // namespace corvane
