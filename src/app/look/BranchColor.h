#pragma once

#include "app/look/AdaptiveColor.h"

namespace corvane {

// The colour of a line by its index among the continuations of a fork:
// accent, purple, teal, orange, then pink for every later one.
AdaptiveColor branchColor(int index);
// The colour of a breadcrumb segment by its depth: as above, but orange from depth 3 on.
AdaptiveColor breadcrumbColor(int depth);

} // namespace corvane
