#include "app/tables/DotImageCache.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace corvane {

namespace {

// A fill painted alone over nothing, then composed over the row, gives the
// pixels it gives painted over the row.
void paintLayer(QPainter& painter, const QRectF& rect, const QColor& color, bool ring, qreal rimWidth) {
    if (ring) {
        painter.setPen(QPen(color, rimWidth));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    }
    painter.drawEllipse(rect);
}

bool whole(qreal value) {
    return value == std::floor(value);
}

} // namespace

void DotImageCache::draw(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& rim,
                         qreal rimWidth) {
    const QTransform& transform = painter.deviceTransform();
    const bool exact = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                       transform.type() <= QTransform::TxTranslate && whole(transform.dx()) &&
                       whole(transform.dy()) &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter.testRenderHint(QPainter::Antialiasing) && whole(rect.x()) && whole(rect.y()) &&
                       whole(rect.width()) && whole(rect.height());
    if (!exact) {
        paintLayer(painter, rect, fill, false, rimWidth);
        paintLayer(painter, rect, rim, true, rimWidth);
        return;
    }
    // The fill carries the opacity already. The ring stays a curve: a thin pen
    // blends some pixels twice, and twice over an image rounds otherwise.
    const qreal opacity = painter.opacity();
    const QRect pixels = rect.toRect();
    painter.setOpacity(1);
    painter.drawImage(pixels.topLeft() - QPoint(1, 1), fillImage(fill, pixels.size(), opacity));
    painter.setOpacity(opacity);
    paintLayer(painter, rect, rim, true, rimWidth);
}

const QImage& DotImageCache::fillImage(const QColor& color, QSize size, qreal opacity) {
    for (const Fill& f : fills_)
        if (f.size == size && f.opacity == opacity && f.color == color)
            return f.image;
    // A pixel of room around the dot, as its antialiased edge may reach it.
    QImage image(size + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        paintLayer(painter, QRectF(QPointF(1, 1), size), color, false, 0);
    }
    // Colours, sizes and opacities are few; a long run of new ones starts over.
    if (fills_.size() >= 256)
        fills_.clear();
    fills_.push_back({color, size, opacity, std::move(image)});
    return fills_.back().image;
}

} // namespace corvane
