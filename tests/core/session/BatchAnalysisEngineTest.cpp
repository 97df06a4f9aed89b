/*
 * Runs three games through a real engine process, kills that process during the second game, and
 * checks that only this game ends partial while the third finishes on a new process. The fixture
 * gives the queue two callbacks over one driver: the first builds a coordinator for a game, the
 * second starts the engine away from the main thread and reports back through the event loop.
 * Results arrive the same way, so nothing advances unless the test pumps events with the polling
 * helper.
 */
#include "core/session/BatchAnalysisQueue.h"

#include "AnalysisTestSupport.h"
#include "concurrency/MainThread.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMetaObject>

#include <csignal>
#include <thread>

namespace corvane::test {
namespace {

class BatchOnStockfish : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        // The coordinator's reports come back through the event loop, as in the application.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
        useStockfish();
        cache_ = std::make_shared<SQLiteEvaluationCache>(cacheDir_.filePath("positions.sqlite"));
        EngineDriver& driver = makeDriver(cache_);
        queue_.setEngine({[&driver] {
                              return std::shared_ptr<AnalysisCoordinating>(
                                  std::make_shared<AnalysisCoordinator>(driver, 10, TablebaseLookup{}));
                          },
                          [&driver, this](std::function<void()> done) {
                              // Starting the engine may block, so it happens on a detached thread
                              // and only the notification returns to the main thread. The guard is
                              // tested there, inside the event loop, so a queue destroyed in the
                              // meantime is not called back.
                              std::thread([&driver, done = std::move(done), guard = QPointer(&queue_)] {
                                  driver.ensureStarted();
                                  QMetaObject::invokeMethod(QCoreApplication::instance(), [done, guard] {
                                      if (guard)
                                          done();
                                  });
                              }).detach();
                          }});
    }
    void TearDown() override {
        queue_.cancelAll();
        // The predicate is never true, so this pumps events for the full 300 ms and lets callbacks
        // already posted by the cancelled run arrive before the base fixture is torn down.
        spin([] { return false; }, 300);
        DriverFixture::TearDown();
        mainThreadPoster().reset();
    }
    // Returns the predicate's value after the loop rather than whether time ran out, so a
    // condition met by the last batch of events still counts.
    template <class Predicate> bool spin(Predicate done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    AnalysisTestEnvironment env_;
    // Members are destroyed in reverse order: the queue goes first, then this reference to the
    // cache, then the directory that holds its file.
    TempDir cacheDir_;
    std::shared_ptr<SQLiteEvaluationCache> cache_;
    BatchAnalysisQueue queue_;
};

std::shared_ptr<GameDocument> game(const QString& white, const QStringList& moves) {
    std::shared_ptr<GameDocument> document = gameWithMoves(moves);
    GameTags tags = document->tags();
    tags.white = white;
    tags.black = QStringLiteral("Noirs");
    document->setTags(tags);
    return document;
}

TEST_F(BatchOnStockfish, AKilledEngineLeavesOnePartialGameAndTheBatchGoesOn) {
    const auto first = game("Un", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"});
    const auto second = game("Deux", {"d4", "Nf6", "c4", "e6", "Nc3", "Bb4", "Qc2", "O-O", "a3", "Bxc3+",
                                      "Qxc3", "b6", "Bg5", "Bb7", "f3", "h6", "Bh4", "d5"});
    const auto third = game("Trois", {"c4", "e5", "Nc3", "Nf6", "g3", "d5"});
    std::vector<BatchAnalysisQueue::CompletedEntry> seen;
    // The queue empties its completed list when a batch ends, so the last non-empty list is kept
    // for the assertions.
    QObject::connect(&queue_, &BatchAnalysisQueue::completedChanged, [&] {
        if (!queue_.completed().empty())
            seen = queue_.completed();
    });
    queue_.enqueueAll({first, second, third}, false);

    // Killed once the second game is well under way.
    ASSERT_TRUE(
        spin([&] { return queue_.pending().size() == 2 && queue_.currentProgress() >= 0.2; }, 120000));
    // Two pending games mean the first is done and the second is running. The pid is read now, to
    // be compared later with that of the restarted process.
    const int pid = driver_->processStatus().first;
    ASSERT_GT(pid, 0);
    notePID();
    ::kill(pid, SIGKILL);

    ASSERT_TRUE(spin([&] { return queue_.pending().empty(); }, 180000));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].success);
    EXPECT_FALSE(seen[1].success);
    ASSERT_TRUE(seen[1].partial);
    // The second game has 18 half-moves, nine for each side, and the coverage counts them.
    EXPECT_EQ(seen[1].partial->expected, 18);
    EXPECT_LT(seen[1].partial->analyzed, 18);
    EXPECT_TRUE(seen[2].success) << "the engine came back for the third game";
    EXPECT_NE(driver_->processStatus().first, pid);
    bool warned = false;
    for (const auto& toast : env_.toasts)
        warned = warned || (toast.level == ToastLevel::warning &&
                            toast.message.startsWith(QStringLiteral("Analyse incomplète · ")));
    EXPECT_TRUE(warned);

    // Queued again, the second game is analysed to its end.
    notePID();
    queue_.enqueue(second, false);
    ASSERT_TRUE(spin([&] { return queue_.pending().empty(); }, 120000));
    // The new batch starts its own completed list, so the handler has replaced the three earlier
    // entries with this single one.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].success);
    EXPECT_FALSE(seen[0].partial);
    EXPECT_TRUE(AnalysisCache::completionState(AnalysisCache::cacheKey(*second)).complete);
    notePID();
}

} // namespace
} // namespace corvane::test
