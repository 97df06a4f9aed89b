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

void StudyPositionIndex::update(const GameDocument&, const QUuid&, const QString&) {
    if (!enabled_)
        return;
}

void StudyPositionIndex::remove(const QSet<QUuid>& studyIDs, bool) {
    if (!enabled_ || studyIDs.isEmpty())
        return;
}

} // namespace corvane
