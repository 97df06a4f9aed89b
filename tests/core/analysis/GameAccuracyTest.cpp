#include "core/analysis/GameAccuracy.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

const std::vector<double> calm{50, 50, 50, 50, 50};
const std::vector<double> sample{50, 52, 49, 55, 60, 45};

struct WindowCase {
    int ply;
    std::vector<double> history;
    double expected; // population standard deviation, from Python's statistics.pstdev
};

TEST(GameAccuracy, WindowWeightIsTheClampedDeviationAroundThePly) {
    const WindowCase cases[] = {
        {1, sample, 1.247219128924647},  // h[0..<3]: three values
        {2, sample, 2.29128784747792},   // h[0..<4]
        {3, sample, 4.06201920231798},   // h[1..<5]
        {4, sample, 5.717298313014636},
        {5, sample, 6.236095644623235},  // last ply of the game: h[3..<6]
        {6, sample, 7.5},                // h[4..<6]
        {7, sample, 0.5},                // one value: deviation 0
        {8, sample, 0.5},                // beyond the history: empty window
        {20, sample, 0.5},
        {1, {}, 0.5},
        {2, calm, 0.5},                  // constant history
        {1, {50, 51}, 0.5},              // exactly 0.5 stays 0.5
        {1, {50, 51.2}, 0.6},            // just above the lower clamp
        {1, {38, 62}, 12},               // exactly 12 stays 12
        {1, {37, 63}, 12},               // 13 clamps to 12
        {2, {50, 80, 20, 90, 10}, 12},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GameAccuracy::windowWeight(c.ply, c.history), c.expected, 1e-9) << "ply " << c.ply;
}

struct WeightedCase {
    const char* name;
    std::vector<GameAccuracy::PlyAccuracy> moves;
    std::vector<double> history;
    double expected; // from a Python transcription of the averaging
};

TEST(GameAccuracy, WeightedAccuracyMixesWeightedAndHarmonicMeans) {
    const WeightedCase cases[] = {
        {"no moves", {}, calm, 0},
        // ((100 + 20) / 2 + 2 / (1/100 + 1/20)) / 2
        {"100 and 20, equal weights", {{1, 100}, {3, 20}}, calm, 46.666666666666664},
        {"every move 0 counts as 20", {{1, 0}, {3, 0}}, calm, 20},
        {"5 counts as 20", {{1, 5}, {3, 90}}, calm, 43.86363636363636},
        {"one perfect move", {{1, 100}}, calm, 100},
        {"volatile moves weigh more", {{1, 90}, {3, 40}, {5, 75}}, sample, 62.49022660715627},
        {"weights clamped at 12", {{2, 95}, {4, 30}}, {50, 80, 20, 90, 10}, 54.05},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GameAccuracy::weightedAccuracy(c.moves, c.history), c.expected, 1e-9) << c.name;
    EXPECT_EQ(GameAccuracy::accuracyFloor, 20);
}

} // namespace
} // namespace corvane
