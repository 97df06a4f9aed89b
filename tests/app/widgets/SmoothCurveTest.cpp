/*
 * Checks that a smoothed curve goes through its points, never turns back in x, and copes with no
 * point or a single one.
 */
#include "app/widgets/SmoothCurve.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SmoothCurve, PassesThroughEveryPointAndKeepsXIncreasingOverUnevenSpacing) {
    const std::vector<QPointF> points{{0, 50}, {1, 90}, {10, 10}, {11, 60}};
    const std::vector<QPointF> curve = smoothCurve(points, 8);
    // Eight samples for each of the three segments plus the starting point make 25, so point i is
    // sample 8 x i.
    ASSERT_EQ(curve.size(), 1u + 3u * 8u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(curve[i * 8], points[i]);
    for (std::size_t i = 1; i < curve.size(); ++i)
        EXPECT_GT(curve[i].x(), curve[i - 1].x());
    // Evenly spaced points give the even spline's first sample.
    const std::vector<QPointF> even = smoothCurve({{0, 0}, {1, 8}, {2, 0}}, 2);
    EXPECT_DOUBLE_EQ(even[1].x(), 0.5);
    // 4 + 0.5 = 4.5, slightly above the 4 of a straight line.
    EXPECT_DOUBLE_EQ(even[1].y(), 0.5 * 8 + 0.125 * 4 - 0.125 * 0);
    EXPECT_TRUE(smoothCurve({}).empty());
    EXPECT_EQ(smoothCurve({{3, 4}}), std::vector<QPointF>{QPointF(3, 4)});
}

} // namespace
} // namespace corvane
