/*
 * Reads an engine's ranked lines without changing them. The three functions are independent, and
 * each accepts an empty list.
 */
#include "core/studies/ExerciseSolution.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace corvane::ExerciseSolution {

QStringList solutionMoves(const std::vector<EngineLine>& lines) {
    if (lines.empty())
        return {};
    const EngineLine& best = lines.front();
    // A forced mate is kept whole, since cutting it would lose the mating move; a ten-ply line
    // without mate keeps six.
    if (best.evalMate || best.moves.size() <= maxNonMatePlies)
        return best.moves;
    return best.moves.mid(0, maxNonMatePlies);
}

std::optional<QString> mateLabel(const std::vector<EngineLine>& lines) {
    if (lines.empty() || !lines.front().evalMate)
        return std::nullopt;
    // Widened before the absolute value, so the lowest 32-bit number has one too.
    return QStringLiteral("mat en ") + QString::number(std::abs(qint64(*lines.front().evalMate)));
}

int margin(const std::vector<EngineLine>& lines) {
    if (lines.empty())
        return 0;
    if (lines.size() == 1)
        return forcedMargin;
    const EngineLine& best = lines[0];
    const EngineLine& second = lines[1];
    if (best.evalMate) {
        if (!second.evalMate)
            return forcedMargin;
        // Mates of one length, whichever side mates, leave the solution open.
        return std::abs(qint64(*best.evalMate)) == std::abs(qint64(*second.evalMate)) ? 0 : forcedMargin;
    }
    // A missing evaluation counts as 0: 150 against -30.5 gives 180.5, returned as 180.
    const double difference = std::abs(best.evalCentipawns.value_or(0) - second.evalCentipawns.value_or(0));
    // Converting a NaN to int is undefined, so it must leave here.
    if (std::isnan(difference))
        return 0;
    // Engines never report such a gap; clamped so a bad value cannot overflow.
    return int(std::trunc(std::min(difference, double(std::numeric_limits<int>::max()))));
}

} // namespace corvane::ExerciseSolution
