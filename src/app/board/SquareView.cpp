/*
 * Paints the marks of one square as layers, later ones over earlier: base colour, selection, one
 * state tint, pre-move tint and move marker. Over a texture the base fill is skipped and
 * highlights gain an outline.
 */
#include "app/board/SquareView.h"

#include "app/board/BoardColors.h"

namespace corvane {

namespace {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

} // namespace

void SquareView::paint(QPainter& painter, const QRectF& rect, bool textured, bool dark) const {
    using namespace BoardThemeInfo;
    if (!textured) {
        painter.fillRect(rect, isLightSquare ? lightSquareColor(boardTheme) : darkSquareColor(boardTheme));
        paintSurfaceOverlay(painter, boardTheme, rect, isLightSquare);
    }
    const auto highlight = [&](double opacity) {
        painter.fillRect(rect, withAlpha(highlightColor(boardTheme), opacity));
        // A pen 2 wide straddles its path, so an inset of 1 keeps the outline inside the square.
        if (textured) {
            painter.setPen(QPen(withAlpha(highlightColor(boardTheme), 0.9), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(1, 1, -1, -1));
        }
    };
    if (isSelected)
        highlight(0.45);
    // Only the first state that holds is painted: a checked king on a last-move square shows the
    // check tint alone.
    if (isMatedKing)
        painter.fillRect(rect, withAlpha(BoardColors::matedTint(), 0.55));
    else if (isCheckedKing)
        painter.fillRect(rect, withAlpha(BoardColors::checkedTint(), 0.4));
    else if (classification)
        painter.fillRect(rect, withAlpha(BoardColors::classColor(*classification, dark), 0.45));
    else if (isLastMove)
        highlight(0.42);
    if (isPreMove)
        painter.fillRect(rect, withAlpha(BoardColors::systemOrange(dark), 0.5));
    if (isLegalTarget) {
        const QColor marker =
            isLightSquare ? QColor::fromRgbF(0, 0, 0, 0.16f) : QColor::fromRgbF(1, 1, 1, 0.2f);
        // Keeps the marker's pen, brush and antialiasing from carrying over to what the caller
        // paints next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (isCaptureTarget) {
            const double width = squareSize * 0.055;
            const double diameter = squareSize * 0.94;
            // The path is one pen width short of the outer diameter: at squareSize 100, 94 − 5.5 =
            // 88.5.
            QRectF ring(0, 0, diameter - width, diameter - width);
            ring.moveCenter(rect.center());
            painter.setPen(QPen(marker, width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
        } else {
            const double diameter = squareSize * 0.3;
            QRectF dot(0, 0, diameter, diameter);
            dot.moveCenter(rect.center());
            painter.setPen(Qt::NoPen);
            painter.setBrush(marker);
            painter.drawEllipse(dot);
        }
        painter.restore();
    }
}

} // namespace corvane
