/*
 * Checks the statistics timeline and the opening highlights at two levels: first the plain
 * functions that decide what to draw, then the widgets that draw it. Days come from point() and
 * openings from highlight(), both with fixed figures, so expected texts and positions can be
 * worked out by hand. The card tests share a fixture that puts a DashboardModel over scoped
 * settings, fill a Report themselves and give both to a TimelineCard. The report supplies the
 * curve and the title's period, while the stored setting supplies the choice shown on the menu.
 */
#include "ChartCardFit.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/HighlightsRow.h"
#include "app/statistics/TimelineChart.h"
#include "core/settings/Settings.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace corvane {

// Both schemes have to match: two colours alike in light but not in dark count as different.
inline bool operator==(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.light == b.light && a.dark == b.dark;
}

namespace {

using namespace DashboardStats;

// Builds one period, placed by its distance in days from 1 January 2025. Leaving games at 0 means
// "not given": the count becomes the analysed one, but at least 1. So point(1, 0) is a day with
// one game played and none analysed, which is what makes a gap.
TimelinePoint point(int day, qint64 analysed, double accuracy = 70, qint64 games = 0) {
    TimelinePoint p;
    p.date = QDateTime(QDate(2025, 1, 1).addDays(day), QTime(0, 0));
    p.analyzedGames = analysed;
    p.games = games ? games : std::max<qint64>(analysed, 1);
    p.avgAccuracy = accuracy;
    return p;
}

// Undoes the day offset of point(), so a run or a list of gaps can be compared with plain numbers.
std::vector<int> dayss(const std::vector<TimelinePoint>& points) {
    std::vector<int> out;
    for (const TimelinePoint& p : points)
        out.push_back(int(QDate(2025, 1, 1).daysTo(p.date.date())));
    return out;
}

TEST(TimelineMarksTest, RunsBreakAtGapsAndBridgesJoinNeighbouringRuns) {
    // Day 1 has no analysed game, so it ends the first run and goes to the gaps; the bridge then
    // links day 0 to day 2. Runs of a single point are kept.
    TimelineMarks marks = timelineMarks({point(0, 2), point(1, 0), point(2, 3)});
    ASSERT_EQ(marks.runs.size(), 2u);
    EXPECT_EQ(dayss(marks.runs[0]), std::vector<int>{0});
    EXPECT_EQ(dayss(marks.runs[1]), std::vector<int>{2});
    EXPECT_EQ(dayss(marks.gaps), std::vector<int>{1});
    ASSERT_EQ(marks.bridges.size(), 1u);
    EXPECT_EQ(marks.bridges[0].first.date, point(0, 1).date);
    EXPECT_EQ(marks.bridges[0].second.date, point(2, 1).date);

    // Two empty days in a row are two gaps but one bridge, since a bridge spans the whole hole
    // between two runs, here from day 0 to day 3.
    marks = timelineMarks({point(0, 1), point(1, 0), point(2, 0), point(3, 1), point(4, 1)});
    EXPECT_EQ(marks.gaps.size(), 2u);
    EXPECT_EQ(marks.bridges.size(), 1u);
    EXPECT_EQ(marks.runs[1].size(), 2u);

    EXPECT_TRUE(timelineMarks({point(0, 0), point(1, 0)}).runs.empty());
    // Both sides of the two limits: counts show up to 20 periods, points up to 60. The limits look
    // at the whole timeline, gaps included: with every fifth period empty, 20 and 21 periods both
    // hold 16 analysed ones, yet only the first shows its counts.
    for (const auto& [count, points, counts] : {std::tuple{20, true, true}, std::tuple{21, true, false},
                                                std::tuple{60, true, false}, std::tuple{61, false, false}}) {
        std::vector<TimelinePoint> timeline;
        for (int i = 0; i < count; ++i)
            timeline.push_back(point(i, i % 5 ? 1 : 0));
        marks = timelineMarks(timeline);
        EXPECT_EQ(marks.showsPoints, points) << count;
        EXPECT_EQ(marks.showsCounts, counts) << count;
    }
    EXPECT_EQ(chartDateFormat(TimeGranularity::month), "MMM yy");
    EXPECT_EQ(chartDateFormat(TimeGranularity::week), "d MMM");
    EXPECT_EQ(granularityChoiceText("week"), "Semaine");
    // An unknown stored choice reads as "Auto" instead of leaving the menu without a text.
    EXPECT_EQ(granularityChoiceText("xyz"), "Auto");
    EXPECT_TRUE(granularityHelp("week").isEmpty());
    EXPECT_EQ(granularityHelp("auto"), QString::fromUtf8("La granularité s'adapte au volume de parties"));
}

// A mark on each whole period, at most six, never two for one day.
TEST(TimelineMarksTest, DateMarksFallOnWholePeriodsAndNeverRepeatALabel) {
    const QLocale french(QLocale::French);
    // The spacing grows until at most six marks are left. Eight days at one-day steps would need
    // eight marks, so the step is two and 8 January goes unmarked; 31 days need a step of six, as
    // five would give seven marks.
    const struct {
        TimeGranularity granularity;
        QDate first, last;
        QStringList labels;
    } cases[] = {
        {TimeGranularity::day, {2025, 1, 9}, {2025, 1, 11}, {"9 janv.", "10 janv.", "11 janv."}},
        {TimeGranularity::day, {2025, 1, 1}, {2025, 1, 8}, {"1 janv.", "3 janv.", "5 janv.", "7 janv."}},
        {TimeGranularity::day,
         {2025, 1, 1},
         {2025, 1, 31},
         {"1 janv.", "7 janv.", "13 janv.", "19 janv.", "25 janv.", "31 janv."}},
        {TimeGranularity::week, {2025, 1, 6}, {2025, 1, 20}, {"6 janv.", "13 janv.", "20 janv."}},
        {TimeGranularity::month, {2025, 1, 1}, {2025, 3, 1}, {"janv. 25", "févr. 25", "mars 25"}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        // The bounds go in as UTC instants, and the marks return to local time before they are
        // written. East of Greenwich, local midnight is still the day before in UTC, so a label
        // made without toLocalTime() would be a day early.
        for (const QDateTime& mark :
             chartDateMarks(c.first.startOfDay().toUTC(), c.last.startOfDay().toUTC(), c.granularity))
            labels << french.toString(mark.toLocalTime(), chartDateFormat(c.granularity));
        EXPECT_EQ(labels.join(", ").toStdString(), c.labels.join(", ").toStdString());
    }
}

class TimelineCardTest : public ::testing::Test {
  protected:
    // The scoped settings have to exist before the model, which takes Settings::shared() when it
    // is built.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        model = std::make_unique<DashboardModel>(
            DashboardModel::Services{.settings = Settings::shared(), .library = state.gameLibrary()},
            QStringList{"me"});
    }
    // Reverse order of SetUp: the model goes while the settings it was built on are still in
    // place.
    void TearDown() override {
        model.reset();
        settings.reset();
    }
    std::unique_ptr<test::ScopedSettings> settings;
    // Built with the fixture and destroyed after TearDown, so it outlives the model that uses its
    // game library.
    AppState state;
    std::unique_ptr<DashboardModel> model;
};

TEST_F(TimelineCardTest, ChartHasOneSeriesPerRunAndBridgeAndTheMenuWritesTheChoice) {
    Report report;
    report.timelineGranularity = TimeGranularity::week;
    // Days 0 and 7 form one run, day 14 is a gap and day 21 is a run of one point. That gives two
    // "mesure" series, one bridge and one rule at the gap.
    report.timeline = {point(0, 1, 60), point(7, 3, 72), point(14, 0), point(21, 2, 81)};
    // Stored before the card is built, because the menu's text and checked entry come from the
    // setting and not from the report.
    Settings::shared().setValue(DashboardModel::timelineGranularityKey, "week");
    TimelineCard card(*model, report);
    card.resize(700, 320);
    card.show();
    EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8("Évolution — par semaine"));
    EXPECT_EQ(card.titleLabel()->font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(card.granularityMenu()->text(), "Semaine");
    EXPECT_TRUE(card.granularityMenu()->toolTip().isEmpty());
    ASSERT_TRUE(card.chart());
    QStringList names;
    QLineSeries* rule = nullptr;
    QLineSeries* bridge = nullptr;
    // Series are told apart by name alone and the casts are unchecked, so "trou" and "pont0" have
    // to stay the names of line series.
    for (QAbstractSeries* series : card.chart()->series()) {
        names.append(series->name());
        if (series->name() == "trou")
            rule = static_cast<QLineSeries*>(series);
        if (series->name() == "pont0")
            bridge = static_cast<QLineSeries*>(series);
    }
    EXPECT_TRUE(names.contains("mesure0"));
    EXPECT_TRUE(names.contains("mesure1"));
    EXPECT_FALSE(names.contains("mesure2"));
    EXPECT_TRUE(names.contains("pont0"));
    EXPECT_FALSE(names.contains("pont1"));
    ASSERT_TRUE(rule && bridge);
    // The gap's rule is a vertical line of two points, from 0 to 100, the full height of the fixed
    // accuracy axis.
    EXPECT_EQ(rule->count(), 2);
    EXPECT_DOUBLE_EQ(rule->at(0).y(), 0);
    EXPECT_DOUBLE_EQ(rule->at(1).y(), 100);
    EXPECT_NEAR(rule->pen().color().alphaF(), 0.22, 0.01);
    // Qt measures dashes in pen widths: two widths drawn, three left blank.
    EXPECT_EQ(rule->pen().dashPattern(), (QList<qreal>{2, 3}));
    EXPECT_NEAR(bridge->pen().color().alphaF(), 0.45, 0.01);
    EXPECT_DOUBLE_EQ(bridge->pen().widthF(), 1.5);
    // One count for each analysed week; the gap at day 14 gets none.
    EXPECT_EQ(card.countLabels(), 3);
    auto* y = qobject_cast<QValueAxis*>(card.chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    EXPECT_EQ(y->min(), 0);
    EXPECT_EQ(y->max(), 100);
    auto* x = qobject_cast<QCategoryAxis*>(card.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    // French whatever the system's language.
    const QLocale locale(QLocale::French);
    // The empty week keeps its date on the axis: 1, 8, 15 and 22 January.
    QStringList weeks;
    for (int day : {0, 7, 14, 21})
        weeks << locale.toString(point(day, 1).date, "d MMM");
    EXPECT_EQ(x->categoriesLabels(), weeks);

    // Picking "Mois" stores it and recomputes once.
    model->setShown(true);
    // Clears whatever recompute is already pending, so the active timer checked below can come
    // only from the menu.
    model->cancelRecompute();
    QList<QAction*> choices = card.granularityMenu()->menu()->actions();
    ASSERT_EQ(choices.size(), 4);
    EXPECT_TRUE(choices[2]->isChecked());
    choices[3]->trigger();
    EXPECT_EQ(Settings::shared().string(DashboardModel::timelineGranularityKey), "month");
    EXPECT_TRUE(model->debounceTimer().isActive());
}

// Weeks up to "2 déc.": the last date under the plot's end and the count over
// its last point show whole, inside the chart.
TEST_F(TimelineCardTest, TheLastDateAndCountShowWhole) {
    Report report;
    report.timelineGranularity = TimeGranularity::week;
    // Six weeks from day 300, 28 October, to day 335, 2 December. Each has 8 games of which 2 are
    // analysed.
    for (int week = 0; week < 6; ++week)
        report.timeline.push_back(point(300 + 7 * week, 2, 60 + 5 * week, 8));
    TimelineCard card(*model, report);
    const test::ChartCardFit fit = test::chartCardFit(
        card, [](const QWidget& w) { return static_cast<const TimelineCard&>(w).chart(); });
    EXPECT_EQ(fit.lastDate, QString::fromUtf8("2 déc."));
    // Each cut text is its own failure, so one run names them all.
    for (const std::string& cut : fit.cuts)
        ADD_FAILURE() << cut;
}

TEST_F(TimelineCardTest, AutoChoiceExplainsItselfAndNoAnalysedPeriodLeavesTheText) {
    Report report;
    // Games were played but none analysed, so there is no run to draw and a text replaces the
    // chart. The title still names a period, the one a fresh Report carries.
    report.timeline = {point(0, 0), point(1, 0)};
    TimelineCard card(*model, report);
    EXPECT_EQ(card.granularityMenu()->text(), "Auto");
    EXPECT_EQ(card.granularityMenu()->toolTip(),
              QString::fromUtf8("La granularité s'adapte au volume de parties"));
    EXPECT_FALSE(card.chart());
    ASSERT_TRUE(card.emptyLabel());
    EXPECT_EQ(card.emptyLabel()->text(), QString::fromUtf8("Pas assez de données pour la courbe"));
    EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8("Évolution — par mois"));
}

// The granularity control's calendar reads on the card in both schemes.
TEST_F(TimelineCardTest, TheGranularitySymbolReadsOnTheCardInBothSchemes) {
    Report report;
    report.timeline = {point(0, 1, 60), point(7, 3, 72)};
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        QWidget host;
        // The scheme is set on the host before the card is created inside it, so the card is built
        // in that scheme from the start.
        takeColorScheme(&host, scheme);
        host.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&host);
        auto* card = new TimelineCard(*model, report, &host);
        layout->addWidget(card);
        host.resize(700, 360);
        host.show();
        // Both the screenshot and the contrast are taken from the host's pixels, so the window has
        // to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(
            host.grab().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/statistics-timeline-%1.png")
                                 .arg(scheme == ColorScheme::light ? "light" : "dark")));
        EXPECT_GE(test::symbolContrast(host, *card->granularityMenu()), 3.0)
            << (scheme == ColorScheme::light ? "light" : "dark");
    }
}

// The figures have more decimals than the cards show, to check rounding: 79.99 reads "80.0%" and a
// loss of 2.34 reads 2.3. A variant name is given only with intra.
OpeningHighlight highlight(qint64 games, bool intra = false) {
    OpeningHighlight h;
    h.familyName = "Sicilienne";
    h.variantName = intra ? std::optional<QString>("Najdorf") : std::nullopt;
    h.games = games;
    h.avgAccuracy = 79.99;
    h.shrunkDeltaAccuracy = 0.4;
    h.avgOpeningEPLoss = 2.34;
    h.verdict = Verdict::strong;
    h.intraFamily = intra;
    return h;
}

TEST(HighlightsTest, UnderEightGamesOnlyTheNoticeAndTheFiguresOtherwise) {
    // The second argument tells the strongest card (true) from the weakest (false). Seven games is
    // one short of a verdict, so figures and chip are withheld.
    HighlightLook look = highlightLook(highlight(7), true);
    EXPECT_FALSE(look.confirmed);
    EXPECT_TRUE(look.frame == Palette::textTertiary);
    EXPECT_TRUE(look.nameColor == Palette::textPrimary);
    EXPECT_EQ(look.notice, "Pas encore assez de parties pour un verdict (7/8)");
    EXPECT_TRUE(look.figures.isEmpty());
    EXPECT_FALSE(look.chip);

    // Eight is the first count that passes, so the limit itself is included.
    look = highlightLook(highlight(8), true);
    EXPECT_TRUE(look.confirmed);
    EXPECT_TRUE(look.frame == Palette::success);
    EXPECT_EQ(look.title, "Votre point fort");
    ASSERT_EQ(look.figures.size(), 3);
    EXPECT_EQ(look.figures[0].value, "80.0%");
    EXPECT_TRUE(look.figures[0].color == Palette::scoreGood);
    EXPECT_EQ(look.figures[1].value, "+0.4");
    EXPECT_EQ(look.figures[2].value, QString::fromUtf8("\u22122.3%"));
    EXPECT_EQ(look.gamesText, "8 parties");
    ASSERT_TRUE(look.chip);

    // A weakest card keeps its tone whatever the sign; no loss, no third figure.
    OpeningHighlight weak = highlight(9);
    // The gain of 0.4 stays positive but is drawn in the danger colour, because the tone follows
    // the card's role. A loss of exactly 0 drops the third figure, and a neutral verdict has no
    // chip.
    weak.avgOpeningEPLoss = 0;
    weak.verdict = Verdict::neutral;
    look = highlightLook(weak, false);
    EXPECT_TRUE(look.figures[1].color == Palette::danger);
    EXPECT_EQ(look.figures[1].value, "+0.4");
    EXPECT_EQ(look.figures.size(), 2);
    EXPECT_FALSE(look.chip);
    // The figure shows the loss with its sign turned: 2.34 lost reads as minus 2.3, and -0.5 lost
    // as a gain of 0.5.
    weak.avgOpeningEPLoss = -0.5;
    EXPECT_EQ(highlightLook(weak, false).figures[2].value, "+0.5%");

    // Inside a family the variant becomes the name, and the family moves up into the title.
    look = highlightLook(highlight(10, true), true);
    EXPECT_EQ(look.name, "Najdorf");
    EXPECT_EQ(look.title, familyContextText("Sicilienne", std::nullopt, Color::white));
    EXPECT_EQ(look.subtitle, "Votre meilleure variante dans cette famille");
}

TEST(HighlightsTest, ALoneCardKeepsHalfTheRow) {
    Report report;
    // With no highlight at all there is no row, not an empty one.
    EXPECT_FALSE(makeHighlightsRow(report, nullptr));
    report.strongestOpening = highlight(9);
    std::unique_ptr<QWidget> row(makeHighlightsRow(report, nullptr));
    ASSERT_TRUE(row);
    // 812 is two halves of 400 with 12 left between them. The lone card has to stay at 400 on the
    // left while an empty slot holds the right half.
    row->resize(812, 300);
    row->show();
    QWidget* card = row->findChild<QWidget*>("corvane.statistics.highlight");
    QWidget* slot = row->findChild<QWidget*>("corvane.statistics.highlight.empty");
    ASSERT_TRUE(card && slot);
    EXPECT_GE(slot->height(), 118);
    EXPECT_EQ(card->width(), 400);
    EXPECT_LT(card->x(), slot->x());
}

} // namespace
} // namespace corvane
