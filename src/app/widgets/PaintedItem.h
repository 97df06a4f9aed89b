#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QStaticText;

namespace corvane {

// One drawn piece of a painted item: a text, a tinted symbol or a round dot.
struct PaintedPart {
    enum Kind { label, symbol, dot };

    Kind kind = label;
    QRectF rect;
    // The text, or the symbol's name.
    QString text;
    QFont font;
    QColor color;
    // The label's text shaped on its first paint and kept by every copy:
    // lists repaint the same labels on every frame.
    mutable std::shared_ptr<QStaticText> shaped{};
};

// A small painted view (a glyph, a badge, a mark) placed by a row layout:
// its parts, an optional capsule behind them, its opacity and help text.
struct PaintedItem {
    QRectF rect;
    std::vector<PaintedPart> parts;
    // Empty when the item has no help text.
    QString tooltip;
    double opacity = 1.0;
    // A rounded shape behind the parts when `fill` is valid; a radius of half the height makes a capsule.
    QColor fill;
    QColor stroke;
    double strokeWidth = 0;
    double radius = 0;
    // Where the shape goes when it covers less than the item.
    QRectF shapeRect;

    bool isEmpty() const { return parts.empty(); }
    void moveTo(QPointF topLeft);
    void paint(QPainter& painter) const;
};

// Builders of single parts laid out from the origin: a text at its natural
// size, a symbol as tall as the font's cap height box, a dot of a diameter.
PaintedPart textPart(const QString& text, const QFont& font, const QColor& color);
PaintedPart symbolPart(const QString& name, const QFont& font, const QColor& color);
PaintedPart dotPart(double diameter, const QColor& color);

// Lays parts out in a row from the origin, `spacing` apart, centred on the
// tallest, inside the padding; the item's rect covers the padded row.
PaintedItem rowItem(std::vector<PaintedPart> parts, double spacing, double padX = 0, double padY = 0);

// A font of the system's standard or monospaced family at a point size.
QFont systemFont(double points, QFont::Weight weight, bool monospaced = false, bool italic = false);

QColor withAlpha(QColor color, double alpha);

} // namespace corvane
