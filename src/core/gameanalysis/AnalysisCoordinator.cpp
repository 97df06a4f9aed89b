#include "core/gameanalysis/AnalysisCoordinator.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysis/BatchMoveAnalyzer.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/positions/PositionalSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <bit>
#include <future>
#include <thread>

namespace corvane {

namespace {

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs a callback on the main thread and waits for it; a cancelled run stops
// waiting, and the callback still runs later on what it owns.
void callOnMain(std::function<void()> fn, const std::stop_token& stop) {
    if (!mainThreadPoster().installed() || onMainThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    postToMainThread([fn = std::move(fn), done] {
        try {
            fn();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (stop.stop_requested())
            throw CancelledError();
    finished.get();
}

template <class F, class... Args> void report(const F& callback, const std::stop_token& stop, Args... args) {
    if (callback)
        callOnMain([callback, args...] { callback(args...); }, stop);
}

int pieceCount(const chess::Position& position) {
    return std::popcount(position.occupied());
}

enum class Ending { none, checkmate, stalemate };

Ending ending(const chess::Position& position) {
    if (PositionalSignals::legalMoveCount(position, 2) != 0)
        return Ending::none;
    return position.isCheck() ? Ending::checkmate : Ending::stalemate;
}

CachedEvaluation emptyEvaluation(const chess::Position& position) {
    CachedEvaluation evaluation;
    evaluation.fenKey = EvaluationCacheKey::make(position);
    evaluation.timestamp = CachedEvaluation::now();
    evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
    return evaluation;
}

// Cancels the run's lookups without waiting for them to return.
void dismiss(std::unique_ptr<TablebasePrefetcher> prefetcher) {
    if (!prefetcher)
        return;
    prefetcher->cancelAll();
    std::thread([owned = std::move(prefetcher)]() mutable { owned.reset(); }).detach();
}

} // namespace

namespace {

const ECODatabase* sharedTable() {
    const ECODatabase& table = ECODatabase::shared();
    return table.entries().empty() ? nullptr : &table;
}

} // namespace

AnalysisCoordinator::AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe)
    : AnalysisCoordinator(driver, batchDepth, std::move(tablebaseProbe), PolyglotBook::shared(), sharedTable()) {}

AnalysisCoordinator::AnalysisCoordinator(EngineDriver& driver, int batchDepth, TablebaseLookup tablebaseProbe,
                                         std::shared_ptr<const PolyglotBook> openingBook,
                                         const ECODatabase* ecoDatabase)
    : driver_(driver), batchDepth_(batchDepth), openingBook_(std::move(openingBook)), ecoDatabase_(ecoDatabase),
      tablebaseProbe_(std::move(tablebaseProbe)) {}

AnalysisCoordinator::~AnalysisCoordinator() = default;

void AnalysisCoordinator::analyzeGame(const chess::GameRecord& game, bool forceRefresh,
                                      std::function<bool()> shouldContinue,
                                      const GameAnalysisCallbacks& callbacks, std::stop_token stop) {
    batchCancelRequested_ = false;
    const BatchLockToken token = driver_.acquireBatchLock();
    try {
        runBatch(game, forceRefresh, shouldContinue, token, callbacks, stop);
    } catch (...) {
        driver_.releaseBatchLock(token);
        throw;
    }
    driver_.releaseBatchLock(token);
}

void AnalysisCoordinator::runBatch(const chess::GameRecord& game, bool forceRefresh,
                                   const std::function<bool()>& shouldContinue, const BatchLockToken& token,
                                   const GameAnalysisCallbacks& callbacks, std::stop_token stop) {
    std::vector<chess::MoveIndex> mainLine;
    for (const chess::GameRecord::NodeId id : game.mainLine())
        mainLine.push_back(game.node(id).index);
    const std::size_t n = mainLine.size();
    const chess::Position startPosition = game.startingPosition();

    std::unique_ptr<TablebasePrefetcher> prefetcher;
    if (tablebaseProbe_) {
        prefetcher = std::make_unique<TablebasePrefetcher>(tablebaseProbe_, tablebaseWaitBudget);
        QStringList fens;
        for (const chess::MoveIndex& index : mainLine)
            if (const auto position = game.position(index))
                if (pieceCount(*position) <= tablebasePieceLimit && ending(*position) == Ending::none)
                    fens.append(QString::fromStdString(position->fen()));
        prefetcher->prefetch(fens);
    }
    struct Dismissal {
        std::unique_ptr<TablebasePrefetcher>& prefetcher;
        ~Dismissal() { dismiss(std::move(prefetcher)); }
    } dismissal{prefetcher};

    const BatchProgressHandler observer =
        shouldContinue ? BatchProgressHandler([&shouldContinue](const BatchSearchProgress&) {
            return shouldContinue();
        })
                       : BatchProgressHandler();
    const auto search = [&](const chess::Position& position, bool skipCache) {
        return driver_.batchSearch(position, batchDepth_, batchMultiPV, skipCache, token, observer);
    };
    const auto stopped = [&] { return shouldContinue && !shouldContinue(); };

    std::optional<ECOEntry> currentOpening;
    const auto finish = [&] { report(callbacks.onOpening, stop, currentOpening); };

    CachedEvaluation startEvaluation;
    try {
        startEvaluation = search(startPosition, forceRefresh);
    } catch (const EngineDriverException&) {
        startEvaluation = emptyEvaluation(startPosition);
    }
    if (stopped())
        return finish();
    const double startWin = fastEval(startEvaluation).winPercent();
    double previousWinPercent = startPosition.sideToMove() == chess::Color::white ? startWin : 100 - startWin;
    report(callbacks.onInitialWinPercent, stop, previousWinPercent);

    QStringList sanMoves;
    double previousEPLoss = 0;
    std::optional<chess::Square> previousMoveTo;
    std::optional<double> previousEPBefore;

    for (std::size_t i = 0; i < n; ++i) {
        const chess::MoveIndex index = mainLine[i];
        if (stop.stop_requested() || batchCancelRequested_)
            throw CancelledError();
        if (stopped())
            return finish();
        const std::optional<chess::Position> after = game.position(index);
        if (!after) {
            report(callbacks.onSkippedMove, stop, previousWinPercent);
            previousEPBefore.reset();
            continue;
        }
        const Ending afterEnding = ending(*after);
        chess::Position parent = startPosition;
        if (i > 0)
            if (const auto previous = game.position(mainLine[i - 1]))
                parent = *previous;

        CachedEvaluation parentEvaluation;
        try {
            parentEvaluation = search(parent, false);
        } catch (const EngineDriverException&) {
            return finish();
        }
        if (stopped())
            return finish();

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

        const std::optional<chess::Move> move = game.move(index);
        if (move) {
            if (const auto node = game.nodeAt(index))
                sanMoves.append(QString::fromStdString(game.node(*node).san));
            if (ecoDatabase_)
                if (auto entry = ecoDatabase_->lookup(sanMoves))
                    currentOpening = std::move(entry);
        }
        const bool isBook = BatchMoveAnalyzer::isBookMove(move, parent, sanMoves, int(i), openingBook_.get(),
                                                          ecoDatabase_);

        BatchMoveInput input;
        input.move = move;
        input.mover = index.color;
        input.before = parent;
        input.after = *after;
        input.parentEvaluation = parentEvaluation;
        input.afterEvaluation = *afterEvaluation;
        input.previousDestination = previousMoveTo;
        if (previousEPBefore)
            input.playerEarlierExpectedPoints = 1 - *previousEPBefore;
        input.winPercentBefore = previousWinPercent;
        input.previousLoss = previousEPLoss;
        input.isBookMove = isBook;
        const BatchMoveResult result = BatchMoveAnalyzer::analyze(input);

        report(callbacks.onMoveResult, stop, index, result);
        report(callbacks.onProgress, stop, double(i + 1) / double(n));

        previousWinPercent =
            index.color == chess::Color::white ? result.winPercentAfter : 100 - result.winPercentAfter;
        previousEPLoss = result.epLoss;
        previousMoveTo = move ? std::optional<chess::Square>(move->to) : std::nullopt;
        previousEPBefore = result.epBefore;
    }
    finish();
}

QStringList AnalysisCoordinator::sanMovesThrough(const chess::MoveIndex& index, const chess::GameRecord& game) {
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
        evaluation.evalCentipawns = 300;
        break;
    case TablebaseCategory::blessedLoss:
        evaluation.evalCentipawns = -300;
        break;
    case TablebaseCategory::draw:
    case TablebaseCategory::unknown:
        evaluation.evalCentipawns = 0;
        break;
    }
    return evaluation;
}

Hook<std::optional<TablebaseResult>(const QString&, std::stop_token)>&
AnalysisCoordinator::applicationTablebaseLookup() {
    static Hook<std::optional<TablebaseResult>(const QString&, std::stop_token)> hook;
    return hook;
}

namespace {

TablebaseLookup applicationProbe() {
    return [](const QString& fen, std::stop_token stop) -> std::optional<TablebaseResult> {
        if (auto lookup = AnalysisCoordinator::applicationTablebaseLookup().get())
            return lookup(fen, stop);
        return std::nullopt;
    };
}

} // namespace

AnalysisCoordinator& AnalysisCoordinator::shared() {
    static AnalysisCoordinator coordinator(SharedEngineDrivers::batch(), applicationBatchDepth, applicationProbe());
    return coordinator;
}

std::unique_ptr<AnalysisCoordinator> AnalysisCoordinator::makeForGame() {
    return std::make_unique<AnalysisCoordinator>(SharedEngineDrivers::interactive(), applicationBatchDepth,
                                                 applicationProbe());
}

} // namespace corvane
