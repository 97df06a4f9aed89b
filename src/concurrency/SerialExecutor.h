#pragma once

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
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        Job job;
        job.run = [promise, fn = std::forward<F>(f)](std::stop_token token) mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    invokeJob(fn, token);
                    promise->set_value();
                } else {
                    promise->set_value(invokeJob(fn, token));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        job.cancel = [promise] { promise->set_exception(std::make_exception_ptr(CancelledError{})); };
        enqueue(std::move(job));
        return future;
    }

    // Fire and forget; a job dropped at shutdown is simply not run.
    void post(std::function<void()> fn);

    // True on this executor's own thread: lets code assert it runs "on the actor".
    bool isCurrent() const;

    // Cancels what is queued, asks the running job to stop, and joins. Idempotent.
    void shutdown();

    const std::string& name() const { return name_; }

  private:
    struct Job {
        std::function<void(std::stop_token)> run;
        std::function<void()> cancel;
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
        std::deque<Job> queue;
        bool stopped = false;
    };

    void enqueue(Job job);
    static void loop(const std::shared_ptr<State>& state, std::stop_token token);

    std::string name_;
    std::shared_ptr<State> state_;
    std::jthread worker_;
};

} // namespace corvane
