/*
 * Checks how dated games are grouped into days, weeks and months, and how those groups become
 * labels, accuracy averages and rating curves. Most tests feed bare metas to timelineBuckets and
 * look at the table, which is keyed by each period's start; others go through a whole report built
 * by StatsInput. The locale and the window start are fixed at namespace scope, since expected
 * labels are in French and games before the window must drop out. Period starts are local
 * midnights, so the expected values hold in the Paris time zone.
 */
#include "core/statistics/DashboardStats.h"
#include "support/FakeClock.h"

#include "StatsFixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::DashboardStats;
using corvane::test::localAt;
using corvane::test::statsGame;
using corvane::test::StatsInput;

namespace {

// The labels are made once for the process, in its locale: pin it before anything asks.
const bool frenchLocale = [] {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    return true;
}();

// The fake clock's window starts on 1 July 2024 at midnight in Paris.
const QDateTime windowStart = QDateTime(QDate(2024, 7, 1), QTime(0, 0));

// Only the date and the accuracy are set. An accuracy of 0 stands for a game that was not
// analysed.
UserGameMeta meta(const QDateTime& date, double accuracy = 80) {
    UserGameMeta m;
    m.date = date;
    m.accuracy = accuracy;
    return m;
}

// `games` games spread over the given days, the first days getting the extra ones.
std::vector<UserGameMeta> gamesOnDays(const std::vector<QDate>& days, int games) {
    // Days are dealt in turn by the remainder: 100 games over 40 days give the first 20 days three
    // games and the other 20 two. An empty list of days would divide by zero.
    std::vector<UserGameMeta> metas;
    for (int i = 0; i < games; ++i)
        metas.push_back(meta(localAt(days[std::size_t(i) % days.size()])));
    return metas;
}

// Both tables must come from the same metas and the same window start, as the choice weighs one
// against the other.
TimeGranularity chosen(const std::vector<UserGameMeta>& metas) {
    return chooseGranularity(timelineBuckets(metas, TimeGranularity::day, windowStart),
                             timelineBuckets(metas, TimeGranularity::week, windowStart));
}

TEST(Timeline, AutomaticGranularityFollowsThePeriodsAndTheirVolume) {
    std::vector<QDate> fortyDays;
    for (int i = 0; i < 40; ++i)
        fortyDays.push_back(QDate(2025, 3, 1).addDays(i));
    // 2.5 games a day on average over 40 day periods: few enough periods, with enough games in
    // each, to keep the day.
    EXPECT_EQ(chosen(gamesOnDays(fortyDays, 100)), TimeGranularity::day);

    std::vector<QDate> fortySixDays = fortyDays;
    for (int i = 40; i < 46; ++i)
        fortySixDays.push_back(QDate(2025, 3, 1).addDays(i));
    // Ten games on each of 46 days is a higher volume than above, so the day can only be turned
    // down for the number of periods.
    EXPECT_NE(chosen(gamesOnDays(fortySixDays, 460)), TimeGranularity::day);

    // 40 days over 25 weeks: 1.5 games a day, 2.4 a week.
    std::vector<QDate> spread;
    // 25 Mondays from 2 September 2024, plus the Thursday of the first 15 weeks, make 40 distinct
    // days. The day count is the one accepted above, so only the thinner volume, 60 games, can tip
    // the choice to weeks.
    for (int week = 0; week < 25; ++week) {
        const QDate monday = QDate(2024, 9, 2).addDays(7 * week);
        spread.push_back(monday);
        if (week < 15)
            spread.push_back(monday.addDays(3));
    }
    ASSERT_EQ(spread.size(), 40u);
    EXPECT_EQ(chosen(gamesOnDays(spread, 60)), TimeGranularity::week);

    // Nothing dated in the window.
    StatsInput input;
    input.add(statsGame("me", "x", "1-0", std::nullopt));
    const Report report = input.build({"me"});
    EXPECT_EQ(report.timelineGranularity, TimeGranularity::month);
    EXPECT_TRUE(report.timeline.empty());
}

TEST(Timeline, TheWindowsFirstInstantCountsAndWeeksStartOnMonday) {
    // The two games are one second apart on either side of the bound. Were the bound exclusive, or
    // not applied, the table would not hold exactly one game.
    const std::vector<UserGameMeta> metas{meta(windowStart), meta(windowStart.addSecs(-1))};
    const TimelineTable months = timelineBuckets(metas, TimeGranularity::month, windowStart);
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(months.begin()->games, 1);

    // Sunday 1 June 2025 belongs to the week of Monday 26 May.
    const QDateTime sunday = localAt(QDate(2025, 6, 1), 20);
    const QDateTime start = periodStart(sunday, TimeGranularity::week);
    EXPECT_EQ(start.toLocalTime(), QDateTime(QDate(2025, 5, 26), QTime(0, 0)));
    EXPECT_EQ(periodLabel(start, TimeGranularity::week), "sem. du 26 mai");
    EXPECT_EQ(periodLabel(start, TimeGranularity::day), "26 mai");
    // A locale passed in takes precedence over the French default, in the order of day and month
    // as well as in the month's name.
    EXPECT_EQ(dayLabel(QDate(2025, 5, 26), QLocale(QLocale::English, QLocale::UnitedStates)), "May 26");
    EXPECT_EQ(periodLabel(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), TimeGranularity::month), "janv. 24");
    // Months out of range are brought back to the nearest one in the same year: 0 reads as January
    // 2024 and 13 as December 2024, not January 2025.
    EXPECT_EQ(monthLabel(2024, 0), "janv. 24");
    EXPECT_EQ(monthLabel(2024, 13), QString::fromUtf8("déc. 24"));
}

TEST(Timeline, APeriodAveragesOnlyItsAnalysedGames) {
    const QDateTime day = localAt(QDate(2025, 5, 20));
    // The middle game has accuracy 0, so it counts among the games but not in the average: (70 +
    // 90) / 2 = 80. Dividing by all three would give about 53.3.
    const TimelineTable table =
        timelineBuckets({meta(day, 70), meta(day.addSecs(60), 0), meta(day.addSecs(120), 90)},
                        TimeGranularity::day, windowStart);
    ASSERT_EQ(table.size(), 1);
    const TimelinePoint point = timelinePoint(*table.begin(), TimeGranularity::day);
    EXPECT_EQ(point.games, 3);
    EXPECT_EQ(point.analyzedGames, 2);
    EXPECT_DOUBLE_EQ(point.avgAccuracy, 80);
    EXPECT_EQ(point.label, "20 mai");
}

TEST(Timeline, RatingCurvesTakeEachPeriodsLatestGame) {
    StatsInput input;
    struct Game {
        QDate day;
        int hour;
        qint64 rating;
        const char* control;
    };
    // The evening game of 10 May is listed before the morning one, so 1510 comes out only if the
    // time decides and not the order of the list. The game of 20 June 2024 falls before the
    // window.
    std::vector<Game> games{{QDate(2025, 5, 10), 18, 1510, "600"},
                            {QDate(2025, 5, 10), 9, 1490, "600"},
                            {QDate(2024, 6, 20), 12, 1300, "600"}};
    // Twelve blitz games, and ten rapid ones that reach twelve with the two of 10 May. Counting
    // the June game would make rapid 13 and put it ahead of blitz in the list.
    for (int i = 0; i < 12; ++i) {
        games.push_back({QDate(2025, 2, 1).addDays(i), 12, 1800 + i, "180"});
        if (i < 10)
            games.push_back({QDate(2025, 3, 1).addDays(i), 12, 1600 + i, "600"});
    }
    for (const Game& g : games) {
        // Added without an accuracy: the curve needs ratings, not an analysis. The reference is
        // used up before the next add, which could invalidate it.
        LibraryGame& game = input.add(statsGame("me", "x", "1-0", localAt(g.day, g.hour)), false);
        // "me" plays White, so the user's rating is White's; the 2000 given to Black must not show
        // up in the curve.
        game.whiteElo = g.rating;
        game.blackElo = 2000;
        game.timeControl = QString::fromLatin1(g.control);
    }
    const Report report = input.build({"me"});
    // 12 each in the window: the names decide.
    EXPECT_EQ(report.ratingTimeClasses, (QStringList{"blitz", "rapid"}));
    std::vector<RatingPoint> rapid;
    for (const RatingPoint& p : report.ratingTimeline)
        if (p.timeClass == "rapid")
            rapid.push_back(p);
    ASSERT_FALSE(rapid.empty());
    const RatingPoint& last = rapid.back();
    EXPECT_EQ(last.rating, 1510);
    // No other rapid game is near 10 May, so the last period holds these two games whether it is a
    // day, a week or a month.
    EXPECT_EQ(last.games, 2);
    EXPECT_FALSE(last.label.isEmpty());
    for (const RatingPoint& p : rapid)
        EXPECT_NE(p.rating, 1300) << "before the window";
}

// periodStart, asked date by date, serves as the reference here. The table must group the same
// instants in the same way, however it gets to its periods.
TEST(Timeline, PeriodsMatchEachDatesOwnPeriodAcrossClockChangesAndMidnights) {
    // Instants around both clock changes, midnights and month ends, in UTC as the library hands them over.
    std::vector<UserGameMeta> metas;
    // In Paris the clocks go back on 27 October 2024 and forward on 30 March 2025, so 02:30
    // happens twice on the first day and not at all on the second. Days of 23 and 25 hours would
    // expose a grouping that adds fixed 24-hour steps.
    for (const QDate day : {QDate(2024, 7, 1), QDate(2024, 10, 26), QDate(2024, 10, 27), QDate(2024, 10, 28),
                            QDate(2024, 12, 31), QDate(2025, 3, 29), QDate(2025, 3, 30), QDate(2025, 3, 31),
                            QDate(2025, 6, 1), QDate(2025, 6, 2)})
        for (const QTime time :
             {QTime(0, 0), QTime(0, 59, 59), QTime(1, 30), QTime(2, 30), QTime(23, 59, 59)})
            metas.push_back(meta(QDateTime(day, time).toUTC(), double(metas.size() % 7) * 10));
    for (const TimeGranularity granularity : allGranularities) {
        QHash<QDateTime, std::pair<qint64, qint64>> expected;
        for (const UserGameMeta& m : metas)
            if (*m.date >= windowStart) {
                // A new key starts at zero for both counts, so the first game of a period needs no
                // special case.
                auto& [games, analysed] = expected[periodStart(*m.date, granularity)];
                ++games;
                analysed += m.accuracy > 0 ? 1 : 0;
            }
        const TimelineTable table = timelineBuckets(metas, granularity, windowStart);
        // Equal sizes, then each expected key found in the table, prove that both hold the same
        // periods and that the table has none extra.
        ASSERT_EQ(table.size(), expected.size()) << rawValue(granularity).toStdString();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            ASSERT_TRUE(table.contains(it.key())) << it.key().toString(Qt::ISODate).toStdString();
            EXPECT_EQ(table.value(it.key()).start, it.key());
            EXPECT_EQ(table.value(it.key()).games, it->first);
            EXPECT_EQ(table.value(it.key()).accGames, it->second);
        }
    }
}

} // namespace
