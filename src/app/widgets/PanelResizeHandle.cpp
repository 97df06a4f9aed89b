/*
 * Turns a vertical drag on a grip into a panel height. The handle reports only the travel since
 * the press, and PanelResizeDrag turns such a travel into a height within its limits. The base it
 * takes on the first change() lasts until end(), so end() has to be called between drags.
 */
#include "app/widgets/PanelResizeHandle.h"

#include "app/look/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

double PanelResizeDrag::shownHeight(double stored) const {
    return std::clamp(stored > 0 ? stored : default_, minimum_, maximum_);
}

double PanelResizeDrag::change(double stored, double translation) {
    if (!base_)
        base_ = shownHeight(stored);
    // Dragging up is negative and grows the panel: from 200, a travel of -50 gives 250. Only the
    // result is clamped, so the height follows again once the pointer comes back within range.
    return std::clamp(*base_ - translation, minimum_, maximum_);
}

PanelResizeHandle::PanelResizeHandle(QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
}

void PanelResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height / 2.0;
    painter.fillRect(QRectF(0, middle - 0.5, width(), 1), Palette::borderStrong.resolve(this));
    QColor grip = Palette::textQuaternary.resolve(this);
    grip.setAlphaF(0.6f);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(width() / 2.0 - 18, middle - 1.5, 36, 3), 1.5, 1.5);
    painter.fillPath(capsule, grip);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Screen coordinates, because the handle itself may move as the panel resizes.
    pressY_ = event->globalPosition().y();
    dragging_ = false;
    event->accept();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_)
        return QWidget::mouseMoveEvent(event);
    const double translation = event->globalPosition().y() - *pressY_;
    // The threshold holds only until the drag starts; later travels near 0 must be reported so the
    // panel can return to its starting height.
    if (!dragging_ && std::abs(translation) < 1)
        return;
    dragging_ = true;
    emit dragChanged(translation);
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressY_)
        return QWidget::mouseReleaseEvent(event);
    pressY_.reset();
    // A plain click reported no change, so it reports no end either.
    if (dragging_) {
        dragging_ = false;
        emit dragEnded();
    }
}

} // namespace corvane
