/*
 * Fills a rounded shape over the whole label, then has QLabel draw the text on top.
 */
#include "app/widgets/CapsuleLabel.h"

#include "app/widgets/PaintedItem.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

CapsuleLabel::CapsuleLabel(QWidget* parent, int padX, int padY, std::optional<double> cornerRadius)
    : QLabel(parent), cornerRadius_(cornerRadius) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(padX, padY, padX, padY);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void CapsuleLabel::setCapsule(AdaptiveColor color, double opacity) {
    capsule_ = color;
    opacity_ = opacity;
    update();
}

void CapsuleLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF r = QRectF(rect());
    // Half the height gives fully round ends: a label 20 pixels high gets a radius of 10.
    const double radius = cornerRadius_.value_or(r.height() / 2);
    shape.addRoundedRect(r, radius, radius);
    painter.fillPath(shape, withAlpha(capsule_.resolve(this), opacity_));
    // Ended before QLabel paints, since a widget can have only one active painter at a time.
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace corvane
