/*
 * Picks palette colours by position, for the lines of a fork and for breadcrumb segments.
 */
#include "app/look/BranchColor.h"

#include "app/look/Palette.h"

namespace corvane {

AdaptiveColor branchColor(int index) {
    switch (index) {
    case 0:
        return Palette::accent;
    case 1:
        return Palette::systemPurple;
    case 2:
        return Palette::systemTeal;
    case 3:
        return Palette::systemOrange;
    default:
        return index < 0 ? Palette::accent : Palette::systemPink;
    }
}

// Depth 4 gives orange where branchColor(4) gives pink; a negative depth gives accent.
AdaptiveColor breadcrumbColor(int depth) {
    return depth >= 3 ? Palette::systemOrange : branchColor(depth);
}

} // namespace corvane
