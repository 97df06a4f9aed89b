/*
 * Runs EngineDriver through live jobs and batch searches, comparing what the caller receives with
 * the UCI commands in the log. A live job yields a stream that closes after one final update when
 * the job completes, and closes without one when the job is preempted, dropped or refused. A batch
 * search needs no stream: it returns its result or throws, and the tests hold the batch lock
 * around it. Stockfish serves the tests about results and caching, while the fake engine provides
 * the awkward behaviour that timing tests need. Receiving a first update is how tests make sure a
 * search is running before they disturb it.
 */
#include "DriverTestSupport.h"

#include "chess/PositionAccess.h"
#include "chess/Uci.h"
#include "core/engine/UCISafety.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <algorithm>
#include <future>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class EngineDriverJobsTest : public DriverFixture {
  protected:
    // The file lies in the test's own folder, so each test starts with an empty cache.
    std::shared_ptr<SQLiteEvaluationCache> makeCache() {
        return std::make_shared<SQLiteEvaluationCache>(dir_.filePath("positions.sqlite"));
    }
    // Each job gets a fresh id, so tests can find it again in queuedJobIDs. A depth of nullopt
    // leaves the choice to the driver, and searchmoves of nullopt is not the same as an empty
    // list.
    static EngineJob job(EngineJobPriority priority, std::optional<int> depth, int multiPV = 3,
                         std::optional<QStringList> searchmoves = std::nullopt,
                         chess::Position position = chess::Position::standard()) {
        return EngineJob{QUuid::createUuid(), priority, position, multiPV, depth, searchmoves};
    }
    // Blocks until the stream closes, so something must be due to end the job. An empty result
    // means the job ended without a single update.
    static std::vector<EngineJobUpdate> readAll(EngineDriver::UpdateStream& stream) {
        std::vector<EngineJobUpdate> updates;
        while (auto update = stream.receive())
            updates.push_back(*update);
        return updates;
    }
    static CachedEvaluation storedEvaluation(const chess::Position& position, int depth) {
        CachedEvaluation e;
        e.fenKey = EvaluationCacheKey::make(position);
        e.depth = depth;
        e.multiPV = 3;
        // Each line carries either a centipawn score or a mate count, never both, so both kinds
        // pass through the cache.
        e.lines = {CachedLine{31, std::nullopt, {"e2e4", "e7e5"}}, CachedLine{25, std::nullopt, {"d2d4"}},
                   CachedLine{std::nullopt, 7, {"g1f3"}}};
        e.timestamp = CachedEvaluation::now();
        e.engineVersion = CachedEvaluation::currentEngineVersion;
        return e;
    }
};

TEST_F(EngineDriverJobsTest, HoverJobStreamsEachDepthThenCachesAndPrefetches) {
    useStockfish();
    auto cache = makeCache();
    auto& driver = makeDriver(cache);
    const auto hover = job(EngineJobPriority::hover, 12);
    auto stream = driver.submit(hover);
    const auto updates = readAll(stream);

    ASSERT_GE(updates.size(), 2u);
    EXPECT_TRUE(updates.back().isFinal);
    EXPECT_EQ(std::count_if(updates.begin(), updates.end(), [](const auto& u) { return u.isFinal; }), 1);
    // Streaming starts at depth 4; shallower results are not handed out.
    EXPECT_EQ(updates.front().depth, 4);
    for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
        EXPECT_EQ(updates[i].jobID, hover.id);
        // Leaves out the last pair, because the final update may repeat the depth of the one
        // before it. With four updates, 0 to 3, the pairs (0, 1) and (1, 2) are compared but (2,
        // 3) is not.
        if (i + 2 < updates.size()) {
            EXPECT_LT(updates[i].depth, updates[i + 1].depth);
        }
    }
    const auto& last = updates.back();
    EXPECT_GE(last.depth, 12);
    ASSERT_EQ(last.lines.size(), 3u);
    // A broad list of sensible moves instead of three exact ones, as the engine's choice may
    // differ from run to run.
    const QStringList firstMoves = {"e4", "d4", "Nf3", "c4", "e3", "g3", "Nc3", "c3", "b3", "d3", "a3", "h3"};
    for (const auto& line : last.lines) {
        ASSERT_FALSE(line.moves.isEmpty());
        EXPECT_TRUE(firstMoves.contains(line.moves.front())) << line.moves.front().toStdString();
        EXPECT_TRUE(line.evalCentipawns || line.evalMate);
    }

    // The write is not awaited by the run.
    std::optional<CachedEvaluation> stored;
    // Asks for depth 6 although the run went to 12: an entry at least as deep as the request is a
    // hit. The assignment inside the predicate keeps the found entry for the checks below.
    ASSERT_TRUE(
        eventually([&] { return (stored = cache->lookup(chess::Position::standard(), 6, 3).get()); }));
    EXPECT_GE(stored->depth, 6);
    EXPECT_EQ(stored->engineVersion, "stockfish-19-r6");
    EXPECT_EQ(stored->lines.size(), 3u);

    // The positions after the three first moves go to the engine as background
    // jobs. Jobs of equal rank preempt one another, so only the last one to
    // run is sure to reach depth 10.
    int deepEnough = 0;
    for (const auto& line : stored->lines) {
        const auto move = chess::parseUci(chess::Position::standard(), line.movesLAN.front().toStdString());
        ASSERT_TRUE(move);
        const auto next = chess::Position::standard().after(*move);
        // The FEN goes through the same sanitizer as the driver's, so the text can be compared
        // with the log literally.
        const std::string command = "position fen " + UCISafety::sanitizeFEN(next.fen());
        EXPECT_TRUE(eventually([&] { return log_->count(command) == 1; })) << command;
        // A short wait on purpose: a prefetch that was preempted may never reach the cache, and
        // the default of 30 seconds would be spent on each of those.
        if (eventually([&] { return cache->lookup(next, 10, 3).get().has_value(); }, 5s))
            ++deepEnough;
    }
    EXPECT_GE(deepEnough, 1);
}

TEST_F(EngineDriverJobsTest, CachedPositionAnswersWithOneFinalUpdateUnlessSearchMovesAreGiven) {
    useStockfish();
    auto cache = makeCache();
    // Storing is asynchronous, so the entry must be in place before the job asks for it.
    cache->store(storedEvaluation(chess::Position::standard(), 20)).wait();
    auto& driver = makeDriver(cache);

    // One line at no particular depth is less than the stored three lines at depth 20, so the
    // entry satisfies the request.
    auto stream = driver.submit(job(EngineJobPriority::currentPV, std::nullopt, 1));
    const auto updates = readAll(stream);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(updates[0].isFinal);
    EXPECT_EQ(updates[0].depth, 20);
    ASSERT_EQ(updates[0].lines.size(), 3u); // every stored line
    // The cache holds moves as "e2e4", while updates show them in algebraic notation as "e4"; the
    // conversion happens on the way out.
    EXPECT_EQ(updates[0].lines[0].moves, (QStringList{"e4", "e5"}));
    EXPECT_EQ(updates[0].lines[2].evalMate, 7);
    // A pid of -1 means there is no engine process: a cache hit is answered without even starting
    // one.
    EXPECT_EQ(driver.processStatus().first, -1);
    EXPECT_TRUE(log_->texts().empty());

    // An empty restriction still bypasses the cache, and searches every move.
    auto restricted = driver.submit(job(EngineJobPriority::currentPV, 6, 1, QStringList{}));
    const auto searched = readAll(restricted);
    ASSERT_FALSE(searched.empty());
    EXPECT_TRUE(searched.back().isFinal);
    // With no moves to list, the restriction is left out of the command altogether, so it reads as
    // a plain depth search.
    EXPECT_EQ(log_->count("go depth 6"), 1);
    EXPECT_EQ(log_->count("go searchmoves"), 0);
}

TEST_F(EngineDriverJobsTest, EveryRunSendsItsOptionsBeforeGo) {
    useFake();
    auto& driver = makeDriver();
    // The job asks for 25 lines and gives no depth. The log below shows 20 lines, the cap, and
    // depth 18, which the driver chose for this priority.
    auto stream = driver.submit(job(EngineJobPriority::ghost, std::nullopt, 25));
    readAll(stream);
    // Prefetches may follow the run at once, so look at the run's own "go".
    const auto texts = log_->texts();
    const auto go = std::find(texts.begin(), texts.end(), std::string("go depth 18"));
    ASSERT_NE(go, texts.end());
    // Without three commands ahead of "go", the iterator go - 3 below would point before the start
    // of the vector.
    ASSERT_GE(go - texts.begin(), 3);
    // The range is half open, so go + 1 takes in "go" itself and gives four commands in all.
    const std::vector<std::string> tail(go - 3, go + 1);
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "setoption name MultiPV value 20",
                        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                        "setoption name Threads value 2", "go depth 18"}));
}

TEST_F(EngineDriverJobsTest, SecondHoverPreemptsTheFirstWithOneStop) {
    useFake({}, 100);
    // No stop check may resend "stop" however slow the machine.
    EngineDriverTimings timings;
    timings.stopCheckDelay = 60s;
    auto& driver = makeDriver(nullptr, 60s, timings);
    driver.ensureStarted();
    auto first = driver.submit(job(EngineJobPriority::hover, 40));
    // Waiting for an update makes sure the second job meets a running search and not one that is
    // still queued.
    ASSERT_TRUE(first.receive()); // running
    auto second = driver.submit(job(EngineJobPriority::hover, 8));

    std::optional<EngineJobUpdate> update;
    bool sawFinal = false;
    // The loop ends when the driver closes the stream. A preempted job must not pass off its
    // partial result as final.
    while ((update = first.receive()))
        sawFinal = sawFinal || update->isFinal;
    EXPECT_FALSE(sawFinal);
    const auto secondUpdates = readAll(second);
    ASSERT_FALSE(secondUpdates.empty());
    EXPECT_TRUE(secondUpdates.back().isFinal);
    // The second run's prefetches may preempt one another with stops of their
    // own, so count the preemption's between the two runs.
    const auto texts = log_->texts();
    const auto firstGo = std::find(texts.begin(), texts.end(), std::string("go depth 40"));
    // Starts from firstGo, so if the first "go" is missing this search comes up empty too, and the
    // one assertion below covers both.
    const auto secondGo = std::find(firstGo, texts.end(), std::string("go depth 8"));
    ASSERT_NE(secondGo, texts.end());
    EXPECT_EQ(std::count(firstGo, secondGo, std::string("stop")), 1);
}

TEST_F(EngineDriverJobsTest, EqualJobsThatPreemptInTurnRunInTheOrderTheyCame) {
    // The running search ignores "stop", so both newcomers wait in the queue.
    useFake("ignore-stop", 50);
    EngineDriverTimings timings;
    // Keeps the repeated stops and the restart that follows them out of this test; a restart would
    // drop both waiting jobs.
    timings.stopCheckDelay = 60s;
    auto& driver = makeDriver(nullptr, 60s, timings);
    driver.ensureStarted();
    auto running = driver.submit(job(EngineJobPriority::hover, 10));
    ASSERT_TRUE(running.receive());

    // The parsed move is dereferenced unchecked, so pass only moves that are legal in the starting
    // position.
    auto after = [](const char* move) {
        return chess::Position::standard().after(*chess::parseUci(chess::Position::standard(), move));
    };
    // The two jobs get different positions so that their commands can be told apart in the log.
    const auto earlier = job(EngineJobPriority::hover, 5, 3, std::nullopt, after("a2a3"));
    auto earlierStream = driver.submit(earlier);
    // Waits until the job is queued before the next one is submitted, which fixes the order of
    // arrival.
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 1; }));
    const auto later = job(EngineJobPriority::hover, 5, 3, std::nullopt, after("h2h3"));
    auto laterStream = driver.submit(later);
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 2; }));
    // The list names the later job first, yet the commands checked below show the earlier one
    // being sent first. Don't read this list as front runs first.
    EXPECT_EQ(driver.queuedJobIDs(), (std::vector<QUuid>{later.id, earlier.id}));

    const auto earlierUpdates = readAll(earlierStream);
    const auto laterUpdates = readAll(laterStream);
    ASSERT_FALSE(earlierUpdates.empty());
    EXPECT_TRUE(earlierUpdates.back().isFinal);
    ASSERT_FALSE(laterUpdates.empty());
    EXPECT_TRUE(laterUpdates.back().isFinal);
    const auto texts = log_->texts();
    // Gives the index of the job's position command, or texts.size() if it was never sent.
    auto sentAt = [&](const EngineJob& j) {
        return std::find(texts.begin(), texts.end(),
                         "position fen " + UCISafety::sanitizeFEN(j.position.fen())) -
               texts.begin();
    };
    EXPECT_LT(sentAt(earlier), sentAt(later));
    // Needed beside the line above: a later job that was never sent would have the index
    // texts.size() and pass that comparison.
    EXPECT_LT(sentAt(later), std::ptrdiff_t(texts.size()));
}

TEST_F(EngineDriverJobsTest, AStreamTheDriverEndedChangesNothingWhenItsReaderLetsGo) {
    useFake("ignore-stop", 50);
    EngineDriverTimings timings;
    timings.stopCheckDelay = 60s;
    auto& driver = makeDriver(nullptr, 60s, timings);
    driver.ensureStarted();
    const auto first = job(EngineJobPriority::hover, 10);
    // Held in an optional so that the stream can be destroyed halfway through the test while the
    // driver lives on.
    auto firstStream = std::make_optional(driver.submit(first));
    ASSERT_TRUE(firstStream->receive());
    const auto next = job(EngineJobPriority::hover, 5);
    auto nextStream = driver.submit(next);

    // The preemption ended the first stream; its reader sees the end and lets go.
    while (firstStream->receive()) {
    }
    // The driver has already closed this stream, so letting go of it must not be taken as a
    // cancellation of the search that is still winding down.
    firstStream.reset();
    // The preempted search still runs until the engine answers; the next job waits.
    EXPECT_EQ(driver.state(), DriverState::searching);
    EXPECT_EQ(driver.runningJobID(), first.id);
    EXPECT_EQ(driver.queuedJobIDs(), std::vector<QUuid>{next.id});
    const auto updates = readAll(nextStream);
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(updates.back().isFinal);
    // This one is the preemption's stop; a second would mean that releasing the stream had been
    // treated as a cancel.
    EXPECT_EQ(log_->count("stop"), 1);
}

TEST_F(EngineDriverJobsTest, AnEngineThatStopsReadingHoldsUpNeitherRestartNorTeardown) {
    useFake("deaf-once");
    auto& driver = makeDriver();
    driver.ensureStarted();
    const int deafPID = driver.processStatus().first;
    // The restart replaces this engine, and destroyDriver would then look only at its successor.
    pids_.push_back(deafPID);
    // Far more than a pipe holds: the run waits to write its "go".
    QStringList moves;
    // At four letters and a space per move this comes to about 200,000 bytes, while a Linux pipe
    // holds 65,536 by default.
    for (int i = 0; i < 40000; ++i)
        moves.append("e2e4");
    auto stuck = driver.submit(job(EngineJobPriority::hover, 8, 1, moves));
    // The fake engine writes this line to its own log. Waiting for it makes the restart meet a
    // write that is really blocked, and not one that is about to begin.
    ASSERT_TRUE(eventually([&] {
        const auto seen = fakeLog();
        return std::find(seen.begin(), seen.end(), "stdin full") != seen.end();
    }));

    // Runs on another thread so that the test can put a limit on the wait and report it, while the
    // driver's job is still stuck in its write.
    auto restart = std::async(std::launch::async, [&driver] { driver.restartEngine(); });
    ASSERT_EQ(restart.wait_for(30s), std::future_status::ready)
        << "the restart waited for the engine to read";
    // The restart drops the stuck job, so its stream closes without any update.
    EXPECT_TRUE(readAll(stuck).empty());
    EXPECT_TRUE(driver.processStatus().second) << "the new engine did not come up";
    EXPECT_NE(driver.processStatus().first, deafPID);
    // Stricter than asking whether the old engine has ended: a zombie would still count as a
    // child, so it must have been waited for too.
    EXPECT_FALSE(isChildOfTests(deafPID));

    // The new engine serves the next job.
    auto next = driver.submit(job(EngineJobPriority::hover, 5));
    const auto updates = readAll(next);
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(updates.back().isFinal);
}

TEST_F(EngineDriverJobsTest, EngineIgnoringStopIsStoppedAgainThenRestarted) {
    useFake("ignore-stop", 100);
    EngineDriverTimings timings;
    timings.stopCheckDelay = 300ms;
    auto& driver = makeDriver(nullptr, 60s, timings);
    driver.ensureStarted();
    const int firstPID = driver.processStatus().first;
    pids_.push_back(firstPID);
    auto first = driver.submit(job(EngineJobPriority::hover, 40));
    ASSERT_TRUE(first.receive());
    // Removes the commands of the first start, so that a "setoption name Hash" seen from here on
    // can only come from a new engine being set up.
    log_->clear();
    // Taken before the submit that causes the preemption, so the measured span cannot come out
    // shorter than the real one.
    const auto preempted = std::chrono::steady_clock::now();
    auto second = driver.submit(job(EngineJobPriority::hover, 8));

    ASSERT_TRUE(eventually([&] { return log_->count("setoption name Hash") == 1; }, 20s));
    const auto restarted = std::chrono::steady_clock::now();
    // With checks 300 ms apart, this fits stops at about 0, 300 and 600 ms and a restart at 900
    // ms, which is why the next line asks for at least three delays.
    EXPECT_EQ(log_->count("stop"), 3);
    EXPECT_GE(restarted - preempted, 3 * timings.stopCheckDelay);
    EXPECT_NE(driver.processStatus().first, firstPID);
    // A restart drops the live work: the waiting job ends without a final update.
    const auto secondUpdates = readAll(second);
    EXPECT_TRUE(secondUpdates.empty());
    ASSERT_TRUE(eventually([&] { return driver.state() == DriverState::idle; }));
}

TEST_F(EngineDriverJobsTest, DroppingAStreamCancelsItsJob) {
    useFake({}, 100);
    auto& driver = makeDriver();
    driver.ensureStarted();
    auto running = driver.submit(job(EngineJobPriority::coach, 40));
    ASSERT_TRUE(running.receive());
    auto waiting = std::make_optional(driver.submit(job(EngineJobPriority::hover, 8)));
    // The hover job waits behind the running coach job without preempting it, as the count of zero
    // stops below confirms.
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 1; }));

    // Destroying the stream of a queued job takes the job out of the queue and leaves the running
    // search alone.
    waiting.reset();
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().empty(); }));
    EXPECT_EQ(driver.state(), DriverState::searching);
    EXPECT_EQ(log_->count("stop"), 0);

    // For the running job, dropping the stream has to reach the engine: one stop is sent and the
    // driver becomes idle.
    running.drop();
    ASSERT_TRUE(eventually([&] { return driver.state() == DriverState::idle; }));
    EXPECT_EQ(log_->count("stop"), 1);
}

TEST_F(EngineDriverJobsTest, CurrentLineJobClearsBackgroundAndEqualJobs) {
    useFake({}, 100);
    auto& driver = makeDriver();
    driver.ensureStarted();
    auto running = driver.submit(job(EngineJobPriority::coach, 40));
    ASSERT_TRUE(running.receive());
    auto currentLine = driver.submit(job(EngineJobPriority::currentPV, 8));
    // Each submit is followed by a wait for the queue to grow, so that all three jobs are in place
    // when the newer one arrives.
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 1; }));
    auto background = driver.submit(job(EngineJobPriority::background, 8));
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 2; }));
    auto hover = driver.submit(job(EngineJobPriority::hover, 8));
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 3; }));

    const auto newerJob = job(EngineJobPriority::currentPV, 8);
    auto newer = driver.submit(newerJob);
    // Of the three queued jobs, the older currentPV job and the background job are removed while
    // hover stays, and the new one is added: 3 - 2 + 1 = 2. The queue held three before, so seeing
    // two means the clearing is done.
    ASSERT_TRUE(eventually([&] { return driver.queuedJobIDs().size() == 2; }));
    EXPECT_EQ(driver.queuedJobIDs().back(), newerJob.id);
    EXPECT_TRUE(readAll(background).empty());
    EXPECT_TRUE(readAll(currentLine).empty());

    // Dropping the live work ends every stream; under the lock a new job is refused.
    driver.cancelLiveJobs();
    EXPECT_TRUE(readAll(hover).empty());
    EXPECT_TRUE(readAll(newer).empty());
    // While the batch lock is held, a live job is not queued for later: its stream closes at once
    // without an update.
    const auto token = driver.acquireBatchLock();
    auto again = driver.submit(job(EngineJobPriority::currentPV, 8));
    EXPECT_TRUE(readAll(again).empty());
    driver.releaseBatchLock(token);
}

TEST_F(EngineDriverJobsTest, JobEndsWhenNoEngineCanStart) {
    useFake("mute");
    EngineDriverTimings timings;
    // Shortens the wait for an engine that never becomes ready; the job's stream stays open until
    // that wait runs out.
    timings.startWait = 300ms;
    auto& driver = makeDriver(nullptr, 60s, timings);
    auto stream = driver.submit(job(EngineJobPriority::hover, 8));
    EXPECT_TRUE(readAll(stream).empty()); // after the start wait
    EXPECT_TRUE(driver.queuedJobIDs().empty());
    // The search command must not go out to an engine that did not finish starting.
    EXPECT_EQ(log_->count("go"), 0);
}

TEST_F(EngineDriverJobsTest, BatchSearchUnderTheLockIsCachedAndChecked) {
    useStockfish();
    auto cache = makeCache();
    auto& driver = makeDriver(cache);
    const auto token = driver.acquireBatchLock();
    const auto position =
        chess::Position::fromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    ASSERT_TRUE(position);

    std::vector<BatchSearchProgress> progress;
    // The callback's return value decides whether the search goes on; true lets it run to the
    // requested depth.
    const auto result = driver.batchSearch(*position, 10, 3, false, token, [&](const BatchSearchProgress& p) {
        progress.push_back(p);
        return true;
    });
    EXPECT_GE(result.depth, 10);
    EXPECT_EQ(result.multiPV, 3);
    EXPECT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.fenKey, EvaluationCacheKey::make(*position));
    EXPECT_EQ(result.engineVersion, "stockfish-19-r6");
    // Progress can be reported before there are any lines, so the check looks for the first report
    // that has some.
    const auto firstLines =
        std::find_if(progress.begin(), progress.end(), [](const auto& p) { return p.lines; });
    ASSERT_NE(firstLines, progress.end());
    EXPECT_EQ(firstLines->depth, 4);
    // No polling here, unlike after a live job: once batchSearch has returned, a lookup must find
    // the entry.
    EXPECT_EQ(cache->lookup(*position, 10, 3).get(), result);

    const int goes = log_->count("go");
    // Depth 8 with one line is covered by the stored depth 10 with three. The whole stored entry
    // comes back, not cut down to one line, and no new "go" is sent.
    EXPECT_EQ(driver.batchSearch(*position, 8, 1, false, token), result);
    EXPECT_EQ(log_->count("go"), goes);

    // Ownership is checked before the cache; the position before the engine.
    try {
        // The cache could answer this same request, so getting an exception shows that the token
        // is looked at first.
        driver.batchSearch(*position, 8, 1, false, BatchLockToken{QUuid::createUuid()});
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "a foreign token was accepted";
    } catch (const EngineDriverException& e) {
        EXPECT_EQ(e.error(), EngineDriverError::notBatchLockOwner);
    }
    auto twoKings = chess::Position::standard();
    chess::PositionAccess::put(twoKings, chess::Color::white, chess::PieceKind::king, chess::Square(27));
    try {
        // No token is given although the lock is held, and the error is still the one about the
        // position.
        driver.batchSearch(twoKings, 8, 1, true, std::nullopt);
        ADD_FAILURE() << "two white kings were searched";
    } catch (const EngineDriverException& e) {
        EXPECT_EQ(e.error(), EngineDriverError::illegalPosition);
    }
    // Neither refused call may have started a search.
    EXPECT_EQ(log_->count("go"), goes);
    driver.releaseBatchLock(token);
}

TEST_F(EngineDriverJobsTest, StoppedByProgressTheResultKeepsItsDepth) {
    useStockfish();
    auto cache = makeCache();
    auto& driver = makeDriver(cache);
    const auto token = driver.acquireBatchLock();
    int calls = 0;
    const auto result = driver.batchSearch(chess::Position::standard(), 30, 1, true, token,
                                           [&](const BatchSearchProgress& p) {
                                               ++calls;
                                               // Returns true for depth 7 and false from depth 8
                                               // on, which makes the driver send its single stop.
                                               return p.depth < 8;
                                           });
    EXPECT_EQ(log_->count("stop"), 1);
    // The engine may complete a further depth before the stop takes effect, so the result is at
    // least 8 and not exactly 8.
    EXPECT_GE(result.depth, 8);
    EXPECT_LT(result.depth, 30);
    // The entry is stored under the depth that was reached, not the 30 that was asked for, so it
    // cannot answer a request for a deeper search.
    EXPECT_EQ(cache->lookup(chess::Position::standard(), result.depth, 1).get(), result);
    driver.releaseBatchLock(token);
}

TEST_F(EngineDriverJobsTest, WatchdogStopsASearchThatNeverEnds) {
    useFake("hang-go");
    EngineDriverTimings timings;
    timings.watchdogGrace = 300ms;
    const auto timeout = 200ms;
    auto& driver = makeDriver(nullptr, timeout, timings);
    const auto token = driver.acquireBatchLock();
    // Must come before the search: after the timeout the engine is gone and its pid can no longer
    // be asked for.
    notePID();
    const auto started = std::chrono::steady_clock::now();
    try {
        driver.batchSearch(chess::Position::standard(), 12, 3, true, token);
        ADD_FAILURE() << "the search did not time out";
    } catch (const EngineDriverException& e) {
        EXPECT_EQ(e.error(), EngineDriverError::batchSearchTimedOut);
    }
    // The search gets its 200 ms and then 300 ms of grace after the stop, so the exception may not
    // arrive before 500 ms have passed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, timeout + timings.watchdogGrace);
    EXPECT_EQ(log_->count("stop"), 1);
    // An engine that does not answer the stop within the grace time is not kept for later
    // searches.
    EXPECT_FALSE(driver.processStatus().second);

    // Nothing restarts the engine until the lock is taken again.
    try {
        driver.batchSearch(chess::Position::standard(), 12, 3, true, token);
        ADD_FAILURE() << "searched without an engine";
    } catch (const EngineDriverException& e) {
        // The lock is still held and the token valid, so the error comes from the absent engine
        // and not from ownership.
        EXPECT_EQ(e.error(), EngineDriverError::noResponseStream);
    }
    driver.releaseBatchLock(token);
}

} // namespace
} // namespace corvane::test
