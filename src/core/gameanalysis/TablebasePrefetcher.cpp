/*
 * Runs tablebase lookups off the caller's thread and keeps the answers by FEN, empty ones
 * included. prefetch() queues FENs and posts one job for each; result() returns a finished answer
 * or waits on changed_, which complete() signals. mutex_ guards the queue, the answers and the
 * budget, and is not held while a probe runs.
 */
#include "core/gameanalysis/TablebasePrefetcher.h"

namespace corvane {

TablebasePrefetcher::TablebasePrefetcher(TablebaseLookup probe, std::chrono::milliseconds waitBudget)
    : probe_(std::move(probe)), waitBudget_(waitBudget) {}

TablebasePrefetcher::~TablebasePrefetcher() {
    // Stopping first keeps the two joins short. The jobs use this object's members, so both
    // executors must end before those are destroyed.
    cancelAll();
    chainRuns_.shutdown();
    looseRuns_.shutdown();
}

void TablebasePrefetcher::prefetch(const QStringList& fens) {
    std::lock_guard lock(mutex_);
    for (const auto& fen : fens) {
        if (requested_.contains(fen))
            continue;
        requested_.insert(fen);
        chain_.push_back(fen);
        // One job for each queued FEN: each takes the head, so the order holds.
        chainRuns_.post([this] { lookUpNext(); });
    }
}

void TablebasePrefetcher::lookUpNext() {
    QString fen;
    {
        std::lock_guard lock(mutex_);
        if (chain_.empty())
            return; // cancelled
        fen = chain_.front();
        chain_.pop_front();
        ++probes_;
    }
    complete(fen, probe_(fen, cancelled_.get_token()));
}

std::optional<TablebaseResult> TablebasePrefetcher::result(const QString& fen, std::stop_token caller) {
    std::unique_lock lock(mutex_);
    if (auto found = completed_.find(fen); found != completed_.end())
        return found.value();
    if (budgetExpired_ || caller.stop_requested())
        return std::nullopt;
    if (!requested_.contains(fen)) {
        requested_.insert(fen);
        ++probes_;
        looseRuns_.post([this, fen] { complete(fen, probe_(fen, cancelled_.get_token())); });
    }
    // With a budget of 2000 ms, a call made 1500 ms after the first wait began waits at most 500
    // ms, whichever FEN it asks for.
    if (!budgetDeadline_)
        budgetDeadline_ = Clock::now() + waitBudget_;
    const bool answered = changed_.wait_until(lock, caller, *budgetDeadline_,
                                              [&] { return completed_.contains(fen) || budgetExpired_; });
    // Only a timeout spends the budget for everyone; a stopped caller leaves it to the others.
    if (!answered && !caller.stop_requested() && Clock::now() >= *budgetDeadline_) {
        budgetExpired_ = true;
        changed_.notify_all();
    }
    // Searched again because the wait released the mutex and the map may have changed.
    if (auto found = completed_.find(fen); found != completed_.end())
        return found.value();
    return std::nullopt;
}

void TablebasePrefetcher::complete(const QString& fen, std::optional<TablebaseResult> value) {
    std::lock_guard lock(mutex_);
    completed_.insert(fen, std::move(value));
    changed_.notify_all();
}

void TablebasePrefetcher::cancelAll() {
    {
        std::lock_guard lock(mutex_);
        budgetExpired_ = true;
        // Queued lookups that never started finish with nothing.
        for (const auto& fen : chain_)
            completed_.insert(fen, std::nullopt);
        chain_.clear();
        requested_.clear();
        changed_.notify_all();
    }
    // Done without the lock, since request_stop() runs registered stop callbacks on this thread.
    cancelled_.request_stop();
}

int TablebasePrefetcher::probeCount() const {
    std::lock_guard lock(mutex_);
    return probes_;
}

} // namespace corvane
