/*
 * Turns engine scores into winning chances, and the loss between two such chances into an accuracy
 * for the move.
 */
#include "core/util/WinPercent.h"

#include <cmath>

namespace corvane::WinPercent {

// A logistic curve centred on 50: 0 centipawns gives 50, 200 gives about 73.1.
double fromCentipawns(double centipawns) {
    // Kept in exactly this form so results match the stored analyses bit for bit.
    return 50.0 + 50.0 * (2.0 / (1.0 + std::exp(-0.005 * centipawns)) - 1.0);
}

double fromCentipawns(int centipawns) {
    return fromCentipawns(static_cast<double>(centipawns));
}

double fromMate(int mate) {
    // A mate of 0 counts as lost, like a negative one.
    return mate > 0 ? 100.0 : 0.0;
}

std::optional<double> fromScore(std::optional<double> centipawns, std::optional<int> mate) {
    if (mate)
        return fromMate(*mate);
    if (centipawns)
        return fromCentipawns(*centipawns);
    return std::nullopt;
}

double moveAccuracy(double winPercentBefore, double winPercentAfter) {
    double drop = winPercentBefore - winPercentAfter;
    if (drop <= 0)
        drop = 0;
    // No drop gives 99.9999, a drop of 10 about 63.6; a drop of 100 falls below zero and is cut to
    // 0.
    const double raw = 103.1668 * std::exp(-0.04354 * drop) - 3.1669;
    if (raw <= 0)
        return 0;
    if (raw > 100)
        return 100;
    return raw;
}

} // namespace corvane::WinPercent
