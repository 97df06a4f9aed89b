#pragma once

#include "chess/GameRecord.h"
#include "chess/Position.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/model/EngineLine.h"
#include "core/openings/ECOEntry.h"
#include "core/openings/TablebaseRecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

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

// One position to search deeper after an analysis: normally the position
// after the move at the index.
struct EnrichmentItem {
    chess::MoveIndex index;
    chess::Position position;
};

// What an analysis view model asks of its coordinator, from the main thread.
// Every operation returns at once; every handler runs later on the main
// thread. The view model holds its coordinator through this port so that
// tests can script a run.
class AnalysisCoordinating {
  public:
    enum class GameOutcome { finished, cancelled, failed };
    // `message` is the failure's French text.
    using GameDone = std::function<void(GameOutcome outcome, const QString& message)>;
    using LiveUpdate = std::function<void(const std::vector<EngineLine>& lines, int depth)>;
    using EnrichmentResult =
        std::function<void(const chess::MoveIndex& index, const std::vector<EngineLine>& lines, int depth)>;
    // The move's new result; none with `error` empty when the game has no
    // position there, none with the French text when the deepening failed.
    using DeepenDone =
        std::function<void(const std::optional<BatchMoveResult>& result, const QString& error)>;

    virtual ~AnalysisCoordinating() = default;

    // Starts the engine of the live searches; `done` runs once it is up.
    virtual void ensureEngineStarted(std::function<void()> done) = 0;
    // Replaces the live analysis and background enrichment in progress:
    // `onUpdate` gets each depth's lines (SAN), `onFinish` whether any came,
    // once the search ends for any reason.
    virtual void startLiveAnalysis(const chess::Position& position, int multiPV, std::optional<int> maxDepth,
                                   std::optional<QStringList> searchMoves, LiveUpdate onUpdate,
                                   std::function<void(bool received)> onFinish) = 0;
    // Ends the live analysis and the background enrichment, and the driver's
    // live work; `done` (may be empty) runs after.
    virtual void stopEnrichment(std::function<void()> done) = 0;
    // Stops the engine's search for the live analysis alone: its job ends and
    // its `onFinish` runs with the lines that came. Other work on the driver goes on.
    virtual void stopLiveAnalysis() = 0;
    // Analyses every main-line move of `game` at the batch depth; with
    // `forceRefresh` no stored evaluation of a new position is reused. `done`
    // runs exactly once, after every other callback of the run.
    virtual void analyzeGame(const chess::GameRecord& game, bool forceRefresh,
                             GameAnalysisCallbacks callbacks, GameDone done) = 0;
    // Makes a running analyzeGame end as cancelled at its next move.
    virtual void cancelBatch() = 0;
    // Searches each position deeper, in order, at the lowest priority, and
    // hands over each one's final lines; a live analysis drops the rest.
    virtual void startBackgroundEnrichment(std::vector<EnrichmentItem> items, EnrichmentResult onResult) = 0;
    // Analyses one move again at `depth` (20 when none), under the batch lock.
    virtual void deepenMove(const chess::MoveIndex& index, const chess::GameRecord& game,
                            std::optional<int> depth, double previousLoss, DeepenDone done) = 0;
    // Ends every operation for good and waits for its work to stop; later
    // operations do nothing. A final handler (a run's `done`, a live
    // analysis's `onFinish`) may still reach the main thread afterwards. A
    // port with no work of its own has nothing to end.
    virtual void shutdown() {}
};

// Which shared engine a model's coordinator runs on.
enum class AnalysisEngineRole { interactive, batch };

// A new coordinator over the role's shared driver, at the application's batch
// depth with the application's tablebase lookup.
std::shared_ptr<AnalysisCoordinating> makeAnalysisCoordinator(AnalysisEngineRole role);

} // namespace corvane
