#pragma once

#include "app/board/BoardTheme.h"
#include "chess/Square.h"
#include "core/model/MoveClassification.h"

#include <QPainter>
#include <QRectF>

#include <optional>

namespace corvane {

// One square of the board with the marks of its state. Draws no piece and
// no text; the board paints one per square.
struct SquareView {
    chess::Square square = 0;
    bool isLightSquare = false;
    bool isSelected = false;
    bool isLastMove = false;
    bool isLegalTarget = false;
    bool isCaptureTarget = false;
    double squareSize = 0;
    double boardSize = 0;
    int row = 0;
    int col = 0;
    std::optional<MoveClassification> classification;
    bool isCheckedKing = false;
    bool isMatedKing = false;
    bool isPreMove = false;
    BoardTheme boardTheme = BoardTheme::brown;

    // `textured`: the board drew the theme's picture underneath.
    void paint(QPainter& painter, const QRectF& rect, bool textured, bool dark) const;
};

} // namespace corvane
