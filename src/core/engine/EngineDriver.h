#pragma once

#include "chess/Position.h"
#include "concurrency/Channel.h"
#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"
#include "core/engine/EngineJob.h"
#include "core/engine/StockfishProcess.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/evaluation/EvaluationCaching.h"

#include <QUuid>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

// Whether batch analysis should leave the machine room (2 threads instead of
// 4). The application installs it at launch; without it the answer is no.
extern Hook<bool()> quietAnalysisHook;

// Why a batch operation of a driver failed. Callers show their own texts.
enum class EngineDriverError {
    notInBatchMode,
    notBatchLockOwner,
    batchLockDrainFailed,
    driverShutdown,
    noResponseStream,
    batchSearchTimedOut,
    streamEndedEarly,
    illegalPosition,
};

class EngineDriverException : public std::exception {
  public:
    explicit EngineDriverException(EngineDriverError error) : error_(error) {}
    EngineDriverError error() const { return error_; }
    const char* what() const noexcept override;

  private:
    EngineDriverError error_;
};

struct BatchLockToken {
    QUuid id;
    bool operator==(const BatchLockToken&) const = default;
};

// What a batch search reports while it runs. Lines come only when the depth
// reached 4 and passed the depth of the last report that carried lines.
struct BatchSearchProgress {
    int depth = 0;
    std::int64_t nodes = 0;
    std::int64_t timeMs = 0;
    std::optional<std::vector<CachedLine>> lines;
};

// Returning false asks the engine to stop; the search then ends with what it has.
using BatchProgressHandler = std::function<bool(const BatchSearchProgress&)>;

// The batch side of an engine: what runs over many positions under the
// exclusive lock needs, so that its callers can be tested on a scripted one.
// Every operation blocks its caller.
class BatchSearching {
  public:
    virtual ~BatchSearching() = default;
    // Waits in arrival order for the exclusive lock; throws EngineDriverException.
    virtual BatchLockToken acquireBatchLock() = 0;
    // A token that does not own the lock changes nothing.
    virtual void releaseBatchLock(const BatchLockToken& token) = 0;
    // Evaluates one position for the lock's holder, from the cache unless
    // `skipCache`; throws EngineDriverException or CancelledError.
    virtual CachedEvaluation batchSearch(const chess::Position& position, int depth, int multiPV,
                                         bool skipCache, std::optional<BatchLockToken> token,
                                         BatchProgressHandler onProgress = {}) = 0;
};

enum class DriverState { searching, stopping, idle, starting, batchLocked, shutdown };

// How long a driver waits at each step that has a limit. Tests pass short ones.
struct EngineDriverTimings {
    // For a started engine to complete its setup.
    std::chrono::milliseconds startWait{10000};
    // From a preemption's "stop" to the check that the search ended; the
    // third check restarts the engine.
    std::chrono::milliseconds stopCheckDelay{3000};
    // For a stopping search to end before the batch lock gives up.
    std::chrono::milliseconds drainWait{3000};
    // From a timed-out batch search's "stop" to stopping the engine.
    std::chrono::milliseconds watchdogGrace{3000};
};

// Shares one engine between prioritised live jobs, which stream their
// updates and never fail, and batch work under an exclusive lock, which
// searches one position at a time. Its state lives on its own executor; every
// wait on the engine, a sleep or a lock happens outside it, on the caller's
// thread or on the driver's worker, so other operations go on meanwhile.
//
// Public operations block their caller and must not be called from the
// driver's own threads.
class EngineDriver final : public BatchSearching {
  public:
    using UpdateStream = Channel<EngineJobUpdate>::Receiver;
    using Clock = std::chrono::steady_clock;

    EngineDriver(std::unique_ptr<StockfishProcess> process, std::shared_ptr<EvaluationCaching> cache,
                 int hashMB, std::chrono::milliseconds batchSearchTimeout, EngineDriverTimings timings = {});
    // Shuts down, ends every stream and stops the engine process.
    ~EngineDriver() override;
    EngineDriver(const EngineDriver&) = delete;
    EngineDriver& operator=(const EngineDriver&) = delete;

    int hashMB() const { return hashMB_; }
    StockfishProcess& process() { return *process_; }

    // Lifecycle.
    void ensureStarted();
    void restartEngine();
    void stopEngine();
    // The engine's process id (-1 without one) and whether it runs.
    std::pair<std::int32_t, bool> processStatus();
    void setThermalQuiet(bool quiet);
    void cancelLiveJobs();
    void shutdown();

    // Batch lock.
    BatchLockToken acquireBatchLock() override;
    void releaseBatchLock(const BatchLockToken& token) override;
    void enterBatchMode();
    void exitBatchMode();

    // Evaluates one position for the lock's holder; throws EngineDriverException.
    CachedEvaluation batchSearch(const chess::Position& position, int depth, int multiPV, bool skipCache,
                                 std::optional<BatchLockToken> token,
                                 BatchProgressHandler onProgress = {}) override;

    // Live jobs. Dropping the stream cancels the job.
    UpdateStream submit(EngineJob job);
    // Queues background evaluations that only feed the cache.
    void prefetch(const std::vector<chess::Position>& positions);

    static bool isSafeFEN(std::string_view fen);
    static std::string sanitizedFEN(std::string_view fen);

    // Read-outs of the driver's state, for supervision and tests.
    DriverState state();
    std::optional<QUuid> runningJobID();
    std::vector<QUuid> queuedJobIDs();
    std::optional<BatchLockToken> batchOwner();
    std::size_t batchWaiterCount();
    std::optional<int> batchThreads();
    bool thermalQuiet();

  private:
    struct Sink;
    struct Entry;
    template <class T> class OneShot;

    template <class F> auto onActor(F f);
    void spawn(SerialExecutor& executor, std::function<void()> fn);

    // Runs on the actor.
    void ensureWorker();
    void wakeWorker();
    void finishQueue();
    void enqueue(Entry entry);
    void preempt(Entry entry);
    void verifyStopped(const QUuid& id, int attempt);
    void cancel(const QUuid& id, bool byReader);
    int batchThreadRule() const;
    void scheduleStopCheck(const QUuid& id, int attempt);

    // Run off the actor.
    void ensureStarted(std::stop_token token);
    void beginStart();
    void endStart(); // on the actor
    void sendStartOptions();
    void drainLiveSearch();
    void admit(Entry entry);
    void workerLoop(std::stop_token token);
    void runJob(Entry entry, std::stop_token token);
    Sink makeSink(const QUuid& jobID, Channel<EngineJobUpdate>::Sender sender);

    std::unique_ptr<StockfishProcess> process_;
    const std::shared_ptr<EvaluationCaching> cache_;
    const int hashMB_;
    const std::chrono::milliseconds batchSearchTimeout_;
    const EngineDriverTimings timings_;

    struct Fields;
    std::unique_ptr<Fields> fields_; // touched only on the actor

    std::stop_source lifetime_; // requested when the driver goes away
    SerialExecutor tasks_{"driver-tasks"};
    SerialExecutor maintenance_{"driver-restarts"};
    std::shared_ptr<SerialExecutor> actor_;
};

} // namespace corvane
