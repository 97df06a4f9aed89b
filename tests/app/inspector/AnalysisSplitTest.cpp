/*
 * Tests how a height is shared between a top pane, an optional ghost pane and a bottom pane, first
 * as plain arithmetic and then in the widget that applies it. The layout functions take metrics,
 * current heights and a wished top, and give back heights together with the wish to remember. That
 * wish is kept apart from the height really laid out, which lets the top return to its place after
 * a squeeze or a collapse. The widget tests use real resizes and drags, and expect the same
 * numbers as the tables.
 */
#include "app/inspector/AnalysisSplitLayout.h"
#include "app/inspector/AnalysisSplitView.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace corvane {
namespace {

namespace Layout = AnalysisSplitLayout;
using Heights = std::vector<double>;

// The divider is 1 high, so two panes share total - 1 and three share total - 2. The collapsed
// strip is left at its default, which the tables below show to be 44.
Layout::Metrics metricsOf(double total, int panes, double bottomMin, bool collapsed = false,
                          double topMin = 0) {
    return {.total = total,
            .divider = 1,
            .paneCount = panes,
            .collapsed = collapsed,
            .measuredTopMin = topMin,
            .measuredBottomMin = bottomMin};
}

// Works on its own copy, so the metrics passed in are not changed.
Layout::Metrics stripOf(Layout::Metrics m, double strip) {
    m.collapsedStrip = strip;
    return m;
}

TEST(AnalysisSplitLayout, ReserveAndTopMinimum) {
    struct Case {
        Layout::Metrics m;
        double reserve, topMin;
    };
    // The reserve is the measured bottom minimum, held to half the height and then raised to at
    // least 140: at 300 high, 200 becomes 150, while at 100 high 140 wins over the half of 50. The
    // top minimum is 300 or the measured one if larger, cut to the room left. With a ghost that
    // room is total - reserve - 80, so 700 - 200 - 80 = 420.
    for (const Case& c : {
             Case{metricsOf(1000, 2, 200), 200, 300},
             Case{metricsOf(1000, 2, 100), 140, 300},                  // never under 140
             Case{metricsOf(1000, 2, 900), 500, 300},                  // never over half the height
             Case{metricsOf(1000, 2, 200, true), 44, 300},             // collapsed: the strip
             Case{stripOf(metricsOf(1000, 2, 70, true), 70), 70, 300}, // a wrapped header's strip
             Case{metricsOf(1000, 3, 200, false, 500), 200, 500},
             Case{metricsOf(700, 3, 200, false, 500), 200, 420}, // leaves the ghost its 80
             Case{metricsOf(300, 2, 200), 150, 150}, Case{metricsOf(100, 3, 200), 140, 0}, // never below 0
         }) {
        EXPECT_DOUBLE_EQ(Layout::bottomReserve(c.m), c.reserve) << c.m.total << " " << c.m.measuredBottomMin;
        EXPECT_DOUBLE_EQ(Layout::topMinimum(c.m), c.topMin) << c.m.total << " " << c.m.measuredTopMin;
    }
}

TEST(AnalysisSplitLayout, PassesLayPanesOut) {
    // One layout request with its expected result. desiredTop is the wish handed back, which can
    // differ from the first height: at 400 high a wish of 650 is laid out at 118 but still
    // returned as 650, so the top can grow again later.
    struct Case {
        const char* what;
        // A target places the top for this pass without replacing the wish. With ghostFromCurrent
        // false the ghost's height comes from ghostHeight, as it does when a ghost first appears;
        // otherwise the second current height is kept.
        Layout::Pass pass;
        Heights heights;
        std::optional<double> desiredTop;
    };
    // The tight cases follow one order. At 1000 with a reserve of 200 and a ghost of 180, the top
    // gets 1000 - 2 - 200 - 180 = 618 instead of 650. At 600, the top stops at its 300 and the
    // ghost takes the remaining 98. At 400, 198 is left for both: the ghost keeps 80 and the top
    // falls to 118. At 100, the bottom gets the whole 98 and the others 0.
    const std::vector<Case> cases = {
        {"first pass: 65 % of the height, stored",
         {.metrics = metricsOf(1000, 2, 200), .current = {0, 0}},
         {650, 349},
         650},
        {"a top already taller is kept",
         {.metrics = metricsOf(1000, 2, 200), .current = {700, 299}},
         {700, 299},
         700},
        {"the desired top survives a resize",
         {.metrics = metricsOf(800, 2, 200), .current = {650, 349}, .desiredTop = 500},
         {500, 299},
         500},
        {"a target lays out without being stored",
         {.metrics = metricsOf(1000, 2, 200), .current = {650, 349}, .target = 600, .desiredTop = 650},
         {600, 399},
         650},
        {"the top never goes under its minimum",
         {.metrics = metricsOf(1000, 2, 200), .current = {650, 349}, .desiredTop = 120},
         {300, 699},
         120},
        {"collapsed without ghost: the bottom keeps exactly 44",
         {.metrics = metricsOf(1000, 2, 200, true), .current = {650, 349}, .desiredTop = 650},
         {955, 44},
         650},
        {"collapsed with its header on two rows: the bottom keeps their 70",
         {.metrics = stripOf(metricsOf(1000, 2, 70, true), 70), .current = {650, 349}, .desiredTop = 650},
         {929, 70},
         650},
        {"collapsed with a ghost: the ghost takes the rest",
         {.metrics = metricsOf(1000, 3, 200, true), .current = {650, 180, 167}, .desiredTop = 650},
         {650, 304, 44},
         650},
        {"a ghost appears at 180 between the others, the top kept",
         {.metrics = metricsOf(1400, 3, 200),
          .current = {650, 0, 749},
          .target = 650,
          .ghostHeight = 180,
          .ghostFromCurrent = false,
          .desiredTop = 650},
         {650, 180, 568},
         650},
        {"a ghost asked below 80 gets 80",
         {.metrics = metricsOf(1400, 3, 200),
          .current = {650, 0, 749},
          .target = 650,
          .ghostHeight = 20,
          .ghostFromCurrent = false,
          .desiredTop = 650},
         {650, 80, 668},
         650},
        {"short of room the top gives way before the ghost, down to its minimum",
         {.metrics = metricsOf(1000, 3, 200),
          .current = {650, 0, 349},
          .target = 650,
          .ghostHeight = 180,
          .ghostFromCurrent = false,
          .desiredTop = 650},
         {618, 180, 200},
         650},
        {"and the ghost keeps its height on the passes after",
         {.metrics = metricsOf(1000, 3, 200), .current = {618, 180, 200}, .desiredTop = 650},
         {618, 180, 200},
         650},
        {"the top at its minimum, the ghost takes what is left",
         {.metrics = metricsOf(600, 3, 200),
          .current = {390, 0, 209},
          .target = 390,
          .ghostHeight = 180,
          .ghostFromCurrent = false,
          .desiredTop = 390},
         {300, 98, 200},
         390},
        {"too small for the minimums: top and ghost shrink, the ghost keeps 80",
         {.metrics = metricsOf(400, 3, 200), .current = {650, 180, 200}, .desiredTop = 650},
         {118, 80, 200},
         650},
        {"tiny: nothing below 0",
         {.metrics = metricsOf(100, 3, 200), .current = {650, 180, 200}, .desiredTop = 650},
         {0, 0, 98},
         650},
        {"a single pane takes it all",
         {.metrics = metricsOf(500, 1, 200), .current = {10}},
         {500},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto frames = Layout::layoutPanes(c.pass);
        // Has to stop the test on failure, as the lines below dereference the result.
        ASSERT_TRUE(frames) << c.what;
        // Vector equality is exact, with no tolerance for the doubles, so the expected heights are
        // whole numbers.
        EXPECT_EQ(frames->heights, c.heights) << c.what;
        EXPECT_EQ(frames->desiredTop, c.desiredTop) << c.what;
        EXPECT_DOUBLE_EQ(frames->laidOutTop, c.heights.front()) << c.what;
    }
    // Without height or without panes there is nothing to lay out, and the result is empty rather
    // than a list of zeros.
    EXPECT_FALSE(Layout::layoutPanes({.metrics = metricsOf(0, 2, 200), .current = {0, 0}}));
    EXPECT_FALSE(Layout::layoutPanes({.metrics = metricsOf(1000, 0, 200)}));
}

TEST(AnalysisSplitLayout, DividerLimits) {
    struct Case {
        const char* what;
        Layout::Metrics m;
        int divider;
        Heights heights;
        // The range of the divider's position, measured from the top of the split. Equal ends mean
        // that it cannot move.
        double min, max;
    };
    // The top divider runs from the top's minimum to total - reserve, less 80 if a ghost lies
    // below: 1000 - 200 - 80 = 720. The ghost's divider starts 80 under the top, 400 + 80 = 480,
    // and ends at the smaller of top + a third of the height, 400 + 300 = 700, and total -
    // reserve, which is 600 for a reserve of 300. Collapsed, the divider above the bottom is
    // pinned at 1000 - 44 = 956, and the one above the ghost may go down to 956 - 80 = 876.
    for (const Case& c : {
             Case{"top divider, no ghost", metricsOf(1000, 2, 200), 0, {650, 349}, 300, 800},
             Case{"top divider above a ghost", metricsOf(1000, 3, 200), 0, {500, 180, 318}, 300, 720},
             Case{"ghost divider: 80 under the top, a third of the height",
                  metricsOf(900, 3, 200),
                  1,
                  {400, 180, 318},
                  480,
                  700},
             Case{"ghost divider: the bottom's reserve wins",
                  metricsOf(900, 3, 300),
                  1,
                  {400, 180, 318},
                  480,
                  600},
             Case{"collapsed without ghost: fixed at H - 44",
                  metricsOf(1000, 2, 200, true),
                  0,
                  {955, 44},
                  956,
                  956},
             Case{"collapsed, divider above the bottom",
                  metricsOf(1000, 3, 200, true),
                  1,
                  {650, 304, 44},
                  956,
                  956},
             Case{"collapsed on two rows, divider above the bottom",
                  stripOf(metricsOf(1000, 3, 70, true), 70),
                  1,
                  {650, 278, 70},
                  930,
                  930},
             Case{"collapsed, divider under the top",
                  metricsOf(1000, 3, 200, true),
                  0,
                  {650, 304, 44},
                  300,
                  876},
         }) {
        EXPECT_DOUBLE_EQ(Layout::dividerMinimum(c.m, c.divider, c.heights), c.min) << c.what;
        EXPECT_DOUBLE_EQ(Layout::dividerMaximum(c.m, c.divider, c.heights), c.max) << c.what;
    }
}

TEST(AnalysisSplitLayout, ExpandingTarget) {
    // Without a saved position the bottom gets 40 %, so the top gets 600 of 1000. At 300 high, 60
    // % would be 180, and the floor of 300 wins even though it leaves the bottom nothing. A saved
    // 1950 of 2000 is cut to 2000 - 140 = 1860.
    EXPECT_DOUBLE_EQ(Layout::expandedTopTarget(metricsOf(1000, 2, 0), std::nullopt, 0), 600) << "40 % below";
    EXPECT_DOUBLE_EQ(Layout::expandedTopTarget(metricsOf(300, 2, 0), std::nullopt, 0), 300)
        << "top at least 300";
    EXPECT_DOUBLE_EQ(Layout::expandedTopTarget(metricsOf(2000, 2, 0), 1950, 0), 1860)
        << "bottom at least 140";
    EXPECT_DOUBLE_EQ(Layout::expandedTopTarget(metricsOf(1000, 2, 0), 700, 0), 700) << "the saved position";
    // The ghost's height is taken off the saved position: 700 - 180 = 520.
    EXPECT_DOUBLE_EQ(Layout::expandedTopTarget(metricsOf(1000, 3, 0), 700, 180), 520) << "less the ghost";
}

// The widget: three plain panes in a 400 x 1000 split.
class AnalysisSplitViewTest : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    // Counts the calls of the measuring callback that make() installs. Tests that set other inputs
    // replace that callback, and the count then stands still.
    int topMeasures = 0;

    // Gives a shown split that remembers its heights only when autosave is set; otherwise it gets
    // a null settings pointer. bottomMin is captured by value because the callback outlives this
    // call.
    std::unique_ptr<AnalysisSplitView> make(bool autosave, double bottomMin = 200) {
        auto split = std::make_unique<AnalysisSplitView>(new QWidget, new QWidget, new QWidget,
                                                         autosave ? &settings : nullptr);
        split->setInputs({.measureTopMin =
                              [this](double) {
                                  ++topMeasures;
                                  return 0.0;
                              },
                          .measureBottomMin = [bottomMin](double) { return bottomMin; }});
        // The inputs are set before the size and the show, so the layout at 1000 already knows the
        // measured minimums and the top starts at 65 %, or 650.
        split->resize(400, 1000);
        split->show();
        return split;
    }
    // Drags divider 0, under the top, or 1, under the ghost. Only the difference of the two
    // heights is used, so fromY must be where the divider stands if toY is to be where it is asked
    // to go.
    static void drag(AnalysisSplitView& split, int index, int fromY, int toY) {
        QWidget& divider = split.divider(index);
        const QPoint grab(50, SplitDivider::grabHeight / 2);
        QTest::mousePress(&divider, Qt::LeftButton, {}, grab);
        QTest::mouseMove(&divider, grab + QPoint(0, toY - fromY));
        QTest::mouseRelease(&divider, Qt::LeftButton, {}, grab + QPoint(0, toY - fromY));
    }
};

TEST_F(AnalysisSplitViewTest, ADraggedTopIsKeptAcrossResizesAndLaunches) {
    auto split = make(true);
    EXPECT_EQ(split->paneHeights(), (Heights{650, 349}));
    drag(*split, 0, 650, 500);
    EXPECT_EQ(split->paneHeights(), (Heights{500, 499}));
    EXPECT_EQ(split->desiredTop(), 500);
    // Each pane's height is stored as a string, in order from top to bottom.
    EXPECT_EQ(settings.value(QLatin1String(AnalysisSplitView::autosaveKey)).toStringList(),
              (QStringList{"500", "499"}));

    // The bottom gives up the lost 200 and the dragged top keeps its 500.
    split->resize(400, 800);
    EXPECT_EQ(split->paneHeights(), (Heights{500, 299}));
    // Below the top's minimum and past the bottom's reserve, the drag stops at the limits.
    drag(*split, 0, 500, 100);
    EXPECT_EQ(split->paneHeights().front(), 300);
    // The reserve of 200 stops the drag at 800 - 1 - 200 = 599. That height is the new wish, and
    // the next split starts from it.
    drag(*split, 0, 300, 790);
    EXPECT_EQ(split->paneHeights(), (Heights{599, 200}));

    auto again = make(true);
    EXPECT_EQ(again->paneHeights(), (Heights{599, 400}));
    again->setGhostPresent(true);
    // The ghost opens at 180, so its divider stands at 599 + 1 + 180 = 780. Moving it up by 80
    // leaves the ghost 100 and the bottom 1000 - 2 - 599 - 100 = 299.
    drag(*again, 1, 780, 700);
    EXPECT_EQ(again->paneHeights(), (Heights{599, 100, 299}));
    auto third = make(true);
    third->setGhostPresent(true);
    EXPECT_EQ(third->paneHeights(), (Heights{599, 100, 299})) << "the ghost's height comes back too";
}

TEST_F(AnalysisSplitViewTest, WithoutAutosaveNothingIsReadOrWritten) {
    // Stored heights that differ from the 65 % default, so reading them by mistake would show in
    // the first check.
    settings.setValue(QLatin1String(AnalysisSplitView::autosaveKey), QStringList{"420", "579"});
    auto split = make(false);
    EXPECT_EQ(split->paneHeights(), (Heights{650, 349}));
    // The key is removed so that its presence after the drag could only come from a write.
    settings.remove(QLatin1String(AnalysisSplitView::autosaveKey));
    drag(*split, 0, 650, 500);
    EXPECT_EQ(split->paneHeights().front(), 500);
    EXPECT_FALSE(settings.contains(QLatin1String(AnalysisSplitView::autosaveKey)));
}

TEST_F(AnalysisSplitViewTest, CollapsingAndExpandingTheBottom) {
    auto split = make(false);
    split->setExplorerCollapsed(true);
    EXPECT_EQ(split->paneHeights(), (Heights{955, 44}));
    EXPECT_EQ(split->divider(0).cursor().shape(), Qt::ArrowCursor) << "a fixed divider";
    drag(*split, 0, 955, 500);
    EXPECT_EQ(split->paneHeights(), (Heights{955, 44}));
    // The top is laid out at 955 while collapsed, yet the wish stays at 650; that is the height
    // the expansion below returns to.
    EXPECT_EQ(split->desiredTop(), 650) << "a fixed divider takes no drag";
    split->setExplorerCollapsed(false);
    EXPECT_EQ(split->paneHeights(), (Heights{650, 349})) << "back where it was collapsed";
    EXPECT_EQ(split->divider(0).cursor().shape(), Qt::SplitVCursor);

    // Collapsed before it was ever shown: it opens at 40 % of the height.
    auto hidden = std::make_unique<AnalysisSplitView>(new QWidget, new QWidget, new QWidget, nullptr);
    hidden->setExplorerCollapsed(true);
    hidden->resize(400, 1000);
    hidden->show();
    EXPECT_EQ(hidden->paneHeights(), (Heights{955, 44}));
    // This split has no expanded height to go back to, so the top opens at 60 % of 1000, not at
    // the 65 % of a first layout.
    hidden->setExplorerCollapsed(false);
    EXPECT_EQ(hidden->paneHeights(), (Heights{600, 399}));
}

TEST_F(AnalysisSplitViewTest, AGhostPaneComesBetweenAndGoes) {
    auto split = make(false);
    // Enough room for the ghost to fit without squeezing the top. The top keeps 650 and the bottom
    // pays for the ghost: 1400 - 2 - 650 - 180 = 568.
    split->resize(400, 1400);
    split->setGhostPresent(true);
    // Kept before the ghost goes, since the last checks need its pane. Removing the ghost hides
    // that pane but does not delete it.
    const std::vector<QWidget*> panes = split->panes();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(split->paneHeights(), (Heights{650, 180, 568}));
    EXPECT_LT(panes[0]->y(), panes[1]->y());
    EXPECT_LT(panes[1]->y(), panes[2]->y());
    EXPECT_TRUE(split->divider(1).isVisible());
    split->setGhostPresent(false);
    EXPECT_EQ(split->paneHeights(), (Heights{650, 749}));
    EXPECT_FALSE(panes[1]->isVisible());
    EXPECT_FALSE(split->divider(1).isVisible());
}

TEST_F(AnalysisSplitViewTest, ATokenMeasuresAtOnceAWidthOnceItHolds) {
    auto split = make(false, 100);
    EXPECT_EQ(split->bottomMeasureCount(), 1);
    const int measured = topMeasures;
    ASSERT_GE(measured, 1);
    // The measured 100 is below the floor of 140.
    EXPECT_DOUBLE_EQ(Layout::bottomReserve(split->metrics()), 140);

    // A changed token asks for a new measure at once. The new minimum of 420 is below the top's
    // 650, so no pane moves; the 700 that follows pushes the top down.
    split->setInputs({.topContentToken = 3,
                      .measureTopMin = [](double) { return 420.0; },
                      .measureBottomMin = [](double) { return 100.0; }});
    EXPECT_DOUBLE_EQ(split->measuredTopMin(), 420);
    EXPECT_EQ(split->paneHeights().front(), 650);
    split->setInputs({.topContentToken = 4,
                      .measureTopMin = [](double) { return 700.0; },
                      .measureBottomMin = [](double) { return 100.0; }});
    EXPECT_EQ(split->paneHeights(), (Heights{700, 299})) << "the new minimum applies at once";

    // Widths that keep changing are measured once, after they hold.
    const int before = split->topMeasureCount();
    // These resizes come one after the other without returning to the event loop, so the delayed
    // measure cannot have run when the count is checked.
    for (int w : {380, 360, 340})
        split->resize(w, 1000);
    EXPECT_EQ(split->topMeasureCount(), before);
    test::waitUntil([&] { return split->topMeasureCount() == before + 1; });
    ASSERT_EQ(split->topMeasureCount(), before + 1);
    // One measure from the start and one for the settled width: the two token changes concerned
    // the top and did not measure the bottom again.
    EXPECT_EQ(split->bottomMeasureCount(), 2);
}

} // namespace
} // namespace corvane
