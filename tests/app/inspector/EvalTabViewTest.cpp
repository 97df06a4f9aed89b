/*
 * Checks the evaluation tab and the views it is built from: the evaluation graph, the sparkline
 * and the time profile. Static rules such as labels, colour bands and index rounding are tested on
 * plain values. The widgets are then given inputs, clicked through simulated mouse events, and
 * read back through accessors or grabbed pixels. Graph and Tab each hold a shown view and record
 * the plies it reports, while clockedGame and blunders() supply the shared game and analysis. Two
 * tests also save screenshots under the build folder.
 */
#include "app/inspector/EvalTabView.h"
#include "app/board/EvalSparklineView.h"
#include "app/inspector/EvalGraphView.h"
#include "app/inspector/TimeProfileView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QValueAxis>

namespace corvane {
namespace {

// The graph's labels use the true minus sign U+2212, so an ASCII hyphen in them would fail the
// comparison.
const QString minus = QStringLiteral("\u2212");

TEST(EvalGraphRules, AdvantageLabelAndPlacement) {
    // The figure is the distance from 50 in whole percent. Less than 2 either way reads as level,
    // judged before rounding: 51.9 is 1.9 away and gives "=", though 1.9 would round to 2.
    const std::pair<double, QString> cases[] = {
        {62.4, "+12%"}, {31, minus + "19%"}, {51.9, "="},   {48.5, "="},
        {52, "+2%"},    {48, minus + "2%"},  {100, "+50%"}, {0, minus + "50%"},
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(EvalGraphView::advantageLabel(value), label) << value;
    // The limit is strict: a point at exactly 75 still has its label above.
    EXPECT_FALSE(EvalGraphView::labelBelow(75));
    EXPECT_TRUE(EvalGraphView::labelBelow(75.01));
}

TEST(EvalGraphRules, ClickValueToIndex) {
    // The value is rounded to the nearest index and then held within 0 to count - 1, so 2.6 gives
    // 3 and 42 of 10 gives 9. NaN needs an answer of its own, here 0, because converting it to int
    // is undefined.
    const std::tuple<double, int, int> cases[] = {
        {2.4, 10, 2}, {2.6, 10, 3}, {-3, 10, 0}, {42, 10, 9}, {0.4, 2, 0}, {std::nan(""), 5, 0},
    };
    for (const auto& [x, count, index] : cases)
        EXPECT_EQ(EvalGraphView::indexForValue(x, count), index) << x << " of " << count;
}

TEST(EvalGraphRules, SmoothCurvePassesThroughEveryPoint) {
    const std::vector<double> values = {50, 80, 20, 55};
    const std::vector<QPointF> curve = EvalGraphView::smoothCurve(values, 8);
    // Three spans of eight samples plus the starting point make 25, so input point i sits at
    // sample i * 8.
    ASSERT_EQ(curve.size(), 1u + 3u * 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve[static_cast<std::size_t>(i * 8)], QPointF(i, values[static_cast<std::size_t>(i)]));
    EXPECT_EQ(curve.back().x(), 3.0);
}

// A shown graph recording its selections.
struct Graph {
    // The callback captures this, so a Graph has to stay where it was built. Without a callback,
    // selected stays empty.
    EvalGraphView view;
    std::vector<int> selected;
    explicit Graph(bool withCallback = true) {
        if (withCallback)
            view.setOnSelectMove([this](int i) { selected.push_back(i); });
        view.resize(400, 200);
        view.show();
    }
    // Clicks at a fraction of the plot's width, at mid-height. The point goes from chart to scene
    // to viewport coordinates, since the viewport is what receives the mouse. A fraction below 0
    // or above 1 lands beside the plot.
    void clickAt(double fraction) {
        const QRectF plot = view.chart()->plotArea();
        const QPoint at = view.chartView()->mapFromScene(
            view.chart()->mapToScene(QPointF(plot.left() + fraction * plot.width(), plot.center().y())));
        QTest::mouseClick(view.chartView()->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST(EvalGraphView, FewerThanTwoEntriesShowTheInvitationAndIgnoreClicks) {
    // One entry is as little as none here, since a curve needs two points. The current index 0 is
    // valid for the second history and still brings up no chart.
    for (const std::vector<double>& history : {std::vector<double>{}, std::vector<double>{50}}) {
        for (bool compact : {false, true}) {
            Graph graph;
            graph.view.setInputs(history, 0, compact);
            EXPECT_FALSE(graph.view.showsChart());
            EXPECT_EQ(graph.view.emptyLabel()->text(), EvalGraphView::emptyText);
            EXPECT_EQ(graph.view.height(), compact ? 60 : 180);
            // Both the label and the chart's viewport are clicked, with a callback installed, so
            // neither may report a move.
            QTest::mouseClick(graph.view.emptyLabel(), Qt::LeftButton);
            QTest::mouseClick(graph.view.chartView()->viewport(), Qt::LeftButton);
            EXPECT_TRUE(graph.selected.empty());
            EXPECT_EQ(graph.view.grab().toImage().pixelColor(10, graph.view.height() / 2),
                      Palette::backgroundAlt.resolve(&graph.view));
        }
    }
}

TEST(EvalGraphView, ScaleCurrentMoveAndClicks) {
    Graph graph;
    graph.view.setInputs({50, 70}, 1, false);
    ASSERT_TRUE(graph.view.showsChart());
    auto* x = qobject_cast<QCategoryAxis*>(graph.view.chart()->axes(Qt::Horizontal).front());
    ASSERT_TRUE(x);
    // The axis runs from 0 to the last index, so two entries span 0 to 1.
    EXPECT_EQ(x->min(), 0);
    EXPECT_EQ(x->max(), 1);
    EXPECT_TRUE(x->categoriesLabels().isEmpty()) << "the 0 line carries no label";
    EXPECT_EQ(graph.view.drawnCurrentIndex(), 1);

    // An index past the end, a negative one and none at all leave the chart without a current
    // move, and none is pulled back to a valid ply.
    for (std::optional<int> outside : {std::optional<int>(2), std::optional<int>(-1), std::optional<int>()}) {
        graph.view.setInputs({50, 70}, outside, false);
        EXPECT_FALSE(graph.view.drawnCurrentIndex());
    }

    graph.view.setInputs({50, 60, 40, 55, 45}, 2, false);
    // clickAt works from the plot area, which has a usable size only once the chart has been laid
    // out.
    ASSERT_TRUE(test::waitUntil([&] { return graph.view.chart()->plotArea().width() > 10; }));
    graph.clickAt(1.2);   // right of the last point
    graph.clickAt(-0.05); // left of the first
    graph.clickAt(0.26);  // nearest to the second point
    // With five points the axis spans 0 to 4: 1.2 is 4.8 and is held at 4, -0.05 is -0.2 and
    // becomes 0, and 0.26 is 1.04 and rounds to 1.
    EXPECT_EQ(graph.selected, (std::vector<int>{4, 0, 1}));

    Graph inert(false);
    // With no callback set, a click has nothing to call and must simply do nothing.
    inert.view.setInputs({50, 60, 40}, 0, true);
    ASSERT_TRUE(test::waitUntil([&] { return inert.view.chart()->plotArea().width() > 10; }));
    inert.clickAt(0.5);
    EXPECT_TRUE(inert.selected.empty());
    EXPECT_EQ(inert.view.height(), 60);

    // Thirty-three entries end at index 32, so the labelled tens are 10, 20 and 30.
    graph.view.setInputs(std::vector<double>(33, 50.0), 0, false);
    auto* ticks = qobject_cast<QCategoryAxis*>(graph.view.chart()->axes(Qt::Horizontal).front());
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->categoriesLabels(), QStringList({"10", "20", "30"}));
    EXPECT_EQ(ticks->endValue("30"), 30);
}

// The current move's label at the first and the last ply is drawn whole, inside the graph.
TEST(EvalGraphView, TheCurrentMovesLabelStaysInsideAtEitherEnd) {
    Graph graph;
    // The ends at 12 and 88 fall on either side of the 75 limit, so one label goes above its point
    // and the other below, each with little room at its side.
    std::vector<double> history(40, 50.0);
    history.front() = 12;
    history.back() = 88;
    for (const int index : {0, 39}) {
        graph.view.setInputs(history, index, false);
        ASSERT_TRUE(test::waitUntil([&] { return graph.view.chart()->plotArea().width() > 10; }));
        const std::optional<QRectF> label = graph.view.currentLabelRect();
        ASSERT_TRUE(label) << index;
        EXPECT_TRUE(QRectF(graph.view.rect()).contains(*label)) << index;
    }
}

// The current move's label keeps to its side of the point, clear of the curve
// on either side of it, so its text never sits on the line.
TEST(EvalGraphView, TheCurrentMovesLabelKeepsClearOfTheCurve) {
    // Each case puts the current move where the curve could run through the label: on a plateau,
    // at a peak, in a trough and on a nearly level stretch. The point at 100 exceeds 75 and has
    // its label below, while those at 0 and 50 have it above.
    const struct {
        std::vector<double> history;
        int current;
        bool below;
        // Beside the point's marker, 4 apart, where the curve leaves the room.
        bool besideMarker;
    } cases[] = {
        {{50, 55, 60, 70, 85, 100, 100, 100, 100, 100},
         5,
         true,
         false}, // a mate found: up to the top, then along
        {{50, 55, 60, 70, 85, 100, 85, 70, 60, 55}, 5, true, false}, // a peak at the top
        {{50, 45, 40, 30, 15, 0, 0, 0, 0, 0}, 5, false, false},      // down to the bottom
        {{50, 52, 50, 48, 50, 50, 51, 50, 49, 50}, 5, false, true},  // level
    };
    int shot = 0;
    for (const auto& c : cases) {
        Graph graph;
        graph.view.setInputs(c.history, c.current, false);
        ASSERT_TRUE(test::waitUntil([&] { return graph.view.chart()->plotArea().width() > 10; }));
        const std::optional<QRectF> label = graph.view.currentLabelRect();
        ASSERT_TRUE(label);
        // Turns a (ply, value) pair into the view's own coordinates, the ones currentLabelRect is
        // compared in. The last step adds the chart view's position inside the graph, because
        // mapFromScene stops at the chart view.
        const auto shown = [&](QPointF value) {
            const QPointF scene = graph.view.chart()->mapToScene(graph.view.chart()->mapToPosition(value));
            return QPointF(graph.view.chartView()->mapFromScene(scene)) + graph.view.chartView()->pos();
        };
        const QPointF point = shown(QPointF(c.current, c.history[std::size_t(c.current)]));
        // Rows grow downwards, so a label top greater than the point's y means that the label is
        // below.
        EXPECT_EQ(label->top() > point.y(), c.below) << c.current;
        const double gap = c.below ? label->top() - point.y() : point.y() - label->bottom();
        EXPECT_GE(gap, 8);
        // Only the level curve leaves room right beside the marker. In the other cases the label
        // may have to move further off to clear the line, so they have no upper limit.
        if (c.besideMarker) {
            EXPECT_LE(gap, 9);
        }
        EXPECT_TRUE(QRectF(graph.view.rect()).contains(*label));
        // The line is 2 wide: a pixel of air around the label.
        const QRectF clear = label->adjusted(-1, -1, 1, 1);
        // Sampled at 32 steps per ply, so that a stretch of curve crossing the label between two
        // plies is caught as well.
        for (const QPointF& sample : EvalGraphView::smoothCurve(c.history, 32)) {
            EXPECT_FALSE(clear.contains(shown(sample)))
                << "the curve at ply " << sample.x() << " runs under the label";
        }
        // QPixmap::save does not create folders, so the path has to exist first. mkpath also
        // succeeds when it is already there.
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(graph.view.grab().save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/eval-graph-label-%1.png").arg(shot++)));
    }
}

TEST(EvalSparkline, DotsOnlyForPliesInRange) {
    // These colours are all opaque, so a pixel read back can be compared directly, with no
    // blending to allow for.
    const EvalSparklineView::Colors colors{QColor(0x2A6FCC), QColor(0x2A6FCC).lighter(160), Qt::white,
                                           Qt::gray};
    const auto render = [&](std::vector<double> history, std::vector<int> critical) {
        EvalSparklineView view(std::move(history), std::move(critical), 40, colors);
        view.resize(200, 40);
        return view.grab().toImage();
    };
    const auto isDot = [](const QImage& image, QPointF at) {
        return image.pixelColor(at.toPoint()) == EvalSparklineView::dotColor;
    };
    // One entry: no curve and no dot, whatever the critical plies say.
    const QImage lone = render({90}, {0});
    EXPECT_EQ(lone.pixelColor(100, 5), QColor(Qt::white));
    EXPECT_FALSE(isDot(lone, {0, 4}));

    // Constant 50: the area fills exactly the lower half.
    const QImage flat = render({50, 50, 50}, {});
    EXPECT_EQ(flat.pixelColor(50, 10), QColor(Qt::white));
    // Compared as 8-bit values, because QColor equality looks at finer stored components that an
    // image does not keep.
    EXPECT_EQ(flat.pixelColor(50, 30).rgb(), colors.area.rgb());

    const std::vector<double> history = {50, 80, 20, 60, 50};
    // Five entries make plies 0 to 4 valid, so 5 and -1 must be passed over without disturbing the
    // dots at 1 and 3. Ply 2 is in range but not critical and gets none.
    const QImage dots = render(history, {1, 5, -1, 3});
    EXPECT_TRUE(isDot(dots, EvalSparklineView::pointAt(history, 1, 200, 40)));
    EXPECT_TRUE(isDot(dots, EvalSparklineView::pointAt(history, 3, 200, 40)));
    EXPECT_FALSE(isDot(dots, EvalSparklineView::pointAt(history, 2, 200, 40)));
}

TEST(TimeProfileRules, ScaleAndFraction) {
    // The scale never drops below one second, so a game of very quick moves does not fill the
    // bars: a longest time of 0.7 still gives 1.0.
    EXPECT_EQ(TimeProfileModel::scaleMaximum({0.2, std::nullopt, 0.7}), 1.0);
    EXPECT_EQ(TimeProfileModel::scaleMaximum({100, 0.5}), 100.0);
    // A known time gets at least 0.02 of the width, so 0.5 of 100, which is 0.005, is raised and
    // even 0 stays visible. An unknown time gets 0, which keeps the two apart.
    const std::tuple<std::optional<double>, double, double> cases[] = {
        {0.5, 100, 0.02}, {100, 100, 1}, {50, 100, 0.5}, {std::nullopt, 100, 0}, {0, 1, 0.02},
    };
    for (const auto& [spent, maximum, fraction] : cases)
        EXPECT_DOUBLE_EQ(TimeProfileModel::fraction(spent, maximum), fraction);
}

// Time spent is the side's previous clock plus the increment minus the new clock. White's second
// move took 505 seconds off a clock of 600 + 5 showing 8:25, that is 600 + 5 - 505 = 100 seconds.
// Nc6 and a6 carry no clock, and the variation must add no row.
const QString clockedGame = QStringLiteral(
    "[Event \"?\"]\n[TimeControl \"600+5\"]\n\n"
    "1. e4 {[%clk 0:10:00]} e5 {[%clk 0:09:58]} 2. Nf3 {[%clk 0:08:25]} Nc6 3. Bb5 {[%clk 0:08:20]} "
    "(3. Bc4 {[%clk 0:08:00]}) a6 *\n");

TEST(TimeProfile, RowsAsAModel) {
    const auto document = PGNDocumentImporter::parse(clockedGame);
    ASSERT_TRUE(document);
    TimeProfileView view;
    // Attached before the first setGame so that it also watches the model being filled. In Fatal
    // mode a breach of the model's contract ends the run.
    QAbstractItemModelTester tester(&view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto& line = document->mainLine();
    view.setGame(document.get(), line[2]);
    TimeProfileModel& model = view.model();
    ASSERT_EQ(model.rowCount(), 6);
    // The longest known time is the 100 seconds of Nf3, so row 2 has a full bar.
    EXPECT_EQ(model.maximum(), 100.0);
    const auto at = [&](int row, int role) { return model.index(row).data(role); };
    EXPECT_EQ(at(0, TimeProfileModel::NumberTextRole).toString(), "1.");
    // The move number stands only on White's row, and Black's is left blank.
    EXPECT_EQ(at(1, TimeProfileModel::NumberTextRole).toString(), "");
    EXPECT_EQ(at(2, TimeProfileModel::SanRole).toString(), "Nf3");
    EXPECT_EQ(at(2, TimeProfileModel::TimeTextRole).toString(), "1m 40s");
    EXPECT_EQ(at(2, TimeProfileModel::FractionRole).toDouble(), 1.0);
    EXPECT_EQ(at(0, TimeProfileModel::TimeTextRole).toString(), "5.0s");
    // A missing clock gives a placeholder text, an unset known flag and an empty bar, and not a
    // time of zero.
    EXPECT_EQ(at(3, TimeProfileModel::TimeTextRole).toString(), TimeProfileModel::noTime);
    EXPECT_FALSE(at(3, TimeProfileModel::TimeKnownRole).toBool());
    EXPECT_EQ(at(3, TimeProfileModel::FractionRole).toDouble(), 0.0);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(at(row, TimeProfileModel::CurrentRole).toBool(), row == 2) << row;

    // The root and a node in a variation highlight nothing.
    for (const MoveNode::Ptr& current : {document->root(), line[3]->children()[1]}) {
        view.setGame(document.get(), current);
        for (int row = 0; row < 6; ++row)
            EXPECT_FALSE(at(row, TimeProfileModel::CurrentRole).toBool());
    }

    std::vector<int> selected;
    view.setOnSelectMove([&](int ply) { selected.push_back(ply); });
    view.resize(320, 300);
    view.show();
    QListView& list = view.list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model.index(0)).center());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model.index(5)).center());
    // Plies count from 1, with the root as 0, so row 0 reports 1 and row 5 reports 6.
    EXPECT_EQ(selected, (std::vector<int>{1, 6}));
}

TEST(EvalTabRules, BandsTablebaseAndKeys) {
    // Each band includes its lower limit: 80, 60 and 40 belong to the band above, while 79.99 and
    // 39.99 fall into the one below.
    const std::pair<double, AdaptiveColor> bands[] = {
        {80, Palette::scoreHigh}, {79.99, Palette::scoreGood}, {60, Palette::scoreGood},
        {40, Palette::scoreFair}, {39.99, Palette::scoreLow},  {100, Palette::scoreHigh},
    };
    for (const auto& [accuracy, color] : bands)
        EXPECT_EQ(EvalTabView::accuracyColor(accuracy).light, color.light) << accuracy;
    EXPECT_EQ(EvalTabView::accuracyText(100), "100.0%");
    EXPECT_EQ(EvalTabView::accuracyText(87.44), "87.4%");

    // The cursed and blessed results keep the colour of the plain win or loss and differ only in
    // their text. An unknown result is coloured like a draw.
    const std::tuple<TablebaseCategory, QString, AdaptiveColor> categories[] = {
        {TablebaseCategory::win, "Tablebase — Gain", Palette::outcomeWin},
        {TablebaseCategory::cursedWin, "Tablebase — Gain maudit", Palette::outcomeWin},
        {TablebaseCategory::loss, "Tablebase — Perte", Palette::outcomeLoss},
        {TablebaseCategory::blessedLoss, "Tablebase — Perte bénie", Palette::outcomeLoss},
        {TablebaseCategory::draw, "Tablebase — Nulle", Palette::outcomeDraw},
        {TablebaseCategory::unknown, "Tablebase — Inconnu", Palette::outcomeDraw},
    };
    for (const auto& [category, label, color] : categories) {
        EXPECT_EQ(EvalTabView::tablebaseText(category), label);
        EXPECT_EQ(EvalTabView::tablebaseColor(category).light, color.light) << label.toStdString();
    }
    // The sign is dropped, so -7 reads as 7, and no distance gives no text at all.
    EXPECT_EQ(EvalTabView::dtzText(-7), "DTZ: 7");
    EXPECT_EQ(EvalTabView::dtzText(12), "DTZ: 12");
    EXPECT_FALSE(EvalTabView::dtzText(std::nullopt));
    // The key joins the classification and the side, which lets each count keep its own place
    // while stepping.
    EXPECT_EQ(EvalTabView::cycleKey(MoveClassification::blunder, chess::Color::black), "blunder-b");
    EXPECT_EQ(EvalTabView::cycleKey(MoveClassification::great, chess::Color::white), "great-w");
}

// An analysis where Black blundered at plies 14, 30 and 52 and White at 9.
AnalysisResult blunders() {
    // The ids are random, so the order of the annotations says nothing about the game, and
    // stepping in order has to go by plyByID. Even plies are Black's and odd ones White's. Ply 12
    // is a best move, there to show that stepping through blunders leaves it out.
    AnalysisResult result;
    result.whiteAccuracy = 81.3;
    result.blackAccuracy = 39.99;
    result.evalHistory = {50, 55, 48, 60, 72, 65};
    for (int ply : {14, 30, 52, 9, 12}) {
        const QUuid id = QUuid::createUuid();
        MoveAnnotation annotation;
        annotation.classification = ply == 12 ? MoveClassification::best : MoveClassification::blunder;
        result.annotations.insert(id, annotation);
        result.plyByID.insert(id, ply);
    }
    result.blackCounts = {{MoveClassification::blunder, 3}, {MoveClassification::best, 1}};
    // White's book count is present but zero, whereas other classifications are missing from the
    // maps. Both must give a cell that cannot be clicked.
    result.whiteCounts = {{MoveClassification::blunder, 1}, {MoveClassification::book, 0}};
    return result;
}

// The order of the members matters: the scoped settings are in place before Settings is built, the
// tooltips refer to Settings, and the view uses the tooltips. Destruction runs in reverse, so the
// view goes before what it points to.
struct Tab {
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    EvalTabView view;
    std::vector<int> selected;
    Tab() {
        view.setTooltips(&tooltips);
        view.setOnSelectMove([this](int ply) { selected.push_back(ply); });
        view.resize(360, 900);
        view.show();
    }
};

TEST(EvalTabView, InvitationOnlyWhenNothingIsRunning) {
    Tab tab;
    tab.view.setInputs({});
    ASSERT_TRUE(tab.view.noAnalysisLabel());
    EXPECT_EQ(tab.view.noAnalysisLabel()->text(), EvalTabView::noAnalysisText);
    EXPECT_FALSE(tab.view.graph()->showsChart());
    EXPECT_FALSE(tab.view.accuracyLabel(chess::Color::white));
    EXPECT_EQ(tab.view.sectionDividerCount(), 1);

    // While an analysis is running with no result yet, both the invitation and the accuracy
    // figures are absent.
    EvalTabInputs running;
    running.isAnalyzing = true;
    tab.view.setInputs(running);
    EXPECT_FALSE(tab.view.noAnalysisLabel());
    EXPECT_FALSE(tab.view.accuracyLabel(chess::Color::white));
}

// A game from a position where Black never moved: no figure for Black.
TEST(EvalTabView, ASideThatNeverMovedHasADashForItsAccuracy) {
    Tab tab;
    EvalTabInputs in;
    // Only White's figures are filled in. Black's accuracy keeps its default, and the dash and the
    // muted colour must replace the number and its band.
    in.analysisResult.whiteAccuracy = 100;
    in.analysisResult.whiteCounts = {{MoveClassification::best, 1}};
    in.analysisResult.evalHistory = {50, 50};
    tab.view.setInputs(in);
    ASSERT_TRUE(tab.view.accuracyLabel(chess::Color::black));
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::white)->text(), "100.0%");
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::black)->text(), "—");
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::black)->palette().color(QPalette::WindowText),
              Palette::textTertiary.resolve(&tab.view));
}

TEST(EvalTabView, AccuracyCountsAndStepping) {
    Tab tab;
    EvalTabInputs in;
    in.analysisResult = blunders();
    tab.view.setInputs(in);
    EXPECT_FALSE(tab.view.noAnalysisLabel());
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::white)->text(), "81.3%");
    // 39.99 is shown rounded as 40.0% but keeps the low colour, because the band is chosen from
    // the exact value.
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::black)->text(), "40.0%");
    EXPECT_EQ(tab.view.accuracyLabel(chess::Color::black)->palette().color(QPalette::WindowText),
              Palette::scoreLow.resolve(&tab.view));

    // Every classification in the display order needs a cell for both sides, including those the
    // counts do not mention.
    for (MoveClassification c : GameClassificationBreakdown::displayOrder)
        for (chess::Color side : {chess::Color::white, chess::Color::black})
            ASSERT_TRUE(tab.view.countCell(c, side)) << MoveClassificationInfo::rawValue(c).toStdString();
    auto* blackBlunders =
        qobject_cast<QAbstractButton*>(tab.view.countCell(MoveClassification::blunder, chess::Color::black));
    ASSERT_TRUE(blackBlunders);
    EXPECT_EQ(blackBlunders->text(), "3");
    EXPECT_EQ(blackBlunders->toolTip(), "Naviguer entre les coups « Gaffe » noirs");
    // A cell that can be stepped through is a QAbstractButton, so a failed cast shows that zero
    // and missing counts are not clickable.
    EXPECT_FALSE(
        qobject_cast<QAbstractButton*>(tab.view.countCell(MoveClassification::book, chess::Color::white)));
    EXPECT_FALSE(
        qobject_cast<QAbstractButton*>(tab.view.countCell(MoveClassification::great, chess::Color::black)));

    for (int i = 0; i < 4; ++i) {
        // The cell is looked up on each pass, so the loop does not rely on a click leaving the
        // same widget in place.
        auto* button = qobject_cast<QAbstractButton*>(
            tab.view.countCell(MoveClassification::blunder, chess::Color::black));
        QTest::mouseClick(button, Qt::LeftButton);
        if (i == 1) {
            auto* white = qobject_cast<QAbstractButton*>(
                tab.view.countCell(MoveClassification::blunder, chess::Color::white));
            QTest::mouseClick(white, Qt::LeftButton);
        }
    }
    // Black's blunders come in ply order, 14, 30 and 52, and the fourth click wraps to 14. White's
    // click after the second one gives 9 and does not disturb Black's place.
    EXPECT_EQ(tab.selected, (std::vector<int>{14, 30, 9, 52, 14}));

    // Tooltips off: the text stays for accessibility, the hover tip goes.
    tab.settings.setValue(AppTooltip::enabledKey, false);
    // The inputs are given again after the setting has changed, and the cell is then fetched anew.
    tab.view.setInputs(in);
    auto* again = tab.view.countCell(MoveClassification::blunder, chess::Color::black);
    EXPECT_TRUE(again->toolTip().isEmpty());

    // Without a callback no count can be clicked.
    EvalTabView inert;
    inert.setInputs(in);
    EXPECT_FALSE(
        qobject_cast<QAbstractButton*>(inert.countCell(MoveClassification::blunder, chess::Color::black)));
}

TEST(EvalTabView, TablebaseLineAndTimeProfile) {
    Tab tab;
    const auto clocked = PGNDocumentImporter::parse(clockedGame);
    const auto plain = PGNDocumentImporter::parse(QStringLiteral("[Event \"?\"]\n\n1. e4 e5 *\n"));
    ASSERT_TRUE(clocked && plain);
    EvalTabInputs in;
    in.analysisResult = blunders();
    in.tablebaseResult = TablebaseResult{TablebaseCategory::cursedWin, -7, std::nullopt, std::nullopt};
    in.document = plain.get();
    // The second main-line move is ply 2, which is the index the graph is expected to mark.
    in.currentNode = plain->mainLine()[1];
    tab.view.setInputs(in);
    EXPECT_EQ(tab.view.tablebaseLabel()->text(), "Tablebase — Gain maudit");
    EXPECT_EQ(tab.view.tablebaseLabel()->palette().color(QPalette::WindowText),
              Palette::outcomeWin.resolve(&tab.view));
    EXPECT_EQ(tab.view.dtzLabel()->text(), "DTZ: 7");
    EXPECT_EQ(tab.view.graph()->drawnCurrentIndex(), 2);
    // This game has no clocks, so the time profile is left out along with its divider: two
    // dividers here, three with the clocked game.
    EXPECT_FALSE(tab.view.timeProfile());
    EXPECT_EQ(tab.view.sectionDividerCount(), 2);

    // Without a distance the line's label goes away entirely, while the tablebase result itself
    // stays set.
    in.tablebaseResult->dtz.reset();
    in.document = clocked.get();
    in.currentNode = clocked->mainLine()[0];
    tab.view.setInputs(in);
    EXPECT_FALSE(tab.view.dtzLabel());
    ASSERT_TRUE(tab.view.timeProfile());
    EXPECT_EQ(tab.view.sectionDividerCount(), 3);
    EXPECT_EQ(tab.view.timeProfile()->model().rowCount(), 6);
}

// The tab as a person sees it, for a look at the layout.
TEST(EvalTabView, Grab) {
    Tab tab;
    const auto clocked = PGNDocumentImporter::parse(clockedGame);
    ASSERT_TRUE(clocked);
    EvalTabInputs in;
    in.analysisResult = blunders();
    in.analysisResult.evalHistory = {50, 54, 49, 58, 52, 63, 71, 66, 80, 77, 85, 79, 70};
    in.tablebaseResult = TablebaseResult{TablebaseCategory::win, -7, std::nullopt, std::nullopt};
    in.document = clocked.get();
    in.currentNode = clocked->mainLine()[2];
    tab.view.setInputs(in);
    tab.view.resize(380, 980);
    // Lets the pending resize and layout work finish, so the picture shows the tab at its final
    // size.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(tab.view.grab().save(folder + QStringLiteral("/eval-tab.png")));
    // Thirteen values make plies 0 to 12 valid, so 99 adds no dot. The second colour is
    // translucent here, unlike in the pixel checks.
    EvalSparklineView spark({50, 54, 49, 58, 52, 63, 71, 66, 80, 77, 85, 79, 70}, {3, 8, 99}, 40,
                            {QColor(0x2A6FCC), QColor(42, 111, 204, 50), QColor(0xF3F3F8), QColor(0xA8A8B8)});
    spark.resize(240, 40);
    EXPECT_TRUE(spark.grab().save(folder + QStringLiteral("/eval-sparkline.png")));
}

} // namespace
} // namespace corvane
