#pragma once

#include "app/look/Palette.h"
#include "core/model/MoveClassification.h"

#include <QColor>

namespace corvane::BoardColors {

// The palette colours the board draws with, for a light or a dark window.
QColor classColor(MoveClassification c, bool dark);
QColor secondaryText(bool dark);
// The platform's orange, for premove squares.
QColor systemOrange(bool dark);

// Fixed colours of the board's marks.
inline QColor engineArrow() {
    return Palette::engineArrow;
}
inline QColor reviewArrow() {
    return QColor::fromRgbF(0.21f, 0.57f, 0.91f);
}
inline QColor kingMarker() {
    return QColor::fromRgbF(0.88f, 0.2f, 0.2f);
}
inline QColor matedTint() {
    return QColor::fromRgbF(0.95f, 0.15f, 0.15f);
}
inline QColor checkedTint() {
    return QColor::fromRgbF(0.95f, 0.25f, 0.2f);
}

} // namespace corvane::BoardColors
