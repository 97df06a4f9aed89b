#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace corvane {

// A label's text colour, whatever role draws it: inside a row that is a
// button, labels draw with the button's text role.
inline void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace corvane
