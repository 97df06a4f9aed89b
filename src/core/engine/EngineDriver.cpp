/*
 * Drives one UCI engine process for two uses: prioritised live jobs that stream updates, and
 * blocking batch searches under an exclusive lock. The shared state sits in Fields and changes in
 * turns on the actor, while waits and engine reads run on the worker, a helper queue or the
 * caller's thread. A live job goes from submit through the cache lookup in admit to enqueue, where
 * workerLoop picks it up for runJob. A batch caller takes acquireBatchLock, then batchSearch, then
 * releaseBatchLock. Taking the lock ends live work, and live jobs are refused while it is held.
 */
#include "core/engine/EngineDriver.h"

#include "concurrency/DelayedJob.h"

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/engine/UCISafety.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/model/ChessUtilities.h"

#include "chess/Uci.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace corvane {

// batchThreadRule calls this on the actor, so a slow hook holds up the whole driver. True lowers
// batch searches from 4 threads to 2; an unset hook counts as false.
Hook<bool()> quietAnalysisHook;

using stockfish::EngineCommand;
using stockfish::EngineResponse;
using Kind = DiagnosticJournal::Kind;

namespace {

constexpr int defaultLiveDepth = 18;
// Depth asked of the cache for a live job without maxDepth, and the depth that prefetch searches
// to.
constexpr int cacheLookupDepth = 10;
constexpr int minimumCachedDepth = 6;
// Rounds drainLiveSearch makes before it gives up; an ordinary drain needs three.
constexpr int drainAttempts = 10;
constexpr std::int64_t progressEventIntervalNs = 5'000'000'000;

void journal(Kind kind, std::optional<QUuid> operation = std::nullopt,
             DiagnosticJournal::Metrics metrics = {}) {
    DiagnosticJournal::shared().record(kind, operation, metrics);
}

// The stages of a batch search's watchdog, as delayed jobs. Ending it cancels
// what is pending and waits for a stage already running, which uses the driver.
class Watchdog : public std::enable_shared_from_this<Watchdog> {
  public:
    // Does nothing after end(), so a stage that schedules its successor cannot revive an ended
    // watchdog. The job holds a shared pointer to the watchdog and so keeps it alive.
    void schedule(std::chrono::milliseconds delay, std::function<void()> stage) {
        std::lock_guard lock(mutex_);
        if (!ended_)
            job_ = DelayedJob::start(
                delay, [self = shared_from_this(), stage = std::move(stage)] { self->run(stage); });
    }
    // Once this returns, no stage is running and none will start, so the caller may read what the
    // stages wrote. Called from inside a stage, it would wait for that same stage forever.
    void end() {
        std::unique_lock lock(mutex_);
        ended_ = true;
        if (job_)
            job_->cancel();
        idle_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    void run(const std::function<void()>& stage) {
        {
            // A job that fired just before the cancel may get here after end() and must not run.
            // The lock is released before the stage starts, because the stage may call schedule,
            // which takes it again.
            std::lock_guard lock(mutex_);
            if (ended_)
                return;
            ++running_;
        }
        try {
            stage();
        } catch (...) {
            // The driver is going away.
        }
        // Reached after an exception too; if the count did not go back to 0, end() would never
        // return.
        std::lock_guard lock(mutex_);
        --running_;
        idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    bool ended_ = false;
    int running_ = 0;
    std::shared_ptr<DelayedJob> job_;
};

// Steady clock time, so a change of the wall clock cannot distort elapsed times. Only differences
// mean anything.
std::int64_t uptimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The latest line of each MultiPV index during one search.
class LineTable {
  public:
    struct Snapshot {
        std::optional<double> cp;
        std::optional<int> mate;
        QStringList movesLAN;
        int depth = 0;
    };

    // Lines without moves and bounded scores never enter; a shallower line
    // than the stored one is dropped.
    void take(const stockfish::EngineInfo& info) {
        if (!info.pv || info.pv->empty())
            return;
        // A bound says only that the true score lies above or below the value, so it cannot stand
        // as the line's evaluation.
        if (info.score && (info.score->lowerbound.value_or(false) || info.score->upperbound.value_or(false)))
            return;
        const int index = info.multipv ? int(*info.multipv) : 1;
        const int depth = info.depth ? int(*info.depth) : 0;
        auto found = lines_.find(index);
        // With depth 12 stored, a line of depth 11 is dropped while another of depth 12 replaces
        // it, so the later line of a depth wins.
        if (found != lines_.end() && found->second.depth > depth)
            return;
        Snapshot snapshot;
        if (info.score) {
            snapshot.cp = info.score->cp;
            if (info.score->mate)
                snapshot.mate = int(*info.score->mate);
        }
        for (const auto& move : *info.pv)
            snapshot.movesLAN.append(QString::fromStdString(move));
        snapshot.depth = depth;
        lines_[index] = std::move(snapshot);
    }

    bool empty() const { return lines_.empty(); }

    std::vector<CachedLine> cachedLines() const {
        std::vector<CachedLine> out;
        for (const auto& [index, s] : lines_)
            out.push_back(CachedLine{s.cp, s.mate, s.movesLAN});
        return out;
    }

    // SAN depends on the board, so position must be the one the search started from.
    std::vector<EngineLine> engineLines(const chess::Position& position) const {
        std::vector<EngineLine> out;
        for (const auto& [index, s] : lines_)
            out.push_back(EngineLine{ChessUtilities::sanLine(s.movesLAN, position), s.cp, s.mate});
        return out;
    }

    // The first move of each of the first `count` lines, in index order.
    QStringList firstMoves(int count) const {
        QStringList out;
        for (const auto& [index, s] : lines_) {
            if (out.size() >= count)
                break;
            if (!s.movesLAN.isEmpty())
                out.append(s.movesLAN.front());
        }
        return out;
    }

  private:
    std::map<int, Snapshot> lines_;
};

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

const char* EngineDriverException::what() const noexcept {
    switch (error_) {
    case EngineDriverError::notInBatchMode:
        return "notInBatchMode";
    case EngineDriverError::notBatchLockOwner:
        return "notBatchLockOwner";
    case EngineDriverError::batchLockDrainFailed:
        return "batchLockDrainFailed";
    case EngineDriverError::driverShutdown:
        return "driverShutdown";
    case EngineDriverError::noResponseStream:
        return "noResponseStream";
    case EngineDriverError::batchSearchTimedOut:
        return "batchSearchTimedOut";
    case EngineDriverError::streamEndedEarly:
        return "streamEndedEarly";
    case EngineDriverError::illegalPosition:
        return "illegalPosition";
    }
    return "EngineDriverError";
}

// ---------------------------------------------------------------------------
// Private types

// A value handed over once; waiting may be given up with a stop request.
template <class T> class EngineDriver::OneShot {
  public:
    // The first value wins. It may arrive before anyone waits, because the waits test value_ and
    // do not depend on catching the notification.
    void resume(T value) {
        std::lock_guard lock(mutex_);
        if (!value_)
            value_ = std::move(value);
        ready_.notify_all();
    }
    // Empty means that the token was stopped before a value came. With the default token only
    // resume() ends the wait, so whoever holds the waiter must resume it.
    std::optional<T> wait(std::stop_token token = {}) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, token, [&] { return value_.has_value(); });
        return value_;
    }
    std::optional<T> waitFor(std::chrono::milliseconds timeout, std::stop_token token = {}) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, token, timeout, [&] { return value_.has_value(); });
        return value_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::optional<T> value_;
};

// The producer side of a job's stream. Copies share one stream.
struct EngineDriver::Sink {
    Channel<EngineJobUpdate>::Sender sender;
    // Shared by the copies, so the worker sees that the actor has ended the stream and sends
    // nothing more, while it still reads the engine's output to the end.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    // Keeps the callback from makeSink registered as long as a copy of the sink lives. Empty for
    // prefetches.
    std::shared_ptr<void> readerWatch;

    void yield(EngineJobUpdate update) { sender.send(std::move(update)); }
    void finish() {
        // Set before the close, so the callback in makeSink can tell an end made here from a
        // reader that left. A job may be finished twice, for example by preempt and then by
        // runJob.
        finished->store(true);
        sender.close();
    }
};

struct EngineDriver::Entry {
    EngineJob job;
    Sink sink;
};

struct EngineDriver::Fields {
    bool batchSearchExpired = false;
    // Threads last set for batch work. Live jobs set 2 without noting it here, which is why
    // acquireBatchLock sends the option anew.
    std::optional<int> batchThreads;
    bool thermalQuiet = false;
    DriverState state = DriverState::idle; // changed only through setState
    std::optional<Entry> running;          // the payload of `searching`
    std::deque<Entry> liveQueue;
    std::shared_ptr<OneShot<bool>> idleWaiter;
    std::optional<std::jthread> workerTask;
    // Stopped workers, kept to be joined in the destructor.
    std::vector<std::jthread> retiredWorkers;
    bool startInProgress = false;
    // Set before the live search is drained, so it can be held while the state is not yet
    // batchLocked.
    std::optional<BatchLockToken> batchOwner;
    // True hands over the lock under the token listed here; false means try again, or find the
    // driver shut down.
    std::deque<std::pair<BatchLockToken, std::shared_ptr<OneShot<bool>>>> batchWaiters;
    std::optional<BatchLockToken> legacyBatchToken;

    std::vector<std::shared_ptr<OneShot<bool>>> startWaiters;    // resumed when a start ends
    std::vector<std::shared_ptr<OneShot<bool>>> stoppingWaiters; // resumed when `stopping` is left
    std::vector<std::shared_ptr<DelayedJob>> stopChecks;

    // A cancelled job no longer counts: `running` may still hold it, but the state is already
    // stopping.
    bool isRunning(const QUuid& id) const {
        return state == DriverState::searching && running && running->job.id == id;
    }
    void setState(DriverState next) {
        state = next;
        // Every way out of stopping wakes the drains, shutdown included; drainLiveSearch then
        // looks at the new state itself.
        if (next != DriverState::stopping)
            for (auto& waiter : std::exchange(stoppingWaiters, {}))
                waiter->resume(true);
    }
};

// Runs f as one turn on the actor and blocks until it is done; batchSearch relies on exceptions
// coming back through get(). Code already on the actor uses fields_ directly, since a blocking
// call from there would wait for its own queue.
template <class F> auto EngineDriver::onActor(F f) {
    return actor_->submit(std::move(f)).get();
}

void EngineDriver::spawn(SerialExecutor& executor, std::function<void()> fn) {
    executor.post([fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            // The driver is going away; nothing waits for this work.
        }
    });
}

// ---------------------------------------------------------------------------
// Construction and lifecycle

EngineDriver::EngineDriver(std::unique_ptr<StockfishProcess> process,
                           std::shared_ptr<EvaluationCaching> cache, int hashMB,
                           std::chrono::milliseconds batchSearchTimeout, EngineDriverTimings timings)
    : process_(std::move(process)), cache_(std::move(cache)), hashMB_(hashMB),
      batchSearchTimeout_(batchSearchTimeout), timings_(timings), fields_(std::make_unique<Fields>()),
      actor_(std::make_shared<SerialExecutor>("engine-driver")) {}

// The order matters. The stop request frees waits on lifetime_, shutdown() ends the queue and
// frees lock waiters, and stopping the engine ends the reads that workers sit in; only then can
// the joins finish. The actor goes down after the workers and both helper queues, because their
// last steps still call onActor.
EngineDriver::~EngineDriver() {
    lifetime_.request_stop();
    try {
        shutdown();
    } catch (...) {
    }
    std::vector<std::jthread> workers;
    try {
        // The threads are moved out to be joined on this thread. Joined on the actor, they could
        // wait for turns it was unable to give them.
        workers = onActor([this] {
            for (auto& check : fields_->stopChecks)
                check->cancel();
            std::vector<std::jthread> out = std::move(fields_->retiredWorkers);
            if (fields_->workerTask)
                out.push_back(std::move(*fields_->workerTask));
            fields_->workerTask.reset();
            return out;
        });
    } catch (...) {
    }
    // Ends the engine's stream and any write to an engine that stopped
    // reading, which a worker may be waiting on.
    process_->stop();
    for (auto& worker : workers)
        worker.request_stop();
    for (auto& worker : workers)
        if (worker.joinable())
            worker.join();
    tasks_.shutdown();
    maintenance_.shutdown();
    actor_->shutdown();
    // Streams still held by the state end here.
    fields_.reset();
    // A restart running on maintenance_ may have started the engine again after the first stop.
    process_->stop();
}

// Lets one start or restart run at a time. Returning means that the caller owns the start and must
// call endStart, or later callers wait until teardown.
void EngineDriver::beginStart() {
    for (;;) {
        // Either the start is ours, or the running one's end to wait for.
        auto waiter = onActor([this]() -> std::shared_ptr<OneShot<bool>> {
            if (!fields_->startInProgress) {
                fields_->startInProgress = true;
                return nullptr;
            }
            auto waiter = std::make_shared<OneShot<bool>>();
            fields_->startWaiters.push_back(waiter);
            return waiter;
        });
        if (!waiter)
            return;
        // Being woken does not grant the start: the waiters are resumed together and one of them
        // takes it, so the loop asks again.
        if (!waiter->wait(lifetime_.get_token()))
            throw EngineDriverException(EngineDriverError::driverShutdown);
    }
}

void EngineDriver::endStart() {
    fields_->startInProgress = false;
    for (auto& waiter : std::exchange(fields_->startWaiters, {}))
        waiter->resume(true);
}

// Threads and MultiPV are only starting values, as runJob and the batch calls set their own. The
// hash size is sent nowhere else here, so a new process needs this call.
void EngineDriver::sendStartOptions() {
    process_->setHash(hashMB_);
    process_->setThreads(4);
    process_->setMultiPV(3);
}

void EngineDriver::ensureStarted() {
    ensureStarted(lifetime_.get_token());
}

// An engine that is still down after the wait is only journalled, not reported to the caller, so
// runJob checks isRunning() itself.
void EngineDriver::ensureStarted(std::stop_token token) {
    beginStart();
    if (process_->isRunning()) {
        onActor([this] {
            ensureWorker();
            wakeWorker();
            endStart();
        });
        return;
    }
    onActor([this] { fields_->setState(DriverState::starting); });
    process_->start();
    process_->waitUntilReady(timings_.startWait, token);
    // Only a start that came up counts as one.
    journal(process_->isRunning() ? Kind::engineStarted : Kind::applicationError);
    sendStartOptions();
    onActor([this] {
        // The state may have moved on during the wait, for example to shutdown, and must not be
        // pulled back to idle.
        if (fields_->state == DriverState::starting)
            fields_->setState(DriverState::idle);
        ensureWorker();
        wakeWorker();
        endStart();
    });
}

// Replaces an engine that ignored its stop commands. It waits for the actor and the engine, so it
// must not run on the actor; verifyStopped puts it on maintenance_. The live streams end first, so
// no reader waits through the restart.
void EngineDriver::restartEngine() {
    beginStart();
    onActor([this] {
        if (fields_->state == DriverState::searching && fields_->running)
            fields_->running->sink.finish();
        finishQueue();
    });
    process_->stop();
    if (!process_->isRunning())
        process_->start();
    process_->waitUntilReady(timings_.startWait, lifetime_.get_token());
    sendStartOptions();
    onActor([this] {
        // The search died with the old process, so no bestmove will come to clear the state.
        fields_->setState(DriverState::idle);
        fields_->running.reset();
        wakeWorker();
        ensureWorker();
        endStart();
    });
}

// Leaves the queue alone: when the engine's stream ends, the worker takes the next job and runJob
// starts the engine again for it.
void EngineDriver::stopEngine() {
    onActor([this] {
        if (fields_->state == DriverState::searching && fields_->running)
            fields_->running->sink.finish();
    });
    process_->stop();
}

std::pair<std::int32_t, bool> EngineDriver::processStatus() {
    return {process_->processID(), process_->isRunning()};
}

// Takes effect at the next batchSearch or lock, not on a search already running. Live jobs use 2
// threads either way.
void EngineDriver::setThermalQuiet(bool quiet) {
    DiagnosticJournal::Metrics metrics;
    metrics.threads = quiet ? 2 : 4;
    journal(Kind::thermalChanged, std::nullopt, metrics);
    onActor([this, quiet] { fields_->thermalQuiet = quiet; });
}

// Queued background work ends too. The running job's reader is released at once, while the state
// stays stopping until runJob has read the bestmove.
void EngineDriver::cancelLiveJobs() {
    onActor([this] {
        if (fields_->state == DriverState::searching && fields_->running) {
            fields_->running->sink.finish();
            fields_->setState(DriverState::stopping);
            // Stops sent from the actor go out detached, since a write to an engine that no longer
            // reads could block every other turn.
            process_->sendDetached(EngineCommand::stop());
        }
        finishQueue();
    });
}

// Ends queued jobs and lock waiters but leaves the engine process to the destructor. The closing
// steps of runJob change the state only from searching or stopping, so they leave shutdown in
// place.
void EngineDriver::shutdown() {
    onActor([this] {
        auto& f = *fields_;
        f.setState(DriverState::shutdown);
        if (f.workerTask) {
            f.workerTask->request_stop();
            // Destroying the jthread here would join it on the actor while the worker may be
            // waiting for a turn there, so it is set aside.
            f.retiredWorkers.push_back(std::move(*f.workerTask));
            f.workerTask.reset();
        }
        wakeWorker();
        finishQueue();
        f.batchOwner.reset();
        f.legacyBatchToken.reset();
        auto waiters = std::move(f.batchWaiters);
        f.batchWaiters.clear();
        for (auto& [token, waiter] : waiters)
            waiter->resume(false);
    });
}

// Call on the actor. There is one current worker at most, which keeps live searches from
// overlapping.
void EngineDriver::ensureWorker() {
    if (fields_->workerTask)
        return;
    fields_->workerTask.emplace([this](std::stop_token token) {
        try {
            workerLoop(token);
        } catch (...) {
            // Only the driver's teardown gets here.
        }
    });
}

// With no waiter stored the worker is busy, and it looks at the queue again before it sleeps, so
// no wake is lost.
void EngineDriver::wakeWorker() {
    if (auto waiter = std::move(fields_->idleWaiter)) {
        fields_->idleWaiter.reset();
        waiter->resume(true);
    }
}

// Ends waiting jobs only; the running one has to be finished by the caller.
void EngineDriver::finishQueue() {
    for (auto& entry : fields_->liveQueue)
        entry.sink.finish();
    fields_->liveQueue.clear();
}

// Reads thermalQuiet, so call it on the actor. With that flag set the hook is not asked.
int EngineDriver::batchThreadRule() const {
    if (fields_->thermalQuiet)
        return 2;
    return quietAnalysisHook.callOr(false) ? 2 : 4;
}

bool EngineDriver::isSafeFEN(std::string_view fen) {
    return UCISafety::isValidFEN(fen);
}

std::string EngineDriver::sanitizedFEN(std::string_view fen) {
    return UCISafety::sanitizeFEN(fen);
}

DriverState EngineDriver::state() {
    return onActor([this] { return fields_->state; });
}

std::optional<QUuid> EngineDriver::runningJobID() {
    return onActor([this]() -> std::optional<QUuid> {
        if (fields_->state == DriverState::searching && fields_->running)
            return fields_->running->job.id;
        return std::nullopt;
    });
}

// Storage order, which is not the order of running: workerLoop picks by priority and, among
// equals, from the back.
std::vector<QUuid> EngineDriver::queuedJobIDs() {
    return onActor([this] {
        std::vector<QUuid> ids;
        for (const auto& entry : fields_->liveQueue)
            ids.push_back(entry.job.id);
        return ids;
    });
}

std::optional<BatchLockToken> EngineDriver::batchOwner() {
    return onActor([this] { return fields_->batchOwner; });
}

std::size_t EngineDriver::batchWaiterCount() {
    return onActor([this] { return fields_->batchWaiters.size(); });
}

std::optional<int> EngineDriver::batchThreads() {
    return onActor([this] { return fields_->batchThreads; });
}

bool EngineDriver::thermalQuiet() {
    return onActor([this] { return fields_->thermalQuiet; });
}

// ---------------------------------------------------------------------------
// Batch lock

BatchLockToken EngineDriver::acquireBatchLock() {
    // Starts the engine if needed, then blocks until the lock is this caller's. A lock found free
    // still needs the live search drained, whereas one handed over comes with the state already
    // batchLocked.
    ensureStarted();
    const BatchLockToken token{QUuid::createUuid()};

    // Either the lock is ours, or a waiter to suspend on.
    auto takeOrWait = [this, token]() -> std::shared_ptr<OneShot<bool>> {
        // Check and enrolment share one turn, so a release cannot fall between them. Ownership
        // makes enqueue refuse live jobs, so new submissions cannot refill the queue during the
        // drain.
        if (!fields_->batchOwner) {
            fields_->batchOwner = token;
            return nullptr;
        }
        auto waiter = std::make_shared<OneShot<bool>>();
        fields_->batchWaiters.emplace_back(token, waiter);
        return waiter;
    };
    auto waiter = onActor(takeOrWait);
    while (waiter) {
        // No token is passed, so a release, a failed drain or shutdown() has to resume the waiter.
        if (waiter->wait().value_or(false))
            return token; // handed over, already batch-locked
        const auto shut = onActor([this] { return fields_->state == DriverState::shutdown; });
        if (shut)
            throw EngineDriverException(EngineDriverError::driverShutdown);
        // Someone else may have taken the lock first, in which case this caller queues at the end
        // again.
        waiter = onActor(takeOrWait);
    }

    try {
        drainLiveSearch();
    } catch (...) {
        // The next waiter gets false, not the lock, because the live search is not drained yet and
        // it has to try that itself.
        onActor([this] {
            fields_->batchOwner.reset();
            if (!fields_->batchWaiters.empty()) {
                auto next = std::move(fields_->batchWaiters.front());
                fields_->batchWaiters.pop_front();
                next.second->resume(false);
            }
        });
        throw;
    }
    const int threads = onActor([this] {
        finishQueue();
        fields_->setState(DriverState::batchLocked);
        return batchThreadRule();
    });
    // Sent off the actor, as the write may block. The number is noted afterwards, so batchSearch
    // can skip the option while the rule stays the same.
    process_->setThreads(threads);
    onActor([this, threads] {
        fields_->batchThreads = threads;
        wakeWorker();
    });
    return token;
}

// Brings a running live search to an end. In the usual course round 1 finds searching, sends stop
// and moves to stopping; round 2 waits for that state to be left; round 3 finds idle and returns.
void EngineDriver::drainLiveSearch() {
    enum class Step { done, shutdown, next, stopping };
    for (int attempt = 0; attempt < drainAttempts; ++attempt) {
        std::shared_ptr<OneShot<bool>> stopped;
        const Step step = onActor([this, &stopped] {
            auto& f = *fields_;
            switch (f.state) {
            case DriverState::idle:
            case DriverState::starting:
            case DriverState::batchLocked:
                // No live search is under way in these states. A job the worker has just picked is
                // turned away in runJob, which checks batchOwner.
                return Step::done;
            case DriverState::shutdown:
                return Step::shutdown;
            case DriverState::searching:
                if (f.running)
                    f.running->sink.finish();
                f.setState(DriverState::stopping);
                process_->sendDetached(EngineCommand::stop());
                return Step::next;
            case DriverState::stopping:
                stopped = std::make_shared<OneShot<bool>>();
                // Registered in the turn that saw stopping, so the change to idle in runJob cannot
                // be missed.
                f.stoppingWaiters.push_back(stopped);
                return Step::stopping;
            }
            return Step::done;
        });
        if (step == Step::done)
            return;
        if (step == Step::shutdown)
            throw EngineDriverException(EngineDriverError::driverShutdown);
        if (step == Step::next)
            continue;
        // Empty after the time limit or at teardown; the stop request tells which error fits.
        if (!stopped->waitFor(timings_.drainWait, lifetime_.get_token()))
            throw EngineDriverException(lifetime_.stop_requested() ? EngineDriverError::driverShutdown
                                                                   : EngineDriverError::batchLockDrainFailed);
    }
    throw EngineDriverException(EngineDriverError::batchLockDrainFailed);
}

// Releasing twice, or with a token that is not the owner's, does nothing.
void EngineDriver::releaseBatchLock(const BatchLockToken& token) {
    onActor([this, token] {
        auto& f = *fields_;
        if (!f.batchOwner || *f.batchOwner != token)
            return;
        if (!f.batchWaiters.empty() && f.state == DriverState::batchLocked) {
            auto next = std::move(f.batchWaiters.front());
            f.batchWaiters.pop_front();
            // The state stays batchLocked throughout, so no live job can slip in between two batch
            // owners.
            f.batchOwner = next.first;
            next.second->resume(true);
            return;
        }
        // Without waiters, or when the state has changed under the lock, ownership is dropped. A
        // waiter then gets false and has to drain, or notice the shutdown, for itself.
        f.batchOwner.reset();
        if (!f.batchWaiters.empty()) {
            auto next = std::move(f.batchWaiters.front());
            f.batchWaiters.pop_front();
            next.second->resume(false);
        }
        if (f.state == DriverState::batchLocked) {
            f.setState(DriverState::idle);
            ensureWorker();
            wakeWorker();
        }
    });
}

// Failure is silent: no token is stored, so exitBatchMode has nothing to release, and batchSearch
// throws notInBatchMode unless another caller holds the lock.
void EngineDriver::enterBatchMode() {
    try {
        const auto token = acquireBatchLock();
        onActor([this, token] { fields_->legacyBatchToken = token; });
    } catch (const EngineDriverException&) {
    }
}

void EngineDriver::exitBatchMode() {
    // Taking the token out makes a second call do nothing.
    const auto token = onActor([this] { return std::exchange(fields_->legacyBatchToken, std::nullopt); });
    if (token)
        releaseBatchLock(*token);
}

// ---------------------------------------------------------------------------
// Batch search

CachedEvaluation EngineDriver::batchSearch(const chess::Position& position, int depth, int multiPV,
                                           bool skipCache, std::optional<BatchLockToken> token,
                                           BatchProgressHandler onProgress) {
    // Without a token the call is accepted as long as someone holds the lock; with one it has to
    // match the owner. This is checked once, so the caller must keep the lock until the search
    // returns.
    const auto owner = onActor([this, token]() -> std::optional<BatchLockToken> {
        const auto& f = *fields_;
        if (f.state != DriverState::batchLocked || !f.batchOwner)
            throw EngineDriverException(EngineDriverError::notInBatchMode);
        if (token && *token != *f.batchOwner)
            throw EngineDriverException(EngineDriverError::notBatchLockOwner);
        return f.batchOwner;
    });
    // The lock's id serves as the operation, which ties together the journal events of the
    // positions searched under one lock.
    const QUuid operation = owner->id;

    if (!skipCache && cache_) {
        if (auto hit = cache_->read(position, depth, multiPV).get())
            return *hit;
    }
    const std::string fen = position.fen();
    if (!UCISafety::isValidFEN(fen))
        throw EngineDriverException(EngineDriverError::illegalPosition);

    const std::int64_t startNs = uptimeNs();
    {
        DiagnosticJournal::Metrics metrics;
        metrics.depth = depth;
        metrics.multiPV = multiPV;
        journal(Kind::positionStarted, operation, metrics);
    }
    // After setThermalQuiet(true) between two positions the rule gives 2 while batchThreads is 4,
    // so 2 is sent; for the following position both are 2 and nothing is sent.
    const auto threads = onActor([this]() -> std::optional<int> {
        const int n = batchThreadRule();
        if (fields_->batchThreads == n)
            return std::nullopt;
        return n;
    });
    if (threads) {
        process_->setThreads(*threads);
        onActor([this, n = *threads] { fields_->batchThreads = n; });
    }
    process_->setMultiPV(multiPV);
    process_->newGame();
    process_->setPosition(UCISafety::sanitizeFEN(fen));
    process_->go(depth);

    auto stream = process_->responses();
    if (!stream)
        throw EngineDriverException(EngineDriverError::noResponseStream);
    // Must come before the watchdog starts, or a timeout left from the previous position would
    // fail this one.
    onActor([this] { fields_->batchSearchExpired = false; });

    auto elapsedMs = [startNs] { return (uptimeNs() - startNs) / 1'000'000; };
    // After the timeout "stop"; after the grace the engine itself.
    auto watchdog = std::make_shared<Watchdog>();
    watchdog->schedule(batchSearchTimeout_, [this, watchdog, operation, depth, multiPV, elapsedMs] {
        // Raised before the stop is sent, so the bestmove that answers it already counts as late.
        // If the engine ignores the stop, ending the process ends the stream and with it the loop
        // below.
        onActor([this] { fields_->batchSearchExpired = true; });
        DiagnosticJournal::Metrics metrics;
        metrics.depth = depth;
        metrics.multiPV = multiPV;
        metrics.elapsedMs = elapsedMs();
        journal(Kind::positionTimedOut, operation, metrics);
        process_->sendStop();
        watchdog->schedule(timings_.watchdogGrace, [this, operation] {
            process_->stop();
            journal(Kind::engineStopped, operation);
        });
    });
    // Also on the way out through an exception.
    struct EndOnExit {
        std::shared_ptr<Watchdog> watchdog;
        ~EndOnExit() { watchdog->end(); }
    } endOnExit{watchdog};
    auto endWatchdog = [&] {
        // end() waits for a stage under way, so the flag read next can no longer change.
        watchdog->end();
        return onActor([this] { return fields_->batchSearchExpired; });
    };

    LineTable table;
    int lastDepth = 0;
    std::int64_t nodes = 0;
    std::int64_t timeMs = 0;
    int linesReportedAt = 0;
    std::int64_t lastProgressEventNs = startNs;
    bool reporting = bool(onProgress);

    while (auto response = stream->receive()) {
        if (const auto* info = response->get<EngineResponse::Info>()) {
            if (info->depth)
                lastDepth = int(*info->depth);
            if (info->nodes)
                nodes = *info->nodes;
            if (info->time)
                timeMs = *info->time;
            // lastDepth has already advanced even when the table refuses the line, so the stored
            // lines may be shallower than the depth reported with them.
            table.take(*info);
            const std::int64_t now = uptimeNs();
            if (now - lastProgressEventNs >= progressEventIntervalNs) {
                lastProgressEventNs = now;
                DiagnosticJournal::Metrics metrics;
                metrics.depth = lastDepth;
                metrics.multiPV = multiPV;
                metrics.elapsedMs = (now - startNs) / 1'000'000;
                metrics.nodes = nodes;
                journal(Kind::positionProgress, operation, metrics);
            }
            if (reporting) {
                BatchSearchProgress progress{lastDepth, nodes, timeMs, std::nullopt};
                // Depths 3, 4, 4, 5 attach lines at the first 4 and at the 5; the other reports
                // carry only the numbers.
                if (lastDepth >= 4 && lastDepth > linesReportedAt) {
                    progress.lines = table.cachedLines();
                    linesReportedAt = lastDepth;
                }
                // A false return ends the search early but not as an error: the loop reads on to
                // the bestmove, and what was reached by then is returned and cached.
                if (!onProgress(progress)) {
                    reporting = false;
                    process_->sendStop();
                }
            }
            continue;
        }
        if (!response->is<EngineResponse::BestMove>())
            continue;
        // After a timeout the bestmove is not a result: the partial lines are neither returned nor
        // cached.
        if (endWatchdog())
            throw EngineDriverException(EngineDriverError::batchSearchTimedOut);
        CachedEvaluation result;
        result.fenKey = EvaluationCacheKey::make(position);
        result.depth = lastDepth;
        result.multiPV = multiPV;
        result.lines = table.cachedLines();
        result.timestamp = CachedEvaluation::now();
        result.engineVersion = CachedEvaluation::currentEngineVersion;
        DiagnosticJournal::Metrics metrics;
        metrics.depth = lastDepth;
        metrics.multiPV = multiPV;
        metrics.elapsedMs = elapsedMs();
        metrics.nodes = nodes;
        journal(Kind::positionCompleted, operation, metrics);
        if (cache_)
            cache_->write(result).wait();
        return result;
    }
    // The stream ended without a bestmove. If the watchdog stopped the process, it has journalled
    // that already; any other end is journalled below.
    if (endWatchdog())
        throw EngineDriverException(EngineDriverError::batchSearchTimedOut);
    journal(Kind::engineStreamEnded, operation);
    throw EngineDriverException(EngineDriverError::streamEndedEarly);
}

// ---------------------------------------------------------------------------
// Live jobs

EngineDriver::Sink EngineDriver::makeSink(const QUuid& jobID, Channel<EngineJobUpdate>::Sender sender) {
    Sink sink;
    sink.sender = std::move(sender);
    std::weak_ptr<SerialExecutor> actor = actor_;
    auto finished = sink.finished;
    std::function<void()> onGone = [this, actor, finished, jobID] {
        // Read now and not in the posted task, since a finish() in between would hide that the
        // reader left first.
        const bool byReader = !finished->load();
        if (auto executor = actor.lock())
            executor->post([this, jobID, byReader] { cancel(jobID, byReader); });
    };
    sink.readerWatch = std::make_shared<std::stop_callback<std::function<void()>>>(
        sink.sender.cancellationToken(), std::move(onGone));
    return sink;
}

// Returns the receiver at once; the cache lookup waits on tasks_, off the caller's thread.
EngineDriver::UpdateStream EngineDriver::submit(EngineJob job) {
    auto channel = Channel<EngineJobUpdate>::make();
    Sink sink = makeSink(job.id, std::move(channel.sender));
    Entry entry{std::move(job), std::move(sink)};
    spawn(tasks_, [this, entry = std::move(entry)]() mutable { admit(std::move(entry)); });
    return std::move(channel.receiver);
}

void EngineDriver::admit(Entry entry) {
    const auto& job = entry.job;
    // A search limited to certain moves says nothing about the whole position, so it skips the
    // cache here and is not stored by runJob.
    if (!job.searchmoves && cache_) {
        const auto hit =
            cache_->read(job.position, job.maxDepth.value_or(cacheLookupDepth), job.multiPV).get();
        if (hit) {
            EngineJobUpdate update;
            update.jobID = job.id;
            update.depth = hit->depth;
            for (const auto& line : hit->lines)
                update.lines.push_back(EngineLine{ChessUtilities::sanLine(line.movesLAN, job.position),
                                                  line.evalCentipawns, line.evalMate});
            update.isFinal = true;
            entry.sink.yield(std::move(update));
            entry.sink.finish();
            return;
        }
    }
    onActor([this, entry = std::move(entry)]() mutable { enqueue(std::move(entry)); });
}

// Call on the actor. One turn decides whether the job is refused, queued or takes over from the
// running search; a refused job's stream is ended so that its reader does not wait.
void EngineDriver::enqueue(Entry entry) {
    auto& f = *fields_;
    const auto priority = entry.job.priority;
    // A job of these two priorities clears queued background jobs and queued jobs of its own
    // priority, so only the newest stays. A running one is left to the switch below.
    if (priority == EngineJobPriority::coach || priority == EngineJobPriority::currentPV) {
        auto dropWhere = [&](auto predicate) {
            for (auto it = f.liveQueue.begin(); it != f.liveQueue.end();) {
                if (predicate(it->job.priority)) {
                    it->sink.finish();
                    it = f.liveQueue.erase(it);
                } else {
                    ++it;
                }
            }
        };
        dropWhere([](EngineJobPriority p) { return p == EngineJobPriority::background; });
        dropWhere([priority](EngineJobPriority p) { return p == priority; });
    }
    // Checked apart from the state, because the owner is set while the live search is still
    // draining.
    if (f.batchOwner) {
        entry.sink.finish();
        return;
    }
    switch (f.state) {
    case DriverState::searching:
        // Equal counts as higher, so a new job replaces a running one of its own priority.
        if (f.running && rawValue(priority) >= rawValue(f.running->job.priority)) {
            preempt(std::move(entry));
        } else {
            // No wake is needed: the worker is inside runJob and looks at the queue when it
            // returns.
            f.liveQueue.push_back(std::move(entry));
        }
        return;
    case DriverState::stopping:
    case DriverState::idle:
    case DriverState::starting:
        f.liveQueue.push_back(std::move(entry));
        ensureWorker();
        wakeWorker();
        return;
    case DriverState::batchLocked:
    case DriverState::shutdown:
        entry.sink.finish();
        return;
    }
}

// The state stays searching until the engine answers the stop, which is what verifyStopped tests
// by id. The old job is read to its bestmove and may still be cached.
void EngineDriver::preempt(Entry entry) {
    auto& f = *fields_;
    f.running->sink.finish();
    const QUuid preempted = f.running->job.id;
    f.liveQueue.push_front(std::move(entry));
    process_->sendDetached(EngineCommand::stop());
    scheduleStopCheck(preempted, 1);
}

void EngineDriver::scheduleStopCheck(const QUuid& id, int attempt) {
    std::weak_ptr<SerialExecutor> actor = actor_;
    auto& checks = fields_->stopChecks;
    // Checks that are no longer pending are dropped so the list does not grow; the rest stay
    // listed for the destructor to cancel.
    std::erase_if(checks, [](const auto& check) { return !check->isPending(); });
    checks.push_back(DelayedJob::start(timings_.stopCheckDelay, [this, actor, id, attempt] {
        if (auto executor = actor.lock())
            executor->post([this, id, attempt] { verifyStopped(id, attempt); });
    }));
}

// If the engine ignores every stop, preempt has sent the first, attempts 1 and 2 send one more
// each, and attempt 3 asks for a restart, three stopCheckDelay periods after the preemption.
void EngineDriver::verifyStopped(const QUuid& id, int attempt) {
    if (!fields_->isRunning(id))
        return;
    if (attempt < 3) {
        process_->sendDetached(EngineCommand::stop());
        scheduleStopCheck(id, attempt + 1);
        return;
    }
    spawn(maintenance_, [this] { restartEngine(); });
}

// A queued job is removed whoever ended its stream. A running one is stopped only when its reader
// left; after an end made by the driver the search is not stopped from here.
void EngineDriver::cancel(const QUuid& id, bool byReader) {
    auto& f = *fields_;
    for (auto it = f.liveQueue.begin(); it != f.liveQueue.end(); ++it) {
        if (it->job.id == id) {
            it->sink.finish();
            f.liveQueue.erase(it);
            return;
        }
    }
    if (byReader && f.isRunning(id)) {
        f.setState(DriverState::stopping);
        process_->sendDetached(EngineCommand::stop());
    }
}

// runJob sends this to tasks_, where it may wait for the cache without holding up the worker.
void EngineDriver::prefetch(const std::vector<chess::Position>& positions) {
    for (const auto& position : positions) {
        if (cache_ && cache_->read(position, cacheLookupDepth, 3).get())
            continue;
        const std::string fen = position.fen();
        onActor([this, &position, &fen] {
            for (const auto& entry : fields_->liveQueue)
                if (entry.job.priority == EngineJobPriority::background && entry.job.position.fen() == fen)
                    return;
            EngineJob job{QUuid::createUuid(), EngineJobPriority::background, position, 3, cacheLookupDepth,
                          std::nullopt};
            // Nobody reads a prefetch: its result only feeds the cache.
            auto channel = Channel<EngineJobUpdate>::make();
            // Built without makeSink, whose watch would take the unread receiver, gone at the end
            // of this turn, for a reader that left and cancel the job.
            Sink sink;
            sink.sender = std::move(channel.sender);
            enqueue(Entry{std::move(job), std::move(sink)});
        });
    }
}

// ---------------------------------------------------------------------------
// Worker

void EngineDriver::workerLoop(std::stop_token token) {
    while (!token.stop_requested()) {
        std::shared_ptr<OneShot<bool>> waiter;
        auto picked = onActor([this, &waiter]() -> std::optional<Entry> {
            auto& f = *fields_;
            if (f.state == DriverState::idle && !f.liveQueue.empty()) {
                // Highest priority; among equals the one nearest the end.
                auto best = f.liveQueue.begin();
                // Raw priorities 1, 3, 1 in the queue run as second, last, first, because >= lets
                // a later equal replace the choice.
                for (auto it = f.liveQueue.begin(); it != f.liveQueue.end(); ++it)
                    if (rawValue(it->job.priority) >= rawValue(best->job.priority))
                        best = it;
                Entry entry = std::move(*best);
                f.liveQueue.erase(best);
                return entry;
            }
            // Stored in the same turn that found nothing to do, so a job enqueued right after
            // finds a waiter to wake.
            waiter = std::make_shared<OneShot<bool>>();
            f.idleWaiter = waiter;
            return std::nullopt;
        });
        if (picked)
            runJob(std::move(*picked), token);
        else
            waiter->wait(token);
    }
}

// Takes one picked job from the last checks to its bestmove and then returns the state to idle.
// Once reading has begun, the bestmove, the end of the stream and the stop token are the ways out,
// and the sink is finished on each.
void EngineDriver::runJob(Entry entry, std::stop_token token) {
    const EngineJob job = entry.job;
    if (!process_->isRunning()) {
        // The job goes back to the front before the start, so cancel() can find it meanwhile and
        // the next round of workerLoop can pick it again.
        onActor([this, entry]() mutable { fields_->liveQueue.push_front(std::move(entry)); });
        ensureStarted(token);
        if (!process_->isRunning()) {
            // Retrying would wait 10 s per attempt forever: end the queued
            // jobs; the next submission tries a start again.
            journal(Kind::engineStreamEnded, job.id);
            onActor([this] { finishQueue(); });
        }
        return;
    }
    const std::string fen = job.position.fen();
    const bool go = onActor([this, &entry, &fen] {
        auto& f = *fields_;
        // Checked again because a batch lock or a shutdown may have come since the job was picked.
        // Moving to searching in the same turn means that a drain sees either no search or one it
        // can stop.
        if (!UCISafety::isValidFEN(fen) || f.batchOwner || f.state == DriverState::batchLocked ||
            f.state == DriverState::shutdown) {
            entry.sink.finish();
            return false;
        }
        f.setState(DriverState::searching);
        f.running = entry;
        return true;
    });
    if (!go)
        return;

    // The stream of the process the commands go to: should it be replaced
    // meanwhile, this run ends with the old stream and never reads the new one.
    auto stream = process_->responses();
    process_->setMultiPV(job.multiPV);
    process_->setPosition(UCISafety::sanitizeFEN(fen));
    process_->setThreads(2);
    std::optional<std::vector<std::string>> searchmoves;
    if (job.searchmoves)
        searchmoves = toStrings(*job.searchmoves);
    // If the process was replaced during the commands above, no search is started, since its
    // output would go to a stream that is not read here.
    if (stream && process_->responses() == stream)
        process_->go(job.maxDepth.value_or(defaultLiveDepth), searchmoves);
    if (!stream) {
        entry.sink.finish();
        onActor([this] {
            fields_->setState(DriverState::idle);
            fields_->running.reset();
        });
        return;
    }

    LineTable table;
    int lastDepth = 0;
    int lastEmittedDepth = 0;
    // The loop reads on after the sink is finished: the bestmove of a stopped search has to be
    // taken from the stream, or the next job would mistake it for its own.
    while (auto response = stream->receive(token)) {
        if (const auto* info = response->get<EngineResponse::Info>()) {
            if (info->depth)
                lastDepth = int(*info->depth);
            table.take(*info);
            // With usable lines at depths 3, 4, 4, 5 the reader gets two updates, at the first 4
            // and at the 5.
            if (lastDepth >= 4 && lastDepth > lastEmittedDepth && !table.empty() &&
                !entry.sink.finished->load()) {
                entry.sink.yield(EngineJobUpdate{job.id, lastDepth, table.engineLines(job.position), false});
                lastEmittedDepth = lastDepth;
            }
            continue;
        }
        if (!response->is<EngineResponse::BestMove>())
            continue;

        // A stopped search counts too once it got to depth 6, since the record carries the depth
        // reached and not the one asked for.
        const bool complete = !job.searchmoves && lastDepth >= minimumCachedDepth;
        if (complete && cache_) {
            CachedEvaluation record;
            record.fenKey = EvaluationCacheKey::make(job.position);
            record.depth = lastDepth;
            record.multiPV = job.multiPV;
            record.lines = table.cachedLines();
            record.timestamp = CachedEvaluation::now();
            record.engineVersion = CachedEvaluation::currentEngineVersion;
            cache_->write(std::move(record));
        }
        // A preempted or cancelled job gets no final update.
        if (!entry.sink.finished->load())
            entry.sink.yield(EngineJobUpdate{job.id, lastDepth, table.engineLines(job.position), true});
        entry.sink.finish();

        std::vector<chess::Position> followUps;
        // Background results start no follow-ups, or each prefetch would lead to further ones
        // without end.
        if (complete && job.priority != EngineJobPriority::background) {
            for (const auto& move : table.firstMoves(3)) {
                if (auto parsed = chess::parseUci(job.position, move.toStdString()))
                    followUps.push_back(job.position.after(*parsed));
            }
        }
        onActor([this, &job, &followUps] {
            auto& f = *fields_;
            // A cancelled job takes the second branch: no prefetch, and setState wakes a waiting
            // drain. In other states, such as shutdown, nothing is touched.
            if (f.isRunning(job.id)) {
                if (!followUps.empty())
                    spawn(tasks_, [this, followUps] { prefetch(followUps); });
                f.setState(DriverState::idle);
                f.running.reset();
                wakeWorker();
            } else if (f.state == DriverState::stopping) {
                f.setState(DriverState::idle);
                f.running.reset();
            }
        });
        return;
    }
    // No bestmove came, so nothing is cached and the stream ends without a final update. The
    // worker itself runs this and looks at the queue next, so no wake is needed.
    entry.sink.finish();
    onActor([this, &job] {
        auto& f = *fields_;
        if (f.isRunning(job.id) || f.state == DriverState::stopping) {
            f.setState(DriverState::idle);
            f.running.reset();
        }
    });
}

} // namespace corvane
