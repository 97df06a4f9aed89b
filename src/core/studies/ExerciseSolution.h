#pragma once

#include "core/model/EngineLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// What the engine's lines for an exercise position make of its solution: the
// moves to store, the mate label of its theme and how clearly the best line
// beats the second. Lines come best first; only the first two are read.
namespace ExerciseSolution {

// Moves kept of a best line that is not a forced mate.
inline constexpr int maxNonMatePlies = 6;
// The margin of a solution without a rival.
inline constexpr int forcedMargin = 100000;

QStringList solutionMoves(const std::vector<EngineLine>& lines);
// "mat en 2" for a mate in two, for either side.
std::optional<QString> mateLabel(const std::vector<EngineLine>& lines);
// Centipawns between the two best lines, truncated; a mate against no mate,
// or against a mate of another length, is forced.
int margin(const std::vector<EngineLine>& lines);

} // namespace ExerciseSolution

} // namespace corvane
