#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

namespace corvane {

enum class ColorScheme { light, dark };

// A colour with one sRGB value (0xRRGGBB) for light windows and one for dark ones.
struct AdaptiveColor {
    quint32 light;
    quint32 dark;

    QColor resolve(ColorScheme scheme) const;
    // The value for the scheme of the widget's window.
    QColor resolve(const QWidget* widget) const;
};

QColor colorFromHex(quint32 rgb);

} // namespace corvane
