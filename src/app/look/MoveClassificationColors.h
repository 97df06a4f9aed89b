#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/model/MoveClassification.h"

#include <QColor>

namespace corvane {

// The class's colour on screen, following the window's scheme.
AdaptiveColor color(MoveClassification c);
// The class's fixed colour on printed pages: its light screen value.
QColor reportColor(MoveClassification c);

} // namespace corvane
