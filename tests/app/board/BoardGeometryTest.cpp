/*
 * Pins the board's geometry to worked numbers, mostly on a 400 pixel board with squares of 50,
 * where the expected points can be checked by hand. It covers the mapping between squares and
 * pixels in both orientations, arrow outlines, badge positions, the opacity and colour rules for
 * marks, and the order of the promotion cells. The functions are called directly with plain
 * values, so no window is needed.
 */
#include "app/board/BoardGeometry.h"
#include "app/board/InlinePromotionColumn.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The parsed result is dereferenced unchecked, so only valid square names may be passed.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

TEST(BoardGeometry, SideAndSquares) {
    // The shorter side, 700, less 16 is 684, which goes down to 680 so that each square is a whole
    // 85 pixels.
    EXPECT_EQ(boardSide(1000, 700, 16), 680);
    EXPECT_EQ(boardSide(1000, 700, 16) / 8, 85);
    // Here 200 less 16 leaves 184, but the side does not go below 240, even though that exceeds
    // the space given.
    EXPECT_EQ(boardSide(200, 200, 16), 240);
    EXPECT_EQ(boardSide(1920, 1080, 16), 1064);

    // File e has index 4, so x is 200; rank 2 is row 6 from the top, so y is 300. Flipped, these
    // become column 3 and row 1.
    EXPECT_EQ(squareRect(sq("e2"), false, 400), QRectF(200, 300, 50, 50));
    EXPECT_EQ(squareRect(sq("e2"), false, 400).center(), QPointF(225, 325));
    EXPECT_EQ(squareRect(sq("e2"), true, 400).topLeft(), QPointF(150, 50));

    const BoardSquareLayout plain{false, 50};
    const BoardSquareLayout flipped{true, 50};
    EXPECT_EQ(plain.centerOf(sq("e2")), QPointF(225, 325));
    EXPECT_EQ(flipped.squareAt({1, 1}), sq("h1"));
    EXPECT_EQ(plain.squareAt({1, 1}), sq("a8"));
    EXPECT_EQ(plain.squareAt({-20, 399}), sq("a1")); // less than a square off still maps
    // At -51 the point is more than a whole square off and maps to nothing. The far edge has no
    // such margin: 400 is already outside.
    EXPECT_FALSE(plain.squareAt({-51, 10}));
    EXPECT_FALSE(plain.squareAt({10, 400}));
    EXPECT_EQ(gridPosition(sq("e2"), true).row, 1);
    EXPECT_EQ(gridPosition(sq("e2"), false).row, 6);
}

TEST(BoardGeometry, Arrows) {
    // Straight e2 -> e4: tip 3 short of e4's centre, head base 21 behind it.
    const QPolygonF straight = arrowShape(sq("e2"), sq("e4"), 400, false);
    // Point 0 is at the tail, 1 on the head's base, 2 and 4 are its outer corners and 3 is the
    // tip. With e4's centre at y 225, the tip is at 228 and the base at 249.
    ASSERT_EQ(straight.size(), 7);
    EXPECT_NEAR(straight[0].x(), 229, 1e-9); // shaft half-width 4
    EXPECT_NEAR(straight[0].y(), 325, 1e-9);
    EXPECT_NEAR(straight[3].y(), 228, 1e-9);
    EXPECT_NEAR(straight[1].y(), 249, 1e-9);
    EXPECT_NEAR(std::abs(straight[2].x() - straight[4].x()), 21, 1e-9);

    // The knight's L: up first, then left.
    const QPolygonF knight = arrowShape(sq("g1"), sq("f3"), 400, false);
    // The bend adds one point on each side of the shaft, so the tip moves to index 4. Points 1 and
    // 7 lie on either side of the corner, and their midpoint gives the centre line.
    ASSERT_EQ(knight.size(), 9);
    EXPECT_NEAR(knight[4].x(), 278, 1e-9);
    EXPECT_NEAR(knight[4].y(), 275, 1e-9);
    EXPECT_NEAR((knight[1].x() + knight[7].x()) / 2, 325, 1e-9); // corner
    EXPECT_NEAR((knight[1].y() + knight[7].y()) / 2, 275, 1e-9);
    // b1 -> d2 goes two files first: the corner is (E.x, S.y).
    const QPolygonF wide = arrowShape(sq("b1"), sq("d2"), 400, false);
    EXPECT_NEAR((wide[1].x() + wide[7].x()) / 2, 175, 1e-9);
    EXPECT_NEAR((wide[1].y() + wide[7].y()) / 2, 375, 1e-9);

    EXPECT_FALSE(isKnightMove(sq("d4"), sq("f6")));
    EXPECT_EQ(arrowShape(sq("d4"), sq("f6"), 400, false).size(), 7);
    // Start and end coincide, so the arrow has no direction; a division by its zero length would
    // give values that are not finite.
    const QPolygonF still = arrowShape(sq("d4"), sq("d4"), 400, false);
    ASSERT_EQ(still.size(), 7);
    for (const QPointF& p : still)
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(BoardGeometry, BadgesStayInside) {
    for (bool flipped : {false, true}) {
        const BoardSquareLayout layout{flipped, 50};
        // The four corner squares touch every edge of the board in both orientations, so each
        // limit is tested; e4 needs no shift.
        for (chess::Square s : {sq("h8"), sq("a1"), sq("h1"), sq("a8"), sq("e4")}) {
            const QPointF c = badgeCenter(s, layout, 400);
            const double r = badgeDiameter(50) / 2;
            EXPECT_GE(c.x(), r);
            EXPECT_GE(c.y(), r);
            EXPECT_LE(c.x(), 400 - r);
            EXPECT_LE(c.y(), 400 - r);
        }
    }
    EXPECT_EQ(badgeDiameter(20), 18);
    // The centre of e4 is (225, 225); the badge sits 0.35 of a square, 17.5 pixels, to the right
    // and up.
    EXPECT_EQ(badgeCenter(sq("e4"), {false, 50}, 400), QPointF(225 + 17.5, 225 - 17.5));
}

TEST(BoardGeometry, OpacitiesAndColours) {
    struct Row {
        int rank;
        std::optional<int> highlighted;
        bool showAll;
        std::optional<double> opacity;
    };
    // Without a highlight, opacity falls with rank and stays at 0.098 from rank 2 on. A
    // highlighted rank gets 0.7. With showAll off, only the highlighted rank remains, or rank 0
    // when there is none; an empty opacity stands for the ones left out.
    const std::vector<Row> rows = {
        {0, {}, true, 0.238},
        {1, {}, true, 0.154},
        {2, {}, true, 0.098},
        {0, {}, false, 0.238},
        {1, {}, false, {}},
        {1, 1, true, 0.7},
        {0, 1, true, 0.238},
        {2, 1, true, 0.098},
        {1, 1, false, 0.7},
        {0, 1, false, {}},
        {3, std::nullopt, true, 0.098},
    };
    for (const Row& r : rows)
        EXPECT_EQ(suggestionOpacity(r.rank, r.highlighted, r.showAll), r.opacity) << r.rank << r.showAll;

    EXPECT_EQ(variationArrowOpacity(true, false, false), 0.42);
    EXPECT_EQ(variationArrowOpacity(false, false, false), 0.34);
    EXPECT_EQ(variationArrowOpacity(true, true, false), 0.2);
    EXPECT_EQ(variationArrowOpacity(false, true, true), 0.75);

    const auto rgb = [](const QColor& c) { return std::array{c.redF(), c.greenF(), c.blueF()}; };
    // The tolerance is needed because QColor stores rounded channel values.
    EXPECT_NEAR(rgb(circleColor(AnnotationColor::red))[0], 0.92, 1e-3);
    EXPECT_NEAR(rgb(circleColor(AnnotationColor::red))[1], 0.3, 1e-3);
    EXPECT_NEAR(rgb(userArrowColor(AnnotationColor::red))[0], 0.98, 1e-3);
    EXPECT_NEAR(rgb(userArrowColor(AnnotationColor::red))[1], 0.55, 1e-3);
    EXPECT_NEAR(rgb(userArrowColor(AnnotationColor::red))[2], 0.1, 1e-3);
    EXPECT_EQ(circleColor(AnnotationColor::green), userArrowColor(AnnotationColor::green));

    // A resignation hides a mate mark; mate hides check.
    EXPECT_EQ(kingMarker(sq("e8"), sq("e8"), {})->kind, KingMarkerKind::resigned);
    EXPECT_EQ(kingMarker({}, sq("e8"), sq("e8"))->kind, KingMarkerKind::mated);
    EXPECT_EQ(kingMarker({}, {}, sq("e1"))->kind, KingMarkerKind::checked);
    EXPECT_FALSE(kingMarker({}, {}, {}));
}

TEST(InlinePromotionColumn, CellsRunTowardsTheMiddle) {
    using K = chess::PieceKind;
    struct Case {
        const char* square;
        bool flipped;
        std::array<K, 4> kinds;
        std::array<const char*, 4> squares; // top to bottom
    };
    // The queen is on the promotion square and the other pieces follow towards the middle. Cells
    // are listed from the top, so the order reverses when that square is at the bottom of the
    // screen: e1 unflipped, or e8 flipped.
    const std::vector<Case> cases = {
        {"e8", false, {K::queen, K::rook, K::bishop, K::knight}, {"e8", "e7", "e6", "e5"}},
        {"e1", false, {K::knight, K::bishop, K::rook, K::queen}, {"e4", "e3", "e2", "e1"}},
        {"e8", true, {K::knight, K::bishop, K::rook, K::queen}, {"e5", "e6", "e7", "e8"}},
    };
    for (const auto& c : cases) {
        const BoardSquareLayout layout{c.flipped, 50};
        const auto cells = InlinePromotionColumn::cells(sq(c.square), c.flipped, 50);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cells[i].kind, c.kinds[i]) << c.square << i;
            // Maps each cell's centre back to a square, which ties the column to the board's own
            // layout.
            EXPECT_EQ(layout.squareAt(cells[i].rect.center()), sq(c.squares[i])) << c.square << i;
        }
    }
}

} // namespace
} // namespace corvane
