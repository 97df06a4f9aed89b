/*
 * Reports the pointer's entry and exit as one signal and recolours the row on palette changes,
 * once a subclass has called colorsReady().
 */
#include "app/movelist/LineRow.h"

#include <QEnterEvent>

namespace corvane {

LineRow::LineRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LineRow::colorsReady() {
    ready_ = true;
    applyColors();
}

void LineRow::enterEvent(QEnterEvent* event) {
    emit hoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void LineRow::leaveEvent(QEvent* event) {
    emit hoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

void LineRow::changeEvent(QEvent* event) {
    // A change event can arrive during construction, before the subclass has the parts
    // applyColors() works on.
    if (ready_)
        paletteFollower_.follow(event, [this] { applyColors(); });
    QAbstractButton::changeEvent(event);
}

} // namespace corvane
