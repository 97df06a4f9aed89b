/*
 * Keeps the analysed-games table in an SQLite file and runs every statement on one dedicated
 * thread. The public methods hold no SQL: they hand a lambda to that thread, where the connection
 * prepares, binds and steps the statement, and all but the bulk purge block until it has run. The
 * constructor queues the opening first, so later calls run behind it and find the database either
 * open or unusable. A failed call gives its caller an empty or partial list, nullopt or false.
 */
#include "core/analysisstore/AnalysisDB.h"
#include "concurrency/Hook.h"

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/SQLiteDatabase.h"
#include "core/util/ToastSink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QtDebug>

#include <sqlite3.h>

#include <cmath>
#include <iterator>

namespace corvane {

namespace {

// The column order is part of the contract, because fetchAll reads "SELECT *" by position. The
// nullable columns are the ones written through bindText and bindInteger. An existing table is
// left as it is, so a column added here does not reach files already created.
const char* const createTable = "CREATE TABLE IF NOT EXISTS analyzed_games (\n"
                                "    cache_key      TEXT PRIMARY KEY,\n"
                                "    white          TEXT NOT NULL,\n"
                                "    black          TEXT NOT NULL,\n"
                                "    white_elo      INTEGER,\n"
                                "    black_elo      INTEGER,\n"
                                "    result         TEXT NOT NULL,\n"
                                "    eco            TEXT,\n"
                                "    opening        TEXT,\n"
                                "    time_control   TEXT,\n"
                                "    played_at      INTEGER,\n"
                                "    platform       TEXT,\n"
                                "    site_url       TEXT,\n"
                                "    white_accuracy REAL NOT NULL DEFAULT 0,\n"
                                "    black_accuracy REAL NOT NULL DEFAULT 0,\n"
                                "    brilliant      INTEGER NOT NULL DEFAULT 0,\n"
                                "    excellent      INTEGER NOT NULL DEFAULT 0,\n"
                                "    saved_at       INTEGER NOT NULL\n"
                                ");";

// Handed to the opening as its setup, table before indexes because an index needs its table. IF
// NOT EXISTS lets the list run again on a file that already has them. The NOCASE indexes serve
// only comparisons that use the same collation.
const char* const schema[] = {
    "PRAGMA journal_mode=WAL;",
    createTable,
    "CREATE INDEX IF NOT EXISTS idx_ag_played_at ON analyzed_games(played_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_ag_eco        ON analyzed_games(eco);",
    "CREATE INDEX IF NOT EXISTS idx_ag_white      ON analyzed_games(white COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_ag_black      ON analyzed_games(black COLLATE NOCASE);",
};

// The seventeen placeholders follow the column list, and upsert binds them by number from 1 to 17.
// A new column must be added to the list, the placeholders, the SET clause and the bindings
// together. The conflict clause updates the existing row in place instead of deleting and
// reinserting it.
const char* const upsertSQL = "INSERT INTO analyzed_games (\n"
                              "    cache_key, white, black, white_elo, black_elo, result,\n"
                              "    eco, opening, time_control, played_at, platform, site_url,\n"
                              "    white_accuracy, black_accuracy, brilliant, excellent, saved_at\n"
                              ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                              "ON CONFLICT(cache_key) DO UPDATE SET\n"
                              "    white          = excluded.white,\n"
                              "    black          = excluded.black,\n"
                              "    white_elo      = excluded.white_elo,\n"
                              "    black_elo      = excluded.black_elo,\n"
                              "    result         = excluded.result,\n"
                              "    eco            = excluded.eco,\n"
                              "    opening        = excluded.opening,\n"
                              "    time_control   = excluded.time_control,\n"
                              "    played_at      = excluded.played_at,\n"
                              "    platform       = excluded.platform,\n"
                              "    site_url       = excluded.site_url,\n"
                              "    white_accuracy = excluded.white_accuracy,\n"
                              "    black_accuracy = excluded.black_accuracy,\n"
                              "    brilliant      = excluded.brilliant,\n"
                              "    excellent      = excluded.excellent,\n"
                              "    saved_at       = excluded.saved_at;";

// An absent text is stored as NULL, not as an empty string, so optionalText can give it back as
// absent.
void bindText(SQLiteStatement& statement, int index, const std::optional<QString>& text) {
    if (text)
        statement.bind(index, *text);
    else
        statement.bindNull(index);
}

// Keeps an unknown rating or date distinct from the number 0.
void bindInteger(SQLiteStatement& statement, int index, const std::optional<qint64>& value) {
    if (value)
        statement.bind(index, *value);
    else
        statement.bindNull(index);
}

// Whole seconds since 1970, cut toward zero: half a second before 1970 is 0.
qint64 unixSeconds(const QDateTime& date) {
    // -1500 ms gives -1, where rounding down would give -2.
    return static_cast<qint64>(std::trunc(double(date.toMSecsSinceEpoch()) / 1000.0));
}

// The null test must come first: once read as text, a NULL can no longer be told from an empty
// string.
std::optional<QString> optionalText(const SQLiteStatement& statement, int column) {
    if (statement.isNull(column))
        return std::nullopt;
    return statement.textColumn(column);
}

// SQLite converts a NULL read as an integer to 0, which would turn an unrated player into one
// rated 0.
std::optional<qint64> optionalInteger(const SQLiteStatement& statement, int column) {
    if (statement.isNull(column))
        return std::nullopt;
    return statement.int64Column(column);
}

} // namespace

namespace {
// A local static is built on the first call, and the language makes that thread-safe, so the slot
// does not depend on the initialisation order of other globals.
SharedInstance<AnalysisDB>& sharedSlot() {
    static SharedInstance<AnalysisDB> slot;
    return slot;
}
} // namespace

AnalysisDB& AnalysisDB::shared() {
    return sharedSlot().getOr([] { return new AnalysisDB(defaultPath()); });
}

void AnalysisDB::installShared(AnalysisDB* instance) {
    sharedSlot().install(instance);
}

QString AnalysisDB::defaultPath() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("analyses.sqlite"));
}

const QString AnalysisDB::unavailableMessage =
    QStringLiteral("La base des analyses est inaccessible (analyses.sqlite) : les statistiques ne "
                   "compteront pas les parties analysées.");

// The file itself, touched only on the database's thread.
struct AnalysisDB::Connection {
    // Runs as the first task on the thread. A failure that is not damage, or damage without a file
    // at the path, goes straight to the report and leaves the file alone.
    void open(const QString& path) {
        SQLiteDatabase::Options options;
        // With no busy wait and a single attempt, a lock held elsewhere fails the call at once
        // instead of stalling this thread and the callers blocked on it.
        options.busyTimeoutMilliseconds = 0;
        options.openAttempts = 1;
        options.setup.assign(std::begin(schema), std::end(schema));
        auto failure = db_.open(path, options);
        if (failure && SQLiteDatabase::isDamageCode(*failure) && QFileInfo::exists(path)) {
            // The rows are a summary of the stored results: a damaged file is kept
            // for inspection and the table is filled again from the results.
            journalFailure("open");
            // The second opening overwrites the first failure, so a successful retry skips the
            // report below. If the file cannot be set aside, the first failure stands and is
            // reported.
            if (const auto aside = SQLiteDatabase::setAside(path)) {
                qWarning("analyses.sqlite: set aside as %s, recreated", qUtf8Printable(*aside));
                failure = db_.open(path, options);
            }
        }
        if (failure)
            reportFailure("open");
    }

    // Reads the connection's current error text, so it has to run before another database
    // operation replaces it; open calls it before moving the damaged file for that reason.
    void journalFailure(const char* what) {
        qWarning("analyses.sqlite: %s failed: %s", what, qUtf8Printable(db_.errorText()));
        DiagnosticJournal::shared().record(DiagnosticJournal::Kind::storageFailed);
    }

    // The user hears of it once: every later call would fail the same way.
    void reportFailure(const char* what) {
        // Every failure is journalled; only the toast is limited to the first. The flag needs no
        // lock because only the database's thread touches it.
        journalFailure(what);
        if (toldUser_)
            return;
        toldUser_ = true;
        toastError(unavailableMessage);
    }

    // Does nothing on a database that did not open, since open has already reported that failure.
    void upsert(const AnalyzedGameRow& row) {
        if (!db_.isOpen())
            return;
        SQLiteStatement statement = db_.statement(upsertSQL);
        if (!statement.isValid())
            return reportFailure("prepare");
        // Bind positions count from 1 in the column order of upsertSQL, while fetchAll counts
        // columns from 0: white is bound at 2 and read at 1.
        statement.bind(1, row.cacheKey);
        statement.bind(2, row.white);
        statement.bind(3, row.black);
        bindInteger(statement, 4, row.whiteElo);
        bindInteger(statement, 5, row.blackElo);
        statement.bind(6, row.result);
        bindText(statement, 7, row.eco);
        bindText(statement, 8, row.opening);
        bindText(statement, 9, row.timeControl);
        bindInteger(statement, 10,
                    row.playedAt ? std::optional<qint64>(unixSeconds(*row.playedAt)) : std::nullopt);
        bindText(statement, 11, row.platform);
        bindText(statement, 12, row.siteURL);
        statement.bind(13, row.whiteAccuracy);
        statement.bind(14, row.blackAccuracy);
        statement.bind(15, row.brilliant);
        statement.bind(16, row.excellent);
        // The time of this write, not a value of the row, so saving a game again refreshes it.
        // fetchAll does not read it back.
        statement.bind(17, unixSeconds(QDateTime::currentDateTimeUtc()));
        // An insert yields no rows, so SQLITE_DONE is its only successful outcome.
        if (statement.step() != SQLITE_DONE)
            reportFailure("upsert");
    }

    // An error part-way through is reported, and the rows read until then are still returned.
    QList<AnalyzedGameRow> fetchAll() {
        QList<AnalyzedGameRow> rows;
        if (!db_.isOpen())
            return rows;
        SQLiteStatement statement =
            db_.statement("SELECT * FROM analyzed_games ORDER BY played_at DESC NULLS LAST;");
        if (!statement.isValid()) {
            reportFailure("prepare");
            return rows;
        }
        int code = SQLITE_ROW;
        while ((code = statement.step()) == SQLITE_ROW) {
            AnalyzedGameRow row;
            row.cacheKey = statement.textColumn(0);
            row.white = statement.textColumn(1);
            row.black = statement.textColumn(2);
            row.whiteElo = optionalInteger(statement, 3);
            row.blackElo = optionalInteger(statement, 4);
            row.result = statement.textColumn(5);
            row.eco = optionalText(statement, 6);
            row.opening = optionalText(statement, 7);
            row.timeControl = optionalText(statement, 8);
            // Comes back in UTC and in whole seconds: a game stored at 12:00:00.750 reads as
            // 12:00:00.
            if (const auto seconds = optionalInteger(statement, 9))
                row.playedAt = QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc());
            row.platform = optionalText(statement, 10);
            row.siteURL = optionalText(statement, 11);
            row.whiteAccuracy = statement.doubleColumn(12);
            row.blackAccuracy = statement.doubleColumn(13);
            row.brilliant = statement.int64Column(14);
            row.excellent = statement.int64Column(15);
            rows.push_back(std::move(row));
        }
        // The loop stops at any code other than a row, so the normal end has to be told from an
        // error here.
        if (code != SQLITE_DONE)
            reportFailure("fetch");
        return rows;
    }

    // nullopt means the table could not be read and 0 means it is empty. COUNT(*) yields one row
    // even for an empty table, hence the test for SQLITE_ROW.
    std::optional<qint64> count() {
        if (!db_.isOpen())
            return std::nullopt;
        SQLiteStatement statement = db_.statement("SELECT COUNT(*) FROM analyzed_games;");
        if (!statement.isValid() || statement.step() != SQLITE_ROW) {
            reportFailure("count");
            return std::nullopt;
        }
        return statement.int64Column(0);
    }

    // False covers both an absent key and a failed lookup; callers cannot tell them apart.
    bool contains(const QString& cacheKey) {
        if (!db_.isOpen())
            return false;
        SQLiteStatement statement =
            db_.statement("SELECT 1 FROM analyzed_games WHERE cache_key = ? LIMIT 1;");
        if (!statement.isValid()) {
            reportFailure("prepare");
            return false;
        }
        statement.bind(1, cacheKey);
        // A row means the key exists and SQLITE_DONE that it does not; any other code is a
        // failure.
        const int code = statement.step();
        if (code != SQLITE_ROW && code != SQLITE_DONE)
            reportFailure("lookup");
        return code == SQLITE_ROW;
    }

    void remove(const QString& cacheKey) {
        if (!db_.isOpen())
            return;
        SQLiteStatement statement = db_.statement("DELETE FROM analyzed_games WHERE cache_key = ?");
        if (!statement.isValid())
            return reportFailure("prepare");
        statement.bind(1, cacheKey);
        // Deleting an absent key also ends in SQLITE_DONE, so it does not count as a failure.
        if (statement.step() != SQLITE_DONE)
            reportFailure("delete");
    }

    // Collects the surplus keys first and deletes afterwards. With rows a, b and c and the set {a,
    // c}, only b goes; an empty set empties the table.
    void keepOnly(const QSet<QString>& cacheKeys) {
        if (!db_.isOpen())
            return;
        QStringList gone;
        {
            // The inner block destroys this statement before the deletes start, so the table is
            // not changed while it is still being read.
            SQLiteStatement keys = db_.statement("SELECT cache_key FROM analyzed_games;");
            if (!keys.isValid())
                return reportFailure("prepare");
            int code = SQLITE_ROW;
            while ((code = keys.step()) == SQLITE_ROW) {
                QString key = keys.textColumn(0);
                if (!cacheKeys.contains(key))
                    gone.push_back(std::move(key));
            }
            // A listing that breaks off leaves before any row is deleted.
            if (code != SQLITE_DONE)
                return reportFailure("lookup");
        }
        // Each key is deleted by its own statement with no transaction around the loop, so one
        // failure is reported and the remaining keys are still tried.
        for (const QString& key : gone)
            remove(key);
    }

    SQLiteDatabase db_;
    bool toldUser_ = false;
};

// connection_ is declared before thread_, so it exists before any task can use it. The task copies
// the path, because the caller's string may be gone when it runs, and holds a plain pointer, which
// stays valid because the destructor frees the connection behind all queued work.
AnalysisDB::AnalysisDB(const QString& path)
    : connection_(std::make_unique<Connection>()), thread_("AnalysisDB") {
    thread_.post([connection = connection_.get(), path] { connection->open(path); });
}

AnalysisDB::~AnalysisDB() {
    // Closed on its own thread, once every queued call has run.
    thread_.submit([this] { connection_.reset(); }).wait();
    thread_.shutdown();
}

// Capturing `work` by reference is sound only because get() blocks until it has run; the same wait
// lets callers' lambdas capture their arguments by reference. The pointer is read on the calling
// thread, so no call may overlap the destructor.
template <class F> auto AnalysisDB::onConnection(F&& work) const {
    return thread_.submit([connection = connection_.get(), &work] { return work(*connection); }).get();
}

bool AnalysisDB::isOpen() const {
    return onConnection([](Connection& connection) { return connection.db_.isOpen(); });
}

void AnalysisDB::upsert(const AnalyzedGameRow& row) {
    onConnection([&row](Connection& connection) { connection.upsert(row); });
}

QList<AnalyzedGameRow> AnalysisDB::fetchAll() {
    return onConnection([](Connection& connection) { return connection.fetchAll(); });
}

std::optional<qint64> AnalysisDB::count() {
    return onConnection([](Connection& connection) { return connection.count(); });
}

bool AnalysisDB::contains(const QString& cacheKey) {
    return onConnection([&cacheKey](Connection& connection) { return connection.contains(cacheKey); });
}

void AnalysisDB::remove(const QString& cacheKey) {
    onConnection([&cacheKey](Connection& connection) { connection.remove(cacheKey); });
}

// The set is captured by value, unlike in the waiting calls, because this method returns before
// the task runs.
void AnalysisDB::keepOnly(const QSet<QString>& cacheKeys) {
    thread_.post([connection = connection_.get(), cacheKeys] { connection->keepOnly(cacheKeys); });
}

} // namespace corvane
