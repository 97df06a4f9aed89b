#pragma once

#include "chess/GameRecord.h"
#include "concurrency/Hook.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/analysis/FastEvalResult.h"
#include "core/engine/EngineDriver.h"
#include "core/gameanalysis/TablebasePrefetcher.h"
#include "core/openings/ECOEntry.h"
#include "core/openings/TablebaseRecords.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace corvane {

class ECODatabase;
class PolyglotBook;

// What a whole-game run reports, each call on the main thread, one at a time;
// the run waits for each before it goes on. Any may be empty.
struct GameAnalysisCallbacks {
    std::function<void(const chess::MoveIndex&, const BatchMoveResult&)> onMoveResult;
    // Fraction of the main line done, after each analysed move.
    std::function<void(double)> onProgress;
    // White's win percentage of the starting position, once, before the first move.
    std::function<void(double)> onInitialWinPercent;
    // The verdict for the position after that move, before its result.
    std::function<void(const chess::MoveIndex&, const TablebaseResult&)> onTablebaseResult;
    // A move whose position the game lacks: the last win percentage again,
    // so the history keeps one point per move.
    std::function<void(double)> onSkippedMove;
    // Once, when the run ends without an error (also after an early stop).
    std::function<void(const std::optional<ECOEntry>&)> onOpening;
};

// Analyses every main-line move of a game under the driver's batch lock, one
// BatchMoveResult per move. A stop (the host's or a failing engine) is an
// ordinary return with fewer results than moves; a cancellation throws
// CancelledError at the next move.
//
// analyzeGame blocks its caller, which must not be the main thread while a
// main-thread poster is installed, since the callbacks wait for it.
class AnalysisCoordinator {
  public:
    // What the application passes.
    static constexpr int applicationBatchDepth = 15;
    static constexpr std::chrono::milliseconds tablebaseWaitBudget{2000};
    static constexpr int batchMultiPV = 3;
    // Positions with this many pieces or fewer, kings included, go to the tablebase.
    static constexpr int tablebasePieceLimit = 7;

    // An empty probe means no tablebase. Uses the application's opening book and table.
    AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe);
    // With a given book and table, either possibly absent.
    AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe,
                        std::shared_ptr<const PolyglotBook> openingBook, const ECODatabase* ecoDatabase);
    virtual ~AnalysisCoordinator();
    AnalysisCoordinator(const AnalysisCoordinator&) = delete;
    AnalysisCoordinator& operator=(const AnalysisCoordinator&) = delete;

    EngineDriver& engineDriver() const { return driver_; }
    int batchDepth() const { return batchDepth_; }

    // `shouldContinue` is asked between steps and by every search (on the
    // driver's thread); false stops the run. `stop` cancels it.
    void analyzeGame(const chess::GameRecord& game, bool forceRefresh, std::function<bool()> shouldContinue,
                     const GameAnalysisCallbacks& callbacks, std::stop_token stop = {});

    // Makes the running analyzeGame throw CancelledError when its next move
    // begins. A later analyzeGame forgets it.
    void cancelBatch() { batchCancelRequested_ = true; }

    // The SAN of the main-line moves up to and including `index`; the whole
    // main line when `index` is not on it.
    static QStringList sanMovesThrough(const chess::MoveIndex& index, const chess::GameRecord& game);

    // The evaluation a tablebase verdict stands for, from the side to move.
    static FastEvalResult tablebaseEvaluation(const TablebaseResult& verdict);

    // The tablebase lookup of the application's coordinators. Launch installs
    // one; without it there is no tablebase.
    static Hook<std::optional<TablebaseResult>(const QString& fen, std::stop_token)>& applicationTablebaseLookup();
    // The process-wide coordinator, over the batch driver at the application's depth.
    static AnalysisCoordinator& shared();
    // A new coordinator over the interactive driver, as each open game gets.
    static std::unique_ptr<AnalysisCoordinator> makeForGame();

  private:
    void runBatch(const chess::GameRecord& game, bool forceRefresh, const std::function<bool()>& shouldContinue,
                  const BatchLockToken& token, const GameAnalysisCallbacks& callbacks, std::stop_token stop);

    EngineDriver& driver_;
    const int batchDepth_;
    std::shared_ptr<const PolyglotBook> openingBook_;
    const ECODatabase* ecoDatabase_ = nullptr;
    const TablebaseLookup tablebaseProbe_;
    std::atomic<bool> batchCancelRequested_ = false;
};

} // namespace corvane
