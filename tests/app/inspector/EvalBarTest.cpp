/*
 * Checks the evaluation bar, first through its static rules for the label, the tooltip and the
 * share height, then by rendering it and reading the pixels back. barAt draws one bar without
 * showing it, rowsOf counts rows of a share's colour in ranges clear of the label and of the line
 * where the shares meet, and hasLabelIn looks for the label itself. The last tests cover the glide
 * to a new share, which a reduce-motion override set outside the bar turns on or off, and the edge
 * on a light ground.
 */
#include "app/board/ReduceMotion.h"
#include "app/inspector/VerticalEvalBarView.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

namespace corvane {
namespace {

using Dead = PositionalSignals::DeadPosition;

TEST(VerticalEvalBar, LabelTextsAndTooltips) {
    struct Case {
        double win;
        std::optional<QString> evalText;
        std::optional<Dead> dead;
        const char* text;
    };
    // The number is (win - 50) / 10 to one decimal: 62 gives +1.2, while 50.4 gives 0.04, shown as
    // 0.0 with no sign. An eval text replaces the number, and a dead position overrides both, as
    // the row with M3 and bare kings shows.
    const Case cases[] = {
        {62, {}, {}, "+1.2"},
        {38, {}, {}, "-1.2"},
        {75, {}, {}, "+2.5"},
        {50.4, {}, {}, "0.0"},
        {50, {}, {}, "0.0"},
        {62, QStringLiteral("M3"), {}, "M3"},
        {62, QStringLiteral("M3"), Dead::bareKings, "½"},
        {50, {}, Dead::sameColourBishops, "½"},
    };
    // The expected texts are decoded as UTF-8 because ½ takes more than one byte.
    for (const Case& c : cases)
        EXPECT_EQ(VerticalEvalBarView::labelText(c.win, c.evalText, c.dead), QString::fromUtf8(c.text))
            << c.win;

    EXPECT_EQ(VerticalEvalBarView::tooltip(std::nullopt),
              QStringLiteral("Évaluation de la position, du point de vue des Blancs"));
    EXPECT_EQ(VerticalEvalBarView::tooltip(Dead::bareKings),
              QStringLiteral("Nulle — les deux rois sont seuls, aucun mat n'est possible"));
    EXPECT_EQ(VerticalEvalBarView::tooltip(Dead::lonelyMinor),
              QStringLiteral("Nulle — matériel insuffisant : un fou ou un cavalier ne mate pas"));
    EXPECT_EQ(VerticalEvalBarView::tooltip(Dead::sameColourBishops),
              QStringLiteral("Nulle — fous de même couleur de case : aucun mat n'est possible"));
}

TEST(VerticalEvalBar, LabelEndColourAndShareHeight) {
    // White counts as ahead at exactly 50; flipping swaps the ends.
    EXPECT_TRUE(VerticalEvalBarView::labelAtBottom(50, false));
    EXPECT_FALSE(VerticalEvalBarView::labelAtBottom(49.9, false));
    EXPECT_FALSE(VerticalEvalBarView::labelAtBottom(70, true));
    EXPECT_TRUE(VerticalEvalBarView::labelAtBottom(30, true));
    // The label takes the colour opposite to the share it stands on: at 50 it lies on White's
    // share and so is black.
    EXPECT_EQ(VerticalEvalBarView::labelColor(50), Palette::evalBarBlack);
    EXPECT_EQ(VerticalEvalBarView::labelColor(49.9), Palette::evalBarWhite);

    EXPECT_DOUBLE_EQ(VerticalEvalBarView::shareHeight(50, 200), 100);
    EXPECT_DOUBLE_EQ(VerticalEvalBarView::shareHeight(0, 200), 0);
    EXPECT_DOUBLE_EQ(VerticalEvalBarView::shareHeight(100, 200), 200);
    // Out-of-range values stay inside the bar.
    EXPECT_DOUBLE_EQ(VerticalEvalBarView::shareHeight(120, 200), 200);
    EXPECT_DOUBLE_EQ(VerticalEvalBarView::shareHeight(-5, 200), 0);
}

// The bar drawn 28 × 200 at `win`, with rows counted from the top.
QImage barAt(double win, bool flipped = false) {
    // The bar is never shown, and the row counts in the tests need its share to be at full height
    // as soon as setWinPercent returns.
    VerticalEvalBarView bar;
    bar.setBarWidth(28);
    bar.resize(28, 200);
    bar.setFlipped(flipped);
    bar.setWinPercent(win);
    return bar.grab().toImage();
}

// Rows of column 14 in [from, to) whose colour is `color`.
int rowsOf(const QImage& image, int from, int to, const QColor& color) {
    int n = 0;
    for (int y = from; y < to; ++y)
        n += image.pixelColor(14, y) == color;
    return n;
}

// Rows in [from, to) that are neither bar colour: label glyphs antialiased on a share.
bool hasLabelIn(const QImage& image, int from, int to, const QColor& onColor) {
    // Any pixel other than onColor counts as label, so the range must lie within a single share.
    // Columns 4 to 23 leave out the bar's sides.
    for (int y = from; y < to; ++y)
        for (int x = 4; x < 24; ++x)
            if (image.pixelColor(x, y) != onColor)
                return true;
    return false;
}

TEST(VerticalEvalBar, PaintsSharesAndLabelEnds) {
    const QColor white = Palette::evalBarWhite, black = Palette::evalBarBlack;

    const QImage half = barAt(50);
    EXPECT_EQ(half.size(), QSize(28, 200));
    // At 50 the shares meet at row 100. The two ranges keep five rows away from that line, and the
    // lower one ends above the label.
    EXPECT_EQ(rowsOf(half, 10, 95, black), 85);
    EXPECT_EQ(rowsOf(half, 105, 170, white), 65);
    EXPECT_TRUE(hasLabelIn(half, 176, 197, white)) << "label at White's end, the bottom";
    EXPECT_FALSE(hasLabelIn(half, 105, 170, white));

    const QImage none = barAt(0);
    EXPECT_EQ(rowsOf(none, 30, 200, black), 170);
    EXPECT_TRUE(hasLabelIn(none, 0, 24, black)) << "label at the top in White's colour";

    const QImage full = barAt(100);
    EXPECT_EQ(rowsOf(full, 0, 170, white), 170) << "no track";

    const QImage flipped = barAt(70, true);
    // White's 70% is 140 rows, counted from the top when flipped, so rows 30 to 134 are white
    // below the label and rows 145 to 199 are black.
    EXPECT_EQ(rowsOf(flipped, 30, 135, white), 105) << "White's share from the top";
    EXPECT_EQ(rowsOf(flipped, 145, 200, black), 55);
    EXPECT_TRUE(hasLabelIn(flipped, 0, 24, white)) << "label at the top";
    EXPECT_FALSE(hasLabelIn(flipped, 176, 200, black));

    // 120 and −5 are kept but drawn within the bar.
    const QImage over = barAt(120);
    EXPECT_EQ(rowsOf(over, 0, 170, white), 170);
    const QImage under = barAt(-5);
    EXPECT_EQ(rowsOf(under, 30, 200, black), 170);
}

TEST(VerticalEvalBar, AnimatesShareUnlessReduceMotion) {
    VerticalEvalBarView bar;
    bar.resize(20, 200);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    // With motion reduced the share must reach 80 within the call, with no event loop run in
    // between.
    setReduceMotionOverride(true);
    bar.setWinPercent(80);
    EXPECT_DOUBLE_EQ(bar.share(), 80);

    setReduceMotionOverride(false);
    bar.setWinPercent(20);
    EXPECT_DOUBLE_EQ(bar.winPercent(), 20);
    EXPECT_GT(bar.share(), 20) << "the share glides to its new height";
    EXPECT_EQ(bar.labelText(), QStringLiteral("-3.0")) << "the label changes at once";
    test::waitUntil([&] { return bar.share() == 20.0; });
    ASSERT_EQ(bar.share(), 20.0);
    // The override belongs to no bar, so it would carry over into later tests if left set.
    setReduceMotionOverride(std::nullopt);
}

// The white share meets a light ground with nothing between them but its own
// near-white: the bar draws an edge there, and none on a dark ground.
TEST(VerticalEvalBar, TheWhiteShareHasAnEdgeOnALightGround) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
        QWidget window;
        takeColorScheme(&window, scheme);
        auto* bar = new VerticalEvalBarView(&window);
        bar->setBarWidth(28);
        bar->resize(28, 200);
        // White's share is 160 of the 200 rows, from row 40 down, so row 120 lies well inside it.
        bar->setWinPercent(80);
        const QImage image = bar->grab().toImage();
        // Down White's share, at mid-height: the outer column against the middle one.
        const QColor edge = image.pixelColor(0, 120), middle = image.pixelColor(14, 120);
        EXPECT_EQ(middle, Palette::evalBarWhite);
        // A positive step means that the outer column is darker than the middle.
        const int step = middle.lightness() - edge.lightness();
        if (scheme == ColorScheme::light)
            EXPECT_GE(step, 40) << "the share's edge reads on the light card";
        else
            EXPECT_EQ(step, 0);
    }
}

} // namespace
} // namespace corvane
