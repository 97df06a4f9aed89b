#include "core/gameanalysis/SharedEngineDrivers.h"

#include "core/evaluation/SQLiteEvaluationCache.h"

namespace corvane::SharedEngineDrivers {

namespace {

std::unique_ptr<EngineDriver> makeDriver(int hashMB) {
    // The cache outlives both drivers: it is created first, so destroyed last.
    std::shared_ptr<EvaluationCaching> cache(&SQLiteEvaluationCache::shared(), [](EvaluationCaching*) {});
    return std::make_unique<EngineDriver>(std::make_unique<StockfishProcess>(20), std::move(cache), hashMB,
                                          std::chrono::seconds(60));
}

} // namespace

EngineDriver& interactive() {
    static const std::unique_ptr<EngineDriver> driver = makeDriver(interactiveHashMB);
    return *driver;
}

EngineDriver& batch() {
    static const std::unique_ptr<EngineDriver> driver = makeDriver(batchHashMB);
    return *driver;
}

} // namespace corvane::SharedEngineDrivers
