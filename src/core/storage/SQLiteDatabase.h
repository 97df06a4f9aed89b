#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// One statement of a database in use: values are bound, never spliced into
// the text. Statements are prepared once per database and reused; this handle
// resets the statement and clears its values when it goes, so no statement
// keeps a read open between operations.
class SQLiteStatement {
  public:
    SQLiteStatement() = default;
    explicit SQLiteStatement(sqlite3_stmt* statement) : stmt_(statement) {}
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // False when the statement could not be prepared.
    bool isValid() const { return stmt_ != nullptr; }

    // Indexes start at 1; text and blobs are copied.
    void bind(int index, const QString& text);
    void bind(int index, const QByteArray& blob);
    void bind(int index, int value);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or the failure's code.
    int step();

    // Columns of the current row; indexes start at 0.
    bool isNull(int column) const;
    int intColumn(int column) const;
    qint64 int64Column(int column) const;
    double doubleColumn(int column) const;
    QString textColumn(int column) const;
    QByteArray blobColumn(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A connection to one SQLite file, used from one thread at a time.
class SQLiteDatabase {
  public:
    struct Options {
        int busyTimeoutMilliseconds = 3000;
        // Attempts made while the file is locked by another connection.
        int openAttempts = 3;
        int retryDelayMilliseconds = 200;
        // Statements run once the file is open (the schema), in order.
        std::vector<std::string> setup;
        // Receives a French line for each retried opening.
        std::function<void(const QString&)> log;
    };

    SQLiteDatabase() = default;
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Opens or creates the file (and its folder) in write-ahead mode, retrying
    // while another connection locks it. Nothing on success, else the SQLite
    // code of the failure, with the connection closed.
    std::optional<int> open(const QString& path, const Options& options);
    // Commits what is pending, then closes. Safe to call when closed.
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // The statement for this text, prepared on first use; invalid when it
    // cannot be prepared.
    SQLiteStatement statement(const char* sql);
    // Runs statements without results; the SQLite code.
    int execute(const char* sql);

    // An immediate transaction: the write lock is taken at once (waiting out
    // the busy time), so a group of writes never fails half-way on a lock.
    bool begin();
    bool commit();
    void rollback();
    bool inTransaction() const;

    // The last failure's text, that of a failed open included, or "erreur inconnue".
    QString errorText() const;

    static bool isLockCode(int code);
    // The file is no database or is damaged: the only codes that justify setting it aside.
    static bool isDamageCode(int code);

    // Moves a damaged database aside as "<path>.corrupt-<seconds>" (then "-2",
    // "-3"… when taken) with its journal files removed. The new name, or
    // nothing when the move failed.
    static std::optional<QString> setAside(const QString& path);
    static std::optional<QString> setAside(const QString& path, qint64 secondsSince1970);
    // Deletes set-aside copies of this path beyond the newest `kept`, and
    // those older than maxAgeSeconds.
    static void pruneSetAside(const QString& path, int kept, qint64 maxAgeSeconds);

  private:
    // The busy wait of this attempt is the usual one plus extraWaitMs.
    std::optional<int> openOnce(const QString& path, const Options& options, int extraWaitMs);
    void finalizeAll();

    sqlite3* db_ = nullptr;
    // SQLite's reason for the last failed open, read before its handle was closed.
    QString openError_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

} // namespace corvane
