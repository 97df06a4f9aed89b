#pragma once

#include <optional>

namespace corvane::WinPercent {

// A centipawn or mate score as the chance of winning (0–100) of the side whose
// score it is. The other side's value is 100 minus it.
double fromCentipawns(double centipawns);
double fromCentipawns(int centipawns);
double fromMate(int mate);

// Mate wins over centipawns; with neither there is no value (no fallback to 50:
// the caller chooses one).
std::optional<double> fromScore(std::optional<double> centipawns, std::optional<int> mate);

// Both percentages from the mover's point of view.
double moveAccuracy(double winPercentBefore, double winPercentAfter);

} // namespace corvane::WinPercent
