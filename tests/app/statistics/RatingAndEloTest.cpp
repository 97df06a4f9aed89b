/*
 * Covers the rating curve card and the Elo table, each first through the plain functions that
 * choose texts, ranges and colours, then through the widgets that show them. Reports are put
 * together by hand with just the fields a case needs. The card also depends on two things outside
 * its report: the time class stored in the settings and the names held by the model.
 */
#include "ChartCardFit.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/EloTable.h"
#include "app/statistics/RatingChart.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QScatterSeries>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace corvane {

// Both shades have to match, so two colours that agree only in the light appearance count as
// different.
inline bool operator==(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.light == b.light && a.dark == b.dark;
}

namespace {

using namespace DashboardStats;

// Days count from 1 January 2025, so day 0 is that date and day 1 is 2 January.
RatingPoint rating(const QString& timeClass, int day, qint64 value) {
    RatingPoint p;
    p.timeClass = timeClass;
    p.date = QDateTime(QDate(2025, 1, 1).addDays(day), QTime(0, 0));
    p.rating = value;
    return p;
}

// Classes and points are set independently: a report may name a class without any point for it,
// which is enough to test the choice of form.
Report ratedReport(QStringList classes, std::vector<RatingPoint> points) {
    Report report;
    report.ratingTimeClasses = std::move(classes);
    report.ratingTimeline = std::move(points);
    return report;
}

TEST(RatingCurveTest, FormSelectionAndDomain) {
    const Report rated = ratedReport({"blitz", "rapid"}, {});
    // Two names lead to the hint only if the report has rated classes; without any, no card is
    // made however many names there are.
    EXPECT_EQ(ratingCardForm({"a", "b"}, rated), RatingCardForm::accountHint);
    EXPECT_EQ(ratingCardForm({"a"}, rated), RatingCardForm::chart);
    EXPECT_EQ(ratingCardForm({"a", "b"}, Report{}), RatingCardForm::none);
    EXPECT_EQ(ratingCardForm({}, Report{}), RatingCardForm::none);

    // A stored class wins when the report has it, even if it is not the first. Otherwise the first
    // class is taken, and with no classes there is no result.
    EXPECT_EQ(selectedRatingTimeClass("", {"blitz", "rapid"}), "blitz");
    EXPECT_EQ(selectedRatingTimeClass("classical", {"rapid"}), "rapid");
    EXPECT_EQ(selectedRatingTimeClass("classical", {"rapid", "classical"}), "classical");
    EXPECT_FALSE(selectedRatingTimeClass("blitz", {}));
    EXPECT_EQ(ratingTimeClassLabel("rapid"), "Rapide");
    EXPECT_EQ(ratingTimeClassLabel("daily"), "Cadence");

    // Given out of order and with another class in between, so both the filtering and the sorting
    // by date are exercised.
    const std::vector<RatingPoint> points{rating("blitz", 5, 1500), rating("rapid", 1, 1400),
                                          rating("blitz", 2, 1490)};
    const std::vector<RatingPoint> blitz = ratingClassPoints(points, "blitz");
    ASSERT_EQ(blitz.size(), 2u);
    EXPECT_EQ(blitz[0].rating, 1490) << "oldest first";

    struct Case {
        std::vector<qint64> ratings;
        double low;
        double high;
    };
    // The expected ranges fit a margin of 20 on each side and a height of at least 60 around the
    // middle. Ratings from 1200 to 1500 give 1180 to 1520; 1501 and 1502 would span only 41, so
    // the range becomes 1501.5 plus and minus 30.
    const Case cases[] = {
        {{1500, 1500}, 1470, 1530}, {{1200, 1350, 1500}, 1180, 1520}, {{1501, 1502}, 1471.5, 1531.5}};
    for (const Case& c : cases) {
        std::vector<RatingPoint> series;
        for (std::size_t i = 0; i < c.ratings.size(); ++i)
            series.push_back(rating("blitz", int(i), c.ratings[i]));
        const auto [low, high] = ratingDomain(series);
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
    }
}

class RatingCardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        // A single name, so the card takes its chart form unless a test changes the names.
        model = std::make_unique<DashboardModel>(
            DashboardModel::Services{.settings = Settings::shared(), .library = state.gameLibrary()},
            QStringList{"me"});
    }
    void TearDown() override {
        model.reset();
        settings.reset();
    }
    std::unique_ptr<test::ScopedSettings> settings;
    AppState state;
    std::unique_ptr<DashboardModel> model;
};

TEST_F(RatingCardTest, FallsBackWithoutWritingAndAPickRedrawsWithoutRecomputing) {
    Settings::shared().setValue(DashboardModel::ratingTimeClassKey, "classical");
    std::vector<RatingPoint> points;
    // One point a day from 1 January to 2 March 2025, rising from 1500 to 1560. This is why the
    // axis below has three months and a range of 1480 to 1580.
    for (int i = 0; i < 61; ++i)
        points.push_back(rating("rapid", i, 1500 + i));
    points.push_back(rating("daily", 1, 1700));
    Report report = ratedReport({"rapid", "daily"}, points);
    report.timelineGranularity = TimeGranularity::month;
    RatingCard card(*model, report);
    card.show();
    EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8("Classement — Rapide"));
    EXPECT_EQ(card.titleLabel()->font().capitalization(), QFont::AllUppercase);
    // Falling back to "rapid" is for display only; the stored choice must survive it.
    EXPECT_EQ(Settings::shared().string(DashboardModel::ratingTimeClassKey), "classical");
    EXPECT_EQ(card.timeClassMenu()->toolTip(),
              QString::fromUtf8(
                  "Bullet, blitz et rapide n'ont pas la même échelle de classement — une cadence à la fois"));
    ASSERT_TRUE(card.chart());
    for (QAbstractSeries* series : card.chart()->series())
        EXPECT_FALSE(qobject_cast<QScatterSeries*>(series)) << "61 points: the line alone";
    auto* y = qobject_cast<QValueAxis*>(card.chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    EXPECT_DOUBLE_EQ(y->min(), 1500 + 30 - 50);
    EXPECT_DOUBLE_EQ(y->max(), 1500 + 30 + 50);
    // French whatever the system's language.
    auto* x = qobject_cast<QCategoryAxis*>(card.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->categoriesLabels(), (QStringList{"janv. 25", QString::fromUtf8("févr. 25"), "mars 25"}));

    model->setShown(true);
    // Clears any recompute armed by showing the model, so an active timer after the pick could
    // only come from the pick itself.
    model->cancelRecompute();
    QList<QAction*> choices = card.timeClassMenu()->menu()->actions();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[1]->text(), "Cadence");
    choices[1]->trigger();
    EXPECT_EQ(Settings::shared().string(DashboardModel::ratingTimeClassKey), "daily");
    EXPECT_FALSE(model->debounceTimer().isActive());
    EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8("Classement — Cadence"));
    // The "daily" class has a single point, too few for a line, so a message takes the chart's
    // place.
    ASSERT_TRUE(card.emptyLabel());
    EXPECT_EQ(card.emptyLabel()->text(),
              QString::fromUtf8("Pas encore assez de parties classées pour une courbe"));
}

// Weeks up to "2 déc.": the last date under the plot's end shows whole.
TEST_F(RatingCardTest, TheLastDateShowsWhole) {
    std::vector<RatingPoint> points;
    // Day 300 is 28 October 2025 and five weeks later is 2 December, the date expected at the end
    // of the axis.
    for (int week = 0; week < 6; ++week)
        points.push_back(rating("rapid", 300 + 7 * week, 1500 + 10 * week));
    Report report = ratedReport({"rapid"}, points);
    report.timelineGranularity = TimeGranularity::week;
    RatingCard card(*model, report);
    const test::ChartCardFit fit =
        test::chartCardFit(card, [](const QWidget& w) { return static_cast<const RatingCard&>(w).chart(); });
    EXPECT_EQ(fit.lastDate, QString::fromUtf8("2 déc."));
    // Adds one non-fatal failure for each cut text, so a single run reports them all.
    for (const std::string& cut : fit.cuts)
        ADD_FAILURE() << cut;
}

TEST_F(RatingCardTest, TwoNamesInEffectShowOnlyTheHint) {
    // Replaces the single name from SetUp, which switches the card from chart to hint.
    model->setUsernames({"me", "moi"});
    const Report report = ratedReport({"blitz"}, {rating("blitz", 1, 1500), rating("blitz", 2, 1510)});
    std::unique_ptr<RatingCard> card(RatingCard::make(*model, report));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleLabel()->text(), "Classement");
    ASSERT_TRUE(card->hintLabel());
    EXPECT_EQ(
        card->hintLabel()->text(),
        QString::fromUtf8("Choisissez un compte pour voir l'évolution de votre classement : les échelles de "
                          "deux comptes ne se comparent pas."));
    EXPECT_FALSE(card->timeClassMenu());
    EXPECT_FALSE(card->chart());
    // With no rated classes the factory returns null, even with two names.
    EXPECT_FALSE(RatingCard::make(*model, Report{}));
}

// Puts everything on the white side. Games of unknown result raise the game count but no result
// count, and an accuracy of 0 means none was recorded; any other is stored as one game, so the
// average equals it.
EloRangeStat range(qint64 wins, qint64 draws, qint64 losses, qint64 unknown = 0, double accuracy = 0) {
    EloRangeStat r;
    r.label = QString::fromUtf8("1200–1399");
    r.stats.whiteWins = wins;
    r.stats.whiteDraws = draws;
    r.stats.whiteLosses = losses;
    r.stats.whiteGames = wins + draws + losses + unknown;
    if (accuracy > 0) {
        r.stats.whiteAccuracySum = accuracy;
        r.stats.whiteAccuracyGames = 1;
    }
    return r;
}

TEST(EloTableTest, WinsOnlyCountAndColoursFollowTheUnroundedValues) {
    // Six wins in ten games make 60%; counting draws as half a win would give 70%.
    EloRowFigures f = eloRowFigures(range(6, 2, 2));
    EXPECT_EQ(f.winRate.text, "60%");
    EXPECT_TRUE(f.winRate.color == Palette::success);
    f = eloRowFigures(range(0, 0, 0, 4));
    EXPECT_EQ(f.games, 4);
    // No result and no accuracy: dashes, not the poor band's 0.
    EXPECT_EQ(f.winRate.text, "—");
    EXPECT_EQ(f.precision.text, "—");
    // Three losses are a real 0%, unlike the dash for games without a result.
    EXPECT_EQ(eloRowFigures(range(0, 0, 3)).winRate.text, "0%");
    // 79.96 is displayed as 80.0%, but its colour is still chosen from the value before rounding.
    f = eloRowFigures(range(0, 1, 0, 0, 79.96));
    EXPECT_EQ(f.precision.text, "80.0%");
    EXPECT_TRUE(f.precision.color == Palette::scoreGood);
    // 54.6 % and 55 %.
    EXPECT_TRUE(eloRowFigures(range(546, 454, 0)).winRate.color == Palette::textPrimary);
    // 546 wins in 1000 is 54.6%, which reads 55% yet keeps the plain colour, while an exact 55%
    // gets the success colour.
    EXPECT_EQ(eloRowFigures(range(546, 454, 0)).winRate.text, "55%");
    EXPECT_TRUE(eloRowFigures(range(55, 45, 0)).winRate.color == Palette::success);
    // Two games are dimmed and three are not, which fixes the limit between them.
    EXPECT_TRUE(eloRowFigures(range(1, 1, 0)).dimmed);
    EXPECT_FALSE(eloRowFigures(range(1, 1, 1)).dimmed);

    EXPECT_FALSE(makeEloSection(Report{}));
    Report report;
    report.eloRanges = {range(1, 1, 0), range(1, 1, 1)};
    std::unique_ptr<QWidget> section(makeEloSection(report));
    ASSERT_TRUE(section);
    const QList<EloRow*> rows = section->findChildren<EloRow*>();
    ASSERT_EQ(rows.size(), 2);
    // Reads the effect of the row's first child widget, where the dimming is applied; no effect at
    // all means full opacity.
    auto opacity = [](EloRow* row) {
        QWidget* content = row->findChild<QWidget*>();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_DOUBLE_EQ(opacity(rows[0]), 0.5);
    EXPECT_FALSE(rows[0]->graphicsEffect()) << "the separator is drawn by the row, undimmed";
    EXPECT_DOUBLE_EQ(opacity(rows[1]), 1.0);

    // 1200, 300 and 500 add up to 2000 games, enough to need the thousands separator in the label.
    report.eloRanges = {range(1200, 300, 500)};
    std::unique_ptr<QWidget> many(makeEloSection(report));
    const QLabel* games = many->findChild<QLabel*>("corvane.statistics.elo.games");
    ASSERT_TRUE(games);
    EXPECT_EQ(games->text(), QString::fromUtf8("2\u202F000"));
}

} // namespace
} // namespace corvane
