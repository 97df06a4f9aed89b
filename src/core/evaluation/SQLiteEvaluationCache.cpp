#include "core/evaluation/SQLiteEvaluationCache.h"

#include "core/evaluation/EvaluationCacheKey.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr int openAttempts = 3;
constexpr int openRetryDelayMs = 200;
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
const char* const lookupSQL =
    "SELECT payload FROM positions\n"
    "WHERE fen_key = ? AND depth >= ? AND multi_pv >= ? AND engine_version = ? LIMIT 1;";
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
const char* const evictSQL = "DELETE FROM positions WHERE fen_key IN (\n"
                             "    SELECT fen_key FROM positions ORDER BY timestamp ASC\n"
                             "    LIMIT MAX(0, (SELECT COUNT(*) FROM positions) - ?)\n"
                             ");";

std::mutex hookMutex;
SQLiteEvaluationCache::DirectoryProvider directoryProvider;
SQLiteEvaluationCache::LogSink logSink;

void log(const QString& message) {
    SQLiteEvaluationCache::LogSink sink;
    {
        std::lock_guard lock(hookMutex);
        sink = logSink;
    }
    if (sink)
        sink(QStringLiteral("[EvaluationCache] ") + message);
}

// Finalised on every path: no statement outlives its operation.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    // Text and blobs are bound as transient copies.
    void bindText(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const QByteArray& bytes) {
        sqlite3_bind_blob(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
    void bindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    int step() { return sqlite3_step(stmt_); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

bool isLockCode(int code) {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

void SQLiteEvaluationCache::setDirectoryProvider(DirectoryProvider provider) {
    std::lock_guard lock(hookMutex);
    directoryProvider = std::move(provider);
}

void SQLiteEvaluationCache::setLogSink(LogSink sink) {
    std::lock_guard lock(hookMutex);
    logSink = std::move(sink);
}

SQLiteEvaluationCache& SQLiteEvaluationCache::shared() {
    static SQLiteEvaluationCache cache;
    return cache;
}

QString SQLiteEvaluationCache::defaultDatabasePath() {
    DirectoryProvider provider;
    {
        std::lock_guard lock(hookMutex);
        provider = directoryProvider;
    }
    const QString folder = provider ? provider() : dataFolderUnder(userDataBaseFolder());
    return QDir(folder).filePath(fileName);
}

SQLiteEvaluationCache::SQLiteEvaluationCache(std::optional<QString> databasePath, QString engineVersion)
    : databasePath_(databasePath ? *databasePath : defaultDatabasePath()),
      engineVersion_(std::move(engineVersion)) {
    actor_.post([this] { open(); });
}

SQLiteEvaluationCache::~SQLiteEvaluationCache() {
    // Whatever was queued still runs, then the connection closes.
    actor_.submit([this] { closeConnection(); }).wait();
    actor_.shutdown();
}

// --- operations ------------------------------------------------------------

std::future<std::optional<CachedEvaluation>>
SQLiteEvaluationCache::lookup(const chess::Position& position, int minimumDepth, int minimumMultiPV) {
    return lookup(EvaluationCacheKey::make(position), minimumDepth, minimumMultiPV);
}

std::future<std::optional<CachedEvaluation>>
SQLiteEvaluationCache::lookup(const QString& fenKey, int minimumDepth, int minimumMultiPV) {
    return actor_.submit([this, fenKey, minimumDepth, minimumMultiPV] {
        return lookupNow(fenKey, minimumDepth, minimumMultiPV);
    });
}

std::future<void> SQLiteEvaluationCache::store(CachedEvaluation evaluation) {
    return actor_.submit([this, evaluation = std::move(evaluation)] { storeNow(evaluation); });
}

std::future<CacheStats> SQLiteEvaluationCache::stats() {
    return actor_.submit([this] { return statsNow(); });
}

std::future<void> SQLiteEvaluationCache::evict(int maximumRows) {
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

QString SQLiteEvaluationCache::errorText() const {
    const char* message = db_ ? sqlite3_errmsg(db_) : nullptr;
    return message ? QString::fromUtf8(message) : QStringLiteral("erreur inconnue");
}

void SQLiteEvaluationCache::closeConnection() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SQLiteEvaluationCache::open() {
    pruneQuarantineFiles();
    const auto failure = openWithRetry();
    if (failure) {
        closeConnection();
        if (isLockCode(*failure)) {
            // Another process holds the file: leave it alone, run without a disk cache.
            log(QStringLiteral(
                    "base verrouillée par un autre processus au-delà du délai, pas de cache disque "
                    "pour cette session : ") +
                databasePath_);
        } else if (QFileInfo::exists(databasePath_) && quarantine()) {
            log(QStringLiteral("base illisible (code SQLite ") + QString::number(*failure) +
                QStringLiteral(") mise en quarantaine, recréée : ") + databasePath_);
            didRecoverFromCorruption_ = true;
            if (openWithRetry())
                closeConnection();
        }
    }
    if (!db_)
        log(QStringLiteral("échec d'ouverture SQLite à ") + databasePath_);
    isOpen_ = db_ != nullptr;
}

std::optional<int> SQLiteEvaluationCache::openWithRetry() {
    auto failure = openOnce();
    for (int attempt = 1; failure && isLockCode(*failure) && attempt < openAttempts; ++attempt) {
        closeConnection();
        log(QStringLiteral("base verrouillée à l'ouverture (essai ") + QString::number(attempt) +
            QLatin1Char('/') + QString::number(openAttempts) + QStringLiteral("), nouvel essai dans ") +
            QString::number(openRetryDelayMs) + QStringLiteral(" ms"));
        std::this_thread::sleep_for(std::chrono::milliseconds(openRetryDelayMs));
        failure = openOnce();
    }
    return failure;
}

// Nothing when db_ is ready, else the failure code (db_ may still hold a handle to close).
std::optional<int> SQLiteEvaluationCache::openOnce() {
    QDir().mkpath(QFileInfo(databasePath_).absolutePath());
    int code = sqlite3_open_v2(nativePath(databasePath_).c_str(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
        return code;
    if (!db_)
        return 0;
    sqlite3_busy_timeout(db_, busyTimeoutMilliseconds);
    code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (isLockCode(code))
        return code;
    // A cache can lose its last writes on power loss but never its integrity;
    // a disk sync on every store would make each one cost milliseconds.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    for (const char* sql : {createTableSQL, createIndexSQL}) {
        code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK)
            return code;
    }
    return std::nullopt;
}

bool SQLiteEvaluationCache::quarantine() {
    const QString target = CodableFileStore::corruptPath(databasePath_, QDateTime::currentSecsSinceEpoch());
    if (!QFile::rename(databasePath_, target))
        return false;
    QFile::remove(databasePath_ + QStringLiteral("-wal"));
    QFile::remove(databasePath_ + QStringLiteral("-shm"));
    return true;
}

void SQLiteEvaluationCache::pruneQuarantineFiles() {
    const QFileInfo info(databasePath_);
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return;
    const QString prefix = info.fileName() + QStringLiteral(".corrupt-");
    struct Entry {
        QString name;
        qint64 time;
    };
    std::vector<Entry> entries;
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 time = QStringView(name).mid(prefix.size()).toLongLong(&ok, 10);
        entries.push_back({name, ok ? time : 0});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.time > b.time; });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i >= std::size_t(quarantineFilesKept) || now - entries[i].time > quarantineMaxAgeSeconds)
            QFile::remove(folder.filePath(entries[i].name));
    }
}

std::optional<CachedEvaluation> SQLiteEvaluationCache::lookupNow(const QString& fenKey, int minimumDepth,
                                                                 int minimumMultiPV) {
    if (!db_)
        return std::nullopt;
    Statement statement(db_, lookupSQL);
    if (!statement.prepared()) {
        log(QStringLiteral("lecture impossible : ") + errorText());
        ++missCount_;
        return std::nullopt;
    }
    statement.bindText(1, fenKey);
    statement.bindInt(2, minimumDepth);
    statement.bindInt(3, minimumMultiPV);
    statement.bindText(4, engineVersion_);
    if (statement.step() == SQLITE_ROW) {
        const int size = sqlite3_column_bytes(statement.get(), 0);
        const void* blob = sqlite3_column_blob(statement.get(), 0);
        if (blob && size > 0) {
            auto evaluation = CachedEvaluation::decode(QByteArray(static_cast<const char*>(blob), size));
            if (evaluation) {
                ++hitCount_;
                return evaluation;
            }
        }
    }
    ++missCount_;
    return std::nullopt;
}

void SQLiteEvaluationCache::storeNow(const CachedEvaluation& evaluation) {
    if (!db_ || evaluation.depth < minimumStoredDepth)
        return;
    const auto payload = evaluation.encode();
    if (!payload)
        return;
    Statement statement(db_, storeSQL);
    if (!statement.prepared()) {
        ++writeFailureCount_;
        log(QStringLiteral("écriture impossible (préparation) : ") + errorText());
        return;
    }
    statement.bindText(1, evaluation.fenKey);
    statement.bindInt(2, evaluation.depth);
    statement.bindInt(3, evaluation.multiPV);
    statement.bindBlob(4, *payload);
    statement.bindDouble(5, evaluation.secondsSince1970());
    statement.bindText(6, evaluation.engineVersion);
    const int code = statement.step();
    if (code != SQLITE_DONE) {
        ++writeFailureCount_;
        log(QStringLiteral("écriture refusée (code ") + QString::number(code) + QStringLiteral(") pour ") +
            evaluation.fenKey + QStringLiteral(" : ") + errorText());
    }
}

CacheStats SQLiteEvaluationCache::statsNow() {
    CacheStats stats{0, hitCount_, missCount_};
    if (!db_)
        return stats;
    Statement statement(db_, countSQL);
    if (statement.prepared() && statement.step() == SQLITE_ROW)
        stats.positionCount = sqlite3_column_int(statement.get(), 0);
    return stats;
}

void SQLiteEvaluationCache::evictNow(int maximumRows) {
    if (!db_)
        return;
    Statement statement(db_, evictSQL);
    if (!statement.prepared())
        return;
    statement.bindInt(1, maximumRows);
    const int code = statement.step();
    if (code != SQLITE_DONE) {
        log(QStringLiteral("éviction refusée (code ") + QString::number(code) + QStringLiteral(") : ") +
            errorText());
    }
}

} // namespace corvane
