#include "concurrency/SerialExecutor.h"

#include <pthread.h>

#include <vector>

namespace corvane {

namespace {

// Workers of executors shut down from one of their own jobs: such a thread
// cannot join itself, so it is joined here once its loop has ended, at the
// latest when the process exits.
class RetiredWorkers {
  public:
    static RetiredWorkers& instance() {
        static RetiredWorkers workers;
        return workers;
    }

    void add(std::jthread worker, std::shared_ptr<const std::atomic<bool>> finished) {
        std::vector<std::jthread> ended;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(retired_, [&](Retired& r) {
                if (!r.finished->load())
                    return false;
                ended.push_back(std::move(r.worker));
                return true;
            });
            retired_.push_back({std::move(worker), std::move(finished)});
        }
        // Each of these has left its loop: the joins are short.
        for (auto& thread : ended)
            thread.join();
    }

  private:
    struct Retired {
        std::jthread worker;
        std::shared_ptr<const std::atomic<bool>> finished;
    };
    std::mutex mutex_;
    std::vector<Retired> retired_;
};

} // namespace

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
    worker_ = std::jthread([state = state_](std::stop_token token) { loop(state, token); });
    if (!name_.empty()) {
        // Thread names are limited to 15 bytes; they only help debugging.
        pthread_setname_np(worker_.native_handle(), name_.substr(0, 15).c_str());
    }
}

SerialExecutor::~SerialExecutor() {
    shutdown();
}

struct SerialExecutor::PostedJob final : Job {
    explicit PostedJob(std::function<void()> f) : fn(std::move(f)) {}
    void run(std::stop_token) override { fn(); }
    std::function<void()> fn;
};

void SerialExecutor::post(std::function<void()> fn) {
    enqueue(std::make_unique<PostedJob>(std::move(fn)));
}

bool SerialExecutor::isCurrent() const {
    return std::this_thread::get_id() == worker_.get_id();
}

void SerialExecutor::enqueue(JobPtr job) {
    // Once the job is queued it may run and destroy this executor before the
    // notify below: keep the state alive through a copy rather than state_.
    const std::shared_ptr<State> state = state_;
    bool stopped = false;
    bool wasEmpty = false;
    {
        std::lock_guard lock(state->mutex);
        stopped = state->stopped;
        if (!stopped) {
            // The worker sleeps only on an empty queue, so only the first job
            // of a burst needs to wake it.
            wasEmpty = state->queue.empty();
            state->queue.push_back(std::move(job));
        }
    }
    if (stopped)
        job->cancel();
    else if (wasEmpty)
        state->wake.notify_one();
}

void SerialExecutor::shutdown() {
    std::deque<JobPtr> dropped;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopped)
            return;
        state_->stopped = true;
        dropped.swap(state_->queue);
    }
    for (auto& job : dropped)
        job->cancel();
    worker_.request_stop();
    if (!worker_.joinable())
        return;
    if (isCurrent()) {
        // It ends once the job that shut it down returns.
        RetiredWorkers::instance().add(std::move(worker_),
                                       std::shared_ptr<const std::atomic<bool>>(state_, &state_->finished));
    } else {
        worker_.join();
    }
}

void SerialExecutor::loop(const std::shared_ptr<State>& state, std::stop_token token) {
    struct Finish {
        State& state;
        ~Finish() { state.finished = true; }
    } finish{*state};
    for (;;) {
        JobPtr job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, token, [&] { return !state->queue.empty(); });
            if (state->queue.empty())
                return; // stop requested and nothing left
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        job->run(token);
    }
}

} // namespace corvane
