/*
 * Tallies a record's moves by side and class, taking the mover of each from the record's walk, and
 * answers counts from the two maps.
 */
#include "core/analysis/GameClassificationBreakdown.h"

namespace corvane {

GameClassificationBreakdown
GameClassificationBreakdown::fromCachedAnalysis(const CachedAnalysis& record,
                                                const std::optional<DocumentPly::Origin>& start) {
    GameClassificationBreakdown breakdown;
    record.forEachMove(start.value_or(record.origin()),
                       [&](int, chess::Color mover, const CachedAnalysis::CachedEntry& entry) {
                           auto& side = mover == chess::Color::white ? breakdown.white : breakdown.black;
                           // operator[] starts a new class at 0, so a stored count is at least 1
                           // and isEmpty() can rely on the maps alone.
                           ++side[entry.annotation.classification];
                       });
    return breakdown;
}

std::pair<int, int> GameClassificationBreakdown::count(MoveClassification classification) const {
    // find() rather than operator[], which would insert a zero entry and is not available on a
    // const map.
    const auto whiteCount = white.find(classification);
    const auto blackCount = black.find(classification);
    return {whiteCount == white.end() ? 0 : whiteCount->second,
            blackCount == black.end() ? 0 : blackCount->second};
}

} // namespace corvane
