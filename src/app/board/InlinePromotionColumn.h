#pragma once

#include "chess/Piece.h"
#include "chess/Square.h"

#include <QRectF>

#include <array>

namespace corvane {

// The promotion choice drawn on the board: a veil over the whole board and a
// column of four cells from the promotion square towards the middle, the
// queen on the promotion square.
struct InlinePromotionColumn {
    struct Cell {
        chess::PieceKind kind;
        QRectF rect;
    };

    // Cells from top to bottom, in board coordinates.
    static std::array<Cell, 4> cells(chess::Square square, bool flipped, double squareSize);
};

} // namespace corvane
