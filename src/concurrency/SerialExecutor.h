#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>

namespace corvane {

// Thrown through the future of a job that never ran because its executor went away.
class CancelledError : public std::runtime_error {
  public:
    CancelledError() : std::runtime_error("cancelled") {}
};

// One worker thread running jobs one at a time, in submission order: the
// stand-in for an actor or a serial dispatch queue. A job may take a
// std::stop_token, which is requested when the executor shuts down.
class SerialExecutor {
  public:
    explicit SerialExecutor(std::string name = {});
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F> auto submit(F&& f) {
        using R = decltype(invokeJob(f, std::stop_token{}));
        auto job = std::make_unique<PromisedJob<R, std::decay_t<F>>>(std::forward<F>(f));
        auto future = job->promise.get_future();
        enqueue(std::move(job));
        return future;
    }

    // Fire and forget; a job dropped at shutdown is simply not run.
    void post(std::function<void()> fn);

    // True on this executor's own thread: lets code assert it runs "on the actor".
    bool isCurrent() const;

    // Cancels what is queued, asks the running job to stop, and joins. Idempotent.
    // Called from one of its own jobs, the worker is joined once that job returns.
    void shutdown();

    const std::string& name() const { return name_; }

  private:
    // One allocation a job: the work and, for submit, its promise.
    struct Job {
        virtual ~Job() = default;
        virtual void run(std::stop_token token) = 0;
        // Dropped at shutdown without running.
        virtual void cancel() {}
    };
    using JobPtr = std::unique_ptr<Job>;
    struct PostedJob;

    template <class R, class F> struct PromisedJob final : Job {
        explicit PromisedJob(F&& f) : fn(std::move(f)) {}
        explicit PromisedJob(const F& f) : fn(f) {}
        void run(std::stop_token token) override {
            try {
                if constexpr (std::is_void_v<R>) {
                    invokeJob(fn, token);
                    promise.set_value();
                } else {
                    promise.set_value(invokeJob(fn, token));
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        }
        void cancel() override { promise.set_exception(std::make_exception_ptr(CancelledError{})); }
        F fn;
        std::promise<R> promise;
    };

    template <class F> static decltype(auto) invokeJob(F& f, std::stop_token token) {
        if constexpr (std::is_invocable_v<F&, std::stop_token>)
            return f(token);
        else
            return f();
    }

    // Shared with the worker so that an executor shut down from one of its own
    // jobs can let its thread finish after the object is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::deque<JobPtr> queue;
        bool stopped = false;
        // Set as the worker leaves its loop.
        std::atomic<bool> finished = false;
    };

    void enqueue(JobPtr job);
    static void loop(const std::shared_ptr<State>& state, std::stop_token token);

    std::string name_;
    std::shared_ptr<State> state_;
    std::jthread worker_;
};

} // namespace corvane
