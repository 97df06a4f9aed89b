#pragma once

#include "chess/GameRecord.h"
#include "chess/Position.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/model/EngineLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// What an analysis view model asks of its coordinator. Every handler is
// called on the main thread, one at a time, and every operation returns at
// once. The view model holds it through this port so a run can be scripted.
class AnalysisCoordinating {
  public:
    struct GameHandlers {
        std::function<void(const chess::MoveIndex&, const BatchMoveResult&)> onMoveResult;
        std::function<void(double fraction)> onProgress;
        // White's win percentage of the starting position, then of each later point.
        std::function<void(double)> onInitialEval;
        std::function<void(double)> onEvalPoint;
    };
    enum class GameOutcome { finished, cancelled, failed };
    // `message` is the failure's French text.
    using GameDone = std::function<void(GameOutcome outcome, const QString& message)>;

    virtual ~AnalysisCoordinating() = default;

    // Starts the engine of the live searches; `done` runs once it is up.
    virtual void ensureEngineStarted(std::function<void()> done) = 0;
    // Replaces the previous search: `onUpdate` gets (lines, depth) for every
    // engine report, `onFinish` whether any report came, once the search ends.
    virtual void enrichPosition(const chess::Position& position, int multiPV, std::optional<int> maxDepth,
                                std::optional<QStringList> searchMoves,
                                std::function<void(const std::vector<EngineLine>&, int)> onUpdate,
                                std::function<void(bool received)> onFinish) = 0;
    // Ends the live search and drops the queued ones; `done` (may be empty) runs after.
    virtual void stopEnrichment(std::function<void()> done) = 0;
    // Analyses every main-line move of `game` at the batch depth; with
    // `force` no stored evaluation is reused. `done` runs exactly once.
    virtual void analyzeGame(const chess::GameRecord& game, bool force, GameHandlers handlers,
                             GameDone done) = 0;
    // Makes a running analyzeGame end as cancelled.
    virtual void requestBatchCancel() = 0;
    // Searches the positions deeper in the background, in order, only to
    // feed the evaluation cache; a live search drops the rest.
    virtual void enrichInBackground(const std::vector<chess::Position>& positions) = 0;
};

// Which shared engine a model's coordinator runs on.
enum class AnalysisEngineRole { interactive, batch };

// The coordinator of a new view model. Until the shared engine drivers and
// their coordinator exist this is a stand-in that never searches: live
// searches finish with nothing and a whole-game run fails.
std::shared_ptr<AnalysisCoordinating> makeAnalysisCoordinator(AnalysisEngineRole role);

} // namespace corvane
