#pragma once

#include <optional>

namespace corvane {

// The reduce-motion accessibility setting. Qt 6.4 exposes none, so this
// answers false unless something (a test, a later desktop setting) says otherwise.
bool reduceMotion();
void setReduceMotionOverride(std::optional<bool> value);

} // namespace corvane
