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
    const int drop = static_cast<int>(std::lround(scale));
    QImage sprite(shadow.width(), shadow.height() + drop, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter sp(&sprite);
        sp.setOpacity(0.35 * arrow.opacity);
        sp.drawImage(0, drop, shadow);
        sp.setOpacity(1);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.translate(margin, margin);
        sp.scale(scale, scale);
        sp.translate(-bounds.topLeft());
        sp.setPen(QPen(withAlpha(Qt::white, arrow.opacity * 0.55), 1.5));
        sp.setBrush(withAlpha(arrow.color, arrow.opacity));
        sp.drawPolygon(polygon);
    }
    return {sprite, bounds.topLeft() - QPointF(margin, margin) / scale};
}

} // namespace

void ArrowOverlay::paint(QPainter& painter) const {
    if (opacity <= 0 || boardSize <= 0)
        return;
    const ArrowSpriteCache::Sprite sprite = renderSprite(*this, rasterScale(painter));
    drawRaster(painter, sprite.origin, sprite.image);
}

void ArrowOverlay::paint(QPainter& painter, ArrowSpriteCache& cache) const {
    if (opacity <= 0 || boardSize <= 0)
        return;
    const ArrowSpriteCache::Sprite& sprite = cache.sprite(*this, rasterScale(painter));
    drawRaster(painter, sprite.origin, sprite.image);
}

const ArrowSpriteCache::Sprite& ArrowSpriteCache::sprite(const ArrowOverlay& arrow, qreal scale) {
    const Key key{arrow.from,         arrow.to,
                  arrow.flipped,      static_cast<int>(std::lround(arrow.boardSize * scale)),
                  arrow.color.rgba(), static_cast<int>(std::lround(arrow.opacity * 1000))};
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        if (sprites_.size() > 256)
            sprites_.clear();
        it = sprites_.insert(key, renderSprite(arrow, scale));
    }
    return *it;
}

} // namespace corvane
