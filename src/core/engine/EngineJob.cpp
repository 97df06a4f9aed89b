/*
 * Checks raw job priorities against the lowest and highest enumerators, which works only while
 * their values stay contiguous.
 */
#include "core/engine/EngineJob.h"

namespace corvane {

std::optional<EngineJobPriority> engineJobPriorityFromRawValue(int raw) {
    if (raw < rawValue(EngineJobPriority::background) || raw > rawValue(EngineJobPriority::coach))
        return std::nullopt;
    return static_cast<EngineJobPriority>(raw);
}

} // namespace corvane
