/*
 * Stores the new value before signalling, so a slot reading it sees that one.
 */
#include "core/session/HoveredLineIndex.h"

namespace corvane {

void HoveredLineIndex::setValue(std::optional<int> value) {
    if (value == value_)
        return;
    value_ = value;
    emit changed();
}

} // namespace corvane
