/*
 * Lays out the four promotion cells in screen rows, running down from a square in the upper half
 * and up from one in the lower.
 */
#include "app/board/InlinePromotionColumn.h"

namespace corvane {

std::array<InlinePromotionColumn::Cell, 4> InlinePromotionColumn::cells(chess::Square square, bool flipped,
                                                                        double squareSize) {
    const int rank = chess::rankOf(square);
    const int file = chess::fileOf(square);
    const int row = flipped ? rank : 7 - rank;
    const int column = flipped ? 7 - file : file;
    const bool downwards = row < 4;
    // Row 0 gives rows 0 to 3; row 7 gives rows 4 to 7, with the order reversed so the queen stays
    // on row 7.
    const int top = downwards ? row : row - 3;
    using K = chess::PieceKind;
    const std::array<K, 4> order = downwards ? std::array{K::queen, K::rook, K::bishop, K::knight}
                                             : std::array{K::knight, K::bishop, K::rook, K::queen};
    std::array<Cell, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[i] = {order[i], QRectF(column * squareSize, (top + i) * squareSize, squareSize, squareSize)};
    return out;
}

} // namespace corvane
