#pragma once

#include "core/openings/TablebaseRecords.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace corvane {

// Finds the tablebase verdict of one position (a FEN), or nothing; it should
// give up when the token is stopped. Until an online client exists the
// application passes one that finds nothing.
using TablebaseLookup = std::function<std::optional<TablebaseResult>(const QString& fen, std::stop_token)>;

// Looks tablebase verdicts up ahead of a whole-game analysis, one after the
// other in the order they will be needed, and bounds how long the analysis
// waits for the unfinished ones: one budget, counted from the first wait.
class TablebasePrefetcher {
  public:
    TablebasePrefetcher(TablebaseLookup probe, std::chrono::milliseconds waitBudget);
    // Cancels everything and waits for the lookups to return.
    ~TablebasePrefetcher();
    TablebasePrefetcher(const TablebasePrefetcher&) = delete;
    TablebasePrefetcher& operator=(const TablebasePrefetcher&) = delete;

    // Returns at once; each FEN not asked before is looked up in turn.
    void prefetch(const QStringList& fens);
    // A finished answer at once; otherwise waits for it within the budget. A
    // FEN never prefetched is looked up at once, beside the queue.
    std::optional<TablebaseResult> result(const QString& fen, std::stop_token caller = {});
    // Every waiter gets nothing, later questions no longer wait, and the
    // lookups are asked to stop.
    void cancelAll();

    // How many lookups were started, for tests.
    int probeCount() const;

  private:
    void chainLoop(std::stop_token token);
    void complete(const QString& fen, std::optional<TablebaseResult> value);
    void expireBudget();

    const TablebaseLookup probe_;
    const std::chrono::milliseconds waitBudget_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    QSet<QString> requested_;
    std::deque<QString> chain_;
    QHash<QString, std::optional<TablebaseResult>> completed_;
    bool budgetStarted_ = false;
    bool budgetExpired_ = false;
    int probes_ = 0;
    std::list<std::jthread> loose_; // lookups of FENs never prefetched
    std::jthread budget_;
    std::jthread chainThread_;
};

} // namespace corvane
