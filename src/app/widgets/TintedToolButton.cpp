/*
 * A toolbar button that renders its symbol as a tinted pixmap and keeps both values to tell when
 * they change.
 */
#include "app/widgets/TintedToolButton.h"

#include "app/look/SymbolIcons.h"

#include <QIcon>

namespace corvane {

TintedToolButton::TintedToolButton(const char* objectName, QWidget* parent) : MenuToolButton(parent) {
    setObjectName(QString::fromLatin1(objectName));
    setIconSize(QSize(16, 16));
    setFocusPolicy(Qt::NoFocus);
}

void TintedToolButton::setSymbol(const QString& symbol, const QColor& tint) {
    // Spares rendering the pixmap again when callers repeat the same state.
    if (symbol == symbol_ && tint == tint_)
        return;
    symbol_ = symbol;
    tint_ = tint;
    setIcon(QIcon(SymbolIcons::pixmap(symbol, iconSize().width(), tint, devicePixelRatioF())));
}

} // namespace corvane
