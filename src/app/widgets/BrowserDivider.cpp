/*
 * Draws a line one pixel thick that stretches along its orientation. The colour is resolved at
 * each paint, so a repaint is enough to pick up a new palette.
 */
#include "app/widgets/BrowserDivider.h"

#include "app/look/Palette.h"

#include <QPainter>

namespace corvane {

BrowserDivider::BrowserDivider(Qt::Orientation orientation, QWidget* parent)
    : BrowserDivider(orientation, Palette::borderEmphasis, parent) {}

BrowserDivider::BrowserDivider(Qt::Orientation orientation, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), orientation_(orientation), color_(color) {
    if (orientation == Qt::Vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize BrowserDivider::sizeHint() const {
    // The 16 is only a preferred length: the expanding policy lets a layout stretch it.
    return orientation_ == Qt::Vertical ? QSize(1, 16) : QSize(16, 1);
}

void BrowserDivider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), color_.resolve(this));
}

} // namespace corvane
