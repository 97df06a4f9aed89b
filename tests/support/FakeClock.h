#pragma once

#include "core/util/Clock.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace corvane::test {

// A clock whose time moves only when code sleeps on it or the test advances
// it. By default a sleep jumps straight to its deadline; held, it waits until
// the test advances the time or the sleeper is cancelled.
class FakeClock final : public Clock {
  public:
    using Duration = Instant::duration;

    FakeClock() = default;

    Instant now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    QDateTime wallNow() const override {
        std::lock_guard lock(mutex_);
        return wallStart_.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count());
    }
    void sleepUntil(Instant deadline, std::stop_token token) override {
        std::unique_lock lock(mutex_);
        sleeps_.push_back(deadline - now_);
        deadlines_.push_back(deadline - start_);
        ++sleepers_;
        changed_.notify_all();
        if (hold_)
            changed_.wait(lock, token, [&] { return now_ >= deadline; });
        else if (!token.stop_requested() && deadline > now_)
            now_ = deadline;
        --sleepers_;
    }

    void advance(Duration by) {
        std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }
    void holdSleeps(bool hold) {
        std::lock_guard lock(mutex_);
        hold_ = hold;
    }
    // Waits for `count` threads asleep at once; false after ten real seconds without.
    bool waitForSleepers(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return sleepers_ >= count; });
    }
    // How long each sleep asked for, in call order.
    std::vector<Duration> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    // Each sleep's deadline, counted from the clock's start.
    std::vector<Duration> sleepDeadlines() const {
        std::lock_guard lock(mutex_);
        return deadlines_;
    }
    Duration elapsed() const { return now() - start_; }
    QDateTime wallStart() const { return wallStart_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    const Instant start_ = Instant{} + std::chrono::hours(1000);
    Instant now_ = start_;
    const QDateTime wallStart_ = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    std::vector<Duration> sleeps_;
    std::vector<Duration> deadlines_;
    int sleepers_ = 0;
    bool hold_ = false;
};

} // namespace corvane::test
