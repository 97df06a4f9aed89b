#pragma once

#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QColor>
#include <QFont>

namespace corvane::WelcomeLook {

// The hub is always dark: its texts are white and its tints the dark accent.
inline QColor accent() {
    return colorFromHex(Palette::accent.dark);
}
inline QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, alpha);
}
inline QColor accentAt(double alpha) {
    QColor c = accent();
    c.setAlphaF(alpha);
    return c;
}
inline QFont hubFont(double points, QFont::Weight weight, double tracking = 0, bool monospaced = false) {
    QFont f = Typography::sized(points, weight, monospaced);
    if (tracking)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

} // namespace corvane::WelcomeLook
