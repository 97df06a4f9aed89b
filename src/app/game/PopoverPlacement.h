#pragma once

#include <QRect>

class QWidget;

namespace corvane {

// Moves a preview window beside the leading edge of a row (screen
// coordinates), else beside its trailing edge when the screen ends there;
// centred on the row's height and kept on the screen.
void placeBesideRow(QWidget& popup, const QRect& rowGlobalBounds);

} // namespace corvane
