#pragma once

#include "app/board/PieceStyle.h"
#include "chess/Position.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace corvane {

// A position drawn for export: a framed board in fixed colours (never the
// board theme), coordinates and a side-to-move badge. The image measures
// (8s + 56) × (8s + 130) points, at two pixels per point.
QImage renderPositionImage(const chess::Position& position, bool flipped, double squareSize,
                           PieceStyle style);

namespace PositionImage {
inline constexpr double pixelsPerPoint = 2;
// The coordinates' size in points for a square of `squareSize` points.
double coordinateFontSize(double squareSize);
} // namespace PositionImage

// The image as PNG bytes; none when encoding fails.
std::optional<QByteArray> pngData(const QImage& image);

} // namespace corvane
