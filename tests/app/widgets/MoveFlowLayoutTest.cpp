/*
 * Checks how chips of moves are broken into lines, and how a single line is cut after a whole move
 * with an ellipsis. The arithmetic is tested first on plain sizes, through arrangeFlow and
 * wholeMovesShown, then the same spacing is read back from real widgets laid out by hand. A last
 * test covers the size and colour of one chip as it is hovered and made current.
 */
#include "app/widgets/MoveFlowLayout.h"
#include "app/look/Palette.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace corvane {
namespace {

// Builds chips of one common height, so that the expected line tops depend on the spacing alone.
std::vector<QSizeF> widths(std::initializer_list<double> ws, double height = 20) {
    std::vector<QSizeF> out;
    for (double w : ws)
        out.emplace_back(w, height);
    return out;
}

TEST(ArrangeFlow, WrapsLikeWords) {
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        std::optional<double> lineSpacing;
        std::optional<double> width;
        std::vector<QPointF> origins;
        QSizeF size;
    };
    // Spacing is 4 throughout. In the first case 50 + 4 + 50 = 104 fits in 120 but a third chip
    // would end at 158, so it starts a line at 20 + 4 = 24. Without a line spacing the chip
    // spacing is used, which is why an absent value and 0.0 give different results: 24 against 20.
    // Without a width the widest chip sets it.
    const Case cases[] = {
        {"three chips of 50 in 120 take two lines",
         widths({50, 50, 50}),
         std::nullopt,
         120.0,
         {{0, 0}, {54, 0}, {0, 24}},
         {120, 44}},
        {"an exact fit stays on one line",
         widths({58, 58}),
         std::nullopt,
         120.0,
         {{0, 0}, {62, 0}},
         {120, 20}},
        {"a too-wide first chip stays where it is",
         widths({200, 20}),
         std::nullopt,
         120.0,
         {{0, 0}, {0, 24}},
         {120, 44}},
        {"a width of 0 never wraps",
         widths({50, 50, 50}),
         std::nullopt,
         0.0,
         {{0, 0}, {54, 0}, {108, 0}},
         {0, 20}},
        {"no width and chips of width 0 stay on one line",
         widths({0, 0}),
         std::nullopt,
         std::nullopt,
         {{0, 0}, {0, 0}},
         {0, 20}},
        {"no width wraps at the widest chip",
         widths({30, 50, 40}),
         std::nullopt,
         std::nullopt,
         {{0, 0}, {0, 24}, {0, 48}},
         {50, 68}},
        {"line spacing apart from spacing", widths({50, 50}), 10.0, 60.0, {{0, 0}, {0, 30}}, {60, 50}},
        {"no line spacing at all", widths({50, 50}), 0.0, 60.0, {{0, 0}, {0, 20}}, {60, 40}},
        {"nothing to place", {}, std::nullopt, std::nullopt, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        const FlowArrangement a = arrangeFlow(c.sizes, 4, c.lineSpacing, c.width);
        EXPECT_EQ(a.origins, c.origins) << c.name;
        EXPECT_EQ(a.size, c.size) << c.name;
    }
}

TEST(ArrangeFlow, NextLineStartsBelowTheTallestChip) {
    // Two chips end at 84 within 90 and the third wraps. Its top is 30 + 4 = 34, from the taller
    // neighbour and not from the chip above it, and 34 + 10 gives 44.
    const FlowArrangement a = arrangeFlow({{40, 10}, {40, 30}, {40, 10}}, 4, std::nullopt, 90.0);
    EXPECT_EQ(a.origins[2], QPointF(0, 34));
    EXPECT_EQ(a.size.height(), 44);
}

TEST(WholeMovesShown, WholeMovesThenTheEllipsis) {
    struct Case {
        const char* name;
        std::vector<double> moves;
        double width;
        int shown;
    };
    // Ellipsis 10 wide, spacing 4.
    const Case cases[] = {
        {"no moves", {}, 100, 0},
        {"all fit exactly", {30, 30, 30}, 98, 3},
        {"two fit with a gap and the ellipsis", {30, 30, 30}, 78, 2},
        {"one pixel short of two", {30, 30, 30}, 77, 1},
        {"not even the first with the ellipsis", {30, 30}, 43, 0},
    };
    // Three moves need 3 x 30 + 2 x 4 = 98 and no ellipsis. Two need 30 + 4 + 30 + 4 + 10 = 78,
    // and one needs 44, so 43 shows none.
    for (const Case& c : cases)
        EXPECT_EQ(wholeMovesShown(c.moves, 10, 4, c.width), c.shown) << c.name;
}

// The box has no parent: the layout or line it is handed to has to adopt it.
QWidget* fixedBox(int w, int h) {
    auto* box = new QWidget;
    box->setFixedSize(w, h);
    return box;
}

TEST(MoveFlowLayout, PlacesWidgetsAndAnswersHeightForWidth) {
    QWidget host;
    auto* flow = new MoveFlowLayout(4, std::nullopt, &host);
    std::vector<QWidget*> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(fixedBox(50, 20));
        flow->addWidget(boxes.back());
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(120), 44);
    EXPECT_EQ(flow->heightForWidth(400), 20);
    // The least width is that of the widest box, since the others can wrap below it.
    EXPECT_EQ(flow->minimumSize(), QSize(50, 20));
    // Positions are offset by the rectangle's corner: the second box is at 10 + 50 + 4 = 64, the
    // third at 5 + 20 + 4 = 29.
    flow->setGeometry(QRect(10, 5, 120, 44));
    EXPECT_EQ(boxes[0]->geometry(), QRect(10, 5, 50, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(64, 5, 50, 20));
    EXPECT_EQ(boxes[2]->geometry(), QRect(10, 29, 50, 20));
}

TEST(WholeMovesLine, ShowsWholeMovesThenAnEllipsis) {
    WholeMovesLine line(5, [](int) { return fixedBox(30, 16); });
    // Measured and not written as a number, because the width of the text depends on the font.
    const int ellipsis = line.ellipsis().sizeHint().width();
    line.resize(30 + 4 + 30 + 4 + ellipsis, 20);
    line.flow().setGeometry(line.rect());
    EXPECT_EQ(line.flow().shownMoves(), 2);
    // Moves 0 and 1 inside, the ellipsis after them, the others parked outside.
    EXPECT_EQ(line.flow().itemAt(1)->geometry().x(), 34);
    EXPECT_EQ(line.ellipsis().geometry().x(), 68);
    EXPECT_GT(line.flow().itemAt(2)->geometry().x(), line.width());

    // Everything fits: no ellipsis.
    line.resize(5 * 30 + 4 * 4, 20);
    line.flow().setGeometry(line.rect());
    // The width is exactly five moves and four gaps, 166, so no room is set aside for an ellipsis
    // that is not needed.
    EXPECT_EQ(line.flow().shownMoves(), 5);
    EXPECT_GT(line.ellipsis().geometry().x(), line.width());

    WholeMovesLine empty(0, [](int) { return fixedBox(30, 16); });
    empty.resize(100, 20);
    empty.flow().setGeometry(empty.rect());
    EXPECT_GT(empty.ellipsis().geometry().x(), empty.width());
}

TEST(PVMoveChip, GrowsAndFillsAsTheCurrentStep) {
    PVMoveChip chip(QStringLiteral("Cf3"), false, false);
    const QSize plain = chip.sizeHint();
    chip.setHovered(true);
    EXPECT_EQ(chip.textColor(), Palette::accent.resolve(&chip));
    // Hovering changes the colour but not the size, so the chips around it need not move.
    EXPECT_EQ(chip.sizeHint(), plain);
    chip.setCurrentStep(true);
    EXPECT_EQ(chip.sizeHint(), plain + QSize(8, 2));
    // The chip is still hovered here: the colour of the current step wins over that of the hover.
    EXPECT_EQ(chip.textColor(), Palette::textTitle.resolve(&chip));
    chip.setCurrentStep(false);
    chip.setHovered(false);
    EXPECT_EQ(chip.textColor(), Palette::textSecondary.resolve(&chip));
    // The colours the chip's look names, by their light values.
    EXPECT_EQ(Palette::textTitle.light, 0x111122u);
    EXPECT_EQ(Palette::textSecondary.light, 0x444466u);
}

} // namespace
} // namespace corvane
