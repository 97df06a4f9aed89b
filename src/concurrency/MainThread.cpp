/*
 * Passes work to the poster held in one process-wide hook, or runs it inline without one. The test
 * poster fills a locked queue, which drainMainThread() empties oldest first.
 */
#include "concurrency/MainThread.h"

#include <deque>
#include <mutex>
#include <utility>

namespace corvane {

namespace {

struct TestQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
};

TestQueue& testQueue() {
    static TestQueue queue;
    return queue;
}

} // namespace

Hook<MainThreadPosterFunction>& mainThreadPoster() {
    static Hook<MainThreadPosterFunction> hook;
    return hook;
}

void postToMainThread(std::function<void()> fn) {
    if (auto poster = mainThreadPoster().get())
        poster(std::move(fn));
    else
        fn();
}

void installQueuedMainThreadForTests() {
    mainThreadPoster().install([](std::function<void()> fn) {
        std::lock_guard lock(testQueue().mutex);
        testQueue().work.push_back(std::move(fn));
    });
}

int drainMainThread() {
    int count = 0;
    for (;;) {
        std::function<void()> fn;
        {
            // Held only to take one item. fn runs after the unlock, because work that posts again
            // locks this same mutex; the next pass then picks up what it posted.
            std::lock_guard lock(testQueue().mutex);
            if (testQueue().work.empty())
                return count;
            fn = std::move(testQueue().work.front());
            testQueue().work.pop_front();
        }
        fn();
        ++count;
    }
}

} // namespace corvane
