#pragma once

#include <QWidget>

#include <vector>

namespace corvane {

// Puts `widgets` one after another in the Tab order, just after `previous`:
// widgets made once their window is built otherwise come last in its order.
// Qt orders only widgets that take focus: when `previous` takes none, the
// nearest one before it stands in, and a widget that takes none (a segmented
// picker) brings the controls inside it that do.
void chainTabOrder(QWidget* previous, const std::vector<QWidget*>& widgets);

} // namespace corvane
