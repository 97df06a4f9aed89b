/*
 * Pins the conversions from an engine score to a win percentage, from two percentages to a move
 * accuracy, and from a score to display text. Centipawns go through a logistic curve and mate
 * scores go straight to 0 or 100; FastEvalResult applies the same rules to its best and second
 * lines. Numbers are compared with precomputed constants to within 1e-9, and exactly where no
 * rounding can occur. A mate takes precedence over centipawns throughout, and a missing score
 * stays distinct from an even one except in FastEvalResult's best line.
 */
#include "core/util/WinPercent.h"
#include "core/analysis/EvalFormat.h"
#include "core/analysis/FastEvalResult.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <optional>

namespace corvane {
namespace {

// Expected values computed with Python's math.exp, independently of the code.
struct CentipawnCase {
    double cp;
    double expected;
};

// The table fits 100 / (1 + e^(-cp / 200)): 200 centipawns give 100 / (1 + e^-1) = 73.106.
// Opposite scores add up to 100, as 62.246 and 37.754 do for 100 and -100.
TEST(WinPercent, FromCentipawnsFollowsTheLogisticCurve) {
    const CentipawnCase cases[] = {
        {0, 50.0},
        {100, 62.245933120185455},
        {-100, 37.754066879814545},
        {300, 81.75744761936437},
        {-300, 18.242552380635637},
        {200, 73.1058578630005},
        {1, 50.124999739583984},
        {1000, 99.33071490757152},
        {-1000, 0.6692850924284812},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(WinPercent::fromCentipawns(c.cp), c.expected, 1e-9) << c.cp;
        // Strictly inside (0, 100) for finite input.
        EXPECT_GT(WinPercent::fromCentipawns(c.cp), 0.0);
        EXPECT_LT(WinPercent::fromCentipawns(c.cp), 100.0);
    }
    // Exact equality holds here because e^0 is exactly 1, so the curve gives 100 / 2 without
    // rounding.
    EXPECT_EQ(WinPercent::fromCentipawns(0.0), 50.0);
}

// Compares for equality with no tolerance, so both overloads must do the same floating-point
// arithmetic. The step of 7 runs from -3000 to 2999.
TEST(WinPercent, IntegerAndDoubleOverloadsAgree) {
    for (int cp = -3000; cp <= 3000; cp += 7)
        EXPECT_EQ(WinPercent::fromCentipawns(cp), WinPercent::fromCentipawns(static_cast<double>(cp))) << cp;
}

TEST(WinPercent, MateAndScorePairs) {
    EXPECT_EQ(WinPercent::fromMate(3), 100.0);
    EXPECT_EQ(WinPercent::fromMate(1), 100.0);
    // Mate in 0 counts as lost, together with the negative distances, so the test for a win must
    // be strictly greater than zero.
    EXPECT_EQ(WinPercent::fromMate(0), 0.0);
    EXPECT_EQ(WinPercent::fromMate(-2), 0.0);

    // Mate wins over centipawns, and "no score" is no value rather than 50.
    EXPECT_EQ(WinPercent::fromScore(250.0, -1), 0.0);
    EXPECT_EQ(WinPercent::fromScore(-250.0, 2), 100.0);
    EXPECT_NEAR(*WinPercent::fromScore(100.0, std::nullopt), 62.245933120185455, 1e-9);
    EXPECT_FALSE(WinPercent::fromScore(std::nullopt, std::nullopt).has_value());
}

struct AccuracyCase {
    double before;
    double after;
    double expected;
};

// Only the drop matters, not the level it starts from. The rows fit 103.1668 * e^(-0.04354 * drop)
// - 3.1669: from 70 to 50 the drop is 20, the exponential about 0.4186 and the accuracy about
// 40.02.
TEST(WinPercent, MoveAccuracyFromTheDropOfWinPercentage) {
    const AccuracyCase cases[] = {
        {50, 50, 99.9999}, // nothing lost: 103.1668 - 3.1669, not 100
        {50, 60, 99.9999}, // a gain counts as no drop
        {60, 50, 63.582619307109724},
        {70, 50, 40.020427005686074},
        {80, 79.5, 97.77822939144723},
        {90, 10, 0.0012477016559304666}, // a drop of 80 is still just above 0
        {100, 19.99, 0},                 // a drop past ~80.009 clamps at 0
        {100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WinPercent::moveAccuracy(c.before, c.after), c.expected, 1e-9)
            << c.before << " -> " << c.after;
}

TEST(WinPercent, MoveAccuracyStaysWithinZeroAndHundred) {
    // 2.5 is exact in binary, so the sums do not drift and both loops really reach 100.
    for (double before = 0; before <= 100; before += 2.5)
        for (double after = 0; after <= 100; after += 2.5) {
            const double accuracy = WinPercent::moveAccuracy(before, after);
            EXPECT_GE(accuracy, 0.0);
            EXPECT_LE(accuracy, 100.0);
        }
}

struct EvalTextCase {
    std::optional<double> cp;
    std::optional<int> mate;
    // No value means there is no score to print, which differs from an empty text.
    std::optional<QString> expected;
};

TEST(EvalFormat, TextOfAScore) {
    // Centipawns are divided by 100 and printed with one decimal, so 134 becomes 1.34 and then
    // +1.3. Magnitudes under 0.05 lose their sign, which is why -4.9 does not print as -0.0.
    const EvalTextCase cases[] = {
        {134, std::nullopt, QStringLiteral("+1.3")},
        {-40, std::nullopt, QStringLiteral("-0.4")},
        {4, std::nullopt, QStringLiteral("0.0")},
        {-4.9, std::nullopt, QStringLiteral("0.0")},
        {0, std::nullopt, QStringLiteral("0.0")},
        {5, std::nullopt, QStringLiteral("+0.1")}, // 0.05 is not below the threshold
        {-5, std::nullopt, QStringLiteral("-0.1")},
        {1234.5, std::nullopt, QStringLiteral("+12.3")},
        // Exact halves go to the even digit, as C's "%.1f" prints them.
        {25, std::nullopt, QStringLiteral("+0.2")},
        {-25, std::nullopt, QStringLiteral("-0.2")},
        {125, std::nullopt, QStringLiteral("+1.2")},
        {75, std::nullopt, QStringLiteral("+0.8")},
        {std::nullopt, 3, QStringLiteral("M3")},
        {std::nullopt, 1, QStringLiteral("M1")},
        {std::nullopt, -2, QStringLiteral("-M2")},
        {std::nullopt, 0, QStringLiteral("-M0")},
        {300, 5, QStringLiteral("M5")}, // mate wins over centipawns
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalFormat::text(c.cp, c.mate), c.expected)
            << c.cp.value_or(-99999) << " / " << c.mate.value_or(-99999);
}

TEST(EvalFormat, TextIgnoresTheUserLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"); // may be missing: the Qt default still covers it
    // The text is kept and both locales are put back before the check. A French decimal comma
    // leaking in would give -1,3.
    const auto text = EvalFormat::text(-134, std::nullopt);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QStringLiteral("-1.3"));
}

// One object is filled step by step, so earlier fields stay set: the mate checks run with
// evalCentipawns still 0, and the last check with secondBestCentipawns still -100.
TEST(FastEvalResult, WinPercentOfTheBestAndSecondLines) {
    FastEvalResult result;
    EXPECT_EQ(result.winPercent(), 50.0);                    // no score at all
    EXPECT_FALSE(result.secondBestWinPercent().has_value()); // absent, not 50

    result.evalCentipawns = 200;
    EXPECT_NEAR(result.winPercent(), 73.1058578630005, 1e-9);
    result.evalCentipawns = 0;
    EXPECT_EQ(result.winPercent(), 50.0);
    result.evalMate = 3;
    EXPECT_EQ(result.winPercent(), 100.0);
    result.evalMate = -2;
    EXPECT_EQ(result.winPercent(), 0.0);
    result.evalMate = 0;
    EXPECT_EQ(result.winPercent(), 0.0);

    result.secondBestCentipawns = -100;
    EXPECT_NEAR(*result.secondBestWinPercent(), 37.754066879814545, 1e-9);
    result.secondBestMate = 4;
    EXPECT_EQ(*result.secondBestWinPercent(), 100.0);
}

} // namespace
} // namespace corvane
