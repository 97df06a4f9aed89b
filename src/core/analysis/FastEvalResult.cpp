/*
 * Condenses a cached multi-line evaluation to its first two lines and turns their scores into win
 * percentages on demand.
 */
#include "core/analysis/FastEvalResult.h"

#include "core/util/WinPercent.h"

namespace corvane {

double FastEvalResult::winPercent() const {
    return WinPercent::fromScore(evalCentipawns, evalMate).value_or(50.0);
}

std::optional<double> FastEvalResult::secondBestWinPercent() const {
    return WinPercent::fromScore(secondBestCentipawns, secondBestMate);
}

FastEvalResult fastEval(const CachedEvaluation& evaluation) {
    FastEvalResult result;
    result.depth = evaluation.depth;
    // With no lines only the depth is filled in; winPercent() then gives 50 and
    // secondBestWinPercent() stays absent.
    if (evaluation.lines.empty())
        return result;
    const CachedLine& first = evaluation.lines.front();
    result.evalCentipawns = first.evalCentipawns;
    result.evalMate = first.evalMate;
    result.pvMoves = first.movesLAN;
    // first() needs a non-empty list; a line without moves leaves the best move empty.
    if (!first.movesLAN.isEmpty())
        result.bestMoveLAN = first.movesLAN.first();
    if (evaluation.lines.size() > 1) {
        result.secondBestCentipawns = evaluation.lines[1].evalCentipawns;
        result.secondBestMate = evaluation.lines[1].evalMate;
    }
    return result;
}

} // namespace corvane
