#pragma once

#include <QDateTime>

#include <chrono>
#include <stop_token>

namespace corvane {

// The time and the waits of the paced online clients, injected so that tests
// move through back-offs without waiting for them.
class Clock {
  public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic: request slots and back-offs are measured on it.
    virtual Instant now() const = 0;
    // Calendar time: what the rate limits are stored as.
    virtual QDateTime wallNow() const = 0;
    // Returns at `deadline`, or as soon as `token` is stopped.
    virtual void sleepUntil(Instant deadline, std::stop_token token) = 0;

    // The machine's clocks.
    static Clock& system();
};

} // namespace corvane
