/*
 * Opens the menu at once on a press and paints the button without its arrow.
 */
#include "app/look/MenuToolButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace corvane {

MenuToolButton::MenuToolButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
}

void MenuToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only this local option loses the flag; the button keeps its menu.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace corvane
