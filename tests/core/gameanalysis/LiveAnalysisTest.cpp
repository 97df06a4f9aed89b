/*
 * Drives AnalysisCoordinator on an engine driver set up for Stockfish: background enrichment, live
 * analysis, shutdown and deepening a single move. Handlers write what they receive into an Inbox
 * under its mutex, while the test body runs the Qt event loop until a condition on that Inbox
 * holds. The engine's command log is the second witness: counting its "go" and "setoption" entries
 * shows how many searches were made, how deep and with how many lines. Several tests depend on
 * timing, so they pair long middle-game searches with endings that finish quickly.
 */
#include "core/gameanalysis/AnalysisCoordinator.h"

#include "chess/San.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so only well-formed FEN literals may be passed.
chess::Position fen(const char* text) {
    return *chess::Position::fromFen(text);
}

// Busy middle-game positions: depth 22 takes the engine a while.
const char* const middleGame1 = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
const char* const middleGame2 = "r2q1rk1/1b2bppp/p1n1pn2/1p6/3P4/P1NBPN2/1P3PPP/R1BQ1RK1 w - - 0 12";
// Endings the engine sees through quickly.
const char* const ending1 = "8/8/8/4k3/8/8/4K3/4Q3 w - - 0 1";
const char* const ending2 = "8/8/3k4/8/8/8/3KR3/8 b - - 0 1";
const char* const ending3 = "8/5k2/8/8/8/2K5/1Q6/8 w - - 0 1";

// Collects what the coordinator hands back from its threads.
struct Inbox {
    // Held by the handlers while they write and by waitFor while it tests its predicate. The tests
    // read the fields directly once a wait has ended.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<chess::MoveIndex, EngineJobUpdate>> results;
    std::vector<int> depths;
    std::vector<std::size_t> lineCounts;
    // Empty until the finish handler runs, which keeps "not ended yet" apart from "ended with
    // false".
    std::optional<bool> finished;
    // Set when a handler runs anywhere but on the main thread.
    bool offMainThread = false;

    // Called by the handlers with the mutex held. The flag is only ever raised, so a single call
    // on a wrong thread stays visible to the end of the test.
    void noteThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }

    // The handlers arrive through the application's event queue.
    template <class P> bool waitFor(P predicate, std::chrono::seconds limit = 40s) {
        // Waits by processing Qt events instead of blocking on the condition variable, because a
        // blocked main thread could never run handlers queued for it. The lock is taken anew for
        // each poll, so handlers get in between polls. The predicate must not lock the mutex
        // itself, since std::mutex is not recursive. The limit is passed in milliseconds: 40s
        // becomes 40000.
        return QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return predicate();
            },
            int(std::chrono::milliseconds(limit).count()));
    }
    // The returned handler captures this Inbox by pointer, so the Inbox has to outlive the last
    // call. The stored update is assembled here, and its final `true` is a constant that says
    // nothing about what the coordinator sent.
    AnalysisCoordinating::EnrichmentResult onResult() {
        return [this](const chess::MoveIndex& index, const std::vector<EngineLine>& lines, int depth) {
            std::lock_guard lock(mutex);
            noteThread();
            results.push_back({index, EngineJobUpdate{{}, depth, lines, true}});
            changed.notify_all();
        };
    }
    // Only the number of lines is kept, not their content. Both vectors grow under one lock, so
    // equal positions in them describe the same update.
    AnalysisCoordinating::LiveUpdate onUpdate() {
        return [this](const std::vector<EngineLine>& lines, int depth) {
            std::lock_guard lock(mutex);
            noteThread();
            depths.push_back(depth);
            lineCounts.push_back(lines.size());
            changed.notify_all();
        };
    }
    std::function<void(bool)> onFinish() {
        return [this](bool received) {
            std::lock_guard lock(mutex);
            noteThread();
            finished = received;
            changed.notify_all();
        };
    }
};

class LiveAnalysisTest : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        useStockfish();
        cache_ = std::make_shared<SQLiteEvaluationCache>(cacheDir_.filePath("positions.sqlite"));
        driver_ = &makeDriver(cache_);
        coordinator_ = std::make_shared<AnalysisCoordinator>(*driver_, 8, TablebaseLookup{});
    }
    // The coordinator was built on the fixture's driver, so it is stopped and released before the
    // base class tears down.
    void TearDown() override {
        coordinator_->stopEnrichment({});
        coordinator_.reset();
        DriverFixture::TearDown();
    }
    // The log is cumulative over a test, so checks either expect a running total, such as 2 and
    // then 4, or compare with a count taken earlier.
    int searches() const { return log_->count("go "); }

    // Declared before cache_ and therefore destroyed after it, so this fixture gives up its hold
    // on the database before the directory goes.
    TempDir cacheDir_;
    std::shared_ptr<SQLiteEvaluationCache> cache_;
    EngineDriver* driver_ = nullptr;
    std::shared_ptr<AnalysisCoordinator> coordinator_;
};

chess::MoveIndex white(int n) {
    return {n, chess::Color::white, 0};
}

TEST_F(LiveAnalysisTest, BackgroundEnrichmentDeliversEachFinalResultInOrder) {
    Inbox inbox;
    // Three endings keep the depth 22 searches short enough for the default wait.
    coordinator_->startBackgroundEnrichment(
        {{white(1), fen(ending1)}, {white(2), fen(ending2)}, {white(3), fen(ending3)}}, inbox.onResult());
    ASSERT_TRUE(inbox.waitFor([&] { return inbox.results.size() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inbox.results[i].first, white(i + 1));
        EXPECT_GE(inbox.results[i].second.depth, 1);
        EXPECT_LE(inbox.results[i].second.lines.size(), 3u);
        EXPECT_FALSE(inbox.results[i].second.lines.empty());
    }
    // One search per item, exactly. MultiPV is only required at least once, because a UCI option
    // stays set between searches and need not be sent again.
    EXPECT_EQ(log_->count("go depth 22"), 3);
    EXPECT_GE(log_->count("setoption name MultiPV value 3"), 1);

    // An empty run gives no signal to wait for, so the test processes events for a while and then
    // checks that nothing came.
    Inbox none;
    coordinator_->startBackgroundEnrichment({}, none.onResult());
    QTest::qWait(100); // what might come is delivered meanwhile
    EXPECT_TRUE(none.results.empty());
}

TEST_F(LiveAnalysisTest, APreemptedItemIsSkipped) {
    Inbox inbox;
    // Joined when the test body is left, also by a failed ASSERT, so the thread is done with
    // driver_ before TearDown runs.
    std::jthread preempter;
    auto deliver = inbox.onResult();
    coordinator_->startBackgroundEnrichment(
        {{white(1), fen(ending1)}, {white(2), fen(middleGame1)}, {white(3), fen(ending3)}},
        [&](const chess::MoveIndex& index, const std::vector<EngineLine>& lines, int depth) {
            deliver(index, lines, depth);
            // Only the first result starts the thread. Without this check the result of item 3
            // would assign a second thread to the same variable.
            if (index != white(1))
                return;
            // Once item 2 searches, a job of higher priority takes the engine;
            // it is dropped unfinished, so the driver queues no follow-ups of its own.
            preempter = std::jthread([this] {
                std::this_thread::sleep_for(300ms);
                EngineJob job{QUuid::createUuid(), EngineJobPriority::hover, fen(middleGame2), 1, 40,
                              std::nullopt};
                auto stream = driver_->submit(job);
                // Takes up to three updates, fewer if the stream ends first. The stream then goes
                // out of scope with the thread body, which is how the job gets dropped.
                for (int updates = 0; updates < 3 && stream.receive(); ++updates) {
                }
            });
        });
    ASSERT_TRUE(inbox.waitFor([&] { return inbox.results.size() == 2; }));
    // Exactly two results, 1 and then 3: the interrupted item is not retried, and the run carries
    // on behind it.
    EXPECT_EQ(inbox.results[0].first, white(1));
    EXPECT_EQ(inbox.results[1].first, white(3));
}

TEST_F(LiveAnalysisTest, LiveAnalysisDropsTheBackgroundItemsNotYetSearched) {
    Inbox background;
    coordinator_->startBackgroundEnrichment({{white(1), fen(middleGame1)}, {white(2), fen(middleGame2)}},
                                            background.onResult());
    // This sleep processes no events. It only gives the first background item time to get going
    // before live analysis asks for the engine.
    std::this_thread::sleep_for(200ms);
    Inbox live;
    coordinator_->startLiveAnalysis(fen(ending1), 2, 12, std::nullopt, live.onUpdate(), live.onFinish());
    ASSERT_TRUE(live.waitFor([&] { return live.finished.has_value(); }));
    EXPECT_TRUE(*live.finished);
    QTest::qWait(500); // what might come is delivered meanwhile
    // Neither the item that was first in line nor the one waiting behind it may deliver a result.
    EXPECT_TRUE(background.results.empty());
}

TEST_F(LiveAnalysisTest, LiveAnalysisReportsEachDepthInOrder) {
    Inbox live;
    coordinator_->startLiveAnalysis(fen(middleGame1), 2, 12, std::nullopt, live.onUpdate(), live.onFinish());
    ASSERT_TRUE(live.waitFor([&] { return live.finished.has_value(); }));
    EXPECT_TRUE(*live.finished);
    // An ASSERT, since back() below needs a vector that is not empty.
    ASSERT_GE(live.depths.size(), 5u);
    // is_sorted accepts equal neighbours, so a depth may be reported more than once but may never
    // fall.
    EXPECT_TRUE(std::is_sorted(live.depths.begin(), live.depths.end()));
    EXPECT_EQ(live.depths.back(), 12);
    for (std::size_t count : live.lineCounts)
        EXPECT_LE(count, 2u);

    // Restricted to moves: the coach's priority, and only those moves.
    Inbox restricted;
    coordinator_->startLiveAnalysis(fen(middleGame1), 1, 8, QStringList{"a2a3"}, restricted.onUpdate(),
                                    restricted.onFinish());
    ASSERT_TRUE(restricted.waitFor([&] { return restricted.finished.has_value(); }));
    EXPECT_TRUE(*restricted.finished);
    // The whole command is matched, which proves the depth limit and the move restriction in one
    // search.
    EXPECT_EQ(log_->count("go depth 8 searchmoves a2a3"), 1);
    // Without a main-thread poster the handlers still run on the main thread.
    EXPECT_FALSE(live.offMainThread);
    EXPECT_FALSE(restricted.offMainThread);
}

// Shutting down ends a live analysis that never finishes by itself and a
// whole-game run in its search, returns once they have, and refuses later work.
TEST_F(LiveAnalysisTest, ShutdownEndsEveryRunAndRefusesLaterWork) {
    Inbox live;
    // With nullopt as the depth nothing but the shutdown ends this search. Waiting for the first
    // depth makes sure it is running when shutdown comes.
    coordinator_->startLiveAnalysis(fen(middleGame1), 2, std::nullopt, std::nullopt, live.onUpdate(),
                                    live.onFinish());
    ASSERT_TRUE(live.waitFor([&] { return !live.depths.empty(); }));
    coordinator_->shutdown();
    // The finish handler arrives through the event queue, so it may still be due after shutdown
    // has returned. Only its arrival is checked, not the value.
    ASSERT_TRUE(live.waitFor([&] { return live.finished.has_value(); }, 10s));

    // Searches this deep last far longer than the test.
    auto deep = std::make_shared<AnalysisCoordinator>(*driver_, 40, TablebaseLookup{});
    std::optional<AnalysisCoordinating::GameOutcome> outcome;
    chess::GameRecord game;
    game.append(*chess::parseSan(game.startingPosition(), "e4"), game.startIndex());
    deep->analyzeGame(game, true, {},
                      [&](AnalysisCoordinating::GameOutcome ended, const QString&) { outcome = ended; });
    // Shutting down before the run owns the engine would not test interrupting a search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver_->batchOwner().has_value(); }, 30000));
    deep->shutdown();
    // Checked before any further events are processed, so shutdown itself has to wait until the
    // engine is released.
    EXPECT_FALSE(driver_->batchOwner()); // the run let go of the engine
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, AnalysisCoordinating::GameOutcome::cancelled);

    bool started = false;
    Inbox later;
    // Earlier parts of this test have searched already, so the later check compares with this
    // count instead of zero.
    const int searched = searches();
    coordinator_->ensureEngineStarted([&] { started = true; });
    coordinator_->startLiveAnalysis(fen(ending1), 1, 8, std::nullopt, later.onUpdate(), later.onFinish());
    deep->deepenMove(white(1), game, 10, 0, [&](const auto&, const QString&) { started = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(started);
    // This tests whether the optional holds a value: a refused analysis must not call the finish
    // handler at all, not even with false.
    EXPECT_FALSE(later.finished);
    EXPECT_EQ(searches(), searched); // nothing reached the engine
}

// Deepening one move.

chess::GameRecord gameOf(const std::vector<std::string>& sans) {
    chess::GameRecord game;
    chess::MoveIndex at = game.startIndex();
    chess::Position position = game.startingPosition();
    // SAN has meaning only in its own position, so each move is parsed in the position its
    // predecessor left: in {"e4", "e5", "Nf3"}, Nf3 is read after 1...e5. The index returned by
    // append becomes the parent of the next move, which keeps the game a single line. Results are
    // dereferenced unchecked, so the moves must be legal.
    for (const std::string& san : sans) {
        at = *game.append(*chess::parseSan(position, san), at);
        position = *game.position(at);
    }
    return game;
}

TEST_F(LiveAnalysisTest, DeepenWhitesFirstMoveSearchesTwoPositionsAfreshAtDepth20) {
    const chess::GameRecord game = gameOf({"e4", "e5"});
    // No depth is given, and the search falls back to 20. The two searches are the positions
    // before and after 1.e4; there is no earlier position to look at.
    const auto result = coordinator_->deepenMove(white(1), game, std::nullopt, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(searches(), 2);
    EXPECT_EQ(log_->count("go depth 20"), 2);
    EXPECT_EQ(result->classification, MoveClassification::book);
    EXPECT_FALSE(driver_->batchOwner());

    // Again: the cache is skipped for both.
    coordinator_->deepenMove(white(1), game, 10, 0);
    EXPECT_EQ(searches(), 4);
}

TEST_F(LiveAnalysisTest, DeepenBlacksFirstMoveLooksAtTheStartAsGrandparent) {
    const chess::GameRecord game = gameOf({"e4", "e5", "Nf3"});
    // For 1...e5 the three positions are the one after 1.e4, the one after 1...e5 and, as
    // grandparent, the start.
    const auto result = coordinator_->deepenMove({1, chess::Color::black, 0}, game, 10, 0.01);
    ASSERT_TRUE(result);
    EXPECT_EQ(searches(), 3);
    const auto texts = log_->texts();
    // The third search is the starting position, one line.
    std::vector<std::string> positions;
    for (const std::string& text : texts)
        if (text.rfind("position ", 0) == 0)
            positions.push_back(text);
    // An ASSERT, because positions[2] is read next.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NE(positions[2].find(chess::Position::standard().fen()), std::string::npos);
    EXPECT_EQ(log_->count("setoption name MultiPV value 1"), 1);
    EXPECT_GT(result->winPercentBefore, 0);
}

TEST_F(LiveAnalysisTest, DeepenOutsideTheGameOrIntoMateSearchesNothingThere) {
    const chess::GameRecord game = gameOf({"f3", "e5", "g4", "Qh4#"});
    // Move 7 lies beyond this two-move game: no result, no search, and the engine is not held.
    EXPECT_FALSE(coordinator_->deepenMove(white(7), game, 10, 0));
    EXPECT_EQ(searches(), 0);
    EXPECT_FALSE(driver_->batchOwner());

    // The mate: the position before and the grandparent only.
    const auto mate = coordinator_->deepenMove({2, chess::Color::black, 0}, game, 10, 0);
    ASSERT_TRUE(mate);
    // The position after Qh4# is already mate, so its evaluation comes without a search and
    // carries depth 0.
    EXPECT_EQ(mate->evalMate, -1);
    EXPECT_EQ(mate->depth, 0);
    EXPECT_EQ(searches(), 2);
}

} // namespace
} // namespace corvane::test
