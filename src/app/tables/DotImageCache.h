#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <vector>

class QPainter;

namespace corvane {

// Small antialiased dots, filled and ringed, their fills drawn from images
// made once per colour, size and opacity: filling a curve for each dot of each
// painted row was a good share of a row's cost. On a raster device at
// whole-pixel positions an image lands on exactly the pixels its curve would;
// elsewhere the fill is drawn as a curve.
class DotImageCache {
  public:
    // A dot in `rect` filled with `fill` and ringed with a `rimWidth` pen of `rim`.
    void draw(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& rim, qreal rimWidth);

  private:
    struct Fill {
        QColor color;
        QSize size;
        qreal opacity = 1;
        QImage image;
    };
    const QImage& fillImage(const QColor& color, QSize size, qreal opacity);

    std::vector<Fill> fills_;
};

} // namespace corvane
