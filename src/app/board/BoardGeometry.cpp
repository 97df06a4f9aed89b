/*
 * Stateless functions that place things on the board: squares to points and back, arrow outlines,
 * badge centres, and the strength or colour of marks. Files and ranks run from 0 to 7. Unflipped,
 * the row is 7 minus the rank; flipped, the column is 7 minus the file. The mappings in both
 * directions must mirror in the same way, or a click would land on another square than the one
 * drawn.
 */
#include "app/board/BoardGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvane {

// With squares of 50, a1 is centred on (25, 375), and on (375, 25) when flipped.
QPointF BoardSquareLayout::centerOf(chess::Square square) const {
    const int f = chess::fileOf(square);
    const int r = chess::rankOf(square);
    if (flipped)
        return {(7 - f + 0.5) * squareSize, (r + 0.5) * squareSize};
    return {(f + 0.5) * squareSize, (7 - r + 0.5) * squareSize};
}

std::optional<chess::Square> BoardSquareLayout::squareAt(QPointF point) const {
    // A layout without a size has no squares, and the divisions below need a side above zero.
    if (squareSize <= 0)
        return std::nullopt;
    const double cx = point.x() / squareSize;
    const double cy = point.y() / squareSize;
    // Guards the int conversion far off the board.
    if (cx <= -1 || cy <= -1 || cx >= 8 || cy >= 8)
        return std::nullopt;
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    if (column < 0 || column > 7 || row < 0 || row > 7)
        return std::nullopt;
    return flipped ? chess::makeSquare(7 - column, row) : chess::makeSquare(column, 7 - row);
}

GridPosition gridPosition(chess::Square square, bool flipped) {
    const int f = chess::fileOf(square);
    const int r = chess::rankOf(square);
    return flipped ? GridPosition{7 - f, r} : GridPosition{f, 7 - r};
}

double boardSide(double width, double height, double labelSize) {
    // Dividing by 8 before the floor gives each square a whole side: 500 by 430 with labels of 16
    // leaves 414, so squares of 51 and a board of 408. The minimum of 240 applies even if the
    // offered space is smaller.
    const double side = std::floor(std::min(height - labelSize, width - labelSize) / 8) * 8;
    return std::max(side, 240.0);
}

QRectF squareRect(chess::Square square, bool flipped, double boardSize) {
    const double side = boardSize * 0.125;
    const int f = chess::fileOf(square);
    const int r = chess::rankOf(square);
    if (flipped)
        return {(7 - f) * side, r * side, side, side};
    return {f * side, (7 - r) * side, side, side};
}

bool isKnightMove(chess::Square from, chess::Square to) {
    const int df = std::abs(chess::fileOf(from) - chess::fileOf(to));
    const int dr = std::abs(chess::rankOf(from) - chess::rankOf(to));
    return (df == 2 && dr == 1) || (df == 1 && dr == 2);
}

QPolygonF arrowShape(chess::Square from, chess::Square to, double boardSize, bool flipped) {
    const double side = boardSize * 0.125;
    // w and h are half widths of shaft and head, L is the head's length and t the gap between tip
    // and centre. Squares of 50 give a shaft 8 wide, a head 21 long and 21 wide, and a tip 3 short
    // of the centre.
    const double w = 0.08 * side;
    const double L = 0.42 * side;
    const double h = 0.21 * side;
    const double t = 0.06 * side;
    QPointF S = squareRect(from, flipped, boardSize).center();
    const QPointF E = squareRect(to, flipped, boardSize).center();

    if (isKnightMove(from, to)) {
        // C is the corner of the L, reached along the longer leg: g1 to f3 turns on g3.
        const QPointF C =
            std::abs(E.y() - S.y()) < std::abs(E.x() - S.x()) ? QPointF(E.x(), S.y()) : QPointF(S.x(), E.y());
        const auto unit = [](QPointF v) {
            const double len = std::max(std::hypot(v.x(), v.y()), 0.0001);
            return v / len;
        };
        const QPointF U = unit(C - S);
        const QPointF N(-U.y(), U.x());
        const QPointF V = unit(E - C);
        const QPointF M(-V.y(), V.x());
        const QPointF T = E - t * V;
        const QPointF B = T - L * V;
        // Up one side, round the tip and back down the other. N and M are the normals of the two
        // legs, and their sum puts each corner where the shaft's edges meet, whichever way the L
        // turns.
        return QPolygonF({S + w * N, C + w * (N + M), B + w * M, B + h * M, T, B - h * M, B - w * M,
                          C - w * (N + M), S - w * N});
    }

    const double theta = std::atan2(E.y() - S.y(), E.x() - S.x());
    const QPointF u(std::cos(theta), std::sin(theta));
    const QPointF n(-std::sin(theta), std::cos(theta));
    const double d = std::max(std::hypot(E.x() - S.x(), E.y() - S.y()), 0.0001);
    if (L >= d)
        S = E - (d - 0.001) * u;
    const QPointF T = E - t * u;
    const QPointF B = T - L * u;
    return QPolygonF({S + w * n, B + w * n, B + h * n, T, B - h * n, B - w * n, S - w * n});
}

// The minimum takes over for squares smaller than 40.
double badgeDiameter(double squareSize) {
    return std::max(0.45 * squareSize, 18.0);
}

QPointF badgeCenter(chess::Square square, const BoardSquareLayout& layout, double boardSize) {
    const double d = badgeDiameter(layout.squareSize);
    const QPointF c = layout.centerOf(square);
    const double W = 0.35 * layout.squareSize;
    // On a board of 400, the badge of h8 has a diameter of 22.5 and would be centred on (392.5,
    // 7.5); the clamp moves it to (388.75, 11.25).
    return {std::min(boardSize - d / 2, std::max(d / 2, c.x() + W)),
            std::min(boardSize - d / 2, std::max(d / 2, c.y() - W))};
}

std::optional<double> suggestionOpacity(int rank, std::optional<int> highlightedRank, bool showAll) {
    if (highlightedRank && *highlightedRank == rank)
        return 0.7;
    if (!showAll) {
        // Without showAll one rank at most is drawn: the highlighted one, or rank 0 when none is
        // highlighted.
        if (highlightedRank || rank != 0)
            return std::nullopt;
        return 0.238;
    }
    return rank == 0 ? 0.238 : rank == 1 ? 0.154 : 0.098;
}

double variationArrowOpacity(bool isMain, bool anyHighlighted, bool isHighlighted) {
    if (anyHighlighted)
        return isHighlighted ? 0.75 : 0.2;
    return isMain ? 0.42 : 0.34;
}

std::optional<KingMarker> kingMarker(std::optional<chess::Square> resigned,
                                     std::optional<chess::Square> mated,
                                     std::optional<chess::Square> checked) {
    if (resigned)
        return KingMarker{KingMarkerKind::resigned, *resigned};
    if (mated)
        return KingMarker{KingMarkerKind::mated, *mated};
    if (checked)
        return KingMarker{KingMarkerKind::checked, *checked};
    return std::nullopt;
}

QColor circleColor(AnnotationColor color) {
    switch (color) {
    case AnnotationColor::green:
        return QColor::fromRgbF(0.22f, 0.7f, 0.28f);
    case AnnotationColor::red:
        return QColor::fromRgbF(0.92f, 0.3f, 0.18f);
    case AnnotationColor::yellow:
        return QColor::fromRgbF(0.95f, 0.8f, 0.18f);
    case AnnotationColor::blue:
        return QColor::fromRgbF(0.2f, 0.55f, 0.95f);
    }
    // Reached for a value without a case above; the colour is then invalid.
    return {};
}

QColor userArrowColor(AnnotationColor color) {
    // A red arrow is drawn orange, while a red circle stays red.
    if (color == AnnotationColor::red)
        return QColor::fromRgbF(0.98f, 0.55f, 0.1f);
    return circleColor(color);
}

} // namespace corvane
