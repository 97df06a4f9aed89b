#pragma once

#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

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

// A plain-text label in the font and colour given that lets clicks through to its card.
inline QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace corvane::WelcomeLook
