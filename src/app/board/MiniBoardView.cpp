/*
 * Draws a small, still chess board from one set of inputs. The widget keeps the inputs and hands
 * them to the static paint, which needs no widget and draws from the painter's origin. Later
 * layers cover earlier ones: texture or plain cells, last move, pieces, arrow, coordinates,
 * border. Square positions go through squareCenter, so flipping the board moves pieces and
 * highlights together.
 */
#include "app/board/MiniBoardView.h"

#include "app/board/ArrowOverlay.h"
#include "app/board/BoardGeometry.h"
#include "app/board/ImageBlur.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double cornerRadius = 4;
constexpr double borderWidth = 0.5;
constexpr double pieceFrame = 0.9;
constexpr double arrowOpacity = 0.85;

QColor arrowColor() {
    return QColor::fromRgbF(0.2f, 0.7f, 0.3f);
}

// The font's size in the painter's units: points at the device's resolution.
double fontUnits(const QPainter& painter, const QFont& font) {
    // Without a device 96 dpi is assumed, where 9 points make 12 units.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    return font.pointSizeF() * dpi / 72.0;
}

QRectF cellAround(QPointF center, double side) {
    return {center.x() - side / 2, center.y() - side / 2, side, side};
}

} // namespace

MiniBoardView::MiniBoardView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint depends only on the size, so the layout is asked again only when that changes; any
// other change just needs a repaint.
void MiniBoardView::setInputs(MiniBoardInputs inputs) {
    const bool resized = inputs.size != inputs_.size;
    inputs_ = std::move(inputs);
    if (resized)
        updateGeometry();
    update();
}

QSize MiniBoardView::sizeHint() const {
    // Rounded up so a fractional board is not cut off: 100.5 asks for 101. A negative size counts
    // as 0.
    const int side = static_cast<int>(std::ceil(std::max(inputs_.size, 0.0)));
    return {side, side};
}

void MiniBoardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, inputs_);
}

// A theme with a texture yields a transparent colour, which paint takes as a sign to leave the
// cell unfilled and let the texture show.
QColor MiniBoardView::squareColor(const std::optional<BoardTheme>& theme, bool light) {
    if (!theme)
        return light ? Palette::miniBoardLight : Palette::miniBoardDark;
    if (BoardThemeInfo::textureImage(*theme))
        return Qt::transparent;
    return light ? BoardThemeInfo::lightSquareColor(*theme) : BoardThemeInfo::darkSquareColor(*theme);
}

QPointF MiniBoardView::squareCenter(chess::Square square, bool flipped, double size) {
    return BoardSquareLayout{flipped, size / 8}.centerOf(square);
}

QFont MiniBoardView::coordinateFont(double size) {
    // A 400-unit board has cells of 50 and gets size 9; below about 311 units the minimum of 7
    // takes over.
    return Typography::semibold(std::max(0.18 * size / 8, 7.0));
}

std::vector<MiniBoardView::CoordinateLabel> MiniBoardView::coordinateLabels(const MiniBoardInputs& inputs,
                                                                            double fontSize) {
    const double sq = inputs.size / 8;
    const double inset = 0.55 * fontSize;
    // The theme's square colours even over a texture, so each label takes
    // the colour opposite to the cell beneath it.
    const QColor light =
        inputs.boardTheme ? BoardThemeInfo::lightSquareColor(*inputs.boardTheme) : Palette::miniBoardLight;
    const QColor dark =
        inputs.boardTheme ? BoardThemeInfo::darkSquareColor(*inputs.boardTheme) : Palette::miniBoardDark;
    std::vector<CoordinateLabel> labels;
    labels.reserve(16);
    // File letters sit in the bottom right corner of the lowest row's cells. Column 0 of that row
    // is dark, so even columns take the light colour. Flipping changes the letters but not the
    // colours, as the cell pattern looks the same from both sides.
    for (int b = 0; b < 8; ++b) {
        const int file = inputs.flipped ? 7 - b : b;
        labels.push_back({QString(QLatin1Char(static_cast<char>('a' + file))),
                          QPointF(sq * (b + 1) - inset, 8 * sq - inset), b % 2 == 0 ? light : dark});
    }
    // Rank digits sit in the top left corner of the first column's cells, from top to bottom. The
    // top cell is light, so here the odd rows take the light colour.
    for (int c = 0; c < 8; ++c) {
        const int rank = inputs.flipped ? c : 7 - c;
        labels.push_back({QString(QLatin1Char(static_cast<char>('1' + rank))), QPointF(inset, inset + sq * c),
                          c % 2 == 1 ? light : dark});
    }
    return labels;
}

void MiniBoardView::paint(QPainter& painter, const MiniBoardInputs& inputs) {
    const double size = inputs.size;
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (!(size > 0))
        return;
    const double sq = size / 8;
    const qreal scale = rasterScale(painter);
    painter.save();

    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, size, size), cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(frame, Qt::IntersectClip);

    // Cells and highlights are drawn aliased: neighbouring cells then share
    // their edges exactly, with no blended seam between them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (inputs.boardTheme) {
        // The texture is requested in device pixels, so a 200-unit board at scale 2 asks for 400
        // and drawRaster need not stretch it.
        const int pixels = std::max(1, static_cast<int>(std::lround(size * scale)));
        if (const QImage* texture = BoardThemeInfo::scaledTextureImage(*inputs.boardTheme, pixels))
            drawRaster(painter, QPointF(0, 0), *texture);
    }
    for (int n = 0; n < 64; ++n) {
        const int column = n % 8;
        const int row = n / 8;
        const QColor fill = squareColor(inputs.boardTheme, (column + row) % 2 == 0);
        if (fill.alpha() > 0)
            painter.fillRect(QRectF(column * sq, row * sq, sq, sq), fill);
    }
    if (inputs.lastMove) {
        for (chess::Square square : {inputs.lastMove->first, inputs.lastMove->second})
            painter.fillRect(cellAround(squareCenter(square, inputs.flipped, size), sq),
                             Palette::miniBoardLastMove);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The piece's side is rounded to whole pixels and then turned back into units, so the picture
    // is centred by the size it is really drawn at. On a 200-unit board a cell is 25 and the frame
    // 22.5: scale 1 gives 23 pixels and 23 units, scale 2 gives 45 pixels and 22.5 units.
    const int piecePixels = std::max(1, static_cast<int>(std::lround(pieceFrame * sq * scale)));
    const double pieceSide = piecePixels / scale;
    for (const chess::Piece& piece : inputs.position.pieces()) {
        // A piece without a picture is left out and the rest of the board is still drawn.
        const PieceImage* image = PieceStyleInfo::pieceImage(inputs.pieceStyle, piece.color, piece.kind);
        if (!image)
            continue;
        drawRaster(painter, cellAround(squareCenter(piece.square, inputs.flipped, size), pieceSide).topLeft(),
                   image->raster(piecePixels));
    }

    if (inputs.bestMoveArrow)
        ArrowOverlay{inputs.bestMoveArrow->first,
                     inputs.bestMoveArrow->second,
                     arrowColor(),
                     arrowOpacity,
                     size,
                     inputs.flipped}
            .paint(painter);

    if (inputs.showCoordinates) {
        const QFont font = coordinateFont(size);
        const double fs = fontUnits(painter, font);
        painter.setFont(font);
        for (const CoordinateLabel& label : coordinateLabels(inputs, fs)) {
            painter.setPen(label.color);
            painter.drawText(cellAround(label.center, 2 * fs), Qt::AlignCenter, label.text);
        }
    }

    // The border lies inside the rounded frame.
    const double half = borderWidth / 2;
    // A pen straddles its path, so the path is moved in by half the pen's width, 0.25. The stroke
    // then covers 0 to 0.5 from the edge; on the edge itself, the clip would cut away its outer
    // half. The radius shrinks by the same amount to keep the corners parallel to the frame.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(half, half, size - borderWidth, size - borderWidth), cornerRadius - half,
                           cornerRadius - half);
    painter.setPen(QPen(Palette::border.resolve(inputs.colorScheme), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    painter.restore();
}

} // namespace corvane
