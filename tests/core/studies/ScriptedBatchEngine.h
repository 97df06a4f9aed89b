#pragma once

#include "chess/Position.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/engine/EngineDriver.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/EvaluationCaching.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::test {

// A batch engine whose searches follow a script, for the runner's and the
// store's error paths. Called on the runner's lane, read by the test.
class ScriptedBatchEngine : public BatchSearching {
  public:
    enum class Step { ok, noLine, timedOut, noResponse, streamEnded, illegal, unexpected, cancelled };

    // By search call, from 0; `ok` past its end.
    std::vector<Step> script;
    // This acquire call (from 0) fails as a shut-down driver does.
    std::optional<int> failingAcquire;
    // Runs inside each search (with its call number) before it answers.
    std::function<void(int)> duringSearch;

    BatchLockToken acquireBatchLock() override {
        std::lock_guard lock(mutex_);
        const int call = acquireCalls_++;
        // A refused call still uses up its number but adds nothing to `acquired_`, so no release
        // is expected for it. With `failingAcquire` at 1, the first call succeeds, the second
        // throws and the third succeeds.
        if (failingAcquire && call == *failingAcquire)
            throw EngineDriverException(EngineDriverError::driverShutdown);
        // A second acquire while the lock is held does not block: it is counted and takes the lock
        // over, so releasing the first token afterwards counts as stray.
        if (owner_)
            ++overlapping_;
        owner_ = BatchLockToken{QUuid::createUuid()};
        ++acquired_;
        return *owner_;
    }

    void releaseBatchLock(const BatchLockToken& token) override {
        std::lock_guard lock(mutex_);
        ++released_;
        // Once released, `owner_` is empty and equals no token, so releasing twice also counts as
        // stray.
        if (owner_ == token)
            owner_.reset();
        else
            ++strayReleases_;
    }

    CachedEvaluation batchSearch(const chess::Position& position, int depth, int multiPV, bool skipCache,
                                 std::optional<BatchLockToken> token, BatchProgressHandler) override {
        int call = 0;
        {
            std::lock_guard lock(mutex_);
            call = searches_++;
            if (!token || token != owner_)
                ++unlockedSearches_;
            requests_.push_back({depth, multiPV, skipCache});
        }
        // Called with the mutex free: a hook may block here for long while the test reads the
        // counters.
        if (duringSearch)
            duringSearch(call);
        switch (call < int(script.size()) ? script[std::size_t(call)] : Step::ok) {
        case Step::ok:
            // The line's first value is ten times the call number, so call 3 gives 30 and a test
            // can tell which search an answer came from.
            return evaluation(position, {CachedLine{double(10 * call), std::nullopt, {}}});
        case Step::noLine:
            return evaluation(position, {});
        case Step::timedOut:
            throw EngineDriverException(EngineDriverError::batchSearchTimedOut);
        case Step::noResponse:
            throw EngineDriverException(EngineDriverError::noResponseStream);
        case Step::streamEnded:
            throw EngineDriverException(EngineDriverError::streamEndedEarly);
        case Step::illegal:
            throw EngineDriverException(EngineDriverError::illegalPosition);
        case Step::unexpected:
            throw std::runtime_error("unexpected");
        case Step::cancelled:
            throw CancelledError();
        }
        return {};
    }

    struct Request {
        int depth;
        int multiPV;
        bool skipCache;
    };
    int acquired() const { return read(acquired_); }
    int released() const { return read(released_); }
    int searches() const { return read(searches_); }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Every acquire matched by one release of the token it gave, and every
    // search made by the lock's holder.
    bool balanced() const {
        std::lock_guard lock(mutex_);
        return acquired_ == released_ && !owner_ && strayReleases_ == 0 && overlapping_ == 0 &&
               unlockedSearches_ == 0;
    }

  private:
    static CachedEvaluation evaluation(const chess::Position& position, std::vector<CachedLine> lines) {
        CachedEvaluation result;
        result.fenKey = EvaluationCacheKey::make(position);
        // Depth 13 and one line are reported whatever the search asked for; what was asked is
        // found in `requests()`.
        result.depth = 13;
        result.multiPV = 1;
        result.lines = std::move(lines);
        result.engineVersion = CachedEvaluation::currentEngineVersion;
        return result;
    }
    // Taken by reference so that the value is read after the lock is held; by value, the caller
    // would read it before.
    int read(const int& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }

    mutable std::mutex mutex_;
    std::optional<BatchLockToken> owner_;
    int acquireCalls_ = 0;
    int acquired_ = 0;
    int released_ = 0;
    int strayReleases_ = 0;
    int overlapping_ = 0;
    int searches_ = 0;
    int unlockedSearches_ = 0;
    std::vector<Request> requests_;
};

// A door a search waits at until the test opens it.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        // Counted before sleeping and never taken back, so the test can poll `waiting()` to learn
        // that a search has arrived.
        ++waiting_;
        changed_.notify_all();
        // The predicate covers both a spurious wake-up and a gate opened before anyone waits.
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// A cache that finds every position at depth 13, or none.
class TableCache : public EvaluationCaching {
  public:
    bool findsAll = true;

    std::future<std::optional<CachedEvaluation>> read(const chess::Position& position, int, int) override {
        {
            std::lock_guard lock(mutex_);
            ++reads_;
        }
        // Filled before its future is returned, so `get()` on it never blocks.
        std::promise<std::optional<CachedEvaluation>> answer;
        if (findsAll) {
            CachedEvaluation found;
            found.fenKey = EvaluationCacheKey::make(position);
            found.depth = 13;
            found.multiPV = 1;
            found.lines = {CachedLine{0.0, std::nullopt, {}}};
            answer.set_value(found);
        } else {
            answer.set_value(std::nullopt);
        }
        return answer.get_future();
    }
    std::future<void> write(CachedEvaluation) override {
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

  private:
    mutable std::mutex mutex_;
    int reads_ = 0;
};

// Posted work goes through Qt's event loop, as in the application.
struct QueuedMainThread {
    QueuedMainThread() {
        mainThreadPoster().install([](std::function<void()> fn) {
            // Queued even when posted from the main thread itself, so the work runs only when the
            // event loop turns.
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
    }
    ~QueuedMainThread() {
        // Runs what is already queued before the poster is removed, rather than leaving it for the
        // next test.
        QCoreApplication::processEvents();
        mainThreadPoster().reset();
    }
};

} // namespace corvane::test
