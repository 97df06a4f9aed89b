#pragma once

#include <QPointF>

#include <vector>

namespace corvane {

// A smooth curve through every point, points in increasing x: a Catmull-Rom
// spline (parameter 0.5) with its tangents measured along x, so that uneven
// spacing bends nothing backwards. Each segment gives `samplesPerSegment`
// samples; the curve starts on the first point and ends on every next one.
std::vector<QPointF> smoothCurve(const std::vector<QPointF>& points, int samplesPerSegment = 8);

} // namespace corvane
