/*
 * Wraps one SQLite connection and a cache of its prepared statements. open() makes repeated
 * attempts through openOnce() while the file is locked, and statement() prepares a text once, then
 * lends the same sqlite3_stmt through short-lived handles that reset it when they go. The cache
 * owns the statements and close() finalizes them, so handles must be gone before the database is
 * closed or reopened. The static functions work on paths alone: they rename a damaged file and
 * delete old copies.
 */
#include "core/storage/SQLiteDatabase.h"
#include "core/util/AtomicFile.h"

#include "core/storage/CodableFileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

const QString setAsideMarker = QStringLiteral(".corrupt-");

} // namespace

// --- SQLiteStatement ----------------------------------------------------------

SQLiteStatement::~SQLiteStatement() {
    // The statement belongs to the database's cache, so it is reset and never finalized here. A
    // moved-from handle holds null and leaves it alone.
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        // The previous statement goes to a temporary whose destructor resets it at the end of this
        // block; overwriting stmt_ directly would leave its read open.
        SQLiteStatement old(std::move(*this));
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SQLiteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, which is needed because utf8
    // dies with this call.
    sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bind(int index, const QByteArray& blob) {
    sqlite3_bind_blob(stmt_, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bind(int index, int value) {
    sqlite3_bind_int(stmt_, index, value);
}

void SQLiteStatement::bind(int index, qint64 value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void SQLiteStatement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
}

void SQLiteStatement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}

int SQLiteStatement::step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

bool SQLiteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int SQLiteStatement::intColumn(int column) const {
    return sqlite3_column_int(stmt_, column);
}

qint64 SQLiteStatement::int64Column(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SQLiteStatement::doubleColumn(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString SQLiteStatement::textColumn(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is asked for after the text: sqlite3_column_text may convert the value to
    // UTF-8, and the size must be that of the converted form.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

QByteArray SQLiteStatement::blobColumn(int column) const {
    const void* blob = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // A NULL and a zero-length blob both give an empty array; isNull() tells them apart.
    return blob && size > 0 ? QByteArray(static_cast<const char*>(blob), size) : QByteArray();
}

// --- SQLiteDatabase -----------------------------------------------------------

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

bool SQLiteDatabase::isLockCode(int code) {
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SQLiteDatabase::isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::optional<int> SQLiteDatabase::open(const QString& path, const Options& options) {
    close();
    openError_.clear();
    // A failed open must not leave behind a shared-memory file that it created.
    const QString shmPath = path + QStringLiteral("-shm");
    // Looked up before the first attempt, which may itself create the file; one that was already
    // there may serve another connection and is left in place.
    const bool hadShm = QFileInfo::exists(shmPath);
    auto failure = openOnce(path, options, 0);
    // The first attempt is made above, so openAttempts = 3 allows two more here, and 1 or less
    // allows none. Other failures end the loop at once. With the default options the first attempt
    // waits up to 3000 ms for a lock and the later ones up to 3200 ms.
    for (int attempt = 1; failure && isLockCode(*failure) && attempt < options.openAttempts; ++attempt) {
        close();
        if (options.log) {
            options.log(QStringLiteral("base verrouillée à l'ouverture (essai ") + QString::number(attempt) +
                        QLatin1Char('/') + QString::number(options.openAttempts) +
                        QStringLiteral("), nouvel essai dans ") +
                        QString::number(options.retryDelayMilliseconds) + QStringLiteral(" ms"));
        }
        // SQLite's own busy wait covers the delay: the attempt begins at once
        // and proceeds as soon as the lock is released.
        failure = openOnce(path, options, options.retryDelayMilliseconds);
    }
    if (failure) {
        // The message belongs to the handle, so it is copied before close() destroys it; without a
        // handle the code's general text is used.
        const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(*failure);
        openError_ = QString::fromUtf8(message ? message : sqlite3_errstr(*failure));
        close();
        if (!hadShm)
            QFile::remove(shmPath);
    } else {
        // A retry opened with the longer wait; later statements get the usual one.
        sqlite3_busy_timeout(db_, options.busyTimeoutMilliseconds);
    }
    return failure;
}

// Nothing when db_ is ready, else the failure code (db_ may still hold a handle to close).
std::optional<int> SQLiteDatabase::openOnce(const QString& path, const Options& options, int extraWaitMs) {
    // SQLite creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    int code =
        sqlite3_open_v2(nativePath(path).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
        return code;
    if (!db_)
        return SQLITE_NOMEM;
    sqlite3_busy_timeout(db_, options.busyTimeoutMilliseconds + extraWaitMs);
    // SQLite puts off reading the file until a statement needs it, so a lock or a file that is no
    // database often shows here rather than in sqlite3_open_v2.
    code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return code;
    // Durable at each commit except on power loss, and never damaged by it;
    // a disk sync on every commit would make each one cost milliseconds.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // These run at every opening, and again from the first after a locked attempt, so they must
    // accept a schema that already exists.
    for (const std::string& sql : options.setup) {
        code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (code != SQLITE_OK)
            return code;
    }
    return std::nullopt;
}

void SQLiteDatabase::finalizeAll() {
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
}

void SQLiteDatabase::close() {
    if (!db_)
        return;
    // A commit that fails can leave the transaction open; it is then rolled back so that nothing
    // stays pending at the close.
    if (inTransaction() && !commit())
        rollback();
    // Statements go first: sqlite3_close_v2 keeps a connection alive in the background while one
    // of them remains.
    finalizeAll();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

SQLiteStatement SQLiteDatabase::statement(const char* sql) {
    if (!db_)
        return {};
    // The exact text is the key. Two live handles for the same text share one statement, with its
    // values and its current row, so the first must go before the second is used.
    auto found = statements_.find(sql);
    if (found != statements_.end())
        return SQLiteStatement(found->second);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK || !stmt) {
        // A failure is not cached, so a later call prepares the text again, for instance once its
        // table exists.
        sqlite3_finalize(stmt);
        return {};
    }
    statements_.emplace(sql, stmt);
    return SQLiteStatement(stmt);
}

int SQLiteDatabase::execute(const char* sql) {
    if (!db_)
        return SQLITE_MISUSE;
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

bool SQLiteDatabase::begin() {
    return execute("BEGIN IMMEDIATE;") == SQLITE_OK;
}

bool SQLiteDatabase::commit() {
    return execute("COMMIT;") == SQLITE_OK;
}

void SQLiteDatabase::rollback() {
    // Some errors, such as a full disk, can make SQLite roll back by itself; a ROLLBACK would then
    // fail and replace the error text.
    if (inTransaction())
        execute("ROLLBACK;");
}

bool SQLiteDatabase::inTransaction() const {
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

QString SQLiteDatabase::errorText() const {
    if (!db_ && !openError_.isEmpty())
        return openError_;
    const char* message = db_ ? sqlite3_errmsg(db_) : nullptr;
    return message ? QString::fromUtf8(message) : QStringLiteral("erreur inconnue");
}

std::optional<QString> SQLiteDatabase::setAside(const QString& path) {
    return setAside(path, QDateTime::currentSecsSinceEpoch());
}

std::optional<QString> SQLiteDatabase::setAside(const QString& path, qint64 secondsSince1970) {
    const QString target = firstFreePath(CodableFileStore::corruptPath(path, secondsSince1970));
    // The connection must be closed by now. The journals go only after the rename succeeds: until
    // then they may hold commits of the database still at this path, and afterwards they must not
    // be taken for those of a new file created there.
    if (!QFile::rename(path, target))
        return std::nullopt;
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

void SQLiteDatabase::pruneSetAside(const QString& path, int kept, qint64 maxAgeSeconds) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return;
    const QString prefix = info.fileName() + setAsideMarker;
    struct Entry {
        QString name;
        qint64 time;
        int rank;
    };
    std::vector<Entry> entries;
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(prefix))
            continue;
        // "<seconds>" or "<seconds>-<n>" for a later copy of the same second.
        const QStringView rest = QStringView(name).mid(prefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        // "games.db.corrupt-1700000000-3" gives time 1700000000 and rank 3; without a second dash
        // the rank is 1. Seconds that do not parse count as 0, so such a copy sorts as the oldest.
        const qint64 time = rest.left(dash < 0 ? rest.size() : dash).toLongLong(&ok, 10);
        bool rankOk = false;
        const int rank = dash < 0 ? 1 : rest.mid(dash + 1).toInt(&rankOk, 10);
        entries.push_back({name, ok ? time : 0, dash < 0 || rankOk ? rank : 0});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time > b.time : a.rank > b.rank;
    });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries run from newest to oldest, so with kept = 2 indexes 0 and 1 stay unless too old.
        // A negative kept counts as 0 and removes them all; an age of exactly maxAgeSeconds is
        // still allowed.
        if (i >= std::size_t(std::max(kept, 0)) || now - entries[i].time > maxAgeSeconds)
            QFile::remove(folder.filePath(entries[i].name));
    }
}

} // namespace corvane
