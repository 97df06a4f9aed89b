/*
 * Searches chess positions on an engine driver, away from the main thread, and turns the results
 * into move verdicts, live lines and deepened moves. The public operations post a job to one of
 * five lanes, serial executors that run side by side, and the job's callbacks go back to the main
 * thread. A whole-game run waits for its callbacks one by one, while final handlers are only
 * queued. Whole-game runs and single-move deepening hold the driver's batch lock and pass its
 * token to their searches. Stop sources guarded by tasksMutex_ end the work, and shutdown first
 * requests every stop, then joins the lanes.
 */
#include "core/gameanalysis/AnalysisCoordinator.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysis/BatchMoveAnalyzer.h"
#include "core/analysis/ChessComClassifier.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/positions/PositionalSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <bit>
#include <condition_variable>
#include <exception>

namespace corvane {

namespace {

// Without an application object there is no main thread to compare with, so the answer is false.
bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Hands fn to the main thread. Without a poster it goes through the
// application's event queue: never a call on the worker, where the models it
// reaches are not safe to touch.
void toMain(std::function<void()> fn) {
    // An installed poster takes precedence over the application's event queue.
    if (mainThreadPoster().installed()) {
        postToMainThread(std::move(fn));
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    } else {
        fn(); // no application, so no main thread to wait for
    }
}

// Runs a callback on the main thread and waits for it; a stopped run stops
// waiting, and the callback still runs later on what it owns.
void callOnMain(std::function<void()> fn, const std::stop_token& stop) {
    // A caller already on the main thread runs the callback directly. Queueing it and waiting
    // would block the very thread that has to run it.
    if (onMainThread()) {
        fn();
        return;
    }
    // Checked before queueing, so a run that is already stopped hands nothing more to the main
    // thread.
    if (stop.stop_requested())
        throw CancelledError();
    struct Call {
        std::mutex mutex;
        std::condition_variable_any done;
        bool finished = false;
        std::exception_ptr error;
    };
    // Shared by the waiter and the queued function, because a stopped waiter leaves early and the
    // function still writes its outcome here afterwards.
    auto call = std::make_shared<Call>();
    toMain([fn = std::move(fn), call] {
        std::exception_ptr error;
        // A callback's exception must not escape into the main thread's event loop. It is kept and
        // thrown again on the waiting worker.
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(call->mutex);
        call->finished = true;
        call->error = error;
        call->done.notify_all();
    });
    std::unique_lock lock(call->mutex);
    // The wait returns the predicate's value, so it is false only when a stop came before the
    // callback finished. A callback that finished just as the stop arrived counts as done.
    if (!call->done.wait(lock, stop, [&] { return call->finished; }))
        throw CancelledError();
    if (call->error)
        std::rethrow_exception(call->error);
}

// The callback and its arguments are captured by value, since the call may run after the waiting
// run has given up and its locals are gone. An empty callback costs no trip to the main thread.
template <class F, class... Args> void report(const F& callback, const std::stop_token& stop, Args... args) {
    if (callback)
        callOnMain([callback, args...] { callback(args...); }, stop);
}

int pieceCount(const chess::Position& position) {
    return std::popcount(position.occupied());
}

enum class Ending { none, checkmate, stalemate };

// Only the absence of legal moves ends a game here: with check it is mate, without it stalemate.
// Draws by repetition or by the fifty-move rule count as none and are searched like other
// positions.
Ending ending(const chess::Position& position) {
    if (PositionalSignals::legalMoveCount(position, 2) != 0)
        return Ending::none;
    return position.isCheck() ? Ending::checkmate : Ending::stalemate;
}

// An evaluation without lines, which stands in for the starting position when the engine cannot
// search it, so that the run can still try its first move.
CachedEvaluation emptyEvaluation(const chess::Position& position) {
    CachedEvaluation evaluation;
    evaluation.fenKey = EvaluationCacheKey::make(position);
    evaluation.timestamp = CachedEvaluation::now();
    evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
    return evaluation;
}

} // namespace

namespace {

// Not read here: asking whether it is empty would parse it on the thread that
// builds the coordinator, the UI thread. An unreadable table answers no line.
const ECODatabase* sharedTable() {
    return &ECODatabase::shared();
}

} // namespace

AnalysisCoordinator::AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe)
    : AnalysisCoordinator(driver, batchDepth, std::move(tablebaseProbe), PolyglotBook::shared(),
                          sharedTable()) {}

// ecoDatabase is a plain pointer that is not owned and may be null; a whole-game run then names no
// opening.
AnalysisCoordinator::AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe,
                                         std::shared_ptr<const PolyglotBook> openingBook,
                                         const ECODatabase* ecoDatabase)
    : driver_(driver), batchDepth_(batchDepth), openingBook_(std::move(openingBook)),
      ecoDatabase_(ecoDatabase), tablebaseProbe_(std::move(tablebaseProbe)) {}

// Jobs on the lanes capture this, so they must be over before the members go.
AnalysisCoordinator::~AnalysisCoordinator() {
    shutdown();
}

void AnalysisCoordinator::shutdown() {
    {
        std::lock_guard lock(tasksMutex_);
        // The stops come before the joins. A worker that waits for a main-thread callback is
        // released by its stop token; without it, a shutdown on the main thread would wait for a
        // worker that waits for the main thread.
        lifetime_.request_stop();
        enrichmentTask_.request_stop();
        backgroundEnrichmentTask_.request_stop();
        batchRun_.request_stop();
    }
    std::array<std::unique_ptr<SerialExecutor>, laneCount> lanes;
    {
        std::lock_guard lock(lanesMutex_);
        // The executors are moved out under the lock and joined outside it, so a concurrent run()
        // is not held up for the whole join. A second shutdown finds empty slots and does nothing
        // more.
        lanes.swap(lanes_);
    }
    // Each waits for its job, which the stops above end soon.
    for (auto& lane : lanes)
        lane.reset();
}

void AnalysisCoordinator::run(Lane lane, std::function<void()> job) {
    std::lock_guard lock(lanesMutex_);
    // Tested under the mutex that shutdown takes to collect the lanes: a job is either posted in
    // time to be joined or dropped here. A dropped job's handlers do not run.
    if (lifetime_.stop_requested())
        return;
    // Indexed by the Lane value, so the order must follow the enumerators.
    static constexpr const char* names[laneCount] = {"analysis-start", "analysis-live", "analysis-enrich",
                                                     "analysis-batch", "analysis-deepen"};
    auto& executor = lanes_[std::size_t(lane)];
    // A lane gets its executor at its first job. Jobs of one lane run one after another, those of
    // different lanes at the same time.
    if (!executor)
        executor = std::make_unique<SerialExecutor>(names[std::size_t(lane)]);
    executor->post(std::move(job));
}

void AnalysisCoordinator::analyzeGame(const chess::GameRecord& game, bool forceRefresh,
                                      std::function<bool()> shouldContinue,
                                      const GameAnalysisCallbacks& callbacks, std::stop_token stop) {
    // Clearing the flag here means it only ends a run already under way. A cancel that arrives
    // while a posted run is still queued is kept by that run's stop token.
    batchCancelRequested_ = false;
    const BatchLockToken token = driver_.acquireBatchLock();
    try {
        runBatch(game, forceRefresh, shouldContinue, token, callbacks, stop);
    } catch (...) {
        // The lock is given back on the failing path too, before the exception goes on; otherwise
        // it would stay held after the run.
        driver_.releaseBatchLock(token);
        throw;
    }
    driver_.releaseBatchLock(token);
}

// There are two ways to stop early. When shouldContinue answers false, the run returns normally
// and still reports the opening; a stop request or cancelBatch makes it throw CancelledError,
// without that report.
void AnalysisCoordinator::runBatch(const chess::GameRecord& game, bool forceRefresh,
                                   const std::function<bool()>& shouldContinue, const BatchLockToken& token,
                                   const GameAnalysisCallbacks& callbacks, std::stop_token stop) {
    std::vector<chess::MoveIndex> mainLine;
    for (const chess::GameRecord::NodeId id : game.mainLine())
        mainLine.push_back(game.node(id).index);
    const std::size_t n = mainLine.size();
    const chess::Position startPosition = game.startingPosition();

    std::unique_ptr<TablebasePrefetcher> prefetcher;
    // The verdicts of all eligible main-line positions are requested up front, so they can be
    // fetched while the engine works on earlier moves. The filter matches the test in the loop
    // below: few enough pieces, and a game that is not over.
    if (tablebaseProbe_) {
        prefetcher = std::make_unique<TablebasePrefetcher>(tablebaseProbe_, tablebaseWaitBudget);
        QStringList fens;
        for (const chess::MoveIndex& index : mainLine)
            if (const auto position = game.position(index))
                if (pieceCount(*position) <= tablebasePieceLimit && ending(*position) == Ending::none)
                    fens.append(QString::fromStdString(position->fen()));
        prefetcher->prefetch(fens);
    }

    // Passed to each search of the run, so a false answer can end the search under way and not
    // just the next move.
    const BatchProgressHandler observer =
        shouldContinue
            ? BatchProgressHandler([&shouldContinue](const BatchSearchProgress&) { return shouldContinue(); })
            : BatchProgressHandler();
    const auto search = [&](const chess::Position& position, bool skipCache) {
        return driver_.batchSearch(position, batchDepth_, batchMultiPV, skipCache, token, observer);
    };
    // Asked after each search before its evaluation is used, because a search ended by the
    // observer may be incomplete. An empty shouldContinue never stops the run.
    const auto stopped = [&] { return shouldContinue && !shouldContinue(); };

    std::optional<ECOEntry> currentOpening;
    // Reports the last opening recognised so far, which is none when no move sequence matched.
    const auto finish = [&] { report(callbacks.onOpening, stop, currentOpening); };

    CachedEvaluation startEvaluation;
    // A failure here does not end the run. The first move searches its parent again, and a second
    // failure there does end it.
    try {
        startEvaluation = search(startPosition, forceRefresh);
    } catch (const EngineDriverException&) {
        startEvaluation = emptyEvaluation(startPosition);
    }
    if (stopped())
        return finish();
    const double startWin = fastEval(startEvaluation).winPercent();
    // The percentage is from the side to move's view and is turned to White's: with Black to move
    // and 60, White has 40.
    double previousWinPercent = startPosition.sideToMove() == chess::Color::white ? startWin : 100 - startWin;
    report(callbacks.onInitialWinPercent, stop, previousWinPercent);

    QStringList sanMoves;
    double previousEPLoss = 0;
    std::optional<chess::Square> previousMoveTo;
    // A double and a flag: GCC took an optional here for read unset.
    double previousEPBefore = 0;
    bool hasPreviousEPBefore = false;

    for (std::size_t i = 0; i < n; ++i) {
        const chess::MoveIndex index = mainLine[i];
        // Cancellation is noticed between moves and in the reports. The searches do not watch this
        // token, so one under way runs to its end.
        if (stop.stop_requested() || batchCancelRequested_)
            throw CancelledError();
        if (stopped())
            return finish();
        const std::optional<chess::Position> after = game.position(index);
        // The repeated value is already White's. The expected points kept from the previous move
        // are dropped, because the next move no longer directly follows the move they belong to.
        if (!after) {
            report(callbacks.onSkippedMove, stop, previousWinPercent);
            hasPreviousEPBefore = false;
            continue;
        }
        const Ending afterEnding = ending(*after);
        // The position before the first move is the start, which also serves when the previous
        // move's position is missing.
        chess::Position parent = startPosition;
        if (i > 0)
            if (const auto previous = game.position(mainLine[i - 1]))
                parent = *previous;

        CachedEvaluation parentEvaluation;
        try {
            // The cache is allowed even on a forced refresh: the parent is normally the position
            // just searched for the previous move, or the start.
            parentEvaluation = search(parent, false);
        } catch (const EngineDriverException&) {
            // An engine failure from here on ends the run quietly. The moves already reported
            // stand, and the caller sees a finished run, not a failed one.
            return finish();
        }
        if (stopped())
            return finish();

        // Filled from the first source that answers: the tablebase, then the rules for a finished
        // game, then an engine search. No verdict simply leads on to the engine.
        std::optional<FastEvalResult> afterEvaluation;
        if (afterEnding == Ending::none && tablebaseProbe_ && pieceCount(*after) <= tablebasePieceLimit) {
            const QString fen = QString::fromStdString(after->fen());
            const std::optional<TablebaseResult> verdict =
                prefetcher ? prefetcher->result(fen, stop) : tablebaseProbe_(fen, stop);
            if (verdict) {
                report(callbacks.onTablebaseResult, stop, index, *verdict);
                afterEvaluation = tablebaseEvaluation(*verdict);
            }
        }
        if (!afterEvaluation && afterEnding != Ending::none) {
            FastEvalResult terminal;
            // Scores belong to the side to move, which is the mated one: after White's mating
            // move, Black stands at mate -1.
            if (afterEnding == Ending::checkmate)
                terminal.evalMate = -1;
            else
                terminal.evalCentipawns = 0;
            afterEvaluation = terminal;
        }
        if (!afterEvaluation) {
            CachedEvaluation searched;
            try {
                searched = search(*after, forceRefresh);
            } catch (const EngineDriverException&) {
                return finish();
            }
            if (stopped())
                return finish();
            afterEvaluation = fastEval(searched);
        }

        // The SAN list grows with each move, and a lookup that finds nothing leaves the earlier
        // entry in place. If three moves match an opening and the fourth does not, the name found
        // at the third stays.
        const std::optional<chess::Move> move = game.move(index);
        if (move) {
            if (const auto node = game.nodeAt(index))
                sanMoves.append(QString::fromStdString(game.node(*node).san));
            if (ecoDatabase_)
                if (auto entry = ecoDatabase_->lookup(sanMoves))
                    currentOpening = std::move(entry);
        }
        // The ply counts from zero, so the first main-line move is 0. sanMoves already includes
        // the move being judged.
        const bool isBook =
            BatchMoveAnalyzer::isBookMove(move, parent, sanMoves, int(i), openingBook_.get(), ecoDatabase_);

        BatchMoveInput input;
        input.move = move;
        input.mover = index.color;
        input.before = parent;
        input.after = *after;
        input.parentEvaluation = parentEvaluation;
        input.afterEvaluation = *afterEvaluation;
        input.previousDestination = previousMoveTo;
        // The previous expected points belong to the opponent, who was then to move, so the
        // mover's share is the complement: 0.7 for the opponent gives 0.3. This stays unset for
        // the first move and after a skipped one.
        if (hasPreviousEPBefore)
            input.playerEarlierExpectedPoints = 1 - previousEPBefore;
        input.winPercentBefore = previousWinPercent;
        input.previousLoss = previousEPLoss;
        input.isBookMove = isBook;
        const BatchMoveResult result = BatchMoveAnalyzer::analyze(input);

        report(callbacks.onMoveResult, stop, index, result);
        // With 40 moves, the tenth reports 0.25. Skipped moves report no progress but still count
        // in the total.
        report(callbacks.onProgress, stop, double(i + 1) / double(n));

        // The result is from the mover's view and is kept as White's: 30 after a Black move
        // becomes 70. It is the next move's win percentage before the move, so this must follow
        // the analysis.
        previousWinPercent =
            index.color == chess::Color::white ? result.winPercentAfter : 100 - result.winPercentAfter;
        previousEPLoss = result.epLoss;
        // Carried over for the next move, which receives it as the previous destination; none when
        // the game has no move at this index.
        previousMoveTo = move ? std::optional<chess::Square>(move->to) : std::nullopt;
        previousEPBefore = result.epBefore;
        hasPreviousEPBefore = true;
    }
    finish();
}

// Collects the main line's SAN up to and including the index, leaving out nodes with an empty SAN.
// An index off the main line matches nothing, so the whole main line comes back.
QStringList AnalysisCoordinator::sanMovesThrough(const chess::MoveIndex& index,
                                                 const chess::GameRecord& game) {
    QStringList sans;
    for (const chess::GameRecord::NodeId id : game.mainLine()) {
        const chess::GameNode& node = game.node(id);
        if (!node.san.empty())
            sans.append(QString::fromStdString(node.san));
        if (node.index == index)
            break;
    }
    return sans;
}

// Puts a verdict on the engine's scale, so that the classification treats both alike. A win with a
// dtm of 12 gives 2000 centipawns and mate 12; without a dtm it gives the centipawns alone.
FastEvalResult AnalysisCoordinator::tablebaseEvaluation(const TablebaseResult& verdict) {
    FastEvalResult evaluation;
    evaluation.bestMoveLAN = verdict.bestMove.value_or(QString());
    evaluation.depth = 99;
    const std::optional<int> dtm = verdict.dtm ? std::optional<int>(int(*verdict.dtm)) : std::nullopt;
    switch (verdict.category) {
    case TablebaseCategory::win:
        evaluation.evalCentipawns = 2000;
        evaluation.evalMate = dtm;
        break;
    case TablebaseCategory::loss:
        evaluation.evalCentipawns = -2000;
        evaluation.evalMate = dtm;
        break;
    case TablebaseCategory::cursedWin:
        // The fifty-move rule turns a cursed win into a draw, so it scores far below a real win
        // and carries no mate distance. The blessed loss mirrors it.
        evaluation.evalCentipawns = 300;
        break;
    case TablebaseCategory::blessedLoss:
        evaluation.evalCentipawns = -300;
        break;
    case TablebaseCategory::draw:
    case TablebaseCategory::unknown:
        // An unknown verdict also scores as level, so it still takes the place of an engine
        // search.
        evaluation.evalCentipawns = 0;
        break;
    }
    return evaluation;
}

Hook<std::optional<TablebaseResult>(const QString&, std::stop_token)>&
AnalysisCoordinator::applicationTablebaseLookup() {
    // Created at the first call, which the language makes safe between threads, and shared by
    // every coordinator that uses the application's lookup.
    static Hook<std::optional<TablebaseResult>(const QString&, std::stop_token)> hook;
    return hook;
}

namespace {

TablebaseLookup applicationProbe() {
    return [](const QString& fen, std::stop_token stop) -> std::optional<TablebaseResult> {
        // The hook is read at each lookup, so one installed after the coordinator was made still
        // takes effect. While there is none, positions go to the engine.
        if (auto lookup = AnalysisCoordinator::applicationTablebaseLookup().get())
            return lookup(fen, stop);
        return std::nullopt;
    };
}

} // namespace

std::shared_ptr<AnalysisCoordinating> makeAnalysisCoordinator(AnalysisEngineRole role) {
    EngineDriver& driver =
        role == AnalysisEngineRole::batch ? SharedEngineDrivers::batch() : SharedEngineDrivers::interactive();
    return std::make_shared<AnalysisCoordinator>(driver, AnalysisCoordinator::applicationBatchDepth,
                                                 applicationProbe());
}

// Deepening one move.

std::optional<BatchMoveResult> AnalysisCoordinator::deepenMove(const chess::MoveIndex& index,
                                                               const chess::GameRecord& game,
                                                               std::optional<int> depth,
                                                               double previousLoss) {
    // The same lock as a whole-game run takes, held over all the searches of this one move and
    // released on both paths.
    const BatchLockToken token = driver_.acquireBatchLock();
    std::optional<BatchMoveResult> result;
    try {
        result = runDeepen(index, game, depth.value_or(defaultDeepenDepth), token, previousLoss);
    } catch (...) {
        driver_.releaseBatchLock(token);
        throw;
    }
    driver_.releaseBatchLock(token);
    return result;
}

std::optional<BatchMoveResult> AnalysisCoordinator::runDeepen(const chess::MoveIndex& index,
                                                              const chess::GameRecord& game, int depth,
                                                              const BatchLockToken& token,
                                                              double previousLoss) {
    const chess::Position start = game.startingPosition();
    const std::optional<chess::Position> after = game.position(index);
    // The starting position has no move that led to it, so it is refused like an index without a
    // position.
    if (!after || index == game.startIndex())
        return std::nullopt;
    const chess::MoveIndex minimum{0, chess::Color::black, 0};
    // The parent is the other side's preceding move in the same variation: White's move 12 follows
    // Black's 11, and Black's 12 follows White's 12. White's first main-line move yields number 0
    // for Black, the minimum above.
    const chess::MoveIndex parentIndex =
        index.color == chess::Color::white
            ? chess::MoveIndex{index.number - 1, chess::Color::black, index.variation}
            : chess::MoveIndex{index.number, chess::Color::white, index.variation};
    // A game set up at a later move starts at its own index, not at the minimum.
    const bool firstMove = parentIndex == minimum || parentIndex == game.startIndex();
    const chess::Position before = firstMove ? start : game.position(parentIndex).value_or(start);

    // Only shutdown ends a deepening; cancelBatch does not reach it.
    const std::stop_token lifetime = lifetime_.get_token();
    const auto search = [&](const chess::Position& position, int multiPV, bool skipCache) {
        // A shutdown ends the search under way.
        CachedEvaluation found = driver_.batchSearch(
            position, depth, multiPV, skipCache, token,
            [&lifetime](const BatchSearchProgress&) { return !lifetime.stop_requested(); });
        // A search ended by the shutdown may return a partial evaluation, so it is thrown away
        // instead of being classified.
        if (lifetime.stop_requested())
            throw CancelledError();
        return found;
    };
    // The positions before and after the move skip the cache, so that a deepening really searches
    // again.
    const CachedEvaluation parentEvaluation = search(before, batchMultiPV, true);
    // A finished game is judged by the rules, as the whole-game run does.
    FastEvalResult afterEvaluation;
    switch (ending(*after)) {
    case Ending::checkmate:
        afterEvaluation.evalMate = -1;
        break;
    case Ending::stalemate:
        afterEvaluation.evalCentipawns = 0;
        break;
    case Ending::none:
        afterEvaluation = fastEval(search(*after, batchMultiPV, true));
        break;
    }

    BatchMoveInput input;
    if (!firstMove) {
        if (const auto previous = game.move(parentIndex))
            input.previousDestination = previous->to;
        // The position after the mover's own previous move, with the opponent to move. For Black's
        // move 1 it is the start: the parent is White's move 1, the grandparent the minimum.
        const chess::MoveIndex grandparentIndex{index.number - 1, index.color, index.variation};
        const chess::Position grandparent =
            grandparentIndex == minimum || grandparentIndex == game.startIndex()
                ? start
                : game.position(grandparentIndex).value_or(start);
        // One line is enough, since only the first is read, and a cached evaluation will do.
        const CachedEvaluation earlier = search(grandparent, 1, false);
        if (!earlier.lines.empty()) {
            const CachedLine& line = earlier.lines.front();
            const double e =
                ChessComClassifier::expectedPoints({line.evalCentipawns, line.evalMate}, 0.0057565);
            // The value belongs to the opponent, who is to move there, so the mover gets the
            // complement, as in the whole-game run. Without lines the field stays unset.
            input.playerEarlierExpectedPoints = 1 - e;
        }
    }

    // The SAN of the moves from the start to this one.
    QStringList sans;
    if (const auto node = game.nodeAt(index)) {
        // Walks the parent links back from the move, putting each SAN in front. Unlike a walk
        // along the main line, this also gives the right sequence for a move inside a variation.
        for (int at = *node; at != chess::GameRecord::rootId && at >= 0; at = game.node(at).parent)
            sans.prepend(QString::fromStdString(game.node(at).san));
    }
    // Counts from zero like the whole-game run: White's move 1 is 0, Black's move 1 is 1, and
    // Black's move 12 is 23.
    const int ply = (index.number - 1) * 2 + (index.color == chess::Color::black ? 1 : 0);
    const std::optional<chess::Move> move = game.move(index);
    input.isBookMove =
        BatchMoveAnalyzer::isBookMove(move, before, sans, ply, openingBook_.get(), ecoDatabase_);

    // There is no previous result to carry over, so the percentage before the move comes from the
    // parent's own evaluation, turned to White's view below.
    const double win = fastEval(parentEvaluation).winPercent();
    input.move = move;
    input.mover = index.color;
    input.before = before;
    input.after = *after;
    input.parentEvaluation = parentEvaluation;
    input.afterEvaluation = afterEvaluation;
    input.winPercentBefore = before.sideToMove() == chess::Color::white ? win : 100 - win;
    input.previousLoss = previousLoss;
    return BatchMoveAnalyzer::analyze(input);
}

// The port: every operation returns at once and its work runs on one of the
// coordinator's executors, which shutdown joins.

namespace {

// Throws the stored exception again to choose the text by its type. Callers handle CancelledError
// themselves, so a cancellation gets no failure text.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineDriverException&) {
        return QStringLiteral("Le moteur d'analyse est indisponible.");
    } catch (const ClassificationError&) {
        return QStringLiteral("Une position n'a pas pu être évaluée.");
    } catch (...) {
        return QStringLiteral("L'analyse a échoué.");
    }
}

// Queues the function without waiting for it, unlike report. This suits final handlers: the job
// can end, and be joined, before the handler has run.
template <class F> void later(F fn) {
    toMain(std::function<void()>(std::move(fn)));
}

} // namespace

void AnalysisCoordinator::cancelBatch() {
    // The flag ends the run already executing, even when a newer one has replaced its stop source.
    // The token reaches the newest run, also while it is still queued, and releases it from a wait
    // for the main thread.
    batchCancelRequested_ = true;
    std::lock_guard lock(tasksMutex_);
    batchRun_.request_stop();
}

void AnalysisCoordinator::ensureEngineStarted(std::function<void()> done) {
    run(Lane::starts, [this, done = std::move(done)] {
        try {
            driver_.ensureStarted();
        } catch (...) {
            // A failed start is silent: done does not run.
            return; // the driver is going away with the process
        }
        if (done)
            later(done);
    });
}

void AnalysisCoordinator::startLiveAnalysis(const chess::Position& position, int multiPV,
                                            std::optional<int> maxDepth,
                                            std::optional<QStringList> searchMoves, LiveUpdate onUpdate,
                                            std::function<void(bool received)> onFinish) {
    // After shutdown nothing is submitted and onFinish does not run.
    if (lifetime_.stop_requested())
        return;
    EngineJob job;
    job.id = QUuid::createUuid();
    job.priority = searchMoves ? EngineJobPriority::coach : EngineJobPriority::currentPV;
    job.position = position;
    job.multiPV = multiPV;
    job.maxDepth = maxDepth;
    job.searchmoves = std::move(searchMoves);
    std::stop_source task;
    {
        std::lock_guard lock(tasksMutex_);
        // The earlier live job has to stop before the new one can be read, because both use the
        // same lane.
        backgroundEnrichmentTask_.request_stop();
        enrichmentTask_.request_stop();
        // Copies of a stop source share one state, so stopping this member stops the job that
        // holds task.
        enrichmentTask_ = task;
    }
    // Submitted here, so that jobs reach the driver in the order they were asked.
    auto stream = std::make_shared<EngineDriver::UpdateStream>(driver_.submit(std::move(job)));
    run(Lane::live, [this, stream, task, onUpdate = std::move(onUpdate),
                     onFinish = std::move(onFinish)]() mutable {
        const std::stop_token stop = task.get_token();
        // Ties shutdown to this task's own token. If the shutdown has already happened, the
        // callback runs at once, so no stop is missed in between.
        const std::stop_callback onShutdown(lifetime_.get_token(), [task]() mutable { task.request_stop(); });
        bool received = false;
        try {
            while (auto update = stream->receive(stop)) {
                received = true;
                // Waits for the main thread at each update, so a slow view holds back the reading.
                // A stop during that wait throws CancelledError, which ends the loop but still
                // leads to onFinish.
                report(onUpdate, stop, update->lines, update->depth);
            }
        } catch (const CancelledError&) {
        }
        stream.reset(); // a reader gone stops its job
        if (onFinish)
            later([onFinish, received] { onFinish(received); });
    });
}

void AnalysisCoordinator::stopEnrichment(std::function<void()> done) {
    {
        std::lock_guard lock(tasksMutex_);
        enrichmentTask_.request_stop();
        backgroundEnrichmentTask_.request_stop();
    }
    driver_.cancelLiveJobs();
    // Queued without waiting for the stopped tasks to wind down, so a live analysis's onFinish may
    // still come after it.
    if (done)
        later(std::move(done));
}

void AnalysisCoordinator::stopLiveAnalysis() {
    // The reader lets go of its stream, which stops the job's search.
    std::lock_guard lock(tasksMutex_);
    enrichmentTask_.request_stop();
}

void AnalysisCoordinator::startBackgroundEnrichment(std::vector<EnrichmentItem> items,
                                                    EnrichmentResult onResult) {
    std::stop_source task;
    {
        // The previous enrichment goes on: only a live analysis or a stop ends it.
        std::lock_guard lock(tasksMutex_);
        backgroundEnrichmentTask_ = task;
    }
    // Runs on the same lane as the previous enrichment, so these items wait until that one has
    // ended.
    run(Lane::enrichment, [this, items = std::move(items), task, onResult = std::move(onResult)]() mutable {
        const std::stop_token stop = task.get_token();
        // An enrichment a newer one replaced goes on until it ends, or until shutdown.
        const std::stop_callback onShutdown(lifetime_.get_token(), [task]() mutable { task.request_stop(); });
        try {
            for (const EnrichmentItem& item : items) {
                if (stop.stop_requested())
                    return;
                EngineJob job;
                job.id = QUuid::createUuid();
                job.priority = EngineJobPriority::background;
                job.position = item.position;
                job.multiPV = enrichmentMultiPV;
                job.maxDepth = enrichmentDepth;
                // Only a final update counts. When the stream ends without one, the item is passed
                // over without a report.
                std::optional<EngineJobUpdate> final;
                {
                    // The inner block lets go of the stream before the report waits for the main
                    // thread.
                    EngineDriver::UpdateStream stream = driver_.submit(std::move(job));
                    while (auto update = stream.receive(stop))
                        if (update->isFinal)
                            final = std::move(update);
                }
                if (final)
                    report(onResult, stop, item.index, final->lines, final->depth);
            }
        } catch (const CancelledError&) {
        }
    });
}

void AnalysisCoordinator::analyzeGame(const chess::GameRecord& game, bool forceRefresh,
                                      GameAnalysisCallbacks callbacks, GameDone done) {
    std::stop_source run;
    {
        std::lock_guard lock(tasksMutex_);
        // A stop through this member reaches only the newest run; an older one keeps its own
        // source in its job.
        batchRun_ = run;
    }
    // The local stop source hides the method's name, hence this->. The game is copied into the
    // job, so the caller may change its own meanwhile.
    this->run(Lane::batch, [this, game, forceRefresh, callbacks = std::move(callbacks), run,
                            done = std::move(done)] {
        const std::stop_callback onShutdown(lifetime_.get_token(), [run]() mutable { run.request_stop(); });
        // The run decides the outcome by how it ends: a normal return is finished unless a
        // shutdown caused it, CancelledError is cancelled, and another exception is failed with
        // its text.
        GameOutcome outcome = GameOutcome::finished;
        QString message;
        try {
            // A shutdown also ends the search under way, not only the next move.
            const std::stop_token lifetime = lifetime_.get_token();
            analyzeGame(
                game, forceRefresh, [lifetime] { return !lifetime.stop_requested(); }, callbacks,
                run.get_token());
            // Stopped early by the shutdown rather than by the host.
            if (lifetime.stop_requested())
                outcome = GameOutcome::cancelled;
        } catch (const CancelledError&) {
            outcome = GameOutcome::cancelled;
        } catch (...) {
            outcome = GameOutcome::failed;
            message = failureText(std::current_exception());
        }
        // Queued last, after the run has reported everything or given up waiting, so it follows a
        // callback that a stopped run left in the queue.
        if (done)
            later([done, outcome, message] { done(outcome, message); });
    });
}

void AnalysisCoordinator::deepenMove(const chess::MoveIndex& index, const chess::GameRecord& game,
                                     std::optional<int> depth, double previousLoss, DeepenDone done) {
    // The job works on its own copy of the game. A result and an error that are both empty mean
    // that the game has no move to judge at the index.
    run(Lane::deepen, [this, index, game, depth, previousLoss, done = std::move(done)] {
        std::optional<BatchMoveResult> result;
        QString error;
        try {
            result = deepenMove(index, game, depth, previousLoss);
        } catch (const CancelledError&) {
            // done does not run in this case, so a caller must not count on it after a shutdown.
            return; // shut down: nobody waits for it
        } catch (...) {
            error = failureText(std::current_exception());
        }
        if (done)
            later([done, result, error] { done(result, error); });
    });
}

} // namespace corvane
