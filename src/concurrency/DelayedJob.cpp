#include "concurrency/DelayedJob.h"

#include "concurrency/SerialExecutor.h"

#include <condition_variable>
#include <future>
#include <map>
#include <memory>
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
// times costs a map entry each. Due functions run one after the other on an
// executor of their own, so a long run never delays another deadline.
class Timers {
  public:
    static Timers& shared() {
        static Timers timers;
        return timers;
    }

    ~Timers() { shutdown(); }

    void add(Clock::time_point deadline, std::shared_ptr<DelayedJob::State> state) {
        bool earliest = false;
        {
            std::lock_guard lock(mutex_);
            if (!runs_) {
                runs_ = std::make_unique<SerialExecutor>("delayed-jobs");
                thread_ = std::jthread([this](std::stop_token token) { loop(token); });
            }
            earliest = due_.empty() || deadline < due_.begin()->first;
            due_.emplace(deadline, std::move(state));
        }
        if (earliest)
            wake_.notify_one();
    }

    void shutdown() {
        std::jthread thread;
        std::unique_ptr<SerialExecutor> runs;
        std::multimap<Clock::time_point, std::shared_ptr<DelayedJob::State>> dropped;
        {
            std::lock_guard lock(mutex_);
            thread = std::move(thread_);
            runs = std::move(runs_);
            dropped.swap(due_);
        }
        if (thread.joinable()) {
            thread.request_stop();
            thread.join();
        }
        for (auto& [deadline, state] : dropped) {
            std::lock_guard lock(state->mutex);
            state->cancelled = true;
            state->fn = nullptr;
        }
        // Outside the lock: a run may start another job.
        runs.reset();
    }

    void flush() {
        std::shared_ptr<std::promise<void>> ended;
        {
            std::lock_guard lock(mutex_);
            if (!runs_)
                return;
            for (auto& [deadline, state] : due_) {
                if (auto fn = take(*state))
                    runs_->post(std::move(fn));
            }
            due_.clear();
            // The runs go one at a time: this one ends after all of them.
            ended = std::make_shared<std::promise<void>>();
            runs_->post([ended] { ended->set_value(); });
        }
        ended->get_future().wait();
    }

  private:
    void loop(std::stop_token token) {
        std::unique_lock lock(mutex_);
        while (!token.stop_requested()) {
            if (due_.empty()) {
                wake_.wait(lock, token, [&] { return !due_.empty(); });
                continue;
            }
            const auto next = due_.begin()->first;
            if (Clock::now() < next) {
                wake_.wait_until(lock, token, next,
                                 [&] { return due_.empty() || due_.begin()->first < next; });
                continue;
            }
            auto state = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            if (auto fn = take(*state); fn && runs_)
                runs_->post(std::move(fn));
        }
    }

    static std::function<void()> take(DelayedJob::State& state) {
        std::lock_guard lock(state.mutex);
        if (state.cancelled)
            return {};
        state.started = true;
        return std::move(state.fn);
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::multimap<Clock::time_point, std::shared_ptr<DelayedJob::State>> due_;
    std::unique_ptr<SerialExecutor> runs_;
    std::jthread thread_;
};

} // namespace

std::shared_ptr<DelayedJob> DelayedJob::start(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto state = std::make_shared<State>();
    state->fn = std::move(fn);
    Timers::shared().add(Clock::now() + delay, state);
    return std::make_shared<DelayedJob>(std::move(state));
}

void DelayedJob::shutdownAll() {
    Timers::shared().shutdown();
}

void DelayedJob::flushAll() {
    Timers::shared().flush();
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
