#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Symbol names of the interface ("xmark.octagon.fill" …) mapped to the icons
// that ship with the application, with a desktop theme icon as fallback.
namespace corvane::SymbolIcons {

bool contains(const QString& name);
QStringList names();

// A null icon for a name the table does not know.
QIcon icon(const QString& name);
// The symbol drawn in one colour, square, `pixelSize` logical pixels.
QPixmap pixmap(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio = 1.0);

} // namespace corvane::SymbolIcons

class QWidget;

namespace corvane {

// A button's symbol tinted with the secondary text colour of `widget`'s
// scheme, and with the disabled text colour while the button is disabled: the
// style's own dimming of a grey symbol leaves it as grey as before.
QIcon tintedSymbol(const QString& symbol, const QWidget* widget);

} // namespace corvane
