/*
 * Checks a value that holds one phase of an analysis run at a time: factories build it with its
 * data, a typed accessor reads that data back, and a progress figure is derived from it.
 */
#include "core/analysis/AnalysisPhase.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(AnalysisPhase, StartsIdleAndCarriesItsValues) {
    EXPECT_NE(AnalysisPhase().as<AnalysisPhase::Idle>(), nullptr);

    const QUuid node = QUuid::createUuid();
    const AnalysisPhase enriching = AnalysisPhase::enriching(node, 18);
    ASSERT_NE(enriching.as<AnalysisPhase::Enriching>(), nullptr);
    EXPECT_EQ(enriching.as<AnalysisPhase::Enriching>()->nodeID, node);
    EXPECT_EQ(enriching.as<AnalysisPhase::Enriching>()->depth, 18);
    // Asking for a kind other than the one held yields null, so callers must test the pointer
    // before reading fields.
    EXPECT_EQ(enriching.as<AnalysisPhase::Batch>(), nullptr);

    // A run stopped at the first move has analysed nothing.
    const AnalysisPhase stopped = AnalysisPhase::partial(0, 40);
    ASSERT_NE(stopped.as<AnalysisPhase::Partial>(), nullptr);
    EXPECT_EQ(stopped.as<AnalysisPhase::Partial>()->analyzed, 0);
    EXPECT_EQ(stopped.as<AnalysisPhase::Partial>()->expected, 40);
}

TEST(AnalysisPhase, ProgressFigure) {
    struct Case {
        const char* name;
        AnalysisPhase phase;
        double progress;
    };
    const Case cases[] = {
        {"batch", AnalysisPhase::batch(0.375), 0.375},
        {"complete", AnalysisPhase::complete(), 1},
        {"idle", AnalysisPhase::idle(), 0},
        {"partial", AnalysisPhase::partial(12, 40), 0},
        {"enriching", AnalysisPhase::enriching(QUuid::createUuid(), 20), 0},
    };
    // Only a batch reports its own fraction: partial(12, 40) gives 0, not 0.3. Exact comparison
    // works since 0.375 is 3/8, exact in binary.
    for (const auto& c : cases)
        EXPECT_EQ(c.phase.progressFigure(), c.progress) << c.name;
}

} // namespace
} // namespace corvane
