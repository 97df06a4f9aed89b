#pragma once

#include "chess/Piece.h"
#include "core/model/DocumentPly.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveClassification.h"
#include "core/openings/ECOEntry.h"

#include <QHash>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace corvane {

// The assembled picture of one game's analysis, never stored. A move counts
// when its node has both an annotation and a ply.
struct AnalysisResult {
    QHash<QUuid, MoveAnnotation> annotations;
    QHash<QUuid, int> plyByID;
    double whiteAccuracy = 0;
    double blackAccuracy = 0;
    std::map<MoveClassification, int> whiteCounts;
    std::map<MoveClassification, int> blackCounts;
    std::vector<double> evalHistory;
    std::optional<ECOEntry> openingECO;
    DocumentPly::Origin origin;

    AnalysisResult() = default;
    AnalysisResult(QHash<QUuid, MoveAnnotation> annotations, QHash<QUuid, int> plyByID,
                   std::vector<double> evalHistory, DocumentPly::Origin origin,
                   std::optional<ECOEntry> openingECO = std::nullopt);

    static const AnalysisResult& empty();

    // The side has at least one counted move: its accuracy stands for something.
    bool hasMoves(chess::Color side) const {
        return !(side == chess::Color::white ? whiteCounts : blackCounts).empty();
    }
    // Ascending plies of the side's counted moves of exactly that class.
    std::vector<int> plies(MoveClassification classification, chess::Color side) const;
};

} // namespace corvane
