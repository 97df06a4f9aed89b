#include "concurrency/MainThread.h"

#include <deque>
#include <mutex>
#include <utility>

namespace corvane {

namespace {
std::mutex posterMutex;
MainThreadPoster currentPoster;

std::mutex queueMutex;
std::deque<std::function<void()>> testQueue;
} // namespace

void setMainThreadPoster(MainThreadPoster poster) {
    std::lock_guard lock(posterMutex);
    currentPoster = std::move(poster);
}

void postToMainThread(std::function<void()> fn) {
    MainThreadPoster poster;
    {
        std::lock_guard lock(posterMutex);
        poster = currentPoster;
    }
    if (poster)
        poster(std::move(fn));
    else
        fn();
}

void installQueuedMainThreadForTests() {
    setMainThreadPoster([](std::function<void()> fn) {
        std::lock_guard lock(queueMutex);
        testQueue.push_back(std::move(fn));
    });
}

int drainMainThread() {
    int count = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(queueMutex);
            if (testQueue.empty())
                return count;
            fn = std::move(testQueue.front());
            testQueue.pop_front();
        }
        fn();
        ++count;
    }
}

} // namespace corvane
