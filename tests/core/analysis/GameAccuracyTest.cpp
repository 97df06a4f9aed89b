#include "core/analysis/GameAccuracy.h"
#include "core/analysis/GameClassificationBreakdown.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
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
        {1, sample, 1.247219128924647}, // h[0..<3]: three values
        {2, sample, 2.29128784747792},  // h[0..<4]
        {3, sample, 4.06201920231798},  // h[1..<5]
        {4, sample, 5.717298313014636},
        {5, sample, 6.236095644623235}, // last ply of the game: h[3..<6]
        {6, sample, 7.5},               // h[4..<6]
        {7, sample, 0.5},               // one value: deviation 0
        {8, sample, 0.5},               // beyond the history: empty window
        {20, sample, 0.5},
        {1, {}, 0.5},
        {2, calm, 0.5},       // constant history
        {1, {50, 51}, 0.5},   // exactly 0.5 stays 0.5
        {1, {50, 51.2}, 0.6}, // just above the lower clamp
        {1, {38, 62}, 12},    // exactly 12 stays 12
        {1, {37, 63}, 12},    // 13 clamps to 12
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

using MC = MoveClassification;

const QString blackToMoveAt12 =
    QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 12");

CachedAnalysis::CachedEntry entry(const char* path, MC classification, double accuracy) {
    MoveAnnotation annotation;
    annotation.classification = classification;
    annotation.accuracy = accuracy;
    return {QString::fromUtf8(path), annotation};
}

// Four moves, stored out of order, with a history of five values.
CachedAnalysis fourMoves(std::optional<QString> fen) {
    return CachedAnalysis({entry("e4 e5 Nf3", MC::best, 60), entry("e4", MC::book, 100),
                           entry("e4 e5 Nf3 Nc6", MC::blunder, 5), entry("e4 e5", MC::best, 50)},
                          {50, 55, 40, 70, 65}, 4, std::move(fen));
}

// Expected figures from the same Python transcription: White plays plies 1 and 3
// (100, 60), Black plies 2 and 4 (50, 5).
TEST(GameAccuracy, FromCachedAnalysisSplitsTheMovesBySide) {
    const auto standard = GameAccuracy::fromCachedAnalysis(fourMoves(std::nullopt));
    EXPECT_NEAR(standard.white, 74.5494089017885, 1e-9);
    EXPECT_NEAR(standard.black, 31.39973418370914, 1e-9);

    // Black to move first: the first entry is Black's.
    const auto blackFirst = GameAccuracy::fromCachedAnalysis(fourMoves(blackToMoveAt12));
    EXPECT_NEAR(blackFirst.black, 74.5494089017885, 1e-9);
    EXPECT_NEAR(blackFirst.white, 31.39973418370914, 1e-9);

    // A given start wins over the FEN; an unreadable FEN counts from White.
    const auto given =
        GameAccuracy::fromCachedAnalysis(fourMoves(blackToMoveAt12), DocumentPly::Origin::standard());
    EXPECT_NEAR(given.white, 74.5494089017885, 1e-9);
    const auto unreadable = GameAccuracy::fromCachedAnalysis(fourMoves(QStringLiteral("??")));
    EXPECT_NEAR(unreadable.white, 74.5494089017885, 1e-9);

    const auto empty = GameAccuracy::fromCachedAnalysis(CachedAnalysis());
    EXPECT_EQ(empty.white, 0.0);
    EXPECT_EQ(empty.black, 0.0);
}

// The game of 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1 with only 1.Ra7: White's figure
// stands, Black has none; a side that moved has one however badly it played.
TEST(GameAccuracy, OnlyASideThatMovedHasAFigure) {
    const QString fen = QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    const auto oneMove =
        GameAccuracy::fromCachedAnalysis(CachedAnalysis({entry("Ra7", MC::best, 100)}, {50, 100}, 1, fen));
    EXPECT_TRUE(GameAccuracy::hasMoves(oneMove.white));
    EXPECT_FALSE(GameAccuracy::hasMoves(oneMove.black));
    const auto worst = GameAccuracy::fromCachedAnalysis(CachedAnalysis(
        {entry("Ra7", MC::blunder, 0), entry("Ra7 Kd8", MC::blunder, 0)}, {50, 50, 50}, 2, fen));
    EXPECT_TRUE(GameAccuracy::hasMoves(worst.white));
    EXPECT_TRUE(GameAccuracy::hasMoves(worst.black));
    // Blunders alone, weighted unevenly: the floor's mean may fall a hair below it.
    const std::vector<GameAccuracy::PlyAccuracy> blunders{{1, 0}, {5, 0}, {7, 0}};
    const std::vector<double> swings{50, 52, 49, 55, 60, 45, 40, 70};
    EXPECT_TRUE(GameAccuracy::hasMoves(GameAccuracy::weightedAccuracy(blunders, swings)));
}

TEST(GameClassificationBreakdown, CountsEachClassPerSide) {
    CachedAnalysis record = fourMoves(std::nullopt);
    record.entries.push_back(entry("e4  e5", MC::best, 50));   // two spaces: still ply 2, Black
    record.entries.push_back(entry("  ", MC::brilliant, 100)); // no SAN: skipped
    const auto breakdown = GameClassificationBreakdown::fromCachedAnalysis(record);
    EXPECT_EQ(breakdown.white, (std::map<MC, int>{{MC::book, 1}, {MC::best, 1}}));
    EXPECT_EQ(breakdown.black, (std::map<MC, int>{{MC::best, 2}, {MC::blunder, 1}}));
    EXPECT_EQ(breakdown.count(MC::best), std::make_pair(1, 2));
    EXPECT_EQ(breakdown.count(MC::blunder), std::make_pair(0, 1));
    EXPECT_EQ(breakdown.count(MC::brilliant), std::make_pair(0, 0));
    EXPECT_FALSE(breakdown.isEmpty());

    const auto blackFirst = GameClassificationBreakdown::fromCachedAnalysis(fourMoves(blackToMoveAt12));
    EXPECT_EQ(blackFirst.count(MC::book), std::make_pair(0, 1));
    EXPECT_EQ(blackFirst.count(MC::blunder), std::make_pair(1, 0));

    EXPECT_TRUE(GameClassificationBreakdown::fromCachedAnalysis(CachedAnalysis()).isEmpty());
    EXPECT_EQ(GameClassificationBreakdown::fromCachedAnalysis(CachedAnalysis()),
              GameClassificationBreakdown());
}

TEST(GameClassificationBreakdown, DisplayOrder) {
    QStringList names;
    for (MC c : GameClassificationBreakdown::displayOrder)
        names << MoveClassificationInfo::rawValue(c);
    EXPECT_EQ(
        names.join(QLatin1Char(' ')),
        QStringLiteral("brilliant excellent best great good book forced inaccuracy mistake missed blunder"));
}

} // namespace
} // namespace corvane
