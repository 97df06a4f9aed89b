/*
 * Draws a board arrow by rendering shadow, fill and edge into one picture, then placing that
 * picture in board coordinates. One `paint` renders it each time; the other takes it from an
 * `ArrowSpriteCache`, which renders only on a miss, or stretches a picture made for another board
 * size when a rough result will do.
 */
#include "app/board/ArrowOverlay.h"

#include "app/board/BoardGeometry.h"
#include "app/board/ImageBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return c;
}

// Shadow, fill and edge drawn once into one picture; the shadow is the
// blurred silhouette of the filled and stroked outline.
ArrowSpriteCache::Sprite renderSprite(const ArrowOverlay& arrow, qreal scale) {
    const QPolygonF polygon = arrowShape(arrow.from, arrow.to, arrow.boardSize, arrow.flipped);
    // The 1.5-wide edge reaches 0.75 past the outline, so one unit on each side holds it.
    const QRectF bounds = polygon.boundingRect().adjusted(-1, -1, 1, 1);
    const double radius = 2 * scale;
    const int margin = blurMargin(radius);
    QImage mask(static_cast<int>(std::ceil(bounds.width() * scale)) + 1,
                static_cast<int>(std::ceil(bounds.height() * scale)) + 1,
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(scale, scale);
        mp.translate(-bounds.topLeft());
        mp.setPen(QPen(Qt::black, 1.5));
        mp.setBrush(Qt::black);
        mp.drawPolygon(polygon);
    }
    const QImage shadow = blurredSilhouette(mask, radius);
    // The shadow falls one board unit, 2 pixels at scale 2; the picture gets as many extra rows so
    // its lower end is not cut off.
    const int drop = static_cast<int>(std::lround(scale));
    QImage sprite(shadow.width(), shadow.height() + drop, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter sp(&sprite);
        sp.setOpacity(0.35 * arrow.opacity);
        sp.drawImage(0, drop, shadow);
        sp.setOpacity(1);
        sp.setRenderHint(QPainter::Antialiasing);
        // The margin is in pixels, so it is applied before the scaling, and the bounds, in board
        // units, after it.
        sp.translate(margin, margin);
        sp.scale(scale, scale);
        sp.translate(-bounds.topLeft());
        sp.setPen(QPen(withAlpha(Qt::white, arrow.opacity * 0.55), 1.5));
        sp.setBrush(withAlpha(arrow.color, arrow.opacity));
        sp.drawPolygon(polygon);
    }
    // The margin goes back to board units: with bounds at (100, 50), a margin of 6 and scale 2,
    // the origin is (97, 47).
    return {sprite, bounds.topLeft() - QPointF(margin, margin) / scale, arrow.boardSize};
}

} // namespace

void ArrowOverlay::paint(QPainter& painter) const {
    if (opacity <= 0 || boardSize <= 0)
        return;
    const ArrowSpriteCache::Sprite sprite = renderSprite(*this, rasterScale(painter));
    drawRaster(painter, sprite.origin, sprite.image);
}

bool ArrowOverlay::paint(QPainter& painter, ArrowSpriteCache& cache, bool rough) const {
    if (opacity <= 0 || boardSize <= 0)
        return false;
    const qreal scale = rasterScale(painter);
    if (const ArrowSpriteCache::Sprite* other = rough ? cache.otherSize(*this, scale) : nullptr) {
        // For a picture made at the same scale 2 on a 400 board, now 800, k is 2 and `otherScale`
        // 1: 300 pixels, once 150 units wide, now cover 300.
        const double k = boardSize / other->boardSize;
        const double otherScale = scale / k;
        painter.drawImage(QRectF(other->origin * k, QSizeF(other->image.size()) / otherScale), other->image);
        return true;
    }
    const ArrowSpriteCache::Sprite& sprite = cache.sprite(*this, scale);
    drawRaster(painter, sprite.origin, sprite.image);
    return false;
}

namespace {

ArrowSpriteCache::Key keyOf(const ArrowOverlay& arrow, qreal scale) {
    // Rounding lets tiny differences share a picture: sides of 400.1 and 400.2 at scale 2 both
    // give 800.
    return {arrow.from,         arrow.to,
            arrow.flipped,      static_cast<int>(std::lround(arrow.boardSize * scale)),
            arrow.color.rgba(), static_cast<int>(std::lround(arrow.opacity * 1000))};
}

} // namespace

const ArrowSpriteCache::Sprite* ArrowSpriteCache::otherSize(const ArrowOverlay& arrow, qreal scale) const {
    Key key = keyOf(arrow, scale);
    if (sprites_.contains(key))
        return nullptr;
    for (auto it = sprites_.cbegin(); it != sprites_.cend(); ++it) {
        // Taking over each entry's side makes the comparison ignore size alone. The first match in
        // hash order is returned, not the nearest size.
        key.sidePixels = it.key().sidePixels;
        if (it.key() == key)
            return &*it;
    }
    return nullptr;
}

const ArrowSpriteCache::Sprite& ArrowSpriteCache::sprite(const ArrowOverlay& arrow, qreal scale) {
    const Key key = keyOf(arrow, scale);
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        // Emptied only on a miss and before the insertion, so the returned reference stays good
        // until a later call inserts or clears. At most 257 pictures are held.
        if (sprites_.size() > 256)
            sprites_.clear();
        it = sprites_.insert(key, renderSprite(arrow, scale));
    }
    return *it;
}

} // namespace corvane
