/*
 * Reduces a phase to one number; Partial{30, 40} still gives 0.
 */
#include "core/analysis/AnalysisPhase.h"

namespace corvane {

double AnalysisPhase::progressFigure() const {
    if (const auto* running = as<Batch>())
        return running->progress;
    if (as<Complete>())
        return 1;
    return 0;
}

} // namespace corvane
