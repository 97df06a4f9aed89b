/*
 * Tests how the driver starts its engine, hands one batch lock from caller to caller, and copes
 * with a restart, a shutdown and a search that will not stop. Each test picks its engine first,
 * Stockfish or the scripted fake with a named behaviour, and then builds the driver. Checks
 * compare the driver's state with the commands collected in log_, the lines the fake logged and
 * counts taken from the shared journal. Lock calls that must wait run on an Acquirer's thread,
 * while the test polls the driver to know when each has queued.
 */
#include "DriverTestSupport.h"

#include <atomic>
#include <future>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using Kind = DiagnosticJournal::Kind;

class EngineDriverTest : public DriverFixture {};

// Runs acquireBatchLock on its own thread; the error, if any, is kept.
struct Acquirer {
    // The thread writes token and error, so read them only after join(). One acquisition sets one
    // of them, never both.
    std::optional<BatchLockToken> token;
    std::optional<EngineDriverError> error;
    // Declared last, so it is destroyed first: its destructor joins the thread while token and
    // error still exist.
    std::jthread thread;

    void start(EngineDriver& driver) {
        thread = std::jthread([this, &driver] {
            try {
                token = driver.acquireBatchLock();
            } catch (const EngineDriverException& e) {
                error = e.error();
            }
        });
    }
    void join() {
        if (thread.joinable())
            thread.join();
    }
};

TEST_F(EngineDriverTest, NewDriverIsIdleAndStartsNothing) {
    useStockfish();
    auto& driver = makeDriver();
    EXPECT_EQ(driver.state(), DriverState::idle);
    EXPECT_TRUE(driver.queuedJobIDs().empty());
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.processStatus(), std::make_pair(std::int32_t(-1), false));
    EXPECT_EQ(driver.hashMB(), testHashMB);
    EXPECT_TRUE(log_->texts().empty());
}

TEST_F(EngineDriverTest, StartSendsItsOptionsAfterTheHandshakeOnceForConcurrentCalls) {
    useFake();
    auto& driver = makeDriver();
    // The journal is shared and may already hold entries of earlier tests, so the check is against
    // a count taken now.
    const int startedBefore = journalCount(Kind::engineStarted);
    {
        // Both threads are joined at the closing brace, so the checks below run after both calls
        // have returned.
        std::jthread first([&] { driver.ensureStarted(); });
        std::jthread second([&] { driver.ensureStarted(); });
    }
    EXPECT_EQ(log_->texts(),
              (std::vector<std::string>{"setoption name Hash value 16", "setoption name Threads value 4",
                                        "setoption name MultiPV value 3"}));
    // The engine reads what was sent in its own time: its log catches up.
    std::vector<std::string> engineSaw;
    // The size is tested first because end() - 3 is only valid on a log of at least three lines.
    ASSERT_TRUE(eventually([&] {
        engineSaw = fakeLog();
        return engineSaw.size() >= 3 &&
               std::vector<std::string>(engineSaw.end() - 3, engineSaw.end()) == log_->texts();
    })) << "the engine read "
        << engineSaw.size() << " lines";
    EXPECT_EQ(std::count(engineSaw.begin(), engineSaw.end(), "uci"), 1);
    const auto handshake = std::find(engineSaw.begin(), engineSaw.end(), "isready");
    ASSERT_NE(handshake, engineSaw.end());
    EXPECT_EQ(std::vector<std::string>(engineSaw.end() - 3, engineSaw.end()), log_->texts());
    EXPECT_LT(handshake, engineSaw.end() - 3);
    EXPECT_EQ(driver.state(), DriverState::idle);
    EXPECT_TRUE(driver.processStatus().second);

    driver.ensureStarted();
    EXPECT_EQ(log_->texts().size(), 3u);
    DiagnosticJournal::shared().flush();
    EXPECT_EQ(journalCount(Kind::engineStarted), startedBefore + 1);
}

TEST_F(EngineDriverTest, AStartThatNeverCompletesIsNotJournalledAsStarted) {
    useFake("mute");
    EngineDriverTimings timings;
    timings.startWait = 300ms;
    auto& driver = makeDriver(nullptr, 60s, timings);
    const int startedBefore = journalCount(Kind::engineStarted);
    const int errorsBefore = journalCount(Kind::applicationError);
    const auto started = std::chrono::steady_clock::now();
    // The mute engine answers neither uci nor isready, so the wait runs out after 300 ms. The call
    // then returns without throwing; the failure shows in the process status and in one
    // applicationError entry.
    driver.ensureStarted(); // waits its full start wait
    EXPECT_GE(std::chrono::steady_clock::now() - started, timings.startWait);
    EXPECT_FALSE(driver.processStatus().second);
    EXPECT_EQ(driver.state(), DriverState::idle);
    EXPECT_EQ(journalCount(Kind::engineStarted), startedBefore);
    EXPECT_EQ(journalCount(Kind::applicationError), errorsBefore + 1);
}

TEST_F(EngineDriverTest, BatchLockServesWaitersFirstInFirstOut) {
    useStockfish();
    auto& driver = makeDriver();
    const auto holder = driver.acquireBatchLock();
    EXPECT_EQ(driver.state(), DriverState::batchLocked);
    EXPECT_EQ(log_->count("stop"), 0);

    Acquirer a, b;
    a.start(driver);
    // A must be seen in the queue before B starts, or the two threads could queue in either order.
    ASSERT_TRUE(eventually([&] { return driver.batchWaiterCount() == 1; }));
    b.start(driver);
    ASSERT_TRUE(eventually([&] { return driver.batchWaiterCount() == 2; }));

    driver.releaseBatchLock(holder);
    a.join();
    ASSERT_TRUE(a.token);
    EXPECT_EQ(driver.batchOwner(), a.token);
    EXPECT_EQ(driver.batchWaiterCount(), 1u);

    // A stale token changes nothing.
    driver.releaseBatchLock(holder);
    // If the token were not compared with the owner, this second release would take the lock from
    // A and let B in early.
    EXPECT_EQ(driver.batchOwner(), a.token);
    EXPECT_EQ(driver.batchWaiterCount(), 1u);
    EXPECT_EQ(driver.state(), DriverState::batchLocked);

    driver.releaseBatchLock(*a.token);
    b.join();
    ASSERT_TRUE(b.token);
    EXPECT_EQ(driver.batchOwner(), b.token);
    EXPECT_EQ(driver.state(), DriverState::batchLocked);

    driver.releaseBatchLock(*b.token);
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.state(), DriverState::idle);
}

TEST_F(EngineDriverTest, ShutdownFailsEveryWaiterAndLaterAcquisitions) {
    useStockfish();
    auto& driver = makeDriver();
    const auto holder = driver.acquireBatchLock();
    Acquirer a, b;
    a.start(driver);
    ASSERT_TRUE(eventually([&] { return driver.batchWaiterCount() == 1; }));
    b.start(driver);
    ASSERT_TRUE(eventually([&] { return driver.batchWaiterCount() == 2; }));

    // Shutdown also takes the lock from its holder, who has not released it, so no owner is left.
    driver.shutdown();
    a.join();
    b.join();
    EXPECT_EQ(a.error, EngineDriverError::driverShutdown);
    EXPECT_EQ(b.error, EngineDriverError::driverShutdown);
    EXPECT_EQ(driver.batchWaiterCount(), 0u);
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.state(), DriverState::shutdown);
    driver.releaseBatchLock(holder); // the old holder's release is harmless

    // The engine still runs, so the start changes nothing and the drain refuses.
    Acquirer late;
    late.start(driver);
    late.join();
    EXPECT_EQ(late.error, EngineDriverError::driverShutdown);
    EXPECT_FALSE(driver.batchOwner());
}

TEST_F(EngineDriverTest, BatchThreadsFollowThermalFlagThenQuietSetting) {
    useStockfish();
    auto& driver = makeDriver();
    // Started up front so that the first acquisition below logs its Threads command alone, without
    // the options a start sends.
    driver.ensureStarted();
    struct Case {
        bool thermal;
        bool quiet;
        int threads;
    };
    // Four threads need both flags off; either flag alone brings the count down to 2, and both
    // together do not lower it further.
    const Case cases[] = {{false, false, 4}, {false, true, 2}, {true, false, 2}, {true, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "thermal " << c.thermal << " quiet " << c.quiet);
        const int before = journalCount(Kind::thermalChanged, c.thermal ? 2 : 4);
        driver.setThermalQuiet(c.thermal);
        // One entry is expected for each call, even when the flag keeps its value, as in the
        // second case, which sets false after false.
        EXPECT_EQ(journalCount(Kind::thermalChanged, c.thermal ? 2 : 4), before + 1);
        quietAnalysisHook.install([q = c.quiet] { return q; });
        // Drops the start options and whatever earlier rounds sent, so the comparison sees this
        // acquisition only.
        log_->clear();
        const auto token = driver.acquireBatchLock();
        EXPECT_EQ(log_->texts(),
                  std::vector<std::string>{"setoption name Threads value " + std::to_string(c.threads)});
        EXPECT_EQ(driver.batchThreads(), c.threads);
        driver.releaseBatchLock(token);
    }
}

TEST_F(EngineDriverTest, RestartWhileLockedLeavesTheOwnerToRelease) {
    useStockfish();
    auto& driver = makeDriver();
    const auto token = driver.acquireBatchLock();
    notePID();
    driver.restartEngine();
    notePID();
    // After a restart the state and the owner disagree on purpose: the state is idle, yet the
    // token still owns the lock. A batch search is therefore refused even with the right token,
    // and the lock stays taken until its owner releases it.
    EXPECT_EQ(driver.state(), DriverState::idle);
    EXPECT_EQ(driver.batchOwner(), token);
    try {
        driver.batchSearch(chess::Position::standard(), 4, 1, true, token);
        ADD_FAILURE() << "searched without the lock";
    } catch (const EngineDriverException& e) {
        EXPECT_EQ(e.error(), EngineDriverError::notInBatchMode);
    }
    driver.releaseBatchLock(token);
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.state(), DriverState::idle);
}

TEST_F(EngineDriverTest, DrainOfASearchThatNeverStopsFailsAndTheNextWaiterTriesItself) {
    useFake("hang-go");
    EngineDriverTimings timings;
    timings.drainWait = 500ms;
    auto& driver = makeDriver(nullptr, 60s, timings);
    driver.ensureStarted();
    auto stream = driver.submit(EngineJob{QUuid::createUuid(), EngineJobPriority::hover,
                                          chess::Position::standard(), 1, 10, std::nullopt});
    // The search must be running before A asks for the lock, or there would be nothing to drain.
    ASSERT_TRUE(eventually([&] { return driver.state() == DriverState::searching; }));

    Acquirer a, b;
    a.start(driver);
    // A is recorded as owner while its call is still blocked in the drain, so B, started after
    // this, has to queue behind it.
    ASSERT_TRUE(eventually([&] { return driver.batchOwner().has_value(); }));
    b.start(driver);
    ASSERT_TRUE(eventually([&] { return driver.batchWaiterCount() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    a.join();
    EXPECT_EQ(a.error, EngineDriverError::batchLockDrainFailed);
    b.join();
    EXPECT_EQ(b.error, EngineDriverError::batchLockDrainFailed);
    // B waited a whole round of its own after A gave up.
    EXPECT_GE(std::chrono::steady_clock::now() - started, timings.drainWait * 3 / 2);
    // B's round finds the search already stopping and sends no second stop.
    EXPECT_EQ(log_->count("stop"), 1);
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.batchWaiterCount(), 0u);
    EXPECT_EQ(driver.state(), DriverState::stopping);
    // The job's stream ended without a final update.
    auto update = stream.receive();
    // The loop ends on a final update or on the empty value that marks the end of the stream; the
    // check after it accepts only the latter.
    while (update && !update->isFinal)
        update = stream.receive();
    EXPECT_FALSE(update);
}

TEST_F(EngineDriverTest, ExitWithoutEnterDoesNothing) {
    useStockfish();
    auto& driver = makeDriver();
    // These calls carry no token. An exit with no enter before it must leave the driver able to
    // run the normal pair that follows.
    driver.exitBatchMode();
    EXPECT_FALSE(driver.batchOwner());
    driver.enterBatchMode();
    EXPECT_TRUE(driver.batchOwner());
    driver.exitBatchMode();
    EXPECT_FALSE(driver.batchOwner());
    EXPECT_EQ(driver.state(), DriverState::idle);
}

} // namespace
} // namespace corvane::test
