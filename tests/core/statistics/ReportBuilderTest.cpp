/*
 * Checks how library games and separate analysis rows are combined into one report, and how
 * opponents' ratings are cut into ranges. Most tests fill a StatsInput, then build a report for a
 * list of names and a scope: one user's games, or both sides of every game. Totals and daily
 * activity cover all games, while the accuracy and colour figures depend on the names, the scope
 * and whether a game was analysed. The range tests call makeEloRanges directly, except the last,
 * which goes through a report.
 */
#include "core/statistics/DashboardStats.h"
#include "core/util/TimeControlParser.h"
#include "support/FakeClock.h"

#include "StatsFixtures.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::DashboardStats;
using corvane::test::localAt;
using corvane::test::statsGame;
using corvane::test::StatsInput;
using corvane::test::statsRow;
using corvane::test::statsToday;

// The comparison ignores case but keeps spaces: "Alice " misses "Alice" yet finds "alice ". A
// prefix such as "Ali" does not match. When both sides bear the name, the game counts once, as
// white.
TEST(ReportBuilder, NamesMatchCaseBlindButNotTrimmed) {
    struct Case {
        QString name;
        QString white;
        QString black;
        qint64 counted;
        Color color;
    };
    const Case cases[] = {
        {QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("Bob"), 1, Color::white},
        {QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("ALICE"), 1, Color::black},
        {QStringLiteral("Alice "), QStringLiteral("Alice"), QStringLiteral("Bob"), 0, Color::white},
        {QStringLiteral("Alice "), QStringLiteral("Bob"), QStringLiteral("alice "), 1, Color::black},
        {QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("Alice"), 1, Color::white},
        {QStringLiteral("Ali"), QStringLiteral("Alice"), QStringLiteral("Bob"), 0, Color::white},
    };
    for (const Case& c : cases) {
        StatsInput input;
        input.add(statsGame(c.white, c.black));
        const Report report = input.build({c.name});
        EXPECT_EQ(report.analyzedGames, c.counted) << c.name.toStdString() << " " << c.white.toStdString();
        // In the rows that expect no game, the colour is only a filler and is not checked.
        if (c.counted) {
            EXPECT_EQ(c.color == Color::white ? report.userColorStats.whiteGames
                                              : report.userColorStats.blackGames,
                      1);
        }
    }
}

TEST(ReportBuilder, ScopeAllCountsBothSidesOfEveryGame) {
    StatsInput input;
    for (int i = 0; i < 10; ++i) {
        // The returned reference points to the stored game, so ratings set through it reach the
        // report.
        LibraryGame& game = input.add(statsGame(QStringLiteral("W%1").arg(i), QStringLiteral("B%1").arg(i)));
        game.whiteElo = 1500;
        game.blackElo = 2100;
    }
    const Report report = input.build({QStringLiteral("W1")}, Scope::all);
    // Ten games, not twenty: a game is counted once here although both of its sides enter the
    // colour tallies below.
    EXPECT_EQ(report.analyzedGames, 10);
    EXPECT_EQ(report.userColorStats.whiteGames, 10);
    EXPECT_EQ(report.userColorStats.blackGames, 10);
    EXPECT_TRUE(report.countsBothColors);
    // No rating history comes out in this scope, even though every game carries both ratings.
    EXPECT_TRUE(report.ratingTimeline.empty());
    EXPECT_TRUE(report.ratingTimeClasses.isEmpty());
    // Each side meets the other's rating.
    EXPECT_EQ(report.byEloBracket.value(EloBracket::b2000_2399).whiteGames, 10);
    EXPECT_EQ(report.byEloBracket.value(EloBracket::b1400_1699).blackGames, 10);
    // White's own 1500 must not show up as a rating that white faced.
    EXPECT_EQ(report.byEloBracket.value(EloBracket::b1400_1699).whiteGames, 0);
}

// Rows "a" and "b" share their cache key with a library game, so they add nothing; "c" and "d"
// stand alone. The total is therefore 2 + 2 = 4. A row does not make its library game count as
// analysed, so "b" is missing from the analysed games in both scopes.
TEST(ReportBuilder, RowsOfLibraryGamesNeverCountTwice) {
    StatsInput input;
    LibraryGame analysed = statsGame(QStringLiteral("me"), QStringLiteral("x"));
    analysed.analysisCacheKey = QStringLiteral("a");
    input.add(analysed);
    LibraryGame unanalysed = statsGame(QStringLiteral("me"), QStringLiteral("y"));
    unanalysed.analysisCacheKey = QStringLiteral("b");
    input.add(unanalysed, false);
    input.rows = {
        statsRow(QStringLiteral("a"), QStringLiteral("me"), QStringLiteral("x")),
        statsRow(QStringLiteral("b"), QStringLiteral("me"), QStringLiteral("y")),
        statsRow(QStringLiteral("c"), QStringLiteral("me"), QStringLiteral("z"), QStringLiteral("0-1")),
        statsRow(QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("q"))};
    for (const Scope scope : {Scope::me, Scope::all}) {
        const Report report = input.build({QStringLiteral("me")}, scope);
        EXPECT_EQ(report.totalGames, 4);
        // For the user these are game "a" and row "c"; the wider scope adds row "d", played by two
        // others.
        EXPECT_EQ(report.analyzedGames, scope == Scope::me ? 2 : 3);
        qint64 activity = 0;
        for (const qint64 n : report.dailyActivity)
            activity += n;
        EXPECT_EQ(activity, 4);
    }
    const Report mine = input.build({QStringLiteral("me")});
    EXPECT_EQ(mine.userColorStats.whiteWins, 1);
    EXPECT_EQ(mine.userColorStats.whiteLosses, 1);
    // One of these comes from the library game and the other from row "c", so both sources feed
    // the time classes.
    EXPECT_EQ(mine.accuracyByTimeClass.value(QStringLiteral("blitz")).whiteGames, 1);
    EXPECT_EQ(mine.accuracyByTimeClass.value(QStringLiteral("rapid")).whiteGames, 1);
}

// The base is in seconds: 179 is still bullet and 180 is blitz, 900 is still rapid and 1500 is
// classical. Text without a base time gives no class rather than a default one.
TEST(ReportBuilder, TimeClassesFollowTheBaseTime) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("60+0"), QStringLiteral("bullet")},
        {QStringLiteral("180+2"), QStringLiteral("blitz")},
        {QStringLiteral("600"), QStringLiteral("rapid")},
        {QStringLiteral("1500+10"), QStringLiteral("classical")},
        {QStringLiteral("900+10"), QStringLiteral("rapid")},
        {QStringLiteral("179"), QStringLiteral("bullet")},
        {QStringLiteral("-"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [control, expected] : cases)
        EXPECT_EQ(timeClass(control), expected) << control.toStdString();
    EXPECT_FALSE(timeClass(std::nullopt));
}

TEST(ReportBuilder, ScoreRateLeavesUnknownResultsOut) {
    StatsInput input;
    for (const char* result : {"1-0", "1-0", "1/2-1/2", "0-1", "*"})
        input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QString::fromLatin1(result)));
    const Report report = input.build({QStringLiteral("me")});
    // Two wins and a draw over four known results: 2.5 / 4. Dividing by all five games would give
    // 0.5.
    EXPECT_DOUBLE_EQ(report.globalScoreRate, 0.625);
    EXPECT_EQ(report.userColorStats.whiteGames, 5);
    // The game with an unknown result still counts as played and still contributes its accuracy.
    EXPECT_EQ(report.userColorStats.whiteAccuracyGames, 5);
    EXPECT_EQ(report.userColorStats.whiteWins + report.userColorStats.whiteDraws +
                  report.userColorStats.whiteLosses,
              4);
    // The second argument says whether the user had white, so the same "1-0" turns into a loss for
    // black.
    EXPECT_EQ(resultBucket(QStringLiteral("1-0"), false), ResultBucket::loss);
    // Results must match exactly; a trailing space is enough to make one unknown.
    EXPECT_EQ(resultBucket(QStringLiteral("1/2-1/2 "), true), ResultBucket::unknown);
    EXPECT_EQ(scoreRate(0, 0, 0), 0);
}

// The window is today plus the 89 days before it, by local calendar date and not by elapsed hours:
// a game later today counts, one from tomorrow does not.
TEST(ReportBuilder, ActivityWindowCoversNinetyCalendarDays) {
    const QDate today = statsToday();
    StatsInput input;
    const std::pair<QDateTime, bool> cases[] = {
        {localAt(today, 0, 0), true},
        {localAt(today, 23, 59), true}, // later today, after "now"
        {localAt(today.addDays(-89), 0, 0), true},
        // The window crosses 30 March: a day's length is not 86,400 s there.
        {localAt(today.addDays(-90), 23, 30), false},
        {localAt(today.addDays(1), 0, 0), false},
    };
    // The games are added as not analysed and the report is built without names, since activity
    // depends on neither.
    for (const auto& [date, _] : cases)
        input.add(statsGame(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("1-0"), date), false);
    const Report report = input.build({});
    for (const auto& [date, counted] : cases)
        EXPECT_EQ(report.dailyActivity.contains(date.date().startOfDay()), counted)
            << date.toString().toStdString();
    // 00:00 and 23:59 share one key, the local start of their day.
    EXPECT_EQ(report.dailyActivity.value(today.startOfDay()), 2);
}

// The window holds the current month and the eleven before it. With today in June 2025 it opens on
// 1 July 2024 at 00:00, so that game is in and the one from exactly a year ago is out.
TEST(ReportBuilder, MonthsOfTheLastYearOnly) {
    const QDate today = statsToday();
    StatsInput input;
    input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QStringLiteral("1-0"), localAt(today)),
              true, 90);
    input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QStringLiteral("1-0"), localAt(today)),
              true, 0);
    input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QStringLiteral("1-0"),
                        localAt(today.addYears(-1))));
    input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QStringLiteral("1-0"),
                        localAt(QDate(today.year(), today.month(), 1).addMonths(-11), 0, 0)),
              true, 60);
    input.add(statsGame(QStringLiteral("me"), QStringLiteral("x"), QStringLiteral("1-0"), std::nullopt));
    const Report report = input.build({QStringLiteral("me")});
    // Months without games are left out instead of appearing as empty entries; the rest run from
    // oldest to newest.
    ASSERT_EQ(report.accuracyByMonth.size(), 2u);
    EXPECT_EQ(report.accuracyByMonth[0].year, 2024);
    EXPECT_EQ(report.accuracyByMonth[0].month, 7);
    EXPECT_EQ(report.accuracyByMonth[1].month, 6);
    EXPECT_EQ(report.accuracyByMonth[1].games, 2);
    // The second June game has accuracy 0: it counts among the games but not in the average, which
    // would otherwise be 45.
    EXPECT_EQ(report.accuracyByMonth[1].avgAccuracy, 90);
    EXPECT_EQ(report.accuracyByMonth[1].label, monthLabel(2025, 6));
    EXPECT_TRUE(report.accuracyByMonth[1].label.endsWith(QStringLiteral(" 25")));
    // Month numbers outside 1 to 12 are clamped to the nearest valid one.
    EXPECT_EQ(monthLabel(2024, 0), monthLabel(2024, 1));
    EXPECT_EQ(monthLabel(2024, 13), monthLabel(2024, 12));
    // The undated game and the one outside the window are missing from the months only.
    EXPECT_EQ(report.analyzedGames, 5);
}

// Classes are ordered by their number of samples. If the games rated 0 or unrated counted, blitz
// would have three against two and come first. The opponent's 2000 is set in every game and must
// not stand in for the missing rating.
TEST(ReportBuilder, RatingSamplesNeedTheUsersOwnRating) {
    StatsInput input;
    // Two rapid samples against one blitz: the blitz games rated 0 or not at all add none.
    const std::pair<std::optional<qint64>, const char*> ratings[] = {
        {1500, "600"}, {1600, "600"}, {0, "180"}, {std::nullopt, "180"}, {1700, "180"}};
    for (const auto& [rating, control] : ratings) {
        LibraryGame& game = input.add(statsGame(QStringLiteral("me"), QStringLiteral("x")), false);
        game.whiteElo = rating;
        game.blackElo = 2000;
        game.timeControl = QString::fromLatin1(control);
    }
    const Report report = input.build({QStringLiteral("me")});
    EXPECT_EQ(report.ratingTimeClasses, QStringList({QStringLiteral("rapid"), QStringLiteral("blitz")}));
}

TEST(ReportBuilder, NoMatchingNameLeavesOnlyTotalsAndActivity) {
    StatsInput input;
    LibraryGame& game = input.add(statsGame(QStringLiteral("a"), QStringLiteral("b")));
    game.ecoCode = QStringLiteral("B33");
    game.whiteElo = 1500;
    game.blackElo = 1500;
    input.rows = {statsRow(QStringLiteral("r"), QStringLiteral("c"), QStringLiteral("d"))};
    // An empty list of names and a name that nobody bears must give the same report.
    for (const QStringList& names : {QStringList{}, QStringList{QStringLiteral("zed")}}) {
        const Report report = input.build(names);
        EXPECT_EQ(report.totalGames, 2);
        EXPECT_EQ(report.dailyActivity.size(), 2);
        EXPECT_EQ(report.analyzedGames, 0);
        EXPECT_EQ(report.userColorStats, ColorStats{});
        EXPECT_TRUE(report.accuracyByTimeClass.isEmpty());
        EXPECT_TRUE(report.accuracyByMonth.empty());
        EXPECT_TRUE(report.byEloBracket.isEmpty());
        EXPECT_TRUE(report.eloRanges.empty());
        EXPECT_TRUE(report.openingStats.empty());
        EXPECT_TRUE(report.ratingTimeClasses.isEmpty());
        EXPECT_TRUE(report.timeline.empty());
        // With no timeline to measure, the granularity rests at month.
        EXPECT_EQ(report.timelineGranularity, TimeGranularity::month);
        EXPECT_EQ(report.globalScoreRate, 0);
    }
    // Empty names are dropped; the others keep their order and spelling, even when no game bears
    // them.
    EXPECT_EQ(input.build({QStringLiteral("alice"), QString(), QStringLiteral("Bob")}).detectedUsernames,
              QStringList({QStringLiteral("alice"), QStringLiteral("Bob")}));
}

namespace {

// Each pair is a rating and how many games to create with it. The colour is left at its default,
// so the wins are tallied under white.
std::vector<UserGameMeta> metasWithRatings(const std::vector<std::pair<qint64, int>>& ratingsAndCounts) {
    std::vector<UserGameMeta> metas;
    for (const auto& [rating, count] : ratingsAndCounts)
        for (int i = 0; i < count; ++i) {
            UserGameMeta meta;
            meta.opponentElo = rating;
            meta.resultBucket = ResultBucket::win;
            metas.push_back(meta);
        }
    metas.push_back(UserGameMeta{}); // no rating: ignored
    return metas;
}

QStringList labels(const std::vector<EloRangeStat>& ranges) {
    QStringList out;
    for (const EloRangeStat& range : ranges)
        out << range.label;
    return out;
}

} // namespace

// Below 30 rated games a range spans 200 points, from 30 on it spans 100, and its lower bound is a
// multiple of that width. The helper's extra unrated entry brings the first list to 30 entries,
// but only 29 count, so 1650 falls in 1600 to 1799.
TEST(EloRanges, WidthFollowsTheRatedCount) {
    EXPECT_EQ(makeEloRanges(metasWithRatings({{1650, 29}})).front().lower, 1600);
    EXPECT_EQ(makeEloRanges(metasWithRatings({{1650, 29}})).front().upper, 1799);
    EXPECT_EQ(makeEloRanges(metasWithRatings({{1650, 30}})).front().upper, 1699);
    EXPECT_TRUE(makeEloRanges(metasWithRatings({})).empty());
}

// Fifteen rated games give ranges of 200 points. At each end, neighbouring ranges with fewer than
// 3 games each merge into one open range: 900 and 1100 become "up to 1199", 2300 and 2500 become
// "from 2200". The merging stops at the first range with 3 games or more, and ranges without games
// do not appear.
TEST(EloRanges, SparseEndsMergeIntoOpenRanges) {
    const auto ranges =
        makeEloRanges(metasWithRatings({{900, 1}, {1100, 2}, {1300, 5}, {1500, 4}, {2300, 1}, {2500, 2}}));
    EXPECT_EQ(labels(ranges), QStringList({QStringLiteral("\u2264 1199"), QStringLiteral("1200\u20131399"),
                                           QStringLiteral("1400\u20131599"), QStringLiteral("\u2265 2200")}));
    EXPECT_EQ(ranges.front().stats.games(), 3);
    // Open ranges take the extreme integers as identifiers, which cannot clash with the lower
    // bound that a closed range uses, as 1200 below.
    EXPECT_EQ(ranges.front().id, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(ranges.front().lower);
    EXPECT_EQ(ranges.back().stats.games(), 3);
    // Merging adds up the whole tallies, results included, not just the number of games.
    EXPECT_EQ(ranges.back().stats.whiteWins, 3);
    EXPECT_EQ(ranges.back().id, std::numeric_limits<qint64>::max());
    EXPECT_EQ(ranges.back().lower, 2200);
    EXPECT_FALSE(ranges.back().upper);
    EXPECT_EQ(ranges[1].id, 1200);

    // All three ranges are sparse, so a single run swallows everything and ends at 2199, the upper
    // bound of the last one.
    EXPECT_EQ(labels(makeEloRanges(metasWithRatings({{900, 1}, {1300, 2}, {2100, 1}}))),
              QStringList({QStringLiteral("\u2264 2199")}));
    // A first range of 3 stays, and so does a lone game between two full ranges.
    EXPECT_EQ(labels(makeEloRanges(metasWithRatings({{1000, 3}, {1200, 1}, {1400, 3}}))),
              QStringList({QStringLiteral("1000\u20131199"), QStringLiteral("1200\u20131399"),
                           QStringLiteral("1400\u20131599")}));
    // The sparse last range opens upwards but does not absorb its full neighbour.
    EXPECT_EQ(labels(makeEloRanges(metasWithRatings({{1000, 3}, {1200, 1}}))),
              QStringList({QStringLiteral("1000\u20131199"), QStringLiteral("\u2265 1200")}));
}

TEST(EloRanges, BothColoursMeetTheOtherSidesRating) {
    StatsInput input;
    LibraryGame& game = input.add(statsGame(QStringLiteral("a"), QStringLiteral("b")));
    game.whiteElo = 1000;
    game.blackElo = 2000;
    const Report report = input.build({}, Scope::all);
    ASSERT_EQ(report.eloRanges.size(), 1u); // two sparse ranges merge into one
    // The one game stands here twice, once for each colour: white met 2000 and black met 1000.
    EXPECT_EQ(report.eloRanges[0].stats.whiteGames, 1);
    EXPECT_EQ(report.eloRanges[0].stats.blackGames, 1);
    // The fixed brackets are not merged, so the two encounters stay apart here.
    EXPECT_EQ(report.byEloBracket.value(EloBracket::b2000_2399).whiteGames, 1);
    EXPECT_EQ(report.byEloBracket.value(EloBracket::under1400).blackGames, 1);
}
