/*
 * Draws a symbol picked by name from strokes and filled outlines in a single colour. Coordinates
 * are fractions of the box's shorter side, measured from the box centre, so one set of numbers
 * serves any size and an oblong box gets a centred, undistorted symbol. The painter's state is
 * saved at the start and restored on the only way out, so a branch may change pen, brush and hints
 * freely.
 */
#include "app/board/BadgeSymbols.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace corvane {

bool paintBadgeSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    // In a 20 by 20 box at the origin, at(-0.3, 0.44) is (4, 18.8); y grows downwards.
    const auto at = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    bool known = true;
    if (name == QLatin1String("star.fill")) {
        QPolygonF star;
        // Ten corners 36 degrees apart, starting straight up and alternating between tip and
        // notch.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? 0.5 : 0.2;
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            // The top tip reaches 0.5 but the lower tips only about 0.4 down, so the shift of 0.03
            // brings the star nearer the middle.
            star << at(r * std::cos(a), r * std::sin(a) + 0.03);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(star);
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        QPen pen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({at(-0.32, 0.02), at(-0.1, 0.26), at(0.34, -0.24)}));
    } else if (name == QLatin1String("xmark.circle.fill")) {
        QPen pen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(at(-0.26, -0.26), at(0.26, 0.26));
        painter.drawLine(at(-0.26, 0.26), at(0.26, -0.26));
    } else if (name == QLatin1String("hand.thumbsup.fill")) {
        QPainterPath thumb;
        thumb.addRoundedRect(QRectF(at(-0.46, -0.02), at(-0.22, 0.44)), s * 0.04, s * 0.04);
        QPainterPath hand;
        hand.moveTo(at(-0.16, -0.02));
        hand.lineTo(at(0.0, -0.26));
        hand.lineTo(at(0.04, -0.46));
        hand.quadTo(at(0.16, -0.46), at(0.16, -0.3));
        hand.lineTo(at(0.12, -0.1));
        hand.lineTo(at(0.38, -0.1));
        hand.quadTo(at(0.48, -0.08), at(0.44, 0.04));
        hand.lineTo(at(0.34, 0.38));
        hand.quadTo(at(0.3, 0.44), at(0.22, 0.44));
        hand.lineTo(at(-0.16, 0.44));
        hand.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(thumb);
        painter.drawPath(hand);
    } else if (name == QLatin1String("flag.fill")) {
        painter.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(-0.3, -0.42), at(-0.3, 0.44));
        QPainterPath flag;
        flag.moveTo(at(-0.3, -0.4));
        flag.quadTo(at(-0.05, -0.5), at(0.1, -0.38));
        flag.quadTo(at(0.25, -0.28), at(0.4, -0.36));
        flag.lineTo(at(0.4, 0.06));
        flag.quadTo(at(0.25, 0.14), at(0.1, 0.04));
        flag.quadTo(at(-0.05, -0.08), at(-0.3, 0.02));
        flag.closeSubpath();
        // The pole needed a pen, the cloth must not have one: it would widen the outline by 0.045
        // of the side all round.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(flag);
    } else {
        known = false;
    }
    painter.restore();
    return known;
}

} // namespace corvane
