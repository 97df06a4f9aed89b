#pragma once

#include "core/model/GameDocument.h"
#include "core/model/MoveAnnotation.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

// Stand-in for the stored game analyses until their store exists: the same
// operations over one JSON file per game in "AnalysisCache" of the data
// folder, without the accuracy index and the analysed-games table.
namespace AnalysisCache {

struct LoadedAnalysis {
    QHash<QUuid, MoveAnnotation> annotations;
    std::vector<double> evalHistory;
    // The file is complete and every main-line move got its annotation.
    bool complete = false;
};

QString cacheKey(const GameDocument& document);
// Nothing without a readable file.
std::optional<LoadedAnalysis> loadAnalysis(const GameDocument& document);
// Annotations of nodes off the main line are dropped; a failed write is dropped.
void save(const QHash<QUuid, MoveAnnotation>& annotations, const std::vector<double>& evalHistory,
          const GameDocument& document);
void deleteResult(const GameDocument& document);

} // namespace AnalysisCache

} // namespace corvane
