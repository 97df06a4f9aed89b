#include "core/gameanalysis/SharedEngineDrivers.h"

#include "core/evaluation/SQLiteEvaluationCache.h"

#include <memory>
#include <mutex>

namespace corvane::SharedEngineDrivers {

namespace {

std::unique_ptr<EngineDriver> makeDriver(int hashMB) {
    std::shared_ptr<EvaluationCaching> cache(&SQLiteEvaluationCache::shared(), [](EvaluationCaching*) {});
    return std::make_unique<EngineDriver>(std::make_unique<StockfishProcess>(20), std::move(cache), hashMB,
                                          std::chrono::seconds(60));
}

struct Drivers {
    std::mutex mutex;
    std::unique_ptr<EngineDriver> interactive;
    std::unique_ptr<EngineDriver> batch;
};

// Reached only through the functions below; emptied by shutdown. Never
// destroyed itself, so a use late in the process's exit finds a valid holder.
Drivers& drivers() {
    static Drivers* const holder = new Drivers();
    return *holder;
}

EngineDriver& driver(std::unique_ptr<EngineDriver> Drivers::*slot, int hashMB) {
    Drivers& all = drivers();
    std::lock_guard lock(all.mutex);
    auto& made = all.*slot;
    if (!made)
        made = makeDriver(hashMB);
    return *made;
}

} // namespace

EngineDriver& interactive() {
    return driver(&Drivers::interactive, interactiveHashMB);
}

EngineDriver& batch() {
    return driver(&Drivers::batch, batchHashMB);
}

void shutdown() {
    std::unique_ptr<EngineDriver> interactive;
    std::unique_ptr<EngineDriver> batch;
    {
        Drivers& all = drivers();
        std::lock_guard lock(all.mutex);
        interactive = std::move(all.interactive);
        batch = std::move(all.batch);
    }
    // Each ends its streams and searches, stops its engine and joins its threads.
    batch.reset();
    interactive.reset();
}

} // namespace corvane::SharedEngineDrivers
