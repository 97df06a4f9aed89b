/*
 * Checks the SQLite store of analysed games against real files, with a temporary folder for each
 * test. Rows go in through the store's own calls and come back either through it or over a second
 * SQLite connection that reads the file directly, so the schema and stored columns are checked
 * independently of the store. Later tests put something unusable at the file's path and watch the
 * diagnostic journal and the toast sink. Both are shared by the whole process, so a test that
 * reads the journal first points it at its own folder, and installed toast handlers are reset
 * afterwards.
 */
#include "core/analysisstore/AnalysisDB.h"

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

// Rows differ only by key and date, so a test can tell them apart by key alone. Members not set
// here, such as the Elo numbers and the platform, keep their defaults; a null date gives an
// undated game.
AnalyzedGameRow row(const QString& key, std::optional<QDateTime> playedAt) {
    AnalyzedGameRow r;
    r.cacheKey = key;
    r.white = QStringLiteral("Ana");
    r.black = QStringLiteral("Bo");
    r.result = QStringLiteral("1-0");
    r.playedAt = std::move(playedAt);
    r.whiteAccuracy = 91.5;
    r.blackAccuracy = 80.25;
    r.brilliant = 1;
    r.excellent = 4;
    return r;
}

QDateTime at(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc());
}

// Reads one result column as text over a connection of its own, past the store under test. If the
// file or the statement is not usable, stepping does not give a row and the list comes back empty,
// which fails the caller's comparison.
QStringList column(const QString& path, const char* sql, int index) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    QStringList values;
    while (sqlite3_step(statement) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

TEST(AnalysisDB, SchemaColumnsIndexesAndJournalMode) {
    TempDir dir;
    // The test does not create the "data" folder, so the store has to make it before SQLite can
    // open the file.
    const QString path = dir.filePath(QStringLiteral("data/analyses.sqlite"));
    AnalysisDB db(path);
    ASSERT_TRUE(db.isOpen());
    // Column 1 of table_info is the column's name. The comparison also fixes the order of the
    // columns.
    EXPECT_EQ(column(path, "PRAGMA table_info(analyzed_games);", 1),
              (QStringList{"cache_key", "white", "black", "white_elo", "black_elo", "result", "eco",
                           "opening", "time_control", "played_at", "platform", "site_url", "white_accuracy",
                           "black_accuracy", "brilliant", "excellent", "saved_at"}));
    QStringList indexes = column(path, "PRAGMA index_list(analyzed_games);", 1);
    // SQLite names the indexes it makes for key constraints itself; only the declared ones are
    // compared, sorted so that their listing order does not matter.
    indexes.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("sqlite_autoindex")); });
    indexes.sort();
    EXPECT_EQ(indexes, (QStringList{"idx_ag_black", "idx_ag_eco", "idx_ag_played_at", "idx_ag_white"}));
    // WAL mode is recorded in the database file, so this second connection sees the mode the store
    // chose.
    EXPECT_EQ(column(path, "PRAGMA journal_mode;", 0), QStringList{"wal"});
}

TEST(AnalysisDB, UpsertKeepsOneRowPerKeyAndReadsBackWhatWasStored) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("analyses.sqlite"));
    AnalysisDB db(path);
    AnalyzedGameRow first = row("k1", at(1'700'000'000'000));
    db.upsert(first);
    const QStringList savedBefore = column(path, "SELECT saved_at FROM analyzed_games;", 0);
    // More than a second passes, so the second saved_at is greater even when the stamp counts
    // whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    AnalyzedGameRow second = first;
    second.white = QStringLiteral("Cyd");
    // Too large for a signed 32-bit integer, whose maximum is 2,147,483,647, so a narrowing
    // anywhere on the way to disk and back would show.
    second.whiteElo = 3'000'000'000LL;
    second.eco = QStringLiteral("B90");
    db.upsert(second);
    db.upsert(row("undated", std::nullopt));
    db.upsert(row("before1970", at(-1500)));
    db.upsert(row("halfBefore1970", at(-500)));
    db.upsert(row("newest", at(1'800'000'000'000)));

    const QList<AnalyzedGameRow> rows = db.fetchAll();
    QStringList keys;
    for (const auto& r : rows)
        keys << r.cacheKey;
    // Newest first and undated last, although the rows went in in another order.
    EXPECT_EQ(keys, (QStringList{"newest", "k1", "halfBefore1970", "before1970", "undated"}));
    EXPECT_EQ(rows[1], second);
    EXPECT_FALSE(rows[0].whiteElo.has_value());
    // Dates are kept in whole seconds: -500 ms becomes 0 and, in the next check, -1500 ms becomes
    // -1000. Rounding down would give -1000 and -2000 instead.
    EXPECT_EQ(rows[2].playedAt, at(0)) << "cut toward zero";
    EXPECT_EQ(rows[3].playedAt, at(-1000));
    EXPECT_GT(column(path, "SELECT saved_at FROM analyzed_games WHERE cache_key = 'k1';", 0)[0].toLongLong(),
              savedBefore[0].toLongLong());

    // Six upserts, but k1 came twice and keeps one row.
    EXPECT_EQ(db.count(), 5);
    EXPECT_TRUE(db.contains(QStringLiteral("k1")));
    db.remove(QStringLiteral("k1"));
    EXPECT_FALSE(db.contains(QStringLiteral("k1")));
    EXPECT_EQ(db.count(), 4);
    // The key must be stored as plain data: if it ran as SQL, the table would be gone and the
    // count could not go from 4 to 5.
    db.upsert(row("it's; DROP TABLE analyzed_games;--", std::nullopt));
    EXPECT_EQ(db.count(), 5);
}

// The UI thread and the hub's statistics thread both reach the one database:
// their calls take turns, each sees those made before it, and a pruning
// queued without waiting comes before every later call.
TEST(AnalysisDB, CallsFromSeveralThreadsTakeTurns) {
    TempDir dir;
    AnalysisDB db(dir.filePath(QStringLiteral("analyses.sqlite")));
    db.upsert(row("pruned", std::nullopt));
    // An empty keep list drops every row present at that moment. If this ran after some of the
    // writers' upserts it would take their rows too, and the count of 100 below would fail.
    db.keepOnly({});
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&db, t] {
            for (int i = 0; i < 25; ++i) {
                const QString key = QStringLiteral("t%1-%2").arg(t).arg(i);
                db.upsert(row(key, at(1000LL * i)));
                // A thread must see its own write at once, whatever the other three are doing.
                EXPECT_TRUE(db.contains(key));
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    // Four threads with 25 distinct keys each. The joins above are needed before counting, as the
    // writers hold a reference to the local database.
    EXPECT_EQ(db.count(), 100);
    EXPECT_FALSE(db.contains(QStringLiteral("pruned")));
}

TEST(AnalysisDB, AnUnopenableFileGivesNothingAndIsJournalled) {
    TempDir dir;
    DiagnosticJournal::shared().configure(dir.filePath(QStringLiteral("Diagnostics")),
                                          DiagnosticJournal::Role::macApp, 1);
    const QString path = dir.filePath(QStringLiteral("analyses.sqlite"));
    // Makes a folder with the database's own name, which SQLite cannot open as a file.
    QDir().mkpath(path);
    AnalysisDB db(path);
    EXPECT_FALSE(db.isOpen());
    db.upsert(row("k", std::nullopt));
    EXPECT_TRUE(db.fetchAll().isEmpty());
    // No value, rather than 0, tells a database that cannot be read from an empty one.
    EXPECT_FALSE(db.count().has_value());
    int failures = 0;
    for (const auto& event : DiagnosticJournal::shared().snapshot().events)
        failures += event.kind == DiagnosticJournal::Kind::storageFailed;
    // At least one, since the test leaves open how many of the failed calls add an event of their
    // own.
    EXPECT_GE(failures, 1);
}

// A file the system refuses (a folder in its place, a data folder that is a
// file): one French toast for the whole run, however many calls fail after it.
TEST(AnalysisDB, AFileThatCannotBeOpenedIsToldInOneToast) {
    TempDir dir;
    DiagnosticJournal::shared().configure(dir.filePath(QStringLiteral("Diagnostics")),
                                          DiagnosticJournal::Role::macApp, 1);
    QStringList toasts;
    toastSink().install([&](const QString& message, ToastLevel level, const QString&, double) {
        if (level == ToastLevel::error)
            toasts << message;
    });
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("a/analyses.sqlite"))));
    QFile notAFolder(dir.filePath(QStringLiteral("b")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    // "b" is now a plain file, so "b/analyses.sqlite" has a parent that can be neither entered nor
    // created.
    notAFolder.close();
    for (const char* path : {"a/analyses.sqlite", "b/analyses.sqlite"}) {
        // Each path gets a new store, and each store is expected to tell its failure once, so the
        // list starts empty again.
        toasts.clear();
        {
            AnalysisDB db(dir.filePath(QString::fromLatin1(path)));
            EXPECT_FALSE(db.isOpen());
            for (int i = 0; i < 3; ++i)
                db.upsert(row(QString::number(i), std::nullopt));
            EXPECT_TRUE(db.fetchAll().isEmpty());
        }
        // Compared after the store is destroyed, so a toast raised while closing would count too.
        // The opening, three upserts and a fetch together give one message.
        EXPECT_EQ(toasts, QStringList{AnalysisDB::unavailableMessage}) << path;
    }
    // The handler refers to the local list of toasts, so it must be gone before this function
    // returns.
    toastSink().reset();
}

TEST(AnalysisDB, ADamagedFileIsSetAsideAndRecreated) {
    TempDir dir;
    DiagnosticJournal::shared().configure(dir.filePath(QStringLiteral("Diagnostics")),
                                          DiagnosticJournal::Role::macApp, 1);
    const QString path = dir.filePath(QStringLiteral("analyses.sqlite"));
    // Two 4096-byte blocks of the letter Z: without the SQLite header the file is not taken for a
    // database.
    const QByteArray damaged(8192, '\x5a');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    int toasts = 0;
    toastSink().install([&](const QString&, ToastLevel, const QString&, double) { ++toasts; });
    {
        AnalysisDB db(path);
        ASSERT_TRUE(db.isOpen());
        EXPECT_EQ(db.count(), 0);
        db.upsert(row("k", std::nullopt));
        EXPECT_EQ(db.count(), 1);
    }
    // Exactly one aside file, holding the damaged bytes unchanged, so nothing of the user's data
    // is lost by the recovery.
    const QStringList asides = QDir(dir.path()).entryList({QStringLiteral("analyses.sqlite.corrupt-*")});
    ASSERT_EQ(asides.size(), 1);
    QFile aside(dir.filePath(asides[0]));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(dir.filePath(asides[0] + QStringLiteral("-shm"))));
    // Read after the store has closed: the new database stands at the original path and kept the
    // row.
    EXPECT_EQ(column(path, "SELECT cache_key FROM analyzed_games", 0), QStringList{"k"});
    int failures = 0;
    for (const auto& event : DiagnosticJournal::shared().snapshot().events)
        failures += event.kind == DiagnosticJournal::Kind::storageFailed;
    // The recovery is journalled once although the user is told nothing.
    EXPECT_EQ(failures, 1);
    // Recovered: nothing to tell.
    toastSink().reset();
    EXPECT_EQ(toasts, 0);
}

} // namespace
