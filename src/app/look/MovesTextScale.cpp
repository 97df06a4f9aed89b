/*
 * Stores a text scale as a dynamic property and finds it by walking up the parents.
 */
#include "app/look/MovesTextScale.h"

#include <QVariant>
#include <QWidget>

namespace corvane {

namespace {
const char* const scaleProperty = "corvane.movesTextScale";
}

double movesTextScale(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(scaleProperty);
        // An unset property is invalid, which keeps it distinct from a stored 0.
        if (v.isValid())
            return v.toDouble();
    }
    return 1.0;
}

void setMovesTextScale(QWidget* widget, double scale) {
    widget->setProperty(scaleProperty, scale);
    widget->update();
}

} // namespace corvane
