#pragma once

#include "chess/GameRecord.h"
#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/analysis/FastEvalResult.h"
#include "core/engine/EngineDriver.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/gameanalysis/TablebasePrefetcher.h"
#include "core/openings/ECOEntry.h"
#include "core/openings/TablebaseRecords.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace corvane {

class ECODatabase;
class PolyglotBook;

// Analyses every main-line move of a game under the driver's batch lock, one
// BatchMoveResult per move. A stop (the host's or a failing engine) is an
// ordinary return with fewer results than moves; a cancellation throws
// CancelledError at the next move.
//
// The same object runs the live analysis and background enrichment of a game
// (the driver's job queue) and the deepening of one move (the batch lock).
//
// The blocking operations (analyzeGame with a stop token, deepenMove with a
// result) must not run on the main thread while a main-thread poster is
// installed, since the callbacks wait for it. The port's operations return
// at once and run their work on the coordinator's own executors, one for
// each kind of work; shutting down (or destroying) the coordinator stops
// that work and joins them. The driver must outlive the coordinator.
class AnalysisCoordinator final : public AnalysisCoordinating {
  public:
    // What the application passes.
    static constexpr int applicationBatchDepth = 15;
    static constexpr std::chrono::milliseconds tablebaseWaitBudget{2000};
    static constexpr int batchMultiPV = 3;
    // Positions with this many pieces or fewer, kings included, go to the tablebase.
    static constexpr int tablebasePieceLimit = 7;
    static constexpr int enrichmentDepth = 22;
    static constexpr int enrichmentMultiPV = 3;
    static constexpr int defaultDeepenDepth = 20;

    // An empty probe means no tablebase. Uses the application's opening book and table.
    AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe);
    // With a given book and table, either possibly absent.
    AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe,
                        std::shared_ptr<const PolyglotBook> openingBook, const ECODatabase* ecoDatabase);
    // Shuts down.
    ~AnalysisCoordinator() override;
    AnalysisCoordinator(const AnalysisCoordinator&) = delete;
    AnalysisCoordinator& operator=(const AnalysisCoordinator&) = delete;

    // Stops every run of the port and the search under way, waits for them to
    // end and refuses later work. Idempotent, and safe from one of its own jobs.
    void shutdown() override;

    EngineDriver& engineDriver() const { return driver_; }
    int batchDepth() const { return batchDepth_; }

    // `shouldContinue` is asked between steps and by every search (on the
    // driver's thread); false stops the run. `stop` cancels it.
    void analyzeGame(const chess::GameRecord& game, bool forceRefresh, std::function<bool()> shouldContinue,
                     const GameAnalysisCallbacks& callbacks, std::stop_token stop = {});

    // Makes the running analyzeGame throw CancelledError when its next move
    // begins. A later analyzeGame forgets it.
    void cancelBatch() override;

    // Analyses the move at `index` again, searching the positions before and
    // after it afresh; none when the game has no position there. Throws the
    // driver's and the classifier's errors.
    std::optional<BatchMoveResult> deepenMove(const chess::MoveIndex& index, const chess::GameRecord& game,
                                              std::optional<int> depth, double previousLoss);

    // The port.
    void ensureEngineStarted(std::function<void()> done) override;
    void startLiveAnalysis(const chess::Position& position, int multiPV, std::optional<int> maxDepth,
                           std::optional<QStringList> searchMoves, LiveUpdate onUpdate,
                           std::function<void(bool received)> onFinish) override;
    void stopEnrichment(std::function<void()> done) override;
    void stopLiveAnalysis() override;
    void analyzeGame(const chess::GameRecord& game, bool forceRefresh, GameAnalysisCallbacks callbacks,
                     GameDone done) override;
    void startBackgroundEnrichment(std::vector<EnrichmentItem> items, EnrichmentResult onResult) override;
    void deepenMove(const chess::MoveIndex& index, const chess::GameRecord& game, std::optional<int> depth,
                    double previousLoss, DeepenDone done) override;

    // The SAN of the main-line moves up to and including `index`; the whole
    // main line when `index` is not on it.
    static QStringList sanMovesThrough(const chess::MoveIndex& index, const chess::GameRecord& game);

    // The evaluation a tablebase verdict stands for, from the side to move.
    static FastEvalResult tablebaseEvaluation(const TablebaseResult& verdict);

    // The tablebase lookup of the application's coordinators. Launch installs
    // one; without it there is no tablebase.
    static Hook<std::optional<TablebaseResult>(const QString& fen, std::stop_token)>&
    applicationTablebaseLookup();

  private:
    void runBatch(const chess::GameRecord& game, bool forceRefresh,
                  const std::function<bool()>& shouldContinue, const BatchLockToken& token,
                  const GameAnalysisCallbacks& callbacks, std::stop_token stop);
    std::optional<BatchMoveResult> runDeepen(const chess::MoveIndex& index, const chess::GameRecord& game,
                                             int depth, const BatchLockToken& token, double previousLoss);

    enum class Lane { starts, live, enrichment, batch, deepen };
    static constexpr std::size_t laneCount = 5;
    // Queues the job on the lane's executor, made on first use; dropped after shutdown.
    void run(Lane lane, std::function<void()> job);

    EngineDriver& driver_;
    const int batchDepth_;
    std::shared_ptr<const PolyglotBook> openingBook_;
    const ECODatabase* ecoDatabase_ = nullptr;
    const TablebaseLookup tablebaseProbe_;
    std::atomic<bool> batchCancelRequested_ = false;

    // Stopping one ends its job's work.
    std::mutex tasksMutex_;
    std::stop_source enrichmentTask_;
    std::stop_source backgroundEnrichmentTask_;
    std::stop_source batchRun_;
    std::stop_source lifetime_; // requested by shutdown

    std::mutex lanesMutex_;
    std::array<std::unique_ptr<SerialExecutor>, laneCount> lanes_;
};

} // namespace corvane
