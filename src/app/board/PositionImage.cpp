/*
 * Paints a chess position into an off-screen image and encodes images as PNG. renderPositionImage
 * works in points, under a painter scaled by pixelsPerPoint, and places things by their distance
 * from the bottom edge: the badge lowest, then the file letters, then the board. Piece pictures
 * come from the cache behind PieceStyleInfo, and a piece without a picture leaves its square
 * empty.
 */
#include "app/board/PositionImage.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace corvane {

namespace {

QColor grey(double white) {
    return QColor::fromRgbF(white, white, white);
}

QFont exportFont(double points, QFont::Weight weight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setWeight(weight);
    // Unhinted glyphs keep their true widths instead of snapping to the pixel grid, so text scales
    // evenly with the geometry.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text whose box starts at `topLeft` (Qt's y, downwards).
void drawText(QPainter& painter, const QPointF& topLeft, const QString& text) {
    // QPainter places text by its baseline, which lies one ascent below the top of the box.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(painter.font()).ascent()), text);
}

} // namespace

double PositionImage::coordinateFontSize(double squareSize) {
    return std::max(0.18 * squareSize, 11.0);
}

QImage renderPositionImage(const chess::Position& position, bool flipped, double s, PieceStyle style) {
    // The board sits 28 points from the sides and the top and 102 above the bottom: with s = 60
    // the image is 536 × 610 points, or 1072 × 1220 pixels.
    const double W = 8 * s + 56;
    const double H = 8 * s + 130;
    const double scale = PositionImage::pixelsPerPoint;
    QImage image(qRound(W * scale), qRound(H * scale), QImage::Format_ARGB32_Premultiplied);
    // 72 dpi: one point per unit, so font sizes in points match the geometry.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(QColor(30, 30, 34));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // The layout is measured from the bottom edge upwards.
    const auto top = [H](double y, double height) { return H - y - height; };

    const QColor light(240, 217, 181);
    const QColor dark(181, 136, 99);
    const double inset = 0.06 * s;
    // Counted in device pixels, not points: s = 60 gives (60 − 7.2) × 2 = 105.6, rounded to 106.
    const int piecePixels = qRound((s - 2 * inset) * scale);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const QRectF square(28 + c * s, top(102 + r * s, s), s, s);
            // Row 0 is the bottom one. Colours go by screen row and column, and flipping leaves
            // them right, since (7 − r) + (7 − c) has the same parity as r + c.
            painter.fillRect(square, (r + c) % 2 == 1 ? light : dark);
            const int file = flipped ? 7 - c : c;
            const int rank = flipped ? 7 - r : r;
            const auto piece = position.pieceAt(chess::makeSquare(file, rank));
            if (!piece)
                continue;
            if (const PieceImage* picture = PieceStyleInfo::pieceImage(style, piece->color, piece->kind))
                painter.drawImage(square.adjusted(inset, inset, -inset, -inset),
                                  picture->raster(piecePixels));
        }
    }

    painter.setFont(exportFont(PositionImage::coordinateFontSize(s), QFont::Medium));
    painter.setPen(grey(0.78));
    const QFontMetricsF coordinates(painter.font());
    for (int i = 0; i < 8; ++i) {
        const QString letter(QChar(u'a' + (flipped ? 7 - i : i)));
        const double w = coordinates.horizontalAdvance(letter);
        const double h = coordinates.height();
        // The letter's box starts 4 points below the board, and the digits end 6 points to its
        // left.
        drawText(painter, QPointF(28 + i * s + (s - w) / 2, top(102 - h - 4, h)), letter);
        const QString number = QString::number(flipped ? 8 - i : i + 1);
        drawText(painter,
                 QPointF(28 - coordinates.horizontalAdvance(number) - 6, top(102 + i * s + (s - h) / 2, h)),
                 number);
    }

    const bool white = position.sideToMove() == chess::Color::white;
    const QString text = white ? QStringLiteral("Trait : Blancs") : QStringLiteral("Trait : Noirs");
    painter.setFont(exportFont(15, QFont::DemiBold));
    const QFontMetricsF badgeMetrics(painter.font());
    const double w = badgeMetrics.horizontalAdvance(text);
    const double h = badgeMetrics.height();
    // 14 before the dot, 14 for the dot, 10 up to the text and 14 after it make 52.
    const double B = w + 52;
    const QRectF badge((W - B) / 2, top(28, 42), B, 42);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, 21, 21);
    painter.fillPath(capsule, grey(0.16));
    const QRectF dot(badge.left() + 14, badge.center().y() - 7, 14, 14);
    painter.setBrush(white ? Qt::white : Qt::black);
    painter.setPen(QPen(grey(0.5), 1));
    painter.drawEllipse(dot);
    painter.setPen(grey(0.95));
    drawText(painter, QPointF(dot.right() + 10, badge.center().y() - h / 2), text);
    painter.end();
    // Set after painting, since QPainter would otherwise apply the ratio itself on top of the
    // scale above.
    image.setDevicePixelRatio(scale);
    return image;
}

std::optional<QByteArray> pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace corvane
