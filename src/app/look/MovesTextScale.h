#pragma once

class QWidget;

namespace corvane {

// The factor by which move lists and engine lines scale their text. A widget
// reads the value set on it or its nearest ancestor, 1.0 when none sets it.
double movesTextScale(const QWidget* widget);
void setMovesTextScale(QWidget* widget, double scale);

} // namespace corvane
