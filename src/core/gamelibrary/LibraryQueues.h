#pragma once

#include "concurrency/SerialExecutor.h"

namespace corvane {

// The libraries' background queues, one thread each: the start-up reads of
// their files, the reads of their position index (apart from the saves, so
// that a read never waits out a save's delay) and their deferred saves. The
// application object owns the one there is and ends it after the libraries;
// without it, the first use makes one that lasts as long as the process.
class LibraryQueues {
  public:
    LibraryQueues() = default;
    // Drops what is still queued: shutdown() is the end that runs it.
    ~LibraryQueues() = default;
    LibraryQueues(const LibraryQueues&) = delete;
    LibraryQueues& operator=(const LibraryQueues&) = delete;

    SerialExecutor& load() { return load_; }
    SerialExecutor& index() { return index_; }
    SerialExecutor& save() { return save_; }

    // Lets go of `held` on the load queue: freeing the last copy of a large
    // library takes longer than a frame of the UI thread.
    template <class T> void releaseLater(T held) {
        load_.post([held = std::move(held)] {});
    }

    // Runs the jobs already queued, a save still waiting out its delay
    // included, then ends the queues, newest first. Idempotent.
    void shutdown();

    static LibraryQueues& shared();
    static void installShared(LibraryQueues* instance);

  private:
    SerialExecutor load_{"corvane.library.load"};
    SerialExecutor index_{"corvane.library.index"};
    SerialExecutor save_{"corvane.library.save"};
};

} // namespace corvane
