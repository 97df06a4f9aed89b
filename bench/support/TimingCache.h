/*
 * A lookup that finds nothing records a start time, and the next store adds the time elapsed since
 * then to a running total, which the two accessors report with the number of searches. One mutex
 * guards this shared state.
 */
#pragma once

#include "core/evaluation/EvaluationCaching.h"
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

// Passes everything to the real cache and times each search: a miss starts
// one, the store that follows ends it.
class TimingCache final : public EvaluationCaching {
  public:
    explicit TimingCache(std::shared_ptr<SQLiteEvaluationCache> inner) : inner_(std::move(inner)) {}

    std::future<std::optional<CachedEvaluation>> read(const chess::Position& position, int depth,
                                                      int multiPV) override {
        // Waits for the inner cache before taking the lock, so a slow lookup does not hold up the
        // counters. The future returned below is therefore already filled.
        auto found = inner_->read(position, depth, multiPV).get();
        std::lock_guard lock(mutex_);
        // A second miss before the store overwrites the start, so only the time since the latest
        // miss counts.
        if (!found)
            searchStart_ = Clock::now();
        std::promise<std::optional<CachedEvaluation>> answer;
        answer.set_value(std::move(found));
        return answer.get_future();
    }
    std::future<void> write(CachedEvaluation evaluation) override {
        {
            std::lock_guard lock(mutex_);
            // A store without a pending miss leaves both totals alone, and the reset keeps a
            // second store from counting the same span again.
            if (searchStart_) {
                searching_ += Clock::now() - *searchStart_;
                searchStart_.reset();
                ++searches_;
            }
        }
        return inner_->write(std::move(evaluation));
    }
    double searchingMs() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double, std::milli>(searching_).count();
    }
    int searches() const {
        std::lock_guard lock(mutex_);
        return searches_;
    }

  private:
    std::shared_ptr<SQLiteEvaluationCache> inner_;
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> searchStart_;
    Clock::duration searching_{};
    int searches_ = 0;
};

} // namespace corvane::bench
