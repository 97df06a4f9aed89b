#pragma once

#include "core/model/EngineLine.h"
#include "core/session/GhostSource.h"

#include <vector>

namespace corvane {

// One previewed continuation and the source it came from.
struct GhostLine {
    EngineLine line;
    GhostSource source;
};

using GhostLines = std::vector<GhostLine>;

} // namespace corvane
