#include "core/gameanalysis/SharedEngineDrivers.h"

#include "core/evaluation/SQLiteEvaluationCache.h"

namespace corvane::SharedEngineDrivers {

namespace {

// Never destroyed: coordinators' threads may still use a driver while the
// process exits. Its engine reads the end of its input then and quits.
EngineDriver* makeDriver(int hashMB) {
    std::shared_ptr<EvaluationCaching> cache(&SQLiteEvaluationCache::shared(), [](EvaluationCaching*) {});
    return new EngineDriver(std::make_unique<StockfishProcess>(20), std::move(cache), hashMB,
                            std::chrono::seconds(60));
}

} // namespace

EngineDriver& interactive() {
    static EngineDriver* const driver = makeDriver(interactiveHashMB);
    return *driver;
}

EngineDriver& batch() {
    static EngineDriver* const driver = makeDriver(batchHashMB);
    return *driver;
}

} // namespace corvane::SharedEngineDrivers
