/*
 * Picks the light or dark number of a colour and unpacks its bytes: 0x3366CC becomes red 51, green
 * 102, blue 204.
 */
#include "app/look/AdaptiveColor.h"

#include "app/look/Appearance.h"

namespace corvane {

QColor colorFromHex(quint32 rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor AdaptiveColor::resolve(ColorScheme scheme) const {
    return colorFromHex(scheme == ColorScheme::dark ? dark : light);
}

QColor AdaptiveColor::resolve(const QWidget* widget) const {
    return resolve(colorSchemeOf(widget));
}

} // namespace corvane
