/*
 * Builds and draws small items made of texts, symbols and dots without a widget for each. The part
 * builders measure a piece at the origin, rowItem() sets the pieces side by side and sizes the
 * item around them, moveTo() shifts the result into place, and paint() draws it. Parts hold
 * coordinates in the same space as the item's rect, not relative to it, so an item has to be moved
 * through moveTo() to stay together.
 */
#include "app/widgets/PaintedItem.h"

#include "app/look/Typography.h"

#include "app/look/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace corvane {

void PaintedItem::moveTo(QPointF topLeft) {
    const QPointF delta = topLeft - rect.topLeft();
    rect.translate(delta);
    // A null shapeRect means the shape covers the whole rect, which has already moved.
    if (!shapeRect.isNull())
        shapeRect.translate(delta);
    for (PaintedPart& part : parts)
        part.rect.translate(delta);
}

void PaintedItem::paint(QPainter& painter) const {
    // An item without parts draws nothing, not even its fill.
    if (parts.empty())
        return;
    painter.save();
    // Multiplied with the painter's own opacity, so an item at 0.5 inside a view at 0.5 shows at
    // 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    if (fill.isValid()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = shapeRect.isNull() ? rect : shapeRect;
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        painter.fillPath(shape, fill);
        if (stroke.isValid() && strokeWidth > 0) {
            // A stroke is centred on its path, so pulling the path in by half the width keeps it
            // inside the area: a width of 2 and radius 6 give an inset of 1 and radius 5.
            const double inset = strokeWidth / 2;
            QPainterPath edge;
            edge.addRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
            painter.strokePath(edge, QPen(stroke, strokeWidth));
        }
    }
    for (const PaintedPart& part : parts) {
        switch (part.kind) {
        case PaintedPart::label: {
            // Shaped once and then reused, so a part's text must not be changed after its first
            // paint unless `shaped` is reset.
            if (!part.shaped) {
                part.shaped = std::make_shared<QStaticText>(part.text);
                part.shaped->setTextFormat(Qt::PlainText);
                part.shaped->setPerformanceHint(QStaticText::AggressiveCaching);
                part.shaped->prepare(QTransform(), part.font);
            }
            painter.setFont(part.font);
            painter.setPen(part.color);
            const double height = part.shaped->size().height();
            painter.drawStaticText(
                QPointF(part.rect.left(), part.rect.top() + (part.rect.height() - height) / 2), *part.shaped);
            break;
        }
        case PaintedPart::symbol: {
            // The pixmap is requested at the device's pixel ratio to stay sharp on dense screens,
            // with a side of at least 1.
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            const int side = std::max(1, int(std::lround(part.rect.height())));
            painter.drawPixmap(part.rect.topLeft(), SymbolIcons::pixmap(part.text, side, part.color, ratio));
            break;
        }
        case PaintedPart::dot:
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(part.color);
            painter.drawEllipse(part.rect);
            break;
        }
    }
    painter.restore();
}

// Rounded up to whole units, so the rect is never narrower than the text's advance.
PaintedPart textPart(const QString& text, const QFont& font, const QColor& color) {
    const QFontMetricsF metrics(font);
    return {PaintedPart::label,
            QRectF(0, 0, std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())), text, font,
            color};
}

PaintedPart symbolPart(const QString& name, const QFont& font, const QColor& color) {
    // A symbol stands as tall as the font's capitals and a little more.
    const double side = std::ceil(QFontMetricsF(font).ascent() * 0.85);
    return {PaintedPart::symbol, QRectF(0, 0, side, side), name, font, color};
}

PaintedPart dotPart(double diameter, const QColor& color) {
    return {PaintedPart::dot, QRectF(0, 0, diameter, diameter), {}, {}, color};
}

// Measures first, since centring needs the tallest part. Parts of 10 × 8 and 20 × 12 with spacing
// 4, padX 6 and padY 2 land at (6, 4) and (20, 2) in a rect of 46 × 16.
PaintedItem rowItem(std::vector<PaintedPart> parts, double spacing, double padX, double padY) {
    PaintedItem item;
    double height = 0;
    double width = 0;
    for (const PaintedPart& p : parts) {
        height = std::max(height, p.rect.height());
        width += p.rect.width();
    }
    // For no parts the unsigned size() - 1 would wrap around; the item is then only its padding.
    if (!parts.empty())
        width += spacing * double(parts.size() - 1);
    double x = padX;
    for (PaintedPart& p : parts) {
        p.rect.moveTopLeft(QPointF(x, padY + (height - p.rect.height()) / 2));
        x += p.rect.width() + spacing;
    }
    item.parts = std::move(parts);
    item.rect = QRectF(0, 0, width + 2 * padX, height + 2 * padY);
    return item;
}

QFont systemFont(double points, QFont::Weight weight, bool monospaced, bool italic) {
    QFont f = Typography::sized(points, weight, monospaced);
    f.setItalic(italic);
    return f;
}

// Scales the alpha the colour already has instead of replacing it.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace corvane
