#include "core/studies/StudyPositionIndex.h"

namespace corvane {

void StudyPositionIndex::flush() {
    if (!enabled_ || !hasUnwrittenChanges())
        return;
}

void StudyPositionIndex::refresh() {
    if (!enabled_)
        return;
}

} // namespace corvane
