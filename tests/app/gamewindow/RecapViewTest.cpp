/*
 * Checks the recap shown after a game analysis: first its static formatting functions, then the
 * laid out widget, and last its place inside GameDetailView, which swaps it with the board. The
 * widget tests push a result or a tag edit into a live view and read back texts, colours and
 * geometry. Animations are mostly moved to their end by setting their current time, so few tests
 * wait on the clock. The reduce-motion override is shared between tests, so a test that depends on
 * it sets it before building its view.
 */
#include "app/gamewindow/RecapView.h"
#include "app/board/ReduceMotion.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/inspector/EvalGraphView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using Side = RecapView::Side;

// Windows outside the application take the dark scheme.
QColor inScheme(AdaptiveColor c) {
    // An adaptive colour holds a value per scheme, so it can be compared with a drawn colour only
    // after it is resolved to the scheme the view paints in.
    return c.resolve(ColorScheme::dark);
}

// Gives null when the widget is null or is not a RecapText, which lets a test assert the type
// before it reads the text.
RecapText* text(QWidget* w) {
    return qobject_cast<RecapText*>(w);
}

// The view's entrance played out: sections in, gauges filled, rings arrived.
void finishAnimations(RecapView& view) {
    // Setting the time to the end applies the final values at once, with no event loop. The rings
    // come last because the fill is what gives the gauges their values; until then they stand at 0
    // and an arc has nothing to arrive at.
    view.appearance()->setCurrentTime(view.appearance()->duration());
    view.gaugeFill()->setCurrentTime(view.gaugeFill()->totalDuration());
    for (Side side : {Side::white, Side::black})
        view.gauge(side).arcAnimation()->setCurrentTime(RecapGauge::arcDurationMs);
}

GameTags tagsOf(const QString& white, const QString& black) {
    GameTags tags;
    tags.white = white;
    tags.black = black;
    return tags;
}

// Both sides with a move analysed, at these accuracies.
AnalysisResult accuracies(double white, double black) {
    AnalysisResult result;
    result.whiteAccuracy = white;
    result.blackAccuracy = black;
    // One counted move per side makes both sides count as analysed. The dash test below relies on
    // this to bring Black's figure back.
    result.whiteCounts[MoveClassification::best] = 1;
    result.blackCounts[MoveClassification::best] = 1;
    return result;
}

// A document and a view on it, already shown when the test body starts. Showing it starts the
// entrance, so a test sees the first frame unless it moves the animations on itself.
struct Shown {
    explicit Shown(const AnalysisResult& result, GameTags tags = tagsOf("Alpha", "Beta"))
        : document(chess::Position::standard(), std::move(tags)), view(result, document) {
        // At this width the cards fit without a sideways scroll bar, which the layout test takes
        // as its starting point.
        view.resize(900, 1200);
        view.show();
    }
    // Declared before the view because the view is built from it. Members are destroyed in reverse
    // order, so the view also goes before the document it follows.
    GameDocument document;
    RecapView view;
};

TEST(RecapParts, AccuracyColourComesFromTheValueNotItsText) {
    struct Case {
        double value;
        quint32 colour;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The lower limit of each band belongs to it: 80, 60 and 40 take the better colour. 59.99
    // prints as 60.0 yet stays in the warning colour, and 39.96 prints as 40.0 yet stays in
    // danger, so the limits must be compared with the raw value before rounding.
    for (const Case& c :
         {Case{100, Palette::success.light, "100.0"}, Case{80.0, Palette::success.light, "80.0"},
          Case{79.9, Palette::scoreGood.light, "79.9"}, Case{60, Palette::scoreGood.light, "60.0"},
          Case{59.99, Palette::warning.light, "60.0"}, Case{40, Palette::warning.light, "40.0"},
          Case{39.96, Palette::danger.light, "40.0"}, Case{0, Palette::danger.light, "0.0"}}) {
        EXPECT_EQ(RecapView::accuracyColor(c.value).light, c.colour) << c.value;
        EXPECT_EQ(RecapView::accuracyText(c.value), c.text) << c.value;
    }
    // Every ordered comparison with NaN is false, and the lowest band is what such a value must
    // end in.
    EXPECT_EQ(RecapView::accuracyColor(nan).light, Palette::danger.light);
}

TEST(RecapParts, ResultTextScaleAndTagLines) {
    EXPECT_EQ(RecapView::resultText(GameResult::whiteWins), "1-0");
    EXPECT_EQ(RecapView::resultText(GameResult::blackWins), "0-1");
    EXPECT_EQ(RecapView::resultText(GameResult::draw), "1/2-1/2");
    EXPECT_EQ(RecapView::resultText(GameResult::ongoing), "*");

    AnalysisResult empty;
    // The floor is 1 and not 0, so the result can serve as the divisor of a bar's fraction even
    // with nothing counted.
    EXPECT_EQ(RecapView::largestCount(empty), 1);
    AnalysisResult counted;
    counted.whiteCounts = {{MoveClassification::best, 7}, {MoveClassification::good, 3}};
    counted.blackCounts = {{MoveClassification::blunder, 5}};
    // The maximum is taken over both sides together: White's 7 wins over Black's 5.
    EXPECT_EQ(RecapView::largestCount(counted), 7);
    EXPECT_DOUBLE_EQ(RecapView::barFraction(7, 7), 1.0);
    EXPECT_DOUBLE_EQ(RecapView::barFraction(3, 7), 3.0 / 7);
    EXPECT_DOUBLE_EQ(RecapView::barFraction(0, 1), 0.0);

    // An empty optional means there is no line at all; an optional with an empty string means a
    // line that is present but blank. For the event only "?" is dropped, while "" stays as a blank
    // line. A date with nothing known is dropped, but one with a known year is kept as written,
    // question marks included.
    struct Case {
        QString event, date, eco;
        std::optional<QString> eventLine, dateItem, ecoItem;
    };
    for (const Case& c :
         {Case{"?", "????.??.??", "", std::nullopt, std::nullopt, std::nullopt},
          Case{"", "2026.05.05", "B20", QString(), "2026.05.05", "B20"},
          Case{"Open de Paris", "2026.??.??", "", "Open de Paris", "2026.??.??", std::nullopt}}) {
        GameTags tags;
        tags.event = c.event;
        tags.date = c.date;
        // An empty ECO is inserted on purpose, so the loop covers a tag that is present without a
        // value. The check after the loop covers default tags.
        if (!c.eco.isEmpty())
            tags.other.insert("ECO", c.eco);
        else
            tags.other.insert("ECO", "");
        EXPECT_EQ(RecapView::eventLine(tags), c.eventLine) << c.event.toStdString();
        const auto items = RecapView::footerItems(tags);
        EXPECT_EQ(items.date, c.dateItem) << c.date.toStdString();
        EXPECT_EQ(items.eco, c.ecoItem) << c.eco.toStdString();
    }
    EXPECT_FALSE(RecapView::footerItems(GameTags()).eco);
}

TEST(RecapTable, EmptyCountsShowEveryClassAtZeroWithoutBars) {
    Shown shown{AnalysisResult()};
    const auto& order = GameClassificationBreakdown::displayOrder;
    for (MoveClassification c : order) {
        const auto& row = shown.view.row(c);
        SCOPED_TRACE(MoveClassificationInfo::rawValue(c).toStdString());
        for (QWidget* count : {row.whiteCount, row.blackCount}) {
            ASSERT_TRUE(text(count));
            EXPECT_EQ(text(count)->text(), "0");
            EXPECT_EQ(text(count)->shownColor(), inScheme(Palette::textDisabled));
        }
        // A count of zero has no bar area at all, so the pointer is null. Code that reads a bar
        // must test the area first.
        EXPECT_FALSE(row.whiteBarArea);
        EXPECT_FALSE(row.blackBarArea);
        EXPECT_EQ(text(row.label)->text(), MoveClassificationInfo::label(c));
        EXPECT_EQ(text(row.label)->shownColor(), inScheme(color(c)));
        // Only the last row goes without a divider.
        EXPECT_EQ(row.divider != nullptr, c != MoveClassification::blunder);
    }
    // Not every class has a symbol; a row without one holds null there.
    EXPECT_FALSE(shown.view.row(MoveClassification::good).symbol);
    EXPECT_TRUE(shown.view.row(MoveClassification::blunder).symbol);
    // The divider check in the loop names blunder as the last row, so it means what it says only
    // while the display order ends with that class.
    EXPECT_EQ(order.back(), MoveClassification::blunder);
}

TEST(RecapTable, BarsShareOneScaleAcrossBothSides) {
    AnalysisResult result;
    result.whiteCounts = {{MoveClassification::best, 7}, {MoveClassification::good, 3}};
    result.blackCounts = {{MoveClassification::best, 2}, {MoveClassification::mistake, 1}};
    Shown shown{result};
    // Runs the pending layout, without which the widths below would not be final.
    QApplication::processEvents();
    const auto& best = shown.view.row(MoveClassification::best);
    const auto& good = shown.view.row(MoveClassification::good);
    ASSERT_TRUE(best.whiteBarArea && good.whiteBarArea && best.blackBarArea);
    // Guards the comparisons that follow: in an area of no width, a full bar and a missing one
    // would measure the same.
    EXPECT_GT(best.whiteBarArea->width(), 50);
    EXPECT_EQ(best.whiteBar->width(), best.whiteBarArea->width());
    // White's bars keep to the count, Black's to its own count.
    EXPECT_EQ(best.whiteBar->geometry().right(), best.whiteBarArea->width() - 1);
    // QRect::right() is x plus width less 1, so the check above pins White's bar to the right edge
    // of its area. Black's starts at the left edge, so the two sides grow in opposite directions.
    EXPECT_EQ(best.blackBar->x(), 0);
    // The scale is 7, White's count of best moves and the largest of either side. White's 3 good
    // moves fill 3/7 of their area and Black's 2 best moves fill 2/7, not a full bar, with one
    // pixel allowed for rounding.
    EXPECT_NEAR(good.whiteBar->width(), good.whiteBarArea->width() * 3.0 / 7, 1);
    EXPECT_NEAR(best.blackBar->width(), best.blackBarArea->width() * 2.0 / 7, 1);
    EXPECT_EQ(best.whiteBar->height(), 14);
    EXPECT_FALSE(good.blackBarArea);
    EXPECT_EQ(text(good.blackCount)->shownColor(), inScheme(Palette::textDisabled));
    EXPECT_EQ(text(good.whiteCount)->shownColor(), inScheme(Palette::textContrast));

    // A new result redraws the table at once.
    AnalysisResult next;
    next.blackCounts = {{MoveClassification::blunder, 4}};
    shown.view.setResult(next);
    QApplication::processEvents();
    // Rows are asked for again after the new result, since it changes which widgets a row has: the
    // best row loses its bars and the blunder row gains one.
    EXPECT_FALSE(shown.view.row(MoveClassification::best).whiteBarArea);
    const auto& blunder = shown.view.row(MoveClassification::blunder);
    ASSERT_TRUE(blunder.blackBarArea);
    EXPECT_EQ(text(blunder.blackCount)->text(), "4");
}

TEST(RecapGauges, FillToTheAccuraciesInTheirBandColours) {
    // Motion has to be allowed before the view is built, or the rings would skip the animation
    // this test plays.
    setReduceMotionOverride(false);
    AnalysisResult result = accuracies(80.0, 39.96);
    Shown shown{result};
    RecapView& view = shown.view;
    EXPECT_TRUE(view.appeared());
    // No event has been processed yet, so the entrance is still at its start: the gauge is empty
    // and the first section transparent and offset by the full rise, although the view already
    // counts as appeared.
    EXPECT_DOUBLE_EQ(view.gauge(Side::white).value(), 0);
    EXPECT_DOUBLE_EQ(view.sectionOpacity(0), 0);
    EXPECT_DOUBLE_EQ(view.sectionRise(0), RecapView::rise);
    finishAnimations(view);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(view.sectionOpacity(i), 1);
        EXPECT_DOUBLE_EQ(view.sectionRise(i), 0);
    }
    const RecapGauge& white = view.gauge(Side::white);
    const RecapGauge& black = view.gauge(Side::black);
    EXPECT_EQ(white.shownText(), "80.0");
    EXPECT_EQ(white.shownColor(), inScheme(Palette::success));
    EXPECT_DOUBLE_EQ(white.arc(), 80.0);
    // Only the text is rounded. The colour comes from 39.96, just under the limit of 40, and the
    // arc is drawn to 39.96 as well.
    EXPECT_EQ(black.shownText(), "40.0");
    EXPECT_EQ(black.shownColor(), inScheme(Palette::danger));
    EXPECT_NEAR(black.arc(), 39.96, 1e-9);

    // A new result while shown moves both gauges, not only the table.
    AnalysisResult next = result;
    // 79.9 is just below the limit of 80, so White has to change colour too, from success to
    // scoreGood.
    next.whiteAccuracy = 79.9;
    next.blackAccuracy = 62;
    view.setResult(next);
    // This change plays in real time, so the test polls for it. The assertion after each wait
    // repeats the condition, so a figure that never arrives is reported with the text shown
    // instead.
    test::waitUntil([&] { return view.gauge(Side::white).shownText() == QStringLiteral("79.9"); });
    ASSERT_EQ(view.gauge(Side::white).shownText(), QStringLiteral("79.9"));
    test::waitUntil([&] { return view.gauge(Side::black).shownText() == QStringLiteral("62.0"); });
    ASSERT_EQ(view.gauge(Side::black).shownText(), QStringLiteral("62.0"));
    EXPECT_EQ(white.shownColor(), inScheme(Palette::scoreGood));
    // Compared exactly: the arc has to land on 62.0 itself, not merely close to it. The text can
    // be right before the arc has come to rest, hence the separate wait.
    test::waitUntil([&] { return black.arc() == 62.0; });
    ASSERT_EQ(black.arc(), 62.0);
}

// A game from a position with one White move analysed: Black never moved and
// has no figure, rather than a precision of 0 in red.
TEST(RecapGauges, ASideWithoutAnAnalysedMoveShowsADash) {
    setReduceMotionOverride(true);
    // The position has two kings and one White pawn with White to move, so the single move in the
    // text leaves Black without any.
    auto document = PGNDocumentImporter::parse(
        QStringLiteral("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 *"));
    MoveAnnotation played;
    played.classification = MoveClassification::best;
    played.winPercentBefore = 50;
    played.winPercentAfter = 50;
    played.accuracy = 100;
    // Annotations are keyed by node id, so the result is built with the id of the move just
    // parsed.
    const QUuid id = document->mainLine()[0]->id();
    const chess::Position start = document->root()->position();
    // The side to move and the move number are read from the root position, because a game set up
    // from a FEN need not begin with White or at move 1.
    const AnalysisResult result({{id, played}}, {{id, 1}}, {50, 50},
                                DocumentPly::Origin(start.sideToMove(), start.fullmoveNumber()));
    // Shown builds its document from the standard position, so this test makes its own view, at
    // the same size.
    RecapView view(result, *document);
    view.resize(900, 1200);
    view.show();
    finishAnimations(view);
    const RecapGauge& white = view.gauge(Side::white);
    const RecapGauge& black = view.gauge(Side::black);
    EXPECT_TRUE(white.hasFigure());
    EXPECT_EQ(white.shownText(), "100.0");
    EXPECT_FALSE(black.hasFigure());
    EXPECT_EQ(black.shownText(), "—");
    EXPECT_EQ(black.shownColor(), inScheme(Palette::textTertiary));
    EXPECT_DOUBLE_EQ(black.arc(), 0);

    // Once Black has an analysed move, its figure comes.
    view.setResult(accuracies(100, 62.5));
    EXPECT_TRUE(black.hasFigure());
    // With reduced motion the new figure is in place when setResult returns, so nothing is waited
    // for.
    EXPECT_EQ(black.shownText(), "62.5");
}

// Every figure a ring can show stays inside the ring, "100.0" included.
TEST(RecapGauges, EveryFigureStaysInsideItsRing) {
    for (const char* figure : {"100.0", "99.9", "87.3", "0.0", "—"}) {
        SCOPED_TRACE(figure);
        const QString text = QString::fromUtf8(figure);
        // The font is chosen for the text it will draw: a long figure such as 100.0 may get a
        // smaller one than a short figure.
        const QFont font = RecapGauge::numberFont(text);
        // The room is asked for with the same font that measures the text, since it is given per
        // font.
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), RecapGauge::numberRoom(font));
        // Without a lower limit, a font shrunk to almost nothing would pass the width check.
        EXPECT_GE(font.pointSizeF(), 14) << "still a figure to read";
    }
    EXPECT_EQ(RecapGauge::numberFont(QStringLiteral("—")).pointSizeF(), 24) << "what fits keeps its size";
}

TEST(RecapGauges, ReducedMotionDropsTheRingAnimationButNotTheEntrance) {
    setReduceMotionOverride(true);
    AnalysisResult result = accuracies(72.5, 55);
    Shown shown{result};
    RecapView& view = shown.view;
    EXPECT_EQ(view.appearance()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(view.gaugeFill()->state(), QAbstractAnimation::Running);
    // Unlike finishAnimations, this leaves the ring animations alone. The arcs can equal their
    // values below only if they went there by themselves.
    view.appearance()->setCurrentTime(view.appearance()->duration());
    view.gaugeFill()->setCurrentTime(view.gaugeFill()->totalDuration());
    EXPECT_DOUBLE_EQ(view.sectionOpacity(2), 1);
    for (Side side : {Side::white, Side::black}) {
        EXPECT_NE(view.gauge(side).arcAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_DOUBLE_EQ(view.gauge(side).arc(), view.gauge(side).value());
    }
    EXPECT_EQ(view.gauge(Side::white).shownText(), "72.5");

    AnalysisResult next = result;
    next.whiteAccuracy = 90;
    view.setResult(next);
    // No time is moved on after setResult, so the arc must already be at 90. That value also takes
    // White from the scoreGood band of 72.5 into success.
    EXPECT_DOUBLE_EQ(view.gauge(Side::white).arc(), 90);
    EXPECT_EQ(view.gauge(Side::white).shownColor(), inScheme(Palette::success));
    // Removes the override, so that later tests do not inherit reduced motion from this one.
    setReduceMotionOverride(std::nullopt);
}

TEST(RecapTags, PlayersCardAndFooterFollowTheTags) {
    GameTags tags = tagsOf("Alpha", "Beta");
    tags.event = "?";
    Shown shown{AnalysisResult(), tags};
    RecapView& view = shown.view;
    // Searches by object name at any depth, so these strings have to match the names the view
    // gives its children.
    auto find = [&](const char* name) { return view.findChild<QWidget*>(name); };
    EXPECT_EQ(text(find("corvane.recap.result"))->text(), "*");
    // isVisibleTo tells whether the widget would show along with the view, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(find("corvane.recap.event")->isVisibleTo(&view));
    EXPECT_FALSE(find("corvane.recap.date")->isVisibleTo(&view));
    EXPECT_FALSE(find("corvane.recap.eco")->isVisibleTo(&view));
    EXPECT_TRUE(find("corvane.recap.engine")->isVisibleTo(&view));
    EXPECT_TRUE(find("corvane.recap.engine")->findChild<RecapText*>()->text() == "Stockfish d20");

    // An edit shows at once: an empty event is an empty line, not a hidden one.
    shown.document.mutateTags([](GameTags& t) {
        t.white = "Carlsen, Magnus";
        t.event = "";
        t.date = "2026.05.05";
        t.result = GameResult::draw;
        t.other.insert("ECO", "B20");
    });
    // No events are processed between the edit and these checks, so the view has to follow the
    // document within the call to mutateTags.
    EXPECT_EQ(text(find("corvane.recap.whiteName"))->text(), "Carlsen, Magnus");
    EXPECT_EQ(text(find("corvane.recap.result"))->text(), "1/2-1/2");
    EXPECT_TRUE(find("corvane.recap.event")->isVisibleTo(&view));
    EXPECT_EQ(text(find("corvane.recap.event"))->text(), "");
    EXPECT_TRUE(find("corvane.recap.date")->isVisibleTo(&view));
    // The date and ECO items are containers whose text sits in a RecapText child, whereas the
    // names, the result and the event are RecapText widgets themselves.
    EXPECT_EQ(find("corvane.recap.date")->findChild<RecapText*>()->text(), "2026.05.05");
    EXPECT_TRUE(find("corvane.recap.eco")->isVisibleTo(&view));
    EXPECT_EQ(find("corvane.recap.eco")->findChild<RecapText*>()->text(), "B20");

    // A long name takes two lines, and its cut keeps its start.
    const QString longName = QString("Maximilian-Alexander ").repeated(8) + "Fin";
    // The name is 8 times 21 characters plus 3, so 171 in all: too long for two lines, which
    // forces both a wrap and a cut.
    shown.document.mutateTags([&](GameTags& t) { t.black = longName; });
    QApplication::processEvents();
    RecapText* black = text(find("corvane.recap.blackName"));
    const QString drawn = black->shownText();
    // Confirms that the name really was given less width than it asks for; otherwise the checks on
    // the cut would have no cause.
    EXPECT_LT(black->width(), black->sizeHint().width());
    EXPECT_EQ(drawn.count('\n'), 1) << drawn.toStdString();
    EXPECT_TRUE(drawn.startsWith("Maximilian-Alexander"));
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026)));
    // The text alone could hold two lines while the widget has room for one, so the height is
    // checked as well.
    EXPECT_GE(black->height(), 2 * black->fontMetrics().lineSpacing());
}

// The narrowest window leaves the recap less than its cards need: they scroll sideways, never cut.
TEST(RecapLayout, ANarrowColumnScrollsSidewaysRatherThanCutTheCards) {
    Shown shown{AnalysisResult(), tagsOf("Carlsen, Magnus", "Nepomniachtchi, Ian")};
    QScrollArea& scroll = shown.view.scrollArea();
    QApplication::processEvents();
    EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible());

    shown.view.resize(300, 800);
    QApplication::processEvents();
    QWidget* content = scroll.widget();
    // The content must keep a width beyond the viewport's. If it shrank to fit, there would be
    // nothing to scroll and the last check would hold without proving anything.
    ASSERT_GT(content->width(), scroll.viewport()->width());
    EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible());
    scroll.horizontalScrollBar()->setValue(scroll.horizontalScrollBar()->maximum());
    // With the bar at its end, the content's right edge is mapped into the viewport and must not
    // lie past it, or part of a card could never be reached.
    EXPECT_LE(content->mapTo(scroll.viewport(), QPoint(content->width(), 0)).x(), scroll.viewport()->width());
}

TEST(RecapTags, ShortHistoryShowsTheChartsPlaceholder) {
    AnalysisResult result;
    result.evalHistory = {50};
    Shown shown{result};
    // One point makes no curve. The tests try one point and three, so the exact length at which
    // the chart appears is not fixed here.
    EXPECT_FALSE(shown.view.graph().showsChart());
    EXPECT_TRUE(shown.view.graph().emptyLabel()->isVisibleTo(&shown.view));
    EXPECT_EQ(shown.view.graph().emptyLabel()->text(), EvalGraphView::emptyText);
    AnalysisResult curve;
    curve.evalHistory = {50, 60, 45};
    shown.view.setResult(curve);
    EXPECT_TRUE(shown.view.graph().showsChart());
}

// The game window's centre: the board, or the recap after an analysis.
class RecapHostTest : public ::testing::Test {
  protected:
    // Reduced motion is the default for these tests, so page changes are immediate; a test about
    // fading turns motion back on itself.
    void SetUp() override {
        setReduceMotionOverride(true);
        state.setServices({.settings = &Settings::shared()});
        session = state.openDocument(PGNDocumentImporter::parse("[White \"Alpha\"]\n[Black \"Beta\"]\n\n"
                                                                "1. e4 e5 2. Nf3 Nc6 *\n"));
        ASSERT_TRUE(session);
        view = std::make_unique<GameDetailView>(*session, state, std::function<void()>{});
        view->resize(1400, 900);
        view->show();
    }
    void TearDown() override {
        // The view works on the session and the state, so it goes first. Closing the sessions
        // comes next, and the events this leaves queued run before the override is lifted.
        view.reset();
        state.closeAllSessions();
        QApplication::processEvents();
        setReduceMotionOverride(std::nullopt);
    }
    // Annotates the first move only, which is enough for the recap to be allowed. The node maps
    // are rebuilt first, so that they cover the document's nodes when the annotation arrives.
    void annotate() {
        AnalysisViewModel& analysis = session->analysisVM();
        analysis.rebuildNodeMaps(session->document());
        MoveAnnotation a;
        a.classification = MoveClassification::best;
        a.accuracy = 90;
        analysis.setAnnotation(session->document().mainLine().front()->id(), a);
    }
    // Any page other than the board counts as the recap.
    bool recapShown() const { return view->centre().currentWidget() != &view->boardArea(); }

    // Members are built in this order and destroyed in reverse, so the scoped settings are in
    // place before the state exists and outlast it.
    test::ScopedSettings settings;
    AppState state;
    // Not owned: it comes from openDocument and is of no use once the state has closed its
    // sessions.
    GameSession* session = nullptr;
    std::unique_ptr<GameDetailView> view;
};

TEST_F(RecapHostTest, RecapNeedsTheFlagAndAnAnnotationAndGoesBackToTheBoard) {
    // The flag is remembered even though there is nothing to show yet. The recap then appears when
    // the annotation arrives, with no second call to setShowRecap.
    view->setShowRecap(true);
    EXPECT_FALSE(recapShown());
    EXPECT_FALSE(view->recapView());
    annotate();
    ASSERT_TRUE(recapShown());
    ASSERT_TRUE(view->recapView());
    EXPECT_EQ(view->recapView()->gaugeFill()->state(), QAbstractAnimation::Running);
    QAbstractButton* back = view->recapReturnButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "Retour à l'échiquier");
    EXPECT_EQ(back->pos(), QPoint(16, 16));
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    // The click clears the flag as well as changing the page, and the recap view is dropped, not
    // just hidden.
    EXPECT_FALSE(view->showRecap());
    EXPECT_FALSE(recapShown());
    EXPECT_FALSE(view->recapView());

    // Every showing is a new view, so the entrance plays again.
    view->setShowRecap(true);
    ASSERT_TRUE(view->recapView());
    EXPECT_DOUBLE_EQ(view->recapView()->gauge(Side::white).value(), 0);
    // Losing the annotations takes the recap away.
    session->analysisVM().setAnnotations({});
    EXPECT_FALSE(recapShown());
}

TEST_F(RecapHostTest, AWholeGameRunEndingShowsTheRecapAStoredOneDoesNot) {
    AnalysisViewModel& analysis = session->analysisVM();
    // A stored analysis loading: complete from the start, the board stays.
    annotate();
    // No batch phase came before, so reaching the complete phase opens nothing, even with an
    // annotation present.
    analysis.setPhase(AnalysisPhase::complete());
    EXPECT_FALSE(view->showRecap());
    EXPECT_FALSE(recapShown());

    // A run that fails ends without a recap.
    analysis.setPhase(AnalysisPhase::batch(0.4));
    // The annotation made above is still there, so it is the change from batch to idle, not a lack
    // of data, that keeps the recap away.
    analysis.setPhase(AnalysisPhase::idle());
    EXPECT_FALSE(view->showRecap());

    analysis.setPhase(AnalysisPhase::batch(0));
    analysis.setPhase(AnalysisPhase::batch(0.8));
    EXPECT_FALSE(recapShown());
    // Progress inside the batch phase changes nothing; leaving it for a partial result raises the
    // flag. The figures fit the fixture's game, which has four half-moves with one annotated.
    analysis.setPhase(AnalysisPhase::partial(1, 4));
    EXPECT_TRUE(view->showRecap());
    EXPECT_TRUE(recapShown());
}

TEST_F(RecapHostTest, TheBoardFadesBackUnlessMotionIsReduced) {
    annotate();
    view->setShowRecap(true);
    view->setShowRecap(false);
    EXPECT_NE(view->centreFade()->state(), QAbstractAnimation::Running);
    EXPECT_FALSE(view->boardArea().graphicsEffect());
    // Motion is switched on while the view is alive and has to count from the next page change, so
    // the setting cannot be read once at construction.
    setReduceMotionOverride(false);
    view->setShowRecap(true);
    // The recap comes in through its own sections' fade.
    EXPECT_EQ(view->recapView()->appearance()->state(), QAbstractAnimation::Running);
    view->setShowRecap(false);
    EXPECT_EQ(view->centreFade()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(view->boardArea().graphicsEffect());
    // The fade works through a graphics effect on the board. It has to be gone when the fade ends,
    // since Qt redirects the drawing of a widget that has one.
    view->centreFade()->setCurrentTime(view->centreFade()->duration());
    EXPECT_FALSE(view->boardArea().graphicsEffect());
}

} // namespace
} // namespace corvane
