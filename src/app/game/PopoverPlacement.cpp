/*
 * Moves an already sized popup next to a row, using the screen under the row's centre.
 */
#include "app/game/PopoverPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane {

void placeBesideRow(QWidget& popup, const QRect& rowGlobalBounds) {
    const QScreen* screen = QGuiApplication::screenAt(rowGlobalBounds.center());
    const QRect area = screen ? screen->availableGeometry()
                              : QRect(rowGlobalBounds.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
    int x = rowGlobalBounds.left() - popup.width() - 6;
    if (x < area.left())
        x = rowGlobalBounds.right() + 6;
    int y = rowGlobalBounds.center().y() - popup.height() / 2;
    // The inner max keeps the upper bound from dropping below the lower one when the popup is
    // taller than the screen.
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - popup.height()));
    popup.move(x, y);
}

} // namespace corvane
