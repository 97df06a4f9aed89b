#pragma once

#include "chess/Square.h"
#include "core/model/BoardAnnotations.h"

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <optional>

namespace corvane {

// The one mapping between board points and squares. Board coordinates start
// at the board's top-left corner, y growing downwards; a1 is bottom left
// unless flipped.
struct BoardSquareLayout {
    bool flipped = false;
    double squareSize = 0;

    QPointF centerOf(chess::Square square) const;
    // Truncates towards zero, so a point less than a square left of or above
    // the board still falls on the first column or row.
    std::optional<chess::Square> squareAt(QPointF point) const;
};

// Display column and row of a square.
struct GridPosition {
    int column = 0;
    int row = 0;
};
GridPosition gridPosition(chess::Square square, bool flipped);

// The board side for an offered size: whole multiples of 8, never below 240.
double boardSide(double width, double height, double labelSize);

// Top-left corner of a square on a board of `boardSize`; `rect.width()` is the square's side.
QRectF squareRect(chess::Square square, bool flipped, double boardSize);
bool isKnightMove(chess::Square from, chess::Square to);

// The outline of an arrow from the centre of `from` towards the centre of
// `to`: straight, or an L for a knight's move (long leg first).
QPolygonF arrowShape(chess::Square from, chess::Square to, double boardSize, bool flipped);

// Centre of a badge or king marker of diameter `diameter` on `square`:
// towards the square's upper-right corner, kept wholly inside the board.
double badgeDiameter(double squareSize);
QPointF badgeCenter(chess::Square square, const BoardSquareLayout& layout, double boardSize);

// Opacity of an engine suggestion, none when it is not drawn.
std::optional<double> suggestionOpacity(int rank, std::optional<int> highlightedRank, bool showAll);
// Opacity of a continuation arrow.
double variationArrowOpacity(bool isMain, bool anyHighlighted, bool isHighlighted);

// The marker shown beside a king: a resignation flag wins over mate, mate over check.
enum class KingMarkerKind { resigned, mated, checked };
struct KingMarker {
    KingMarkerKind kind;
    chess::Square square;
};
std::optional<KingMarker> kingMarker(std::optional<chess::Square> resigned,
                                     std::optional<chess::Square> mated,
                                     std::optional<chess::Square> checked);

QColor circleColor(AnnotationColor color);
QColor userArrowColor(AnnotationColor color);

} // namespace corvane
