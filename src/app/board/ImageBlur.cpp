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

// One box pass over the alpha bytes, horizontally then vertically. Both run
// along rows, the vertical one with a running sum per column, and divide by a
// table: a column walk and a division per pixel made a board's first paint
// at a new size slow.
void boxPass(std::vector<int>& alpha, std::vector<int>& tmp, const std::vector<int>& divided, int width,
             int height, int r) {
    if (r <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        const int* row = &alpha[std::size_t(y) * width];
        int* out = &tmp[std::size_t(y) * width];
        int sum = 0;
        for (int x = 0; x <= r && x < width; ++x)
            sum += row[x];
        for (int x = 0; x < width; ++x) {
            out[x] = divided[sum];
            const int leaving = x - r;
            const int entering = x + r + 1;
            sum += (entering < width ? row[entering] : 0) - (leaving >= 0 ? row[leaving] : 0);
        }
    }
    std::vector<int> sums(width, 0);
    for (int y = 0; y <= r && y < height; ++y) {
        const int* row = &tmp[std::size_t(y) * width];
        for (int x = 0; x < width; ++x)
            sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        int* out = &alpha[std::size_t(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = divided[sums[x]];
        const int leaving = y - r;
        const int entering = y + r + 1;
        if (entering < height) {
            const int* row = &tmp[std::size_t(entering) * width];
            for (int x = 0; x < width; ++x)
                sums[x] += row[x];
        }
        if (leaving >= 0) {
            const int* row = &tmp[std::size_t(leaving) * width];
            for (int x = 0; x < width; ++x)
                sums[x] -= row[x];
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
    const int span = 2 * r + 1;
    std::vector<int> divided(std::size_t(255) * span + 1);
    for (std::size_t sum = 0; sum < divided.size(); ++sum)
        divided[sum] = static_cast<int>(sum) / span;
    std::vector<int> tmp(alpha.size());
    for (int i = 0; i < 3; ++i)
        boxPass(alpha, tmp, divided, width, height, r);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, alpha[y * width + x]);
    }
    return canvas;
}

} // namespace corvane
