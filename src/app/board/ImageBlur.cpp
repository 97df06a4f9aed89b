#include "app/board/ImageBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

int blurMargin(double radius) {
    return static_cast<int>(std::ceil(radius * 2)) + 1;
}

qreal rasterScale(const QPainter& painter) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform t = painter.combinedTransform();
    if (t.type() <= QTransform::TxTranslate)
        return dpr;
    return dpr * std::sqrt(std::abs(t.determinant()));
}

void drawRaster(QPainter& painter, QPointF topLeft, const QImage& image) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (painter.combinedTransform().type() > QTransform::TxTranslate) {
        painter.drawImage(QRectF(topLeft, QSizeF(image.size()) / rasterScale(painter)), image);
        return;
    }
    const QPointF snapped(std::round(topLeft.x() * dpr) / dpr, std::round(topLeft.y() * dpr) / dpr);
    // Pixel for pixel, smoothing has nothing to do, but asking for it sends the
    // raster engine down its general path, split over threads: several times slower.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (dpr == 1)
        painter.drawImage(snapped.toPoint(), image);
    else
        painter.drawImage(QRectF(snapped, QSizeF(image.size()) / dpr), image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

namespace {

// One box pass over the alpha bytes, horizontally then vertically.
void boxPass(std::vector<int>& alpha, int width, int height, int r) {
    if (r <= 0)
        return;
    std::vector<int> tmp(alpha.size());
    const int span = 2 * r + 1;
    for (int y = 0; y < height; ++y) {
        const int* row = &alpha[y * width];
        int sum = 0;
        for (int x = -r; x <= r; ++x)
            sum += (x >= 0 && x < width) ? row[x] : 0;
        for (int x = 0; x < width; ++x) {
            tmp[y * width + x] = sum / span;
            const int out = x - r;
            const int in = x + r + 1;
            sum += (in < width ? row[in] : 0) - (out >= 0 ? row[out] : 0);
        }
    }
    for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int y = -r; y <= r; ++y)
            sum += (y >= 0 && y < height) ? tmp[y * width + x] : 0;
        for (int y = 0; y < height; ++y) {
            alpha[y * width + x] = sum / span;
            const int out = y - r;
            const int in = y + r + 1;
            sum += (in < height ? tmp[in * width + x] : 0) - (out >= 0 ? tmp[out * width + x] : 0);
        }
    }
}

} // namespace

QImage blurredSilhouette(const QImage& source, double radius) {
    const int margin = blurMargin(radius);
    const int width = source.width() + 2 * margin;
    const int height = source.height() + 2 * margin;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawImage(margin, margin, source);
    }
    std::vector<int> alpha(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[y * width + x] = qAlpha(line[x]);
    }
    // Three box passes of this width approach a Gaussian of sigma ~ radius/2.
    const int r = std::max(0, static_cast<int>(std::lround(radius / 2)));
    for (int i = 0; i < 3; ++i)
        boxPass(alpha, width, height, r);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, alpha[y * width + x]);
    }
    return canvas;
}

} // namespace corvane
