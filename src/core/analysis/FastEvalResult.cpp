#include "core/analysis/FastEvalResult.h"

#include "core/util/WinPercent.h"

namespace corvane {

double FastEvalResult::winPercent() const {
    return WinPercent::fromScore(evalCentipawns, evalMate).value_or(50.0);
}

std::optional<double> FastEvalResult::secondBestWinPercent() const {
    return WinPercent::fromScore(secondBestCentipawns, secondBestMate);
}

} // namespace corvane
