#include "core/gamelibrary/LibraryQueues.h"

#include "concurrency/Hook.h"

namespace corvane {

namespace {

SharedInstance<LibraryQueues>& sharedSlot() {
    static SharedInstance<LibraryQueues> slot;
    return slot;
}

void drainAndEnd(SerialExecutor& queue) {
    try {
        queue.submit([] {}).wait();
    } catch (const CancelledError&) {
        // Already ended.
    }
    queue.shutdown();
}

} // namespace

void LibraryQueues::shutdown() {
    drainAndEnd(save_);
    drainAndEnd(index_);
    drainAndEnd(load_);
}

LibraryQueues& LibraryQueues::shared() {
    // Without the application object, ended with the process's statics as before.
    return sharedSlot().getOr([] {
        static LibraryQueues queues;
        return &queues;
    });
}

void LibraryQueues::installShared(LibraryQueues* instance) {
    sharedSlot().install(instance);
}

} // namespace corvane
