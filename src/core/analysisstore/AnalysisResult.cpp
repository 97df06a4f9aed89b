/*
 * Joins the annotations and plies of one game by node id into per-side accuracies and class
 * counts, worked out once in the constructor. The fields are public and nothing recomputes them,
 * so a later change to annotations leaves the accuracies and counts as they were, while plies()
 * reads annotations afresh on each call.
 */
#include "core/analysisstore/AnalysisResult.h"

#include "core/analysis/GameAccuracy.h"

#include <algorithm>

namespace corvane {

AnalysisResult::AnalysisResult(QHash<QUuid, MoveAnnotation> annotations_, QHash<QUuid, int> plyByID_,
                               std::vector<double> evalHistory_, DocumentPly::Origin origin_,
                               std::optional<ECOEntry> openingECO_)
    : annotations(std::move(annotations_)), plyByID(std::move(plyByID_)),
      evalHistory(std::move(evalHistory_)), openingECO(std::move(openingECO_)), origin(origin_) {
    std::vector<GameAccuracy::PlyAccuracy> white;
    std::vector<GameAccuracy::PlyAccuracy> black;
    for (auto it = annotations.cbegin(); it != annotations.cend(); ++it) {
        const auto ply = plyByID.constFind(it.key());
        // An annotation without a ply enters neither the accuracy nor the counts.
        if (ply == plyByID.cend())
            continue;
        const bool isWhite = DocumentPly::moverColor(*ply, origin) == chess::Color::white;
        (isWhite ? white : black).push_back({*ply, it->accuracy});
        // A class gets its map entry with its first move, which is why hasMoves() can test for an
        // empty map.
        ++(isWhite ? whiteCounts : blackCounts)[it->classification];
    }
    // QHash iterates in no particular order, so game order is restored before the weighting.
    const auto byPly = [](const auto& a, const auto& b) { return a.ply < b.ply; };
    std::sort(white.begin(), white.end(), byPly);
    std::sort(black.begin(), black.end(), byPly);
    whiteAccuracy = GameAccuracy::weightedAccuracy(white, evalHistory);
    blackAccuracy = GameAccuracy::weightedAccuracy(black, evalHistory);
}

const AnalysisResult& AnalysisResult::empty() {
    static const AnalysisResult value;
    return value;
}

std::vector<int> AnalysisResult::plies(MoveClassification classification, chess::Color side) const {
    std::vector<int> found;
    for (auto it = annotations.cbegin(); it != annotations.cend(); ++it) {
        if (it->classification != classification)
            continue;
        const auto ply = plyByID.constFind(it.key());
        if (ply != plyByID.cend() && DocumentPly::moverColor(*ply, origin) == side)
            found.push_back(*ply);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace corvane
