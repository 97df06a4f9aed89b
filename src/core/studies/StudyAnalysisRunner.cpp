/*
 * Turns a study's tree into an analysis in three stages: the positions are collected on the
 * calling thread, evaluated one after another on the given lane, and matched back to the tree on
 * the main thread. One entry point searches with the engine under its batch lock; the other only
 * looks up what a cache holds. Both gather scores by position key, and a position that gave none
 * is simply absent, so the analysis can come out partial. The tree is read before the lane job is
 * queued and again at the end, so callers start from the thread that owns it. The engine, cache
 * and lane are held by reference and must outlive the job.
 */
#include "core/studies/StudyAnalysisRunner.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/engine/EngineDriver.h"
#include "core/evaluation/EvaluationCaching.h"

#include <QHash>

#include <utility>
#include <vector>

namespace corvane::StudyAnalysisRunner {

namespace {

using Evaluations = QHash<QString, StudyPositionEval>;

// The engine's batch lock for as long as this lives: every acquire is matched
// by exactly one release, whichever way the run leaves.
class BatchLock {
  public:
    explicit BatchLock(BatchSearching& engine) : engine_(engine), token_(engine.acquireBatchLock()) {}
    ~BatchLock() { release(); }
    BatchLock(const BatchLock&) = delete;
    BatchLock& operator=(const BatchLock&) = delete;

    const BatchLockToken& token() const { return *token_; }

    // Gives the lock up and waits for it again; when that fails the lock
    // stays released and the error goes to the caller.
    void retake() {
        // Released first, so this object never holds two tokens. If the acquire then throws,
        // `token_` is already empty and the destructor has nothing to give back.
        release();
        token_ = engine_.acquireBatchLock();
    }

  private:
    void release() noexcept {
        if (!token_)
            return;
        // The token is cleared before the driver is called, so a release that throws is not tried
        // a second time by the destructor.
        const BatchLockToken token = *std::exchange(token_, std::nullopt);
        try {
            engine_.releaseBatchLock(token);
        } catch (...) {
            // A driver going away has no lock left to give back.
        }
    }

    BatchSearching& engine_;
    std::optional<BatchLockToken> token_;
};

bool isRecoverable(EngineDriverError error) {
    return error == EngineDriverError::noResponseStream || error == EngineDriverError::batchSearchTimedOut ||
           error == EngineDriverError::streamEndedEarly;
}

// The first line's scores, with the depth actually reached; none without a line.
std::optional<StudyPositionEval> evalOf(const CachedEvaluation& evaluation) {
    if (evaluation.lines.empty())
        return std::nullopt;
    const CachedLine& best = evaluation.lines.front();
    return StudyPositionEval{best.evalCentipawns, best.evalMate, evaluation.depth};
}

// On the main thread, where the tree may be read.
void finish(const Request& request, Evaluations evaluations, std::function<void(StudyTreeAnalysis)> done) {
    postToMainThread([request, evaluations = std::move(evaluations), done = std::move(done)] {
        StudyTreeAnalysis analysis = StudyTreeAnalyzer::analyze(
            *request.root, request.studyColor, request.depth,
            [&evaluations](const QString& key) -> std::optional<StudyPositionEval> {
                // A key without an evaluation yields none, which is how skipped positions reach
                // the analyzer.
                const auto it = evaluations.constFind(key);
                return it == evaluations.constEnd() ? std::nullopt : std::optional(*it);
            });
        done(std::move(analysis));
    });
}

} // namespace

bool Outcome::isCancelled() const {
    if (!error)
        return false;
    // An exception_ptr shows its type only when rethrown; any error other than CancelledError
    // counts as a failure.
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void run(Request request, BatchSearching& engine, SerialExecutor& lane, std::stop_token cancel,
         ProgressHandler onProgress, Done done) {
    std::vector<StudyTreeAnalyzer::PositionToEvaluate> positions =
        StudyTreeAnalyzer::positionsToEvaluate(*request.root);
    const int total = int(positions.size());
    const auto report = [onProgress](Progress progress) {
        if (onProgress)
            postToMainThread([onProgress, progress] { onProgress(progress); });
    };
    const auto fail = [done](std::exception_ptr error) {
        postToMainThread([done, error] {
            if (done)
                done(Outcome{std::nullopt, error});
        });
    };
    // Posted before the job is queued, so the total is known even while the lane is busy with
    // earlier work.
    report(Progress{0, total});

    lane.submit([request = std::move(request), positions = std::move(positions), &engine, cancel, report,
                 fail, done, total](std::stop_token laneStop) mutable {
        Evaluations evaluations;
        try {
            // Lives inside the try block, so the engine is unlocked before either outcome is
            // posted. When the acquire itself throws, the run ends through `fail`.
            BatchLock lock(engine);
            int budget = recoveryBudget;
            for (int i = 0; i < total; ++i) {
                // Checked between positions only: a stop requested after the last check still ends
                // in an analysis.
                if (cancel.stop_requested() || laneStop.stop_requested())
                    throw CancelledError();
                const auto& position = positions[std::size_t(i)];
                try {
                    const CachedEvaluation result =
                        engine.batchSearch(position.position, request.depth, 1, request.fresh, lock.token());
                    if (auto eval = evalOf(result))
                        evaluations.insert(position.key, *eval);
                    // Sent only when the search returned, with or without a line. With 4 positions
                    // and the third throwing, listeners see 0, 1, 2, 4.
                    report(Progress{i + 1, total});
                } catch (const CancelledError&) {
                    throw;
                } catch (const EngineDriverException& error) {
                    // The position stays without evaluation either way.
                    if (isRecoverable(error.error()) && budget > 0) {
                        // An exception thrown here skips the sibling handlers and reaches the
                        // outer one, so a lock that cannot be retaken ends the run. Once the
                        // budget is spent, the same errors only skip their position.
                        lock.retake();
                        --budget;
                    }
                } catch (...) {
                    // Likewise: the next position, with the same lock.
                }
            }
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        finish(request, std::move(evaluations), [done](StudyTreeAnalysis analysis) {
            if (done)
                done(Outcome{std::move(analysis), nullptr});
        });
    });
}

void runCached(Request request, EvaluationCaching& cache, SerialExecutor& lane,
               std::function<void(StudyTreeAnalysis)> done) {
    std::vector<StudyTreeAnalyzer::PositionToEvaluate> positions =
        StudyTreeAnalyzer::positionsToEvaluate(*request.root);
    lane.submit([request = std::move(request), positions = std::move(positions), &cache,
                 done = std::move(done)]() mutable {
        Evaluations evaluations;
        for (const auto& position : positions) {
            std::optional<CachedEvaluation> found;
            try {
                // Waits for each answer before asking for the next, which occupies the lane but
                // not the caller. A failed read leaves `found` empty, and the position is passed
                // over like one that is not cached.
                found = cache.read(position.position, request.depth, 1).get();
            } catch (...) {
                // A cache that is closing answers nothing.
            }
            if (found)
                if (auto eval = evalOf(*found))
                    evaluations.insert(position.key, *eval);
        }
        finish(request, std::move(evaluations), [done = std::move(done)](StudyTreeAnalysis analysis) {
            if (done)
                done(std::move(analysis));
        });
    });
}

} // namespace corvane::StudyAnalysisRunner
