#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

// Runs a function once off the caller's thread after a delay, unless
// cancelled first. The debounce of background writes. Cancelling never waits
// for a run that has already begun. Due functions run one at a time.
class DelayedJob {
  public:
    static std::shared_ptr<DelayedJob> start(std::chrono::milliseconds delay, std::function<void()> fn);
    // At quit: drops every job not yet due, waits for the runs begun and
    // joins the timer's threads. A later start begins afresh.
    static void shutdownAll();
    // Runs at once every job not yet due and returns once every run begun has
    // ended: what a test leaves due never runs into the next one. Not from a job.
    static void flushAll();

    // The function will not start after this returns; idempotent.
    void cancel();
    // Neither cancelled nor begun.
    bool isPending() const;

    struct State;
    explicit DelayedJob(std::shared_ptr<State> state) : state_(std::move(state)) {}

  private:
    std::shared_ptr<State> state_;
};

} // namespace corvane
