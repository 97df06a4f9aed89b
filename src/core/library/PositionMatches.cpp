#include "core/library/PositionMatches.h"

namespace corvane {

const PositionMatches& PositionMatches::empty() {
    static const PositionMatches value;
    return value;
}

} // namespace corvane
