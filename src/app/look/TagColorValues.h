#pragma once

#include "core/library/TagColor.h"

#include <QColor>

namespace corvane::TagColors {

// Fixed sRGB values: a tag looks the same in light and dark windows.
QColor color(TagColor tagColor);

} // namespace corvane::TagColors
