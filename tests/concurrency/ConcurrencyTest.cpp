#include "concurrency/Channel.h"
#include "concurrency/DelayedJob.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace corvane {
namespace {

TEST(SerialExecutor, RunsJobsOneAtATimeInSubmissionOrder) {
    SerialExecutor executor("test");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 200; ++i) {
        futures.push_back(executor.submit([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        }));
    }
    for (auto& f : futures)
        f.get();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialExecutor, ReturnsValuesAndExceptionsThroughTheFuture) {
    SerialExecutor executor;
    EXPECT_EQ(executor.submit([] { return 42; }).get(), 42);
    auto failing = executor.submit([]() -> int { throw std::logic_error("boom"); });
    EXPECT_THROW(failing.get(), std::logic_error);
    EXPECT_TRUE(executor.submit([&] { return executor.isCurrent(); }).get());
    EXPECT_FALSE(executor.isCurrent());
}

TEST(SerialExecutor, ShutdownCancelsQueuedJobsAndStopsTheRunningOne) {
    std::future<bool> running;
    std::future<void> queued;
    std::atomic<bool> started{false};
    std::atomic<bool> queuedRan{false};
    {
        SerialExecutor executor;
        running = executor.submit([&](std::stop_token token) {
            started = true;
            while (!token.stop_requested())
                std::this_thread::sleep_for(1ms);
            return true;
        });
        queued = executor.submit([&] { queuedRan = true; });
        while (!started)
            std::this_thread::sleep_for(1ms);
    } // destruction joins
    EXPECT_TRUE(running.get());
    EXPECT_THROW(queued.get(), CancelledError);
    EXPECT_FALSE(queuedRan);
}

TEST(SerialExecutor, SubmitAfterShutdownIsCancelledAtOnce) {
    SerialExecutor executor;
    executor.shutdown();
    auto f = executor.submit([] { return 1; });
    EXPECT_THROW(f.get(), CancelledError);
}

TEST(SerialExecutor, CanBeShutDownFromItsOwnJob) {
    auto executor = std::make_unique<SerialExecutor>();
    auto* raw = executor.get();
    auto done = raw->submit([&] { executor.reset(); });
    EXPECT_NO_THROW(done.get());
}

// The destroying job may run before submit() has returned, above all when the
// worker, busy with an earlier job, takes it without being woken: submit() must
// not touch the executor once the job is queued. Meant for sanitizer builds.
TEST(SerialExecutor, OwnJobMayDestroyItWhileSubmitReturns) {
    for (int i = 0; i < 300; ++i) {
        auto executor = std::make_unique<SerialExecutor>();
        auto* raw = executor.get();
        if (i % 2 == 1) {
            raw->post([spins = i % 16] {
                for (int n = 0; n < spins; ++n)
                    std::this_thread::yield();
            });
        }
        auto done = raw->submit([&] { executor.reset(); });
        ASSERT_NO_THROW(done.get());
        ASSERT_EQ(executor, nullptr);
    }
}

TEST(Channel, DeliversInOrderAndEndsOnClose) {
    auto [sender, receiver] = Channel<int>::make();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(sender.send(i));
    sender.close();
    EXPECT_FALSE(sender.send(99));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(receiver.receive(), i);
    EXPECT_EQ(receiver.receive(), std::nullopt);
    EXPECT_TRUE(receiver.isFinished());
}

TEST(Channel, LastSenderGoneEndsTheStream) {
    auto pair = Channel<int>::make();
    auto receiver = std::move(pair.receiver);
    {
        auto copy = pair.sender;
        pair.sender = {};
        copy.send(7);
    }
    EXPECT_EQ(receiver.receive(), 7);
    EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, DroppingTheReceiverCancelsProducers) {
    auto pair = Channel<int>::make();
    auto sender = pair.sender;
    auto token = sender.cancellationToken();
    EXPECT_FALSE(sender.isCancelled());
    pair.receiver.drop();
    EXPECT_TRUE(sender.isCancelled());
    EXPECT_TRUE(token.stop_requested());
    EXPECT_FALSE(sender.send(1));
}

TEST(Channel, ReceiveHonoursTimeoutAndStopToken) {
    auto [sender, receiver] = Channel<int>::make();
    EXPECT_EQ(receiver.receiveFor(10ms), std::nullopt);
    EXPECT_FALSE(receiver.isFinished());
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_EQ(receiver.receive(stop.get_token()), std::nullopt);
    stopper.join();
    EXPECT_EQ(receiver.tryReceive(), std::nullopt);
}

// Many producers racing a consumer that waits: every item arrives, and the
// consumer never sleeps through a send or the close.
TEST(Channel, NoLostItemsOrWakeUpsUnderLoad) {
    constexpr int producers = 8;
    constexpr int perProducer = 20000;
    for (int round = 0; round < 5; ++round) {
        auto [sender, receiver] = Channel<int>::make();
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([s = sender, p]() mutable {
                for (int i = 0; i < perProducer; ++i)
                    s.send(p * perProducer + i);
            });
        }
        sender = {}; // the stream ends when the last producer finishes
        std::vector<int> lastSeen(producers, -1);
        long count = 0;
        bool ordered = true;
        while (auto value = receiver.receive()) {
            int p = *value / perProducer;
            if (*value <= lastSeen[p])
                ordered = false;
            lastSeen[p] = *value;
            ++count;
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(count, long(producers) * perProducer);
        EXPECT_TRUE(ordered);
    }
}

TEST(SerialExecutor, NoLostJobsWhenSubmittedFromManyThreads) {
    SerialExecutor executor;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                executor.post([&] { ran.fetch_add(1, std::memory_order_relaxed); });
        });
    for (auto& t : threads)
        t.join();
    executor.submit([] {}).get();
    EXPECT_EQ(ran.load(), 40000);
}

TEST(MainThread, QueuedTestPosterRunsOnDrain) {
    installQueuedMainThreadForTests();
    std::vector<int> seen;
    postToMainThread([&] {
        seen.push_back(1);
        postToMainThread([&] { seen.push_back(2); });
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(drainMainThread(), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    mainThreadPoster().reset();
    postToMainThread([&] { seen.push_back(3); });
    EXPECT_EQ(seen.back(), 3);
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// A debounce restarted many times runs only its last job, after its delay;
// a cancelled job never runs.
TEST(DelayedJob, OnlyTheLastOfARestartedDebounceRuns) {
    std::atomic<int> runs{0};
    std::atomic<int> last{-1};
    std::shared_ptr<DelayedJob> job;
    for (int i = 0; i < 2000; ++i) {
        if (job)
            job->cancel();
        job = DelayedJob::start(std::chrono::milliseconds(100), [&, i] {
            ++runs;
            last = i;
        });
    }
    EXPECT_TRUE(job->isPending());
    auto dropped = DelayedJob::start(std::chrono::milliseconds(10), [&] { runs += 100; });
    dropped->cancel();
    EXPECT_FALSE(dropped->isPending());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runs.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Whatever is still due runs now: a job the restarts left behind would count.
    DelayedJob::flushAll();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(last.load(), 1999);
    EXPECT_FALSE(job->isPending());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// At quit the jobs not yet due are dropped and the runs begun are waited for;
// the timer then starts again on the next job.
TEST(DelayedJob, ShutdownDropsWhatIsNotDueAndWaitsForTheRunsBegun) {
    std::mutex mutex;
    std::condition_variable changed;
    int began = 0;
    std::atomic<bool> ended{false};
    // Each job notifies under the lock: the test, once it sees the count, may
    // end and take the condition variable with it.
    auto now = DelayedJob::start(0ms, [&] {
        {
            std::lock_guard lock(mutex);
            ++began;
            changed.notify_all();
        }
        std::this_thread::sleep_for(50ms); // a run under way when the shutdown comes
        ended = true;
    });
    auto late = DelayedJob::start(std::chrono::hours(1), [&] { ADD_FAILURE() << "a dropped job ran"; });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return began == 1; }));
    }
    DelayedJob::shutdownAll();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(late->isPending());

    auto again = DelayedJob::start(0ms, [&] {
        std::lock_guard lock(mutex);
        ++began;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return began == 2; }));
}

// What is left due runs at once, the cancelled aside, and the flush returns
// once those runs have ended.
TEST(DelayedJob, FlushRunsWhatIsDueAndWaitsForTheRuns) {
    std::atomic<int> ran{0};
    auto first = DelayedJob::start(std::chrono::hours(1), [&] { ++ran; });
    auto second = DelayedJob::start(std::chrono::hours(2), [&] {
        std::this_thread::yield();
        ran += 10;
    });
    auto cancelled = DelayedJob::start(std::chrono::hours(1), [&] { ran += 100; });
    cancelled->cancel();
    DelayedJob::flushAll();
    EXPECT_EQ(ran, 11);
    EXPECT_FALSE(first->isPending());
    EXPECT_FALSE(second->isPending());
}

} // namespace
} // namespace corvane
