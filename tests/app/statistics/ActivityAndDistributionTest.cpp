/*
 * Checks three statistics sections: accuracy by time control, daily activity and the distribution
 * of move classes. Each has plain functions that turn a Report or a range of dates into values,
 * tested with exact numbers, and a make...Section function that builds the widget, tested by
 * finding its children through their object names. The widget tests therefore depend on those
 * names and on the order in which children are found. Most reports are filled by hand; one is
 * built from a library game to cover the path from game to square.
 */
#include "app/statistics/ActivityAndDistribution.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "core/util/Clock.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <gtest/gtest.h>

namespace corvane {

// Two colours are equal only if both their light and dark variants are, so a palette entry that
// matches in one theme alone does not pass.
inline bool operator==(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.light == b.light && a.dark == b.dark;
}

namespace {

using namespace DashboardStats;

// An accuracy of 0 means that none was measured: sums and counts stay at zero. Otherwise both
// sides get the same average, stored as a sum: stats(20, 20, 72) gives 1440 over 20 games for each
// colour.
ColorStats stats(qint64 white, qint64 black, double accuracy = 0, qint64 wins = 0) {
    ColorStats s;
    s.whiteGames = white;
    s.blackGames = black;
    s.whiteWins = wins;
    if (accuracy > 0) {
        s.whiteAccuracySum = accuracy * double(white);
        s.whiteAccuracyGames = white;
        s.blackAccuracySum = accuracy * double(black);
        s.blackAccuracyGames = black;
    }
    return s;
}

TEST(PrecisionByTimeControlTest, FixedOrderDimmingAndDeltas) {
    Report report;
    // "daily" has games and an accuracy but is not one of the classes shown, so it yields no card.
    report.accuracyByTimeClass.insert("daily", stats(5, 5, 70));
    EXPECT_TRUE(timeClassCards(report).empty());

    // The overall accuracy of 70 is the reference for the differences: rapid 72 gives +2.0, blitz
    // 69.7 gives -0.3, and classical 70.05 is too close to show any. Bullet has no games and gets
    // no card.
    report.userColorStats = stats(20, 22, 70);
    report.accuracyByTimeClass.insert("rapid", stats(20, 20, 72));
    report.accuracyByTimeClass.insert("blitz", stats(2, 0, 69.7));
    report.accuracyByTimeClass.insert("bullet", stats(0, 0));
    report.accuracyByTimeClass.insert("classical", stats(0, 1, 70.05));
    std::vector<TimeClassCardLook> cards = timeClassCards(report);
    ASSERT_EQ(cards.size(), 3u);
    // Rapid was inserted first, yet blitz leads: the cards follow their own order.
    EXPECT_EQ(cards[0].label, "Blitz");
    // Two games are too few for a card at full strength, while rapid's forty are enough.
    EXPECT_TRUE(cards[0].dimmed);
    ASSERT_TRUE(cards[0].delta);
    EXPECT_EQ(cards[0].delta->text, "-0.3");
    EXPECT_TRUE(cards[0].delta->color == Palette::danger);
    ASSERT_EQ(cards[0].rows.size(), 1u) << "White only";
    EXPECT_EQ(cards[1].label, "Rapide");
    EXPECT_FALSE(cards[1].dimmed);
    EXPECT_EQ(cards[1].delta->text, "+2.0");
    EXPECT_TRUE(cards[1].delta->color == Palette::success);
    EXPECT_EQ(cards[2].label, "Classique");
    EXPECT_FALSE(cards[2].delta) << "0.05 hidden";
    // The single classical game was played as Black, so only the row lettered N is there.
    ASSERT_EQ(cards[2].rows.size(), 1u);
    EXPECT_EQ(cards[2].rows[0].letter, "N");

    // No accuracy: no delta, empty bars in the lowest colour, and dashes where nothing was counted.
    Report bare;
    bare.userColorStats = stats(1, 1, 70);
    bare.accuracyByTimeClass.insert("bullet", stats(1, 1));
    cards = timeClassCards(bare);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FALSE(cards[0].delta);
    ASSERT_EQ(cards[0].rows.size(), 2u);
    EXPECT_EQ(cards[0].rows[0].text, "—");
    EXPECT_DOUBLE_EQ(cards[0].rows[0].level, 0);
    EXPECT_TRUE(cards[0].rows[0].levelColor == Palette::scoreLow);
    EXPECT_EQ(cards[0].games, 2);
    EXPECT_TRUE(cards[0].dimmed);
    EXPECT_EQ(cards[0].winRate.text, "—");

    Report over;
    // An average of 140 would overfill the bar; the level stops at 1.
    over.accuracyByTimeClass.insert("blitz", stats(3, 0, 140));
    EXPECT_DOUBLE_EQ(timeClassCards(over)[0].rows[0].level, 1.0);

    // The report has no class "x", so the empty Report is the one passed, which leads to the
    // message instead of cards.
    std::unique_ptr<QWidget> none(
        makeTimeClassSection(report.accuracyByTimeClass.contains("x") ? report : Report{}));
    auto* text = none->findChild<QLabel*>("corvane.statistics.precision.none");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QString::fromUtf8("Pas assez de données par cadence"));
    std::unique_ptr<QWidget> section(makeTimeClassSection(report));
    const QList<QWidget*> shown = section->findChildren<QWidget*>("corvane.statistics.precision.card");
    ASSERT_EQ(shown.size(), 3);
    // The first widget is the blitz card, dimmed by an opacity effect; the rapid card has no
    // effect at all.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(shown[0]->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.5);
    EXPECT_FALSE(shown[1]->graphicsEffect());
}

QDateTime dayKey(const QDate& day) {
    return day.startOfDay();
}

TEST(ActivityTest, FiguresWeeksOpacitiesAndTexts) {
    const ActivityFigures empty = activityFigures({});
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.activeDays, 0);
    // With no games the peak is still 1, so dividing a count by it stays valid.
    EXPECT_EQ(empty.peak, 1);
    // The day with 0 games is present in the map but does not count as active: 4 + 1 + 0 makes 5
    // games over 2 days.
    const ActivityFigures some = activityFigures(
        {{dayKey(QDate(2025, 5, 1)), 4}, {dayKey(QDate(2025, 5, 2)), 1}, {dayKey(QDate(2025, 5, 3)), 0}});
    EXPECT_EQ(some.total, 5);
    EXPECT_EQ(some.activeDays, 2);
    EXPECT_EQ(some.peak, 4);
    // A day without games has a fixed faint value. The others fit 0.25 + 0.65 × count / peak: 1 of
    // 4 gives 0.25 + 0.1625 = 0.4125, and a day at the peak gives 0.9. The legend's swatches use
    // the same scale in quarters.
    EXPECT_DOUBLE_EQ(activityOpacity(0, 4), 0.06);
    EXPECT_DOUBLE_EQ(activityOpacity(1, 1), 0.9);
    EXPECT_DOUBLE_EQ(activityOpacity(1, 4), 0.4125);
    EXPECT_DOUBLE_EQ(activityOpacity(1, 4), activitySwatchOpacity(1));
    EXPECT_DOUBLE_EQ(activitySwatchOpacity(0), 0.06);
    EXPECT_DOUBLE_EQ(activitySwatchOpacity(4), 0.9);
    EXPECT_EQ(activityTooltip(1), "1 partie");
    EXPECT_EQ(activityTooltip(0), "Aucune partie");

    // Sunday 1 June 2025: the window starts on Tuesday 4 March.
    const QDate today(2025, 6, 1);
    // Going back 89 days makes a window of 90 days, today included.
    const QDate start = today.addDays(-89);
    // Weeks start on Monday here, so one blank comes before the Tuesday: 1 + 90 = 91 squares fill
    // exactly 13 columns, and today takes the last one.
    auto weeks = activityWeeks(start, today, QLocale(QLocale::French, QLocale::France).firstDayOfWeek());
    ASSERT_EQ(weeks.size(), 13u) << "an offset of one day";
    EXPECT_FALSE(weeks[0][0]) << "Monday before the window";
    EXPECT_EQ(weeks[0][1], start);
    EXPECT_EQ(weeks.back()[6], today);
    // Sunday on top: the window's Tuesday sits third.
    weeks = activityWeeks(start, today, QLocale(QLocale::English, QLocale::UnitedStates).firstDayOfWeek());
    ASSERT_EQ(weeks.size(), 14u);
    EXPECT_EQ(weeks[0][2], start);
    EXPECT_EQ(weeks.back()[0], today);
    EXPECT_FALSE(weeks.back()[1]);
    // A window starting on the first weekday: 13 columns, the days after today blank.
    const QDate tuesdayToday = QDate(2025, 6, 3);
    // 89 days before Tuesday 3 June is Thursday 6 March, so no blank comes first. The 90 squares
    // fill 12 columns and 6 places of the thirteenth, leaving its last place empty.
    weeks = activityWeeks(tuesdayToday.addDays(-89), tuesdayToday, Qt::Thursday);
    EXPECT_EQ(weeks.size(), 13u);
    EXPECT_FALSE(weeks.back()[6]);
}

TEST(ActivityTest, AnOtherPlayersGameOfYesterdayShowsInItsSquareUnderEitherScope) {
    // The real date is needed because the report below is built with the system clock; a fixed
    // date would drift out of its window.
    const QDate today = QDate::currentDate();
    // Neither player is "moi", the only name given as the user's, so the game would be missing
    // under Scope::me if activity were filtered by player.
    LibraryGame game(QUuid::createUuid(), std::nullopt, {}, "Paul", "Marie", std::nullopt, std::nullopt,
                     QStringLiteral("600"), "1-0", today.addDays(-1).startOfDay().addSecs(15 * 3600),
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     QString(), QDateTime::currentDateTime(), std::nullopt);
    for (Scope scope : {Scope::me, Scope::all}) {
        const Report report =
            buildReport({game}, {}, {"moi"}, {}, scope, false, std::nullopt, Clock::system());
        std::unique_ptr<QWidget> section(makeActivitySection(report, nullptr, today, Qt::Monday));
        int found = 0;
        for (QWidget* cell : section->findChildren<QWidget*>("corvane.statistics.activity.day")) {
            const QDate day = cell->property("day").toDate();
            EXPECT_EQ(appTooltipText(cell), day == today.addDays(-1) ? "1 partie" : "Aucune partie");
            // Adds 1 for yesterday's square, so the final count proves that this square exists and
            // appears once. The tooltip check alone would pass without it.
            found += day == today.addDays(-1);
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(section->findChildren<QLabel*>("corvane.statistics.activity.figure").value(0)->text(), "1");
    }
}

TEST(DistributionTest, RowsFollowTheDisplayOrderAndSharesRoundOneByOne) {
    using C = MoveClassification;
    // A hash has no order of its own, so the order of the rows must come from the function. The
    // class with a count of 0 gets no row.
    const QHash<C, qint64> mixed{{C::blunder, 2}, {C::mistake, 1}, {C::brilliant, 1}, {C::good, 0}};
    const std::vector<DistributionRow> rows = distributionRows(mixed, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cls, C::brilliant);
    EXPECT_EQ(rows[1].cls, C::mistake);
    EXPECT_EQ(rows[2].cls, C::blunder);

    Report report;
    EXPECT_FALSE(makeDistributionSection(report));
    // A class present with a count of 0 is still no data: the section is not built.
    report.classifications.white = {{C::good, 0}};
    EXPECT_FALSE(makeDistributionSection(report));
    // Moves on one side are enough for the section, and both sides are then shown, White with a
    // total of 0 and no rows.
    report.classifications.black = {{C::best, 5}, {C::good, 3}};
    std::unique_ptr<QWidget> section(makeDistributionSection(report));
    ASSERT_TRUE(section);
    const QList<QWidget*> sides = section->findChildren<QWidget*>("corvane.statistics.distribution.side");
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0]->findChild<QLabel*>("corvane.statistics.distribution.total")->text(), "0");
    EXPECT_TRUE(sides[0]->findChildren<QLabel*>("corvane.statistics.distribution.class").isEmpty());
    EXPECT_EQ(sides[0]->findChild<QLabel*>("corvane.statistics.distribution.title")->text(),
              QString::fromUtf8("Côté Blancs"));
    const QList<QLabel*> shares = sides[1]->findChildren<QLabel*>("corvane.statistics.distribution.share");
    ASSERT_EQ(shares.size(), 2);
    // 5 of 8 is 62.5%, exactly halfway, and goes to the even 62.
    EXPECT_EQ(shares[0]->text(), "62%") << "5 of 8 rounds to even";
    EXPECT_EQ(sides[1]->findChildren<QLabel*>("corvane.statistics.distribution.count")[0]->text(), "5");

    // Counts past a thousand are grouped, and read whole in their column.
    report.classifications.black = {{C::best, 12345}};
    std::unique_ptr<QWidget> many(makeDistributionSection(report));
    const QList<QWidget*> manySides = many->findChildren<QWidget*>("corvane.statistics.distribution.side");
    ASSERT_EQ(manySides.size(), 2);
    // The thousands separator is U+202F, the narrow no-break space of French number formatting.
    EXPECT_EQ(manySides[1]->findChild<QLabel*>("corvane.statistics.distribution.total")->text(),
              QString::fromUtf8("12\u202F345"));
    QLabel* count = manySides[1]->findChild<QLabel*>("corvane.statistics.distribution.count");
    EXPECT_EQ(count->text(), QString::fromUtf8("12\u202F345"));
    // The layout gives the label its final width once the widget is shown, so the width is
    // measured after this.
    many->show();
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));

    // Each third rounds down to 33% by itself; the shares add up to 99 and none is raised to reach
    // 100.
    report.classifications.black = {{C::best, 1}, {C::good, 1}, {C::book, 1}};
    std::unique_ptr<QWidget> thirds(makeDistributionSection(report));
    for (QLabel* share : thirds->findChildren<QLabel*>("corvane.statistics.distribution.share"))
        EXPECT_EQ(share->text(), "33%");
}

} // namespace
} // namespace corvane
