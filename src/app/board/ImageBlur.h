#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

namespace corvane {

// The image's alpha as an opaque black silhouette, blurred by about `radius`
// pixels (three box passes, close to a Gaussian), on a canvas grown by the
// blur's reach on each side. Draw it offset by -margin(radius).
QImage blurredSilhouette(const QImage& source, double radius);
int blurMargin(double radius);

// Pixels per painter unit on `painter`'s device: its pixel ratio times the
// scale of the painter's transform (a report page is drawn scaled).
qreal rasterScale(const QPainter& painter);
// Draws a picture made at `rasterScale(painter)` pixels per unit. Under a
// plain translation it goes unscaled with its corner snapped to the device
// pixel grid: that blit is many times faster than a filtered one.
void drawRaster(QPainter& painter, QPointF topLeft, const QImage& image);

} // namespace corvane
