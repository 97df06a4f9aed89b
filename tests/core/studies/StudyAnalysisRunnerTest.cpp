/*
 * Checks that a study's positions are searched one after another under an engine lock and that the
 * results are gathered into one analysis. Each case builds a study tree from PGN text, starts the
 * runner on a serial executor and waits for a callback to deliver the outcome. Scripted engine
 * steps pin down lock handling, progress, cancellation and errors. A second group fills a SQLite
 * cache by hand and analyses from it without an engine, and the last drives a real engine to show
 * when cached results replace searches.
 */
#include "core/studies/StudyAnalysisRunner.h"

#include "ScriptedBatchEngine.h"
#include "StudyTreeFixtures.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

namespace corvane::test {
namespace {

using Progress = StudyAnalysisRunner::Progress;
using Step = ScriptedBatchEngine::Step;

// The count includes the starting position: four half-moves give five positions.
const QString fiveMoves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 *");            // 5 positions
const QString sevenMoves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *"); // 7 positions

// Gathers what the callbacks of one run delivered. The outcome stays empty until the run ends, so
// tests assert it before reading further.
struct RunResult {
    std::vector<Progress> progress;
    std::optional<StudyAnalysisRunner::Outcome> outcome;

    // Unpacks the stored exception by rethrowing it, the only way to inspect an exception_ptr by
    // type. Call it only when the outcome is present and carries an error, since rethrowing a null
    // pointer is undefined. Any other exception type records a test failure, and the value
    // returned after that is just a filler.
    EngineDriverError driverError() const {
        try {
            std::rethrow_exception(outcome->error);
        } catch (const EngineDriverException& e) {
            return e.error();
        } catch (...) {
        }
        ADD_FAILURE() << "not an engine error";
        return EngineDriverError::notInBatchMode;
    }
};

// The runner on a lane of its own, its reports delivered through the event loop.
class StudyRunner : public ::testing::Test {
  protected:
    // Turns the callback interface into a blocking call: it starts the run, then waits up to 60
    // seconds for the outcome. Progress reports are kept in arrival order, so tests can compare
    // the whole sequence.
    RunResult run(const QString& moves, BatchSearching& engine, bool fresh = false,
                  std::stop_token cancel = {}, const QString& fen = {}) {
        // Held in the fixture rather than in a local, so the tree outlives this call; the next run
        // replaces it.
        document_ = studyOf(moves, fen);
        RunResult result;
        StudyAnalysisRunner::run(
            {document_->root(), chess::Color::white, StudyAnalysisRunner::defaultDepth, fresh}, engine, lane_,
            cancel, [&](const Progress& p) { result.progress.push_back(p); },
            [&](StudyAnalysisRunner::Outcome outcome) { result.outcome = std::move(outcome); });
        EXPECT_TRUE(waitUntil([&] { return result.outcome.has_value(); }, 60000));
        return result;
    }

    QueuedMainThread mainThread_;
    SerialExecutor lane_{"test-study-lane"};
    std::shared_ptr<GameDocument> document_;
};

TEST_F(StudyRunner, ReportsZeroFirstThenEachSuccessOnly) {
    ScriptedBatchEngine engine;
    // One step per search, in order. Searches past the end of a script succeed, which other tests
    // here rely on.
    engine.script = {Step::ok, Step::timedOut, Step::ok, Step::noLine, Step::illegal};
    const RunResult result = run(fiveMoves, engine, true);

    // The first number counts positions dealt with, not successes. The time-out at position 2
    // sends no report, so the next one jumps from 1 to 3. A search that returns without a line
    // still reports (4), while the final illegal step does not, so 5 is never reached.
    EXPECT_EQ(result.progress, (std::vector<Progress>{{0, 5}, {1, 5}, {3, 5}, {4, 5}}));
    ASSERT_TRUE(result.outcome && result.outcome->analysis);
    const StudyTreeAnalysis& analysis = *result.outcome->analysis;
    EXPECT_EQ(analysis.missingPositions, 3) << "timed out, no line, illegal";
    EXPECT_EQ(analysis.evaluatedPositions, 2);
    EXPECT_EQ(analysis.depth, 13);
    // One acquisition at the start plus one after the single time-out; the missing line and the
    // illegal result add none.
    EXPECT_EQ(engine.acquired(), 2) << "the time-out took the lock again";
    EXPECT_TRUE(engine.balanced());
    for (const auto& request : engine.requests()) {
        EXPECT_EQ(request.depth, 13);
        EXPECT_EQ(request.multiPV, 1);
        // Follows from the fresh flag passed to run; the next test checks the opposite case.
        EXPECT_TRUE(request.skipCache);
    }
}

TEST_F(StudyRunner, SixEngineFailuresRetakeTheLockFiveTimes) {
    ScriptedBatchEngine engine;
    // All three kinds of failure cost the lock. Six of them leave only the seventh position to
    // succeed.
    engine.script = {Step::timedOut, Step::streamEnded, Step::noResponse,
                     Step::timedOut, Step::timedOut,    Step::streamEnded};
    const RunResult result = run(sevenMoves, engine);

    ASSERT_TRUE(result.outcome && result.outcome->analysis);
    EXPECT_EQ(result.outcome->analysis->missingPositions, 6);
    // Six failures pass silently, then the one success reports all seven positions as done.
    EXPECT_EQ(result.progress, (std::vector<Progress>{{0, 7}, {7, 7}}));
    EXPECT_EQ(engine.searches(), 7) << "no failed position is searched again";
    // The first acquisition plus five retakes. The sixth failure adds no further one, yet the
    // seventh position is still searched.
    EXPECT_EQ(engine.acquired(), 6);
    EXPECT_TRUE(engine.balanced());
    EXPECT_FALSE(engine.requests().front().skipCache);
}

TEST_F(StudyRunner, ACancellationDuringTheThirdSearchReleasesTheLockAndEndsTheRun) {
    // Seen before the fourth search, or thrown by the third.
    for (const Step third : {Step::ok, Step::cancelled}) {
        SCOPED_TRACE(third == Step::ok ? "seen before the next search" : "thrown by the search");
        ScriptedBatchEngine engine;
        engine.script = {Step::ok, Step::ok, third};
        std::stop_source cancel;
        // The call index starts at zero, so 2 is the third search. The stop is requested while
        // that search is running, before its scripted step takes effect.
        engine.duringSearch = [&](int call) {
            if (call == 2)
                cancel.request_stop();
        };
        const RunResult result = run(fiveMoves, engine, false, cancel.get_token());

        ASSERT_TRUE(result.outcome);
        EXPECT_TRUE(result.outcome->isCancelled());
        EXPECT_FALSE(result.outcome->analysis);
        EXPECT_EQ(engine.searches(), 3);
        // A third search that completes is still counted before the stop is noticed, giving 3 of
        // 5; one that throws is not, leaving 2 of 5.
        EXPECT_EQ(result.progress.back(), (Progress{third == Step::ok ? 3 : 2, 5}));
        EXPECT_TRUE(engine.balanced());
    }
}

TEST_F(StudyRunner, ALockThatCannotBeTakenEndsTheRunWithItsError) {
    // At the start, and again after a time-out.
    for (const int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        ScriptedBatchEngine engine;
        // Zero-based index of the acquisition that fails. With 0 no search ever starts; with 1 the
        // first search times out and the retake fails. The same number therefore equals the
        // expected searches and the successful acquisitions below.
        engine.failingAcquire = failing;
        engine.script = {Step::timedOut};
        const RunResult result = run(fiveMoves, engine);

        ASSERT_TRUE(result.outcome);
        EXPECT_FALSE(result.outcome->analysis);
        EXPECT_FALSE(result.outcome->isCancelled());
        EXPECT_EQ(result.driverError(), EngineDriverError::driverShutdown);
        EXPECT_EQ(engine.searches(), failing);
        EXPECT_EQ(engine.acquired(), failing);
        EXPECT_TRUE(engine.balanced());
    }
}

TEST_F(StudyRunner, OtherSearchErrorsKeepTheLock) {
    ScriptedBatchEngine engine;
    // Three positions, three steps. Neither error gives up the lock, so a single acquisition
    // covers the whole run, and both positions count as missing.
    engine.script = {Step::unexpected, Step::illegal, Step::ok};
    const RunResult result = run(QStringLiteral("1. e4 e5 *"), engine);
    ASSERT_TRUE(result.outcome && result.outcome->analysis);
    EXPECT_EQ(result.outcome->analysis->missingPositions, 2);
    EXPECT_EQ(engine.acquired(), 1);
    EXPECT_TRUE(engine.balanced());
}

TEST_F(StudyRunner, StudiesWithoutMoves) {
    // From a mate: nothing to search, yet the lock is taken and given back.
    ScriptedBatchEngine mated;
    const RunResult fromMate =
        run(QStringLiteral("*"), mated, false, {},
            QStringLiteral("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"));
    // A mated root leaves no position to search, so the total is zero and the opening report is
    // the only one.
    EXPECT_EQ(fromMate.progress, (std::vector<Progress>{{0, 0}}));
    ASSERT_TRUE(fromMate.outcome && fromMate.outcome->analysis);
    EXPECT_TRUE(fromMate.outcome->analysis->isEmpty());
    EXPECT_EQ(mated.searches(), 0);
    EXPECT_EQ(mated.acquired(), 1);
    EXPECT_TRUE(mated.balanced());

    // The starting position alone is searched, and judges nothing.
    ScriptedBatchEngine empty;
    const RunResult rootOnly = run(QStringLiteral("*"), empty);
    EXPECT_EQ(rootOnly.progress, (std::vector<Progress>{{0, 1}, {1, 1}}));
    ASSERT_TRUE(rootOnly.outcome && rootOnly.outcome->analysis);
    EXPECT_TRUE(rootOnly.outcome->analysis->isEmpty());
    // Both counts stay at zero although progress showed one finished search: without a move there
    // is nothing for the analysis to count.
    EXPECT_EQ(rootOnly.outcome->analysis->evaluatedPositions, 0);
    EXPECT_EQ(rootOnly.outcome->analysis->missingPositions, 0);
}

TEST(StudyRunnerProgress, Fraction) {
    // An empty run counts as complete, which also avoids dividing zero by zero.
    EXPECT_DOUBLE_EQ((Progress{0, 0}).fraction(), 1.0);
    EXPECT_DOUBLE_EQ((Progress{1, 4}).fraction(), 0.25);
}

// What the evaluation cache holds, read through the real cache.
class StudyRunnerCache : public StudyRunner {
  protected:
    // Writes one entry under the key derived from the position. Only depth and score vary between
    // calls; the line's move is the same for every position.
    void store(const chess::Position& position, int depth, double cp) {
        CachedEvaluation evaluation;
        evaluation.fenKey = EvaluationCacheKey::make(position);
        evaluation.depth = depth;
        evaluation.multiPV = 1;
        evaluation.lines = {CachedLine{cp, std::nullopt, {QStringLiteral("e2e4")}}};
        evaluation.timestamp = CachedEvaluation::now();
        evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
        // Waits for the write to finish, so a later runCached finds the entry.
        cache_.write(evaluation).get();
    }
    // Needs no engine and has no outcome type: the callback receives the analysis directly. If
    // none arrives in time, the expectation fails and an empty analysis is returned.
    StudyTreeAnalysis runCached(const std::shared_ptr<GameDocument>& study) {
        std::optional<StudyTreeAnalysis> analysis;
        StudyAnalysisRunner::runCached(
            {study->root(), chess::Color::white, StudyAnalysisRunner::defaultDepth}, cache_, lane_,
            [&](StudyTreeAnalysis a) { analysis = std::move(a); });
        EXPECT_TRUE(waitUntil([&] { return analysis.has_value(); }, 60000));
        return analysis.value_or(StudyTreeAnalysis{});
    }

    // Declared before the cache, so the directory exists when the database opens and is destroyed
    // after it.
    TempDir dir_;
    SQLiteEvaluationCache cache_{dir_.filePath("positions.sqlite")};
};

TEST_F(StudyRunnerCache, CountsOnlyEvaluationsAtLeastAsDeep) {
    const auto study = studyOf(QStringLiteral("1. e4 e5 *"));
    store(study->root()->position(), 18, 30);
    // One below the requested depth of 13, so this entry is treated as missing.
    store(nodeAt(*study, {"e4"})->position(), 12, -30);
    store(nodeAt(*study, {"e4", "e5"})->position(), 13, 25);

    const StudyTreeAnalysis analysis = runCached(study);
    EXPECT_EQ(analysis.evaluatedPositions, 2) << "depth 18 serves a request for 13";
    EXPECT_EQ(analysis.missingPositions, 1) << "depth 12 does not";
    // The position after e4 ends the first move and begins the second, so this one gap leaves both
    // moves without a verdict. The line still gets one, since its start and end are evaluated.
    EXPECT_FALSE(analysis.moveVerdict(*nodeAt(*study, {"e4"})));
    EXPECT_FALSE(analysis.moveVerdict(*nodeAt(*study, {"e4", "e5"})));
    EXPECT_TRUE(analysis.lineVerdict(*nodeAt(*study, {"e4", "e5"})));
}

// The runner over a driver on the real engine and its evaluation cache.
class StudyRunnerEngine : public DriverFixture {
  protected:
    // The base fixture must be set up first, and the cache must exist before the driver that
    // receives it.
    void SetUp() override {
        DriverFixture::SetUp();
        useStockfish();
        cache_ = std::make_shared<SQLiteEvaluationCache>(cacheDir_.filePath("positions.sqlite"));
        engine_ = &makeDriver(cache_);
    }
    void TearDown() override {
        // The lane stops before the base fixture is torn down, so no analysis work is left using
        // the driver.
        lane_.shutdown();
        DriverFixture::TearDown();
    }
    StudyTreeAnalysis run(const std::shared_ptr<GameDocument>& study, bool fresh) {
        std::optional<StudyAnalysisRunner::Outcome> outcome;
        // Passes an empty stop token and an empty progress callback, so the runner has to work
        // without either.
        StudyAnalysisRunner::run(
            {study->root(), chess::Color::white, StudyAnalysisRunner::defaultDepth, fresh}, *engine_, lane_,
            {}, {}, [&](StudyAnalysisRunner::Outcome o) { outcome = std::move(o); });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 120000));
        EXPECT_TRUE(outcome && outcome->analysis);
        return outcome && outcome->analysis ? *outcome->analysis : StudyTreeAnalysis{};
    }

    QueuedMainThread mainThread_;
    TempDir cacheDir_;
    std::shared_ptr<SQLiteEvaluationCache> cache_;
    // Refers to the driver returned by makeDriver; this class does not delete it.
    EngineDriver* engine_ = nullptr;
    SerialExecutor lane_{"test-study-lane"};
};

TEST_F(StudyRunnerEngine, JudgesEveryMoveAndSearchesAgainOnlyWhenFresh) {
    const auto study = studyOf(QStringLiteral("1. e4 e5 2. Nf3 *"));
    const StudyTreeAnalysis first = run(study, false);
    EXPECT_EQ(first.missingPositions, 0);
    // Three half-moves plus the starting position give four evaluations, three move verdicts and,
    // as nothing branches, one line verdict.
    EXPECT_EQ(first.evaluatedPositions, 4);
    EXPECT_EQ(first.moveVerdicts.size(), 3);
    EXPECT_EQ(first.lineVerdicts.size(), 1);
    for (const auto& verdict : first.moveVerdicts)
        EXPECT_LT(verdict.loss, 15.0) << "an opening move";
    // Each search sends one "go" to the engine, so the logged count shows how many positions were
    // really searched.
    const int searched = log_->count("go");
    EXPECT_EQ(searched, 4);
    EXPECT_EQ(engine_->state(), DriverState::idle) << "the lock was given back";

    const StudyTreeAnalysis cached = run(study, false);
    EXPECT_EQ(log_->count("go"), searched) << "served by the evaluation cache";
    EXPECT_EQ(cached.moveVerdicts, first.moveVerdicts);

    // A fresh run bypasses the filled cache and searches all four positions again.
    run(study, true);
    EXPECT_EQ(log_->count("go"), searched + 4);
}

} // namespace
} // namespace corvane::test
