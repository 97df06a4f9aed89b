/*
 * Runs a stored handler when the action is triggered or invoke() is called directly.
 */
#include "app/tables/ClosureMenuItem.h"

#include <utility>

namespace corvane {

ClosureMenuItem::ClosureMenuItem(const QString& title, std::function<void()> handler, QObject* parent)
    : QAction(title, parent), handler_(std::move(handler)) {
    connect(this, &QAction::triggered, this, &ClosureMenuItem::invoke);
}

void ClosureMenuItem::invoke() {
    // Calling an empty std::function would throw.
    if (handler_)
        handler_();
}

} // namespace corvane
