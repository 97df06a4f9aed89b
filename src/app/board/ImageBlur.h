#pragma once

#include <QImage>

namespace corvane {

// The image's alpha as an opaque black silhouette, blurred by about `radius`
// pixels (three box passes, close to a Gaussian), on a canvas grown by the
// blur's reach on each side. Draw it offset by -margin(radius).
QImage blurredSilhouette(const QImage& source, double radius);
int blurMargin(double radius);

} // namespace corvane
