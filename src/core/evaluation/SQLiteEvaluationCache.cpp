/*
 * Keeps engine evaluations in a SQLite table, one row for each position key, and answers lookups
 * from it. Public calls queue jobs on a single actor, which alone uses the connection, and hand
 * back futures. The first lookup or store of a run opens a transaction and posts its end behind
 * the jobs already queued, so they share one commit; a store's future resolves at that end.
 * Opening is the first job queued, and closing commits the current burst first. Database failures
 * do not reach callers as errors: they are logged, some are counted, and lookups find nothing.
 */
#include "core/evaluation/SQLiteEvaluationCache.h"

#include "core/evaluation/EvaluationCacheKey.h"
#include "core/storage/AppDataDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>
#include <utility>

namespace corvane {

namespace {

constexpr int openAttempts = 3;
constexpr int openRetryDelayMs = 200;
// Seven days, in seconds: 7 × 86400.
constexpr qint64 quarantineMaxAgeSeconds = 604800;
constexpr int quarantineFilesKept = 2;

const char* const createTableSQL = "CREATE TABLE IF NOT EXISTS positions (\n"
                                   "    fen_key TEXT PRIMARY KEY,\n"
                                   "    depth INTEGER NOT NULL,\n"
                                   "    multi_pv INTEGER NOT NULL,\n"
                                   "    payload BLOB NOT NULL,\n"
                                   "    timestamp REAL NOT NULL,\n"
                                   "    engine_version TEXT NOT NULL\n"
                                   ");";
const char* const createIndexSQL = "CREATE INDEX IF NOT EXISTS idx_timestamp ON positions(timestamp);";
// A deeper or wider record also serves: a row of depth 24 with 5 lines answers a request for depth
// 20 with 3. The engine version must match exactly.
const char* const lookupSQL =
    "SELECT payload FROM positions\n"
    "WHERE fen_key = ? AND depth >= ? AND multi_pv >= ? AND engine_version = ? LIMIT 1;";
// One row per key, replaced only by something at least as good. Over a stored depth 20 with 5
// lines, depth 21 with 1 line wins, depth 20 with 3 lines is ignored, and depth 20 with 5 lines
// wins and renews the timestamp. A record of another engine version replaces the row whatever its
// depth.
const char* const storeSQL =
    "INSERT INTO positions (fen_key, depth, multi_pv, payload, timestamp, engine_version)\n"
    "VALUES (?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(fen_key) DO UPDATE SET\n"
    "    depth = excluded.depth,\n"
    "    multi_pv = excluded.multi_pv,\n"
    "    payload = excluded.payload,\n"
    "    timestamp = excluded.timestamp,\n"
    "    engine_version = excluded.engine_version\n"
    "WHERE excluded.engine_version != positions.engine_version\n"
    "   OR excluded.depth > positions.depth\n"
    "   OR (excluded.depth = positions.depth AND excluded.multi_pv >= positions.multi_pv);";
const char* const countSQL = "SELECT COUNT(*) FROM positions;";
// Deletes the oldest rows beyond the number to keep: with 1000 rows and a maximum of 800, the
// limit is 200. MAX(0, ...) matters because SQLite reads a negative LIMIT as no limit, which would
// empty a table that is below its maximum.
const char* const evictSQL = "DELETE FROM positions WHERE fen_key IN (\n"
                             "    SELECT fen_key FROM positions ORDER BY timestamp ASC\n"
                             "    LIMIT MAX(0, (SELECT COUNT(*) FROM positions) - ?)\n"
                             ");";

void log(const QString& message) {
    SQLiteEvaluationCache::logSink().notify(QStringLiteral("[EvaluationCache] ") + message);
}

} // namespace

Hook<QString()>& SQLiteEvaluationCache::directoryProvider() {
    // A local static is built at first use, so the hook is ready even for code that runs during
    // static initialisation.
    static Hook<QString()> hook;
    return hook;
}

Hook<void(const QString&)>& SQLiteEvaluationCache::logSink() {
    static Hook<void(const QString&)> hook;
    return hook;
}

namespace {
SharedInstance<SQLiteEvaluationCache>& sharedSlot() {
    static SharedInstance<SQLiteEvaluationCache> slot;
    return slot;
}
} // namespace

SQLiteEvaluationCache& SQLiteEvaluationCache::shared() {
    return sharedSlot().getOr([] { return new SQLiteEvaluationCache(); });
}

void SQLiteEvaluationCache::installShared(SQLiteEvaluationCache* instance) {
    sharedSlot().install(instance);
}

QString SQLiteEvaluationCache::defaultDatabasePath() {
    // The provider is consulted at each call, so it must be set before a cache using the default
    // path is constructed; a cache keeps the path it got then.
    const auto provider = directoryProvider().get();
    const QString folder = provider ? provider() : dataFolderUnder(userDataBaseFolder());
    return QDir(folder).filePath(fileName);
}

SQLiteEvaluationCache::SQLiteEvaluationCache(std::optional<QString> databasePath, QString engineVersion,
                                             int busyTimeout)
    : databasePath_(databasePath ? *databasePath : defaultDatabasePath()),
      engineVersion_(std::move(engineVersion)), busyTimeout_(busyTimeout) {
    // The constructor returns without waiting for the file. As this is the first job, later
    // operations run after the attempt to open, whether it succeeded or not.
    actor_.post([this] { open(); });
}

SQLiteEvaluationCache::~SQLiteEvaluationCache() {
    shutdown();
}

void SQLiteEvaluationCache::shutdown() {
    // Set before the last job is queued, so that new lookups and stores are answered at once and
    // do not line up behind the close.
    shutDown_ = true;
    // Whatever was queued still runs, then the connection closes. A second
    // call finds the actor stopped: its job is cancelled at once.
    try {
        // Waiting here keeps this object alive until the jobs that captured it are done.
        actor_.submit([this] { closeConnection(); }).get();
    } catch (const CancelledError&) {
    }
    actor_.shutdown();
}

// --- operations ------------------------------------------------------------

std::future<std::optional<CachedEvaluation>>
SQLiteEvaluationCache::lookup(const chess::Position& position, int minimumDepth, int minimumMultiPV) {
    // The key is built on the caller's thread; the position itself does not cross to the actor.
    return lookup(EvaluationCacheKey::make(position), minimumDepth, minimumMultiPV);
}

std::future<std::optional<CachedEvaluation>>
SQLiteEvaluationCache::lookup(const QString& fenKey, int minimumDepth, int minimumMultiPV) {
    if (shutDown_) {
        std::promise<std::optional<CachedEvaluation>> nothing;
        nothing.set_value(std::nullopt);
        return nothing.get_future();
    }
    // The key is captured by value, since the job may run after the caller's string is gone.
    return actor_.submit([this, fenKey, minimumDepth, minimumMultiPV]() -> std::optional<CachedEvaluation> {
        joinBurst();
        const auto bytes = lookupNow(fenKey, minimumDepth, minimumMultiPV);
        if (!bytes)
            return std::nullopt;
        // A hit counts only once the payload decodes. A row that was found but cannot be read
        // counts as a miss, like an absent one.
        if (auto evaluation = CachedEvaluation::decode(*bytes)) {
            ++hitCount_;
            return evaluation;
        }
        ++missCount_;
        return std::nullopt;
    });
}

std::future<void> SQLiteEvaluationCache::store(CachedEvaluation evaluation) {
    // Shared ownership lets the promise outlast the job that writes the row: it waits in burst_
    // until endBurst().
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    if (shutDown_) {
        done->set_value();
        return future;
    }
    // Encoded here, so only the row crosses to the actor.
    std::optional<Row> row;
    // A record that is too shallow or cannot be encoded leaves row empty, and nothing is written.
    // The row's timestamp column counts from 1970, while the one inside the payload counts from
    // 2001.
    if (evaluation.depth >= minimumStoredDepth) {
        if (auto payload = evaluation.encode())
            row = Row{evaluation.fenKey,
                      evaluation.depth,
                      evaluation.multiPV,
                      std::move(*payload),
                      evaluation.secondsSince1970(),
                      evaluation.engineVersion};
    }
    actor_.post([this, row = std::move(row), done = std::move(done)]() mutable {
        joinBurst();
        if (row)
            storeNow(*row);
        // Added even without a row, so each store's future resolves in its turn and no caller
        // waits forever on an ignored record.
        burst_.push_back(std::move(done));
    });
    return future;
}

std::future<CacheStats> SQLiteEvaluationCache::stats() {
    return actor_.submit([this] { return statsNow(); });
}

std::future<void> SQLiteEvaluationCache::evict(int maximumRows) {
    // Does not open a burst itself, but when queued behind a store it runs before that burst's
    // end, and so inside the same transaction.
    return actor_.submit([this, maximumRows] { evictNow(maximumRows); });
}

std::future<void> SQLiteEvaluationCache::close() {
    return actor_.submit([this] { closeConnection(); });
}

std::future<int> SQLiteEvaluationCache::writeFailureCount() {
    return actor_.submit([this] { return writeFailureCount_; });
}

std::future<bool> SQLiteEvaluationCache::isOpen() {
    return actor_.submit([this] { return isOpen_; });
}

std::future<bool> SQLiteEvaluationCache::didRecoverFromCorruption() {
    return actor_.submit([this] { return didRecoverFromCorruption_; });
}

std::future<std::optional<CachedEvaluation>> SQLiteEvaluationCache::read(const chess::Position& position,
                                                                         int minimumDepth, int multiPV) {
    return lookup(position, minimumDepth, multiPV);
}

std::future<void> SQLiteEvaluationCache::write(CachedEvaluation evaluation) {
    return store(std::move(evaluation));
}

// --- on the actor ----------------------------------------------------------

void SQLiteEvaluationCache::closeConnection() {
    // Must come before the close: SQLite rolls back a transaction still open when its connection
    // closes, and the waiting writes would be lost.
    endBurst();
    db_.close();
}

void SQLiteEvaluationCache::joinBurst() {
    // Reads and writes queued behind this one share its transaction: one lock
    // and one commit for the lot. The commit runs once they are done, and only
    // then do the writes' futures resolve.
    if (burstOpen_)
        return;
    burstOpen_ = true;
    // Without a database the burst still opens, because its end is what resolves the promises of
    // the stores.
    if (db_.isOpen())
        db_.begin();
    // Goes to the back of the queue. With stores A and B waiting, A opens the burst and posts the
    // end, which then runs after B; a store queued after that begins a new burst.
    actor_.post([this] { endBurst(); });
}

void SQLiteEvaluationCache::endBurst() {
    burstOpen_ = false;
    // A refused commit loses the whole group, not one row, so its full size is added to the
    // failures. The rollback then frees the connection for the next burst.
    if (db_.inTransaction() && !db_.commit()) {
        writeFailureCount_ += int(burst_.size());
        log(QStringLiteral("écriture groupée refusée (") + QString::number(burst_.size()) +
            QStringLiteral(" positions) : ") + db_.errorText());
        db_.rollback();
    }
    // The futures resolve after a failed commit too: they tell that the write is over, not that it
    // was kept. The failure shows in the count and the log.
    for (auto& done : burst_)
        done->set_value();
    burst_.clear();
}

void SQLiteEvaluationCache::open() {
    // Old set-aside copies are cleared before opening, so one made during this launch is not
    // considered until a later one.
    SQLiteDatabase::pruneSetAside(databasePath_, quarantineFilesKept, quarantineMaxAgeSeconds);
    const auto failure = openDatabase();
    if (failure) {
        if (SQLiteDatabase::isLockCode(*failure)) {
            // Another process holds the file: leave it alone, run without a disk cache.
            log(QStringLiteral(
                    "base verrouillée par un autre processus au-delà du délai, pas de cache disque "
                    "pour cette session : ") +
                databasePath_);
        } else if (!SQLiteDatabase::isDamageCode(*failure)) {
            // A full disk, a refused permission or an I/O error says nothing of
            // the file: it is kept whole for a later launch.
            log(QStringLiteral("base inaccessible (code SQLite ") + QString::number(*failure) +
                QStringLiteral("), pas de cache disque pour cette session : ") + databasePath_);
        } else if (QFileInfo::exists(databasePath_) && SQLiteDatabase::setAside(databasePath_)) {
            // Reached only for a damage code, with the file present and successfully moved away.
            // The second attempt then finds the path free and creates an empty database.
            log(QStringLiteral("base illisible (code SQLite ") + QString::number(*failure) +
                QStringLiteral(") mise en quarantaine, recréée : ") + databasePath_);
            didRecoverFromCorruption_ = true;
            // The result is not read here: the test on db_ below covers both attempts.
            openDatabase();
        }
    }
    if (!db_.isOpen())
        log(QStringLiteral("échec d'ouverture SQLite à ") + databasePath_);
    isOpen_ = db_.isOpen();
}

// Gives nothing on success and otherwise the SQLite code that open() sorts into locked, damaged or
// other. The setup statements use IF NOT EXISTS, so they can run at every launch.
std::optional<int> SQLiteEvaluationCache::openDatabase() {
    SQLiteDatabase::Options options;
    options.busyTimeoutMilliseconds = busyTimeout_;
    options.openAttempts = openAttempts;
    options.retryDelayMilliseconds = openRetryDelayMs;
    options.setup = {createTableSQL, createIndexSQL};
    options.log = log;
    return db_.open(databasePath_, options);
}

std::optional<QByteArray> SQLiteEvaluationCache::lookupNow(const QString& fenKey, int minimumDepth,
                                                           int minimumMultiPV) {
    // Without a database the lookup finds nothing and moves neither counter.
    if (!db_.isOpen())
        return std::nullopt;
    SQLiteStatement statement = db_.statement(lookupSQL);
    if (!statement.isValid()) {
        log(QStringLiteral("lecture impossible : ") + db_.errorText());
        ++missCount_;
        return std::nullopt;
    }
    statement.bind(1, fenKey);
    statement.bind(2, minimumDepth);
    statement.bind(3, minimumMultiPV);
    statement.bind(4, engineVersion_);
    // fen_key is the primary key, so there is one row at most. An empty payload is treated as no
    // row.
    if (statement.step() == SQLITE_ROW) {
        QByteArray payload = statement.blobColumn(0);
        if (!payload.isEmpty())
            return payload;
    }
    ++missCount_;
    return std::nullopt;
}

void SQLiteEvaluationCache::storeNow(const Row& row) {
    // The write is dropped without being counted as a failure; its future still resolves at the
    // end of the burst.
    if (!db_.isOpen())
        return;
    SQLiteStatement statement = db_.statement(storeSQL);
    if (!statement.isValid()) {
        ++writeFailureCount_;
        log(QStringLiteral("écriture impossible (préparation) : ") + db_.errorText());
        return;
    }
    statement.bind(1, row.fenKey);
    statement.bind(2, row.depth);
    statement.bind(3, row.multiPV);
    statement.bind(4, row.payload);
    statement.bind(5, row.timestamp);
    statement.bind(6, row.engineVersion);
    // A record the conflict clause ignores also ends with SQLITE_DONE, so keeping the better row
    // is not taken for a failure.
    const int code = statement.step();
    if (code != SQLITE_DONE) {
        ++writeFailureCount_;
        log(QStringLiteral("écriture refusée (code ") + QString::number(code) + QStringLiteral(") pour ") +
            row.fenKey + QStringLiteral(" : ") + db_.errorText());
    }
}

CacheStats SQLiteEvaluationCache::statsNow() {
    // The position count stays 0 when the table cannot be read; the two counters are reported
    // either way.
    CacheStats stats{0, hitCount_.load(), missCount_.load()};
    if (!db_.isOpen())
        return stats;
    SQLiteStatement statement = db_.statement(countSQL);
    if (statement.isValid() && statement.step() == SQLITE_ROW)
        stats.positionCount = statement.intColumn(0);
    return stats;
}

void SQLiteEvaluationCache::evictNow(int maximumRows) {
    if (!db_.isOpen())
        return;
    SQLiteStatement statement = db_.statement(evictSQL);
    if (!statement.isValid())
        return;
    statement.bind(1, maximumRows);
    const int code = statement.step();
    if (code != SQLITE_DONE) {
        log(QStringLiteral("éviction refusée (code ") + QString::number(code) + QStringLiteral(") : ") +
            db_.errorText());
    }
}

} // namespace corvane
