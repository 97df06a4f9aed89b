/*
 * Turns a light-or-dark flag into a colour scheme and resolves palette entries against it. Callers
 * get a plain QColor, so they have to ask again when the flag changes.
 */
#include "app/board/BoardColors.h"

#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"

namespace corvane::BoardColors {

namespace {
ColorScheme schemeOf(bool dark) {
    return dark ? ColorScheme::dark : ColorScheme::light;
}
} // namespace

QColor classColor(MoveClassification c, bool dark) {
    return color(c).resolve(schemeOf(dark));
}

QColor secondaryText(bool dark) {
    return Palette::textQuaternary.resolve(schemeOf(dark));
}

QColor systemOrange(bool dark) {
    return Palette::systemOrange.resolve(schemeOf(dark));
}

} // namespace corvane::BoardColors
