#include "concurrency/DelayedJob.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

struct DelayedJob::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    // Set once the function is about to run: a later cancel cannot stop it.
    bool started = false;
};

std::shared_ptr<DelayedJob> DelayedJob::start(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto state = std::make_shared<State>();
    std::thread([state, delay, fn = std::move(fn)] {
        {
            std::unique_lock lock(state->mutex);
            if (state->wake.wait_for(lock, delay, [&] { return state->cancelled; }))
                return;
            state->started = true;
        }
        fn();
    }).detach();
    return std::make_shared<DelayedJob>(std::move(state));
}

void DelayedJob::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
    }
    state_->wake.notify_all();
}

bool DelayedJob::isPending() const {
    std::lock_guard lock(state_->mutex);
    return !state_->cancelled && !state_->started;
}

} // namespace corvane
