#pragma once

#include "core/analysis/CachedAnalysis.h"

#include <optional>
#include <vector>

namespace corvane {

// Per-side accuracy of a game, from its move accuracies: a volatility-weighted
// mean averaged with a harmonic mean that pulls towards the worst moves.
namespace GameAccuracy {

// Any move accuracy below this counts as this before averaging.
inline constexpr double accuracyFloor = 20;

struct PlyAccuracy {
    int ply; // counted from 1 at the first recorded move
    double accuracy;
};

struct SideAccuracies {
    double white = 0;
    double black = 0;
};

// How much White's win percentage moved around the ply: the standard deviation
// of history[ply-2 ..< ply+2], clamped to [0.5, 12]. The history holds the start
// position at index 0 and the position after move k at index k.
double windowWeight(int ply, const std::vector<double>& evalHistory);
// One side's figure from 0 to 100; 0 for no moves.
double weightedAccuracy(const std::vector<PlyAccuracy>& moves, const std::vector<double>& evalHistory);
// A stored side's figure stands for analysed moves: with any, it is the
// floor or above (less a rounding hair), so the 0 of a side that never moved
// reads as no figure at all.
inline bool hasMoves(double sideAccuracy) {
    return sideAccuracy >= accuracyFloor / 2;
}
// Each entry's ply is the number of SAN texts in its path; who played it follows
// from `start`, else from the record's starting position.
SideAccuracies fromCachedAnalysis(const CachedAnalysis& record,
                                  const std::optional<DocumentPly::Origin>& start = std::nullopt);

} // namespace GameAccuracy

} // namespace corvane
