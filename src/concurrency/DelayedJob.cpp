#include "concurrency/DelayedJob.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace corvane {

struct DelayedJob::State {
    std::mutex mutex;
    bool cancelled = false;
    // Set once the function is about to run: a later cancel cannot stop it.
    bool started = false;
    std::function<void()> fn;
};

namespace {

using Clock = std::chrono::steady_clock;

// One thread waits for every deadline: a debounce restarted thousands of
// times costs a map entry each, and a thread only for the run that happens.
class Timers {
  public:
    static Timers& shared() {
        // Never destroyed: a job may be started while the process exits.
        static Timers* timers = new Timers();
        return *timers;
    }

    void add(Clock::time_point deadline, std::shared_ptr<DelayedJob::State> state) {
        bool earliest = false;
        {
            std::lock_guard lock(mutex_);
            earliest = due_.empty() || deadline < due_.begin()->first;
            due_.emplace(deadline, std::move(state));
        }
        if (earliest)
            wake_.notify_one();
    }

  private:
    Timers() {
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto next = due_.begin()->first;
            if (Clock::now() < next) {
                wake_.wait_until(lock, next);
                continue;
            }
            auto state = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            lock.unlock();
            fire(state);
            lock.lock();
        }
    }

    static void fire(const std::shared_ptr<DelayedJob::State>& state) {
        std::function<void()> fn;
        {
            std::lock_guard lock(state->mutex);
            if (state->cancelled)
                return;
            state->started = true;
            fn = std::move(state->fn);
        }
        // On a thread of its own, so a long run never delays another deadline.
        std::thread(std::move(fn)).detach();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::shared_ptr<DelayedJob::State>> due_;
};

} // namespace

std::shared_ptr<DelayedJob> DelayedJob::start(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto state = std::make_shared<State>();
    state->fn = std::move(fn);
    Timers::shared().add(Clock::now() + delay, state);
    return std::make_shared<DelayedJob>(std::move(state));
}

void DelayedJob::cancel() {
    std::function<void()> dropped;
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    // What the function holds goes now, not at its deadline.
    if (!state_->started)
        dropped = std::move(state_->fn);
}

bool DelayedJob::isPending() const {
    std::lock_guard lock(state_->mutex);
    return !state_->cancelled && !state_->started;
}

} // namespace corvane
