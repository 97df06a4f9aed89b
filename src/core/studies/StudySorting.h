#pragma once

#include "core/studies/StudyEntry.h"

#include <QList>

#include <algorithm>

namespace corvane {

// The one sort of study lists: stable, so that studies the predicate does not
// separate keep the order they came in.
template <typename ComesBefore> void sortStudies(QList<StudyEntry>& studies, ComesBefore&& comesBefore) {
    std::stable_sort(studies.begin(), studies.end(), std::forward<ComesBefore>(comesBefore));
}

} // namespace corvane
