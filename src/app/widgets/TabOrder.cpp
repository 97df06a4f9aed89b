#include "app/widgets/TabOrder.h"

namespace corvane {

namespace {

bool takesTab(const QWidget* widget) {
    return widget->focusPolicy() & Qt::TabFocus;
}

// The widget itself, or for a container that takes no focus (a segmented
// picker), the controls inside it that do, in their order.
std::vector<QWidget*> stops(QWidget* widget) {
    if (takesTab(widget))
        return {widget};
    std::vector<QWidget*> inside;
    for (QWidget* next = widget->nextInFocusChain(); widget->isAncestorOf(next);
         next = next->nextInFocusChain())
        if (takesTab(next))
            inside.push_back(next);
    return inside;
}

} // namespace

void chainTabOrder(QWidget* previous, const std::vector<QWidget*>& widgets) {
    const QWidget* start = previous;
    while (!takesTab(previous)) {
        previous = previous->previousInFocusChain();
        if (previous == start)
            return;
    }
    for (QWidget* widget : widgets)
        for (QWidget* stop : stops(widget)) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
}

} // namespace corvane
