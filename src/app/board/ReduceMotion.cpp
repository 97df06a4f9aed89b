/*
 * Keeps one optional override for the process and answers false while it is empty.
 */
#include "app/board/ReduceMotion.h"

namespace corvane {

namespace {
std::optional<bool> overrideValue;
}

bool reduceMotion() {
    return overrideValue.value_or(false);
}

void setReduceMotionOverride(std::optional<bool> value) {
    overrideValue = value;
}

} // namespace corvane
