/*
 * Tries the candidate windows in order and returns the first that a user can see.
 */
#include "app/look/MessageWindow.h"

#include <QApplication>
#include <QWidget>

namespace corvane {

namespace {

bool seen(const QWidget* window) {
    // Popups and tooltips are short-lived, and a message attached to one could vanish with it.
    return window && window->isVisible() && !window->isMinimized() && window->windowType() != Qt::ToolTip &&
           window->windowType() != Qt::Popup;
}

} // namespace

Hook<QWidget*()>& messageWindowFallback() {
    static Hook<QWidget*()> hook;
    return hook;
}

QWidget* messageWindow(QWidget* preferred) {
    // The window is what gets tested, but the widget itself is returned.
    if (preferred && seen(preferred->window()))
        return preferred;
    if (QWidget* active = QApplication::activeWindow(); seen(active))
        return active;
    if (QWidget* fallback = messageWindowFallback().callOr<QWidget*>(nullptr); seen(fallback))
        return fallback;
    return nullptr;
}

} // namespace corvane
