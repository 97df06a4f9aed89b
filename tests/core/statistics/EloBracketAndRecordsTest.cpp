/*
 * Checks the small value types behind the statistics: rating bands, per-colour tallies,
 * identifiers, row hashing and printf-like formatting. Each test builds its own values and reads
 * them back, so the tests do not depend on one another. The formatting test alone changes
 * process-wide state, the C locale and Qt's default locale, and puts both back at its end.
 */
#include "core/statistics/DashboardStats.h"
#include "core/statistics/EloBracket.h"
#include "core/statistics/StatsFormat.h"

#include <QLocale>
#include <QSet>

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace corvane;
using namespace corvane::DashboardStats;

// A band includes its lower bound: 1399 is still in the lowest band and 1400 opens the next. Zero
// and negative ratings fall into the lowest band instead of being rejected.
TEST(EloBracket, RatingsFallIntoTheirBand) {
    const std::pair<qint64, EloBracket> cases[] = {
        {1399, EloBracket::under1400},  {1400, EloBracket::b1400_1699}, {1699, EloBracket::b1400_1699},
        {1700, EloBracket::b1700_1999}, {1999, EloBracket::b1700_1999}, {2000, EloBracket::b2000_2399},
        {2399, EloBracket::b2000_2399}, {2400, EloBracket::over2400},   {0, EloBracket::under1400},
        {-5, EloBracket::under1400},    {4000, EloBracket::over2400},
    };
    for (const auto& [rating, bracket] : cases)
        EXPECT_EQ(EloBrackets::forRating(rating), bracket) << rating;
}

TEST(EloBracket, ParsesOnlyItsExactLabels) {
    EXPECT_EQ(EloBrackets::fromRawValue(QStringLiteral("1400-1699")), EloBracket::b1400_1699);
    EXPECT_EQ(EloBrackets::fromRawValue(QStringLiteral("\u22652400")), EloBracket::over2400);
    // Near misses that must not parse: an en dash for the hyphen, ASCII ">=" for the single sign,
    // a leading space and a null string.
    for (const QString& wrong : {QStringLiteral("1400\u20131699"), QStringLiteral(">=2400"),
                                 QStringLiteral(" \u22652400"), QString()})
        EXPECT_FALSE(EloBrackets::fromRawValue(wrong)) << wrong.toStdString();
    for (const EloBracket bracket : EloBrackets::allCases)
        EXPECT_EQ(EloBrackets::fromRawValue(EloBrackets::rawValue(bracket)), bracket);
    EXPECT_TRUE(std::is_sorted(EloBrackets::allCases.begin(), EloBrackets::allCases.end()));
}

// An unguarded 0/0 would give NaN, which compares unequal to 0 and fails here.
TEST(StatsRecords, FreshColorStatsDivideByNothing) {
    const ColorStats fresh;
    for (const double value : {fresh.whiteAccuracy(), fresh.blackAccuracy(), fresh.accuracy(),
                               fresh.whiteWinRate(), fresh.blackWinRate(), fresh.winRate()})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(fresh.games(), 0);
}

TEST(StatsRecords, AddKeepsAccuracyAndResultApart) {
    ColorStats stats;
    // The colour is left at its default, which the checks below show to be white.
    UserGameMeta noAccuracy;
    noAccuracy.resultBucket = ResultBucket::win;
    stats.add(noAccuracy);
    EXPECT_EQ(stats.whiteGames, 1);
    EXPECT_EQ(stats.whiteWins, 1);
    EXPECT_EQ(stats.whiteAccuracyGames, 0);
    EXPECT_EQ(stats.whiteAccuracySum, 0);

    UserGameMeta unknown;
    unknown.userColor = Color::black;
    unknown.accuracy = 64;
    stats.add(unknown);
    EXPECT_EQ(stats.blackGames, 1);
    EXPECT_EQ(stats.blackAccuracyGames, 1);
    EXPECT_EQ(stats.blackAccuracySum, 64);
    EXPECT_EQ(stats.blackWins + stats.blackDraws + stats.blackLosses, 0);
    // One win in two games still gives 100, not 50: the game without a known result stays out of
    // the divisor.
    EXPECT_EQ(stats.winRate(), 100);
}

TEST(StatsRecords, IdentifiersAndRawValues) {
    OpeningStat white;
    white.eco = QStringLiteral("B33");
    OpeningStat black = white;
    black.userColor = Color::black;
    EXPECT_EQ(white.id(), QStringLiteral("B33|w"));
    EXPECT_EQ(black.id(), QStringLiteral("B33|b"));

    // The identifier holds seconds with a decimal part even when it is zero, and milliseconds
    // survive: 1709251200500 ms ends in ".5".
    RatingPoint point;
    point.timeClass = QStringLiteral("rapid");
    point.date = QDateTime::fromSecsSinceEpoch(1709251200);
    EXPECT_EQ(point.id(), QStringLiteral("rapid|1709251200.0"));
    point.date = QDateTime::fromMSecsSinceEpoch(1709251200500);
    EXPECT_EQ(point.id(), QStringLiteral("rapid|1709251200.5"));

    EXPECT_FALSE(granularityFromRaw(QStringLiteral("Week")));
    EXPECT_EQ(granularityFromRaw(QStringLiteral("week")), TimeGranularity::week);
    EXPECT_FALSE(scopeFromRaw(QStringLiteral("xyz")));
    EXPECT_EQ(verdictFromRaw(QStringLiteral("preciseButLosing")), Verdict::preciseButLosing);
}

TEST(StatsRecords, AnalyzedRowsCompareAndHashOverEveryField) {
    AnalyzedGameRow a;
    a.cacheKey = QStringLiteral("k");
    a.whiteAccuracy = 0.0;
    AnalyzedGameRow b = a;
    b.excellent = 1;
    EXPECT_NE(a, b);

    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over raw bits would break the
    // rule that equal rows hash alike, and the set below could keep both.
    AnalyzedGameRow negativeZero = a;
    negativeZero.whiteAccuracy = -0.0;
    EXPECT_EQ(a, negativeZero);
    EXPECT_EQ(qHash(a, 7), qHash(negativeZero, 7));
    EXPECT_EQ(QSet<AnalyzedGameRow>({a, negativeZero, b}).size(), 2);
}

TEST(StatsFormat, IgnoresTheProcessLocale) {
    // Restored as found: other suites of the process pin their own locale once.
    const QLocale qtBefore;
    // The text is copied because a later setlocale call may overwrite the returned buffer.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // 62.5, 63.5 and 2.25 are exact in binary, so these ties show rounding to the even digit: 62,
    // 64 and 2.2. Only the apostrophe flag groups digits.
    const std::tuple<const char*, StatsFormat::Arg, const char*> cases[] = {
        {"%.0f%%", 62.5, "62%"},
        {"%.0f%%", 63.5, "64%"},
        {"%.1f%%", 79.96, "80.0%"},
        {"%+.1f", -0.3, "-0.3"},
        {"%+.1f", 2.25, "+2.2"},
        {"%lld", qint64(1234567), "1234567"},
        {"%lld parties", qint64(-3), "-3 parties"},
        {"%04d", qint64(7), "0007"},
        // Thousands apart as French writes them, with a narrow no-break space.
        {"%'lld", qint64(1234567), "1\u202F234\u202F567"},
        {"%'lld parties", qint64(-1234), "-1\u202F234 parties"},
        {"%'lld", qint64(999), "999"},
        {"\u2212%.1f%%", 0.0, "\u22120.0%"},
    };
    for (const auto& [format, arg, expected] : cases)
        EXPECT_EQ(StatsFormat::format(QString::fromUtf8(format), {arg}), QString::fromUtf8(expected))
            << format;
    EXPECT_EQ(StatsFormat::format(QStringLiteral("%04d-%02d"), {qint64(2024), qint64(3)}),
              QStringLiteral("2024-03"));
    EXPECT_EQ(StatsFormat::format(QStringLiteral("Dans %@"), {QStringLiteral("x")}),
              QStringLiteral("Dans x"));
    // The checks above use EXPECT, which does not leave the test on failure, so the locales are
    // restored even then.
    QLocale::setDefault(qtBefore);
    std::setlocale(LC_ALL, cBefore.c_str());
}
