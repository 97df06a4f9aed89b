#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/openings/TablebaseRecords.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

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
    // Cancels everything and waits for the lookups to return (they are asked to stop).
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
    using Clock = std::chrono::steady_clock;
    // Looks up the FEN at the head of the queue, if any.
    void lookUpNext();
    void complete(const QString& fen, std::optional<TablebaseResult> value);

    const TablebaseLookup probe_;
    const std::chrono::milliseconds waitBudget_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    QSet<QString> requested_;
    std::deque<QString> chain_;
    QHash<QString, std::optional<TablebaseResult>> completed_;
    std::optional<Clock::time_point> budgetDeadline_; // set by the first wait
    bool budgetExpired_ = false;
    int probes_ = 0;
    std::stop_source cancelled_; // asks the lookups under way to stop
    SerialExecutor chainRuns_{"tablebase-chain"};
    SerialExecutor looseRuns_{"tablebase-loose"}; // lookups of FENs never prefetched
};

} // namespace corvane
