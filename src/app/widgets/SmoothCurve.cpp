/*
 * Interpolates between neighbouring points with cubic Hermite segments, whose tangents come from
 * the points on either side.
 */
#include "app/widgets/SmoothCurve.h"

namespace corvane {

namespace {

double slope(const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x();
    // Points sharing an x count as flat, which avoids a division by zero.
    return dx == 0 ? 0.0 : (b.y() - a.y()) / dx;
}

} // namespace

std::vector<QPointF> smoothCurve(const std::vector<QPointF>& points, int samplesPerSegment) {
    std::vector<QPointF> curve;
    const std::size_t n = points.size();
    if (n == 0)
        return curve;
    curve.push_back(points[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const QPointF& p1 = points[i];
        const QPointF& p2 = points[i + 1];
        const double h = p2.x() - p1.x();
        // An end repeats its value one step further out.
        const QPointF p0 = i > 0 ? points[i - 1] : QPointF(p1.x() - h, p1.y());
        const QPointF p3 = i + 2 < n ? points[i + 2] : QPointF(p2.x() + h, p2.y());
        // Slopes are scaled by h because t runs from 0 to 1 over the segment. For (0,0), (1,1),
        // (2,0), the first segment has m1 = 0.5 and m2 = 0, giving y = 0.5625 halfway.
        const double m1 = h * slope(p0, p2);
        const double m2 = h * slope(p1, p3);
        for (int s = 1; s <= samplesPerSegment; ++s) {
            const double t = double(s) / samplesPerSegment;
            const double t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * p1.y() + (t3 - 2 * t2 + t) * m1 +
                             (-2 * t3 + 3 * t2) * p2.y() + (t3 - t2) * m2;
            // The last sample is the point itself, free of rounding.
            curve.push_back(s == samplesPerSegment ? p2 : QPointF(p1.x() + t * h, y));
        }
    }
    return curve;
}

} // namespace corvane
