#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace corvane {

// Draws the few symbols that board badges carry ("star.fill",
// "checkmark.circle.fill", "hand.thumbsup.fill", "xmark.circle.fill",
// "flag.fill") as vector shapes filling `box`. False for another name.
// TODO(look): take them from the application's symbol table once it exists.
bool paintBadgeSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

} // namespace corvane
