#pragma once

#include "core/model/EngineLine.h"
#include "core/studies/StudyEntry.h"

#include "chess/Position.h"

#include <QString>

#include <functional>
#include <stop_token>
#include <vector>

namespace corvane {

class AnalysisCoordinating;
class GameDocument;
class StudiesStore;

// Writes the engine's solution into an exercise that has none: the best line
// as its main line, "mat en N" as its theme when it has none, and how clearly
// the best move stands out as "Uniqueness". One exercise at a time, main
// thread only; it keeps nothing between calls.
namespace ExerciseSolver {

inline constexpr int lineCount = 2;
inline constexpr int searchDepth = 26;

enum class Outcome {
    // Found and written now, or already there.
    solved,
    // The engine gave nothing that could be played; nothing was written.
    notFound,
    // The file did not read or could not be written.
    failed,
    // The caller stopped the search; nothing was written.
    stopped,
};
// `error` is the failure's text, empty otherwise.
using Done = std::function<void(Outcome outcome, const QString& error)>;

// The lines of the engine's last update for the position, handed over once
// the search ends; empty when none came.
void bestLines(const chess::Position& position, AnalysisCoordinating& coordinator,
               std::function<void(std::vector<EngineLine>)> done);

// Reads the exercise afresh. One that already has a move is answered at once,
// before this returns, and its file is left as it is; otherwise `done` runs
// once the engine has answered and the file is written. The coordinator must
// live until then. A stop asked through `stop` writes nothing: the caller
// stops the search itself, and `done` comes once it has ended.
void solve(const StudyEntry& entry, StudiesStore& store, AnalysisCoordinating& coordinator, Done done,
           std::stop_token stop = {});

// Plays the solution of `lines` from the root and labels it; false, with the
// document unchanged, when not one move could be played.
bool writeSolution(GameDocument& document, const std::vector<EngineLine>& lines);

} // namespace ExerciseSolver

} // namespace corvane
