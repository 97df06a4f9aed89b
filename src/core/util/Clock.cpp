#include "core/util/Clock.h"

#include <condition_variable>
#include <mutex>

namespace corvane {

namespace {

class SystemClock final : public Clock {
  public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }
    void sleepUntil(Instant deadline, std::stop_token token) override {
        // Nobody notifies: the wait ends at the deadline or when the token stops.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_until(lock, token, deadline, [] { return false; });
    }
};

} // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace corvane
