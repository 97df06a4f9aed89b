#pragma once

#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/evaluation/EvaluationCaching.h"
#include "core/storage/SQLiteDatabase.h"

#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The persistent evaluation cache: one record per position key in the SQLite
// file "positions.sqlite". An actor: the database is opened and used only on
// its own thread, and every operation returns a future. It never throws and
// never stops its callers: without a database it simply finds nothing, and
// failures end up in counters and log lines.
class SQLiteEvaluationCache final : public EvaluationCaching {
  public:
    inline static const QString fileName = QStringLiteral("positions.sqlite");
    static constexpr int busyTimeoutMilliseconds = 3000;
    inline static const QString engineRevision = QStringLiteral("r6");
    static constexpr int minimumStoredDepth = 6;
    // The rows the application keeps, trimmed once per launch with evict().
    static constexpr int launchRowLimit = 100000;

    // Process-wide hooks, read when needed: the folder at creation, the sink at
    // each message. Without a sink, log lines are dropped.
    static Hook<QString()>& directoryProvider();
    static Hook<void(const QString&)>& logSink();

    // The application object's cache while it is installed; else one made on
    // first use in the default folder, for "stockfish-19-r6", kept to the end.
    static SQLiteEvaluationCache& shared();
    static void installShared(SQLiteEvaluationCache* instance);

    // The provider's folder, else "Corvane" under the user's data folder (the
    // temporary folder when there is none), plus the file name.
    static QString defaultDatabasePath();

    // Opens or creates the database on the cache's own thread: creation never
    // blocks, the first operation waits for the opening.
    // `busyTimeout` is how long each attempt waits out another process's lock.
    explicit SQLiteEvaluationCache(std::optional<QString> databasePath = std::nullopt,
                                   QString engineVersion = QStringLiteral("stockfish-19-") + engineRevision,
                                   int busyTimeout = busyTimeoutMilliseconds);
    // Shuts down.
    ~SQLiteEvaluationCache() override;

    SQLiteEvaluationCache(const SQLiteEvaluationCache&) = delete;
    SQLiteEvaluationCache& operator=(const SQLiteEvaluationCache&) = delete;

    std::future<std::optional<CachedEvaluation>> lookup(const chess::Position& position, int minimumDepth,
                                                        int minimumMultiPV);
    // The same, by cache key.
    std::future<std::optional<CachedEvaluation>> lookup(const QString& fenKey, int minimumDepth,
                                                        int minimumMultiPV);
    // Below depth 6 nothing is stored. An existing row is replaced by another
    // engine version, a deeper record, or an equally deep one with at least as many lines.
    // Writes queued together share one transaction; each future resolves once
    // its write is committed.
    std::future<void> store(CachedEvaluation evaluation);
    std::future<CacheStats> stats();
    // Deletes the oldest rows until at most maximumRows remain.
    std::future<void> evict(int maximumRows);
    // Later operations behave as without a database; the cache never reopens.
    std::future<void> close();
    // Runs what is queued, commits, closes the database and joins the cache's
    // thread. Later lookups and stores find and keep nothing; the other
    // operations' futures throw CancelledError. Idempotent. At quit, after
    // the engine drivers.
    void shutdown();

    std::future<int> writeFailureCount();
    std::future<bool> isOpen();
    std::future<bool> didRecoverFromCorruption();
    const QString& databasePath() const { return databasePath_; }
    const QString& engineVersion() const { return engineVersion_; }

    std::future<std::optional<CachedEvaluation>> read(const chess::Position& position, int minimumDepth,
                                                      int multiPV) override;
    std::future<void> write(CachedEvaluation evaluation) override;

  private:
    struct Row {
        QString fenKey;
        int depth = 0;
        int multiPV = 0;
        QByteArray payload;
        double timestamp = 0;
        QString engineVersion;
    };

    // Everything below runs on the actor.
    void open();
    std::optional<int> openDatabase();
    // Opens the transaction the jobs queued now will share, once.
    void joinBurst();
    // Commits the writes of the current burst, then resolves their futures.
    void endBurst();
    void closeConnection();
    // The stored payload, decoded by the caller; a miss is counted here.
    std::optional<QByteArray> lookupNow(const QString& fenKey, int minimumDepth, int minimumMultiPV);
    void storeNow(const Row& row);
    CacheStats statsNow();
    void evictNow(int maximumRows);

    const QString databasePath_;
    const QString engineVersion_;
    const int busyTimeout_;
    SQLiteDatabase db_;
    bool isOpen_ = false;
    bool didRecoverFromCorruption_ = false;
    // Counted on the actor; read by stats.
    std::atomic<int> hitCount_ = 0;
    std::atomic<int> missCount_ = 0;
    int writeFailureCount_ = 0;
    std::atomic<bool> shutDown_ = false;
    bool burstOpen_ = false;
    std::vector<std::shared_ptr<std::promise<void>>> burst_;
    SerialExecutor actor_{"EvaluationCache"};
};

} // namespace corvane
