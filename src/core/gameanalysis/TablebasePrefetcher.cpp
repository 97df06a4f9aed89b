#include "core/gameanalysis/TablebasePrefetcher.h"

namespace corvane {

TablebasePrefetcher::TablebasePrefetcher(TablebaseLookup probe, std::chrono::milliseconds waitBudget)
    : probe_(std::move(probe)), waitBudget_(waitBudget),
      chainThread_([this](std::stop_token token) { chainLoop(token); }) {}

TablebasePrefetcher::~TablebasePrefetcher() {
    cancelAll();
    chainThread_.request_stop();
    if (chainThread_.joinable())
        chainThread_.join();
    std::list<std::jthread> loose;
    {
        std::lock_guard lock(mutex_);
        loose.swap(loose_);
    }
    loose.clear(); // each stops and joins
    if (budget_.joinable()) {
        budget_.request_stop();
        budget_.join();
    }
}

void TablebasePrefetcher::prefetch(const QStringList& fens) {
    std::lock_guard lock(mutex_);
    for (const auto& fen : fens) {
        if (requested_.contains(fen))
            continue;
        requested_.insert(fen);
        chain_.push_back(fen);
    }
    changed_.notify_all();
}

void TablebasePrefetcher::chainLoop(std::stop_token token) {
    for (;;) {
        QString fen;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, token, [&] { return !chain_.empty(); });
            if (token.stop_requested())
                return;
            fen = chain_.front();
            chain_.pop_front();
            ++probes_;
        }
        complete(fen, probe_(fen, token));
    }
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
        loose_.emplace_back([this, fen](std::stop_token token) { complete(fen, probe_(fen, token)); });
    }
    if (!budgetStarted_) {
        budgetStarted_ = true;
        budget_ = std::jthread([this](std::stop_token token) {
            std::mutex sleepMutex;
            std::condition_variable_any sleep;
            std::unique_lock sleepLock(sleepMutex);
            if (!sleep.wait_for(sleepLock, token, waitBudget_, [] { return false; }) &&
                !token.stop_requested())
                expireBudget();
        });
    }
    changed_.wait(lock, caller, [&] { return completed_.contains(fen) || budgetExpired_; });
    if (auto found = completed_.find(fen); found != completed_.end())
        return found.value();
    return std::nullopt;
}

void TablebasePrefetcher::complete(const QString& fen, std::optional<TablebaseResult> value) {
    std::lock_guard lock(mutex_);
    completed_.insert(fen, std::move(value));
    changed_.notify_all();
}

void TablebasePrefetcher::expireBudget() {
    std::lock_guard lock(mutex_);
    budgetExpired_ = true;
    changed_.notify_all();
}

void TablebasePrefetcher::cancelAll() {
    {
        std::lock_guard lock(mutex_);
        budgetStarted_ = true; // no budget timer starts any more
        budgetExpired_ = true;
        // Queued lookups that never started finish with nothing.
        for (const auto& fen : chain_)
            completed_.insert(fen, std::nullopt);
        chain_.clear();
        requested_.clear();
        changed_.notify_all();
    }
    budget_.request_stop();
    chainThread_.request_stop();
    std::lock_guard lock(mutex_);
    for (auto& thread : loose_)
        thread.request_stop();
}

int TablebasePrefetcher::probeCount() const {
    std::lock_guard lock(mutex_);
    return probes_;
}

} // namespace corvane
