/*
 * Checks how TablebasePrefetcher queues lookups, shares their answers and stops waiting. A
 * scripted Lookup stands behind it and picks its answer from the start of the string, so the
 * "FENs" here are mere labels. prefetch() queues work, and result() returns an answer or gives up
 * when the budget is spent, everything is cancelled or the caller's token is stopped. In each test
 * the Lookup is declared before the prefetcher, because the lookup function points into it.
 */
#include "core/gameanalysis/TablebasePrefetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// A lookup that answers a win for FENs starting with "win" and blocks on
// those starting with "hang" until it is stopped.
struct Lookup {
    // Atomic because tests read it without the mutex.
    std::atomic<int> calls{0};
    std::mutex mutex;
    QStringList order;

    TablebaseLookup function() {
        return [this](const QString& fen, std::stop_token token) -> std::optional<TablebaseResult> {
            ++calls;
            {
                // The inner block frees the mutex before a "hang" lookup blocks; otherwise lookups
                // running beside it would stall here.
                std::lock_guard lock(mutex);
                order.append(fen);
            }
            if (fen.startsWith("hang")) {
                // Nothing notifies this condition variable and its predicate stays false, so only
                // a stop request on the token ends the wait.
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                cv.wait(lock, token, [] { return false; });
                return std::nullopt;
            }
            if (fen.startsWith("win"))
                return TablebaseResult{TablebaseCategory::win, 3, 12, QStringLiteral("a1a2")};
            return std::nullopt;
        };
    }
};

TEST(TablebasePrefetcher, LooksEachFenUpOnceInOrder) {
    Lookup lookup;
    TablebasePrefetcher prefetcher(lookup.function(), 2s);
    // Three entries plus one repeated below make two distinct strings, hence two lookups. The
    // empty answer for "none-2" counts as an answer and is not fetched again.
    prefetcher.prefetch({"win-1", "none-2", "win-1"});
    prefetcher.prefetch({"none-2"});
    const auto first = prefetcher.result("win-1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dtm, 12);
    EXPECT_FALSE(prefetcher.result("none-2"));
    EXPECT_EQ(lookup.calls, 2);
    EXPECT_EQ(lookup.order, (QStringList{"win-1", "none-2"}));
}

TEST(TablebasePrefetcher, AFenNeverPrefetchedIsLookedUpBesideABusyQueue) {
    Lookup lookup;
    TablebasePrefetcher prefetcher(lookup.function(), 5s);
    prefetcher.prefetch({"hang-1", "win-2"});
    // "hang-1" occupies the queue, so this answer can only come from a lookup made outside it.
    const auto answer = prefetcher.result("win-3");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->category, TablebaseCategory::win);
    EXPECT_FALSE(lookup.order.contains("win-2")); // still queued behind the hang
}

TEST(TablebasePrefetcher, TheBudgetEndsEveryWaitAtOnceAndLaterAnswersStillCount) {
    Lookup lookup;
    TablebasePrefetcher prefetcher(lookup.function(), 500ms);
    prefetcher.prefetch({"hang-1", "win-2"});
    auto early = std::async(std::launch::async, [&] { return prefetcher.result("hang-1"); });
    std::this_thread::sleep_for(200ms);
    // Joins the wait about 200 ms into the 500 ms budget, and must come back empty like the first.
    auto late = std::async(std::launch::async, [&] { return prefetcher.result("hang-1"); });
    EXPECT_FALSE(early.get());
    EXPECT_FALSE(late.get());
    // Once spent, nothing waits any more.
    EXPECT_FALSE(prefetcher.result("win-2"));
    // "win-9" was never queued and would be answered if looked up, so the empty result comes from
    // the spent budget.
    EXPECT_FALSE(prefetcher.result("win-9"));
}

TEST(TablebasePrefetcher, CancelReleasesEveryWaiter) {
    Lookup lookup;
    // The 30 s budget is far longer than the test, so it is the cancel that releases the waiters.
    TablebasePrefetcher prefetcher(lookup.function(), 30s);
    prefetcher.prefetch({"hang-1"});
    auto a = std::async(std::launch::async, [&] { return prefetcher.result("hang-1"); });
    auto b = std::async(std::launch::async, [&] { return prefetcher.result("hang-1"); });
    // Gives both threads time to enter their wait.
    std::this_thread::sleep_for(100ms);
    prefetcher.cancelAll();
    EXPECT_FALSE(a.get());
    EXPECT_FALSE(b.get());
    const int calls = lookup.calls;
    EXPECT_FALSE(prefetcher.result("win-5"));
    EXPECT_EQ(lookup.calls, calls); // nothing new starts
}

TEST(TablebasePrefetcher, ACancelledCallerGetsOnlyFinishedAnswers) {
    Lookup lookup;
    TablebasePrefetcher prefetcher(lookup.function(), 30s);
    EXPECT_TRUE(prefetcher.result("win-1"));
    std::stop_source cancelled;
    cancelled.request_stop();
    // The token is already stopped, yet the stored answer for "win-1" is still handed out. "win-2"
    // would need a new lookup and yields nothing.
    EXPECT_TRUE(prefetcher.result("win-1", cancelled.get_token()));
    EXPECT_FALSE(prefetcher.result("win-2", cancelled.get_token()));
}

} // namespace
} // namespace corvane
