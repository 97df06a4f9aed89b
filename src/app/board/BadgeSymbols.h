#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace corvane {

// Draws the few symbols that board badges carry ("star.fill",
// "checkmark.circle.fill", "hand.thumbsup.fill", "xmark.circle.fill",
// "flag.fill", all in the symbol table) as vector shapes filling `box`, drawn
// here because a badge paints them at every size on each frame. False for another name.
bool paintBadgeSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

} // namespace corvane
