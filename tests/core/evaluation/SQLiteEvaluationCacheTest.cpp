/*
 * Exercises the SQLite cache against real files: what it stores, replaces, finds, evicts and
 * counts, and how it copes with damaged, locked or unwritable databases. The cache works on a
 * thread of its own and answers through futures, so a test waits on the future before it looks at
 * the effect. A second raw connection then reads the table directly or plays another process, and
 * the captured log shows what the opening went through. The fixture supplies a folder and installs
 * the log before a cache exists.
 */
#include "core/evaluation/SQLiteEvaluationCache.h"

#include "core/storage/AppDataDirectory.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace corvane {
namespace {

const QString startKey = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0";
const QString version = CachedEvaluation::currentEngineVersion;

// The default timestamp is fixed, so two calls with equal arguments give equal records and a
// looked-up record can be compared with a freshly built one. The number of lines follows multiPV:
// with 3 the scores are 20, 19 and 18.
CachedEvaluation record(const QString& key, int depth, int multiPV, const QString& engineVersion = version,
                        double timestamp = 800000000.0) {
    CachedEvaluation evaluation;
    evaluation.fenKey = key;
    evaluation.depth = depth;
    evaluation.multiPV = multiPV;
    for (int i = 0; i < multiPV; ++i)
        evaluation.lines.push_back(CachedLine{double(20 - i), std::nullopt, {"e2e4", "e7e5"}});
    evaluation.timestamp = timestamp;
    evaluation.engineVersion = engineVersion;
    return evaluation;
}

// A second connection to the same file, as another process would hold it.
class RawDatabase {
  public:
    explicit RawDatabase(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        // Waits up to ten seconds for a lock instead of failing at once with SQLITE_BUSY, as the
        // cache may hold the file when a test looks in.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~RawDatabase() { sqlite3_close_v2(db_); }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // Returns the first column of the result as text, one entry per row; SQLite converts numbers,
    // so a REAL of 1010 reads as "1010.0". A statement that does not compile yields an empty list,
    // because stepping a null statement returns something other than SQLITE_ROW.
    QStringList column(const char* sql) {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return values;
    }
    sqlite3* get() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// Collects the cache's log lines; waits for one to appear.
class LogCapture {
  public:
    // The sink is common to all caches and can run on a cache's own thread while the test reads
    // the list, so the mutex guards both sides.
    LogCapture() {
        SQLiteEvaluationCache::logSink().install([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
            changed_.notify_all();
        });
    }
    // Taken out before the object goes, since the installed function holds a pointer to it.
    ~LogCapture() { SQLiteEvaluationCache::logSink().reset(); }
    QStringList lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The condition is checked before the first wait, so a line that arrived earlier counts as
    // well. Returns false if 60 seconds pass without a match.
    bool waitFor(const QString& fragment) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] {
            return std::any_of(lines_.begin(), lines_.end(),
                               [&](const QString& l) { return l.contains(fragment); });
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList lines_;
};

class SQLiteEvaluationCacheTest : public ::testing::Test {
  protected:
    QString path() const { return dir.filePath("positions.sqlite"); }
    // Members are built in this order and destroyed in reverse, and a test's own caches die before
    // both: the log is ready for the first message and the folder outlasts the log.
    test::TempDir dir;
    LogCapture log;
};

TEST_F(SQLiteEvaluationCacheTest, CreatesTheSchemaInWriteAheadMode) {
    {
        SQLiteEvaluationCache cache(path());
        EXPECT_TRUE(cache.isOpen().get());
        EXPECT_FALSE(cache.didRecoverFromCorruption().get());
        EXPECT_EQ(cache.engineVersion(), "stockfish-19-r6");
        EXPECT_EQ(cache.databasePath(), path());
    }
    RawDatabase db(path());
    // Descending type puts the table before the index. The index SQLite makes by itself for the
    // TEXT primary key has no SQL text, and the condition filters it out.
    EXPECT_EQ(db.column("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC, name"),
              (QStringList{"CREATE TABLE positions (\n"
                           "    fen_key TEXT PRIMARY KEY,\n"
                           "    depth INTEGER NOT NULL,\n"
                           "    multi_pv INTEGER NOT NULL,\n"
                           "    payload BLOB NOT NULL,\n"
                           "    timestamp REAL NOT NULL,\n"
                           "    engine_version TEXT NOT NULL\n"
                           ")",
                           "CREATE INDEX idx_timestamp ON positions(timestamp)"}));
    EXPECT_EQ(db.column("PRAGMA journal_mode;"), QStringList{"wal"});
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(SQLiteEvaluationCacheTest, KeepsTheBetterRecordOfEachKey) {
    struct Case {
        const char* name;
        CachedEvaluation incoming;
        bool replaces;
    };
    // Each candidate meets a stored record of depth 20 with 3 lines. Depth decides first, then the
    // number of lines, and a full tie goes to the newcomer; a different engine version wins here
    // even at depth 8.
    const std::vector<Case> cases = {
        {"same depth, fewer lines", record(startKey, 20, 2), false},
        {"shallower, more lines", record(startKey, 19, 5), false},
        {"same depth, same lines", record(startKey, 20, 3), true},
        {"same depth, more lines", record(startKey, 20, 4), true},
        {"deeper", record(startKey, 21, 1), true},
        {"another engine version, shallower", record(startKey, 8, 1, "stockfish-18-r1"), true},
    };
    for (const Case& c : cases) {
        test::TempDir caseDir;
        SQLiteEvaluationCache cache(caseDir.filePath("positions.sqlite"));
        cache.store(record(startKey, 20, 3, version, 1000.0)).get();
        auto incoming = c.incoming;
        incoming.timestamp = 2000.0;
        cache.store(incoming).get();
        RawDatabase db(caseDir.filePath("positions.sqlite"));
        const QStringList row =
            db.column("SELECT depth || '/' || multi_pv || '/' || engine_version FROM positions");
        // The conditional yields a temporary in both cases, and binding it to the reference keeps
        // it alive to the end of the pass.
        const CachedEvaluation& expected = c.replaces ? incoming : record(startKey, 20, 3);
        EXPECT_EQ(
            row,
            QStringList{
                QString("%1/%2/%3").arg(expected.depth).arg(expected.multiPV).arg(expected.engineVersion)})
            << c.name;
        // The column counts from 1970 while the record counts from 2001, so 1000 is stored as
        // 978308200.0.
        EXPECT_EQ(
            db.column("SELECT timestamp FROM positions"),
            QStringList{QString::number(c.replaces ? 2000.0 + 978307200.0 : 1000.0 + 978307200.0, 'f', 1)})
            << c.name;
        // Turning down a weaker record is a normal outcome and does not count as a failed write.
        EXPECT_EQ(cache.writeFailureCount().get(), 0) << c.name;
    }
}

TEST_F(SQLiteEvaluationCacheTest, NeverStoresShallowResults) {
    SQLiteEvaluationCache cache(path());
    cache.store(record(startKey, 5, 3)).get();
    EXPECT_EQ(cache.stats().get(), (CacheStats{0, 0, 0}));
    cache.store(record(startKey, 6, 1)).get();
    EXPECT_EQ(cache.stats().get().positionCount, 1);
    EXPECT_EQ(cache.writeFailureCount().get(), 0);
}

TEST_F(SQLiteEvaluationCacheTest, LookupsHonourDepthLinesAndVersion) {
    SQLiteEvaluationCache cache(path());
    const auto stored = record(startKey, 20, 3);
    cache.store(stored).get();
    cache.store(record("other key", 30, 5, "stockfish-18-r1")).get();

    // A record of depth 20 with 3 lines answers requests that ask for no more than either. It
    // comes back whole, with all 3 lines, even when 2 were asked for.
    EXPECT_EQ(cache.lookup(startKey, 18, 2).get(), stored);
    EXPECT_EQ(cache.lookup(startKey, 20, 3).get(), stored);
    EXPECT_FALSE(cache.lookup(startKey, 18, 4).get());
    EXPECT_FALSE(cache.lookup(startKey, 21, 1).get());
    EXPECT_FALSE(cache.lookup("other key", 1, 1).get());
    EXPECT_FALSE(cache.lookup("missing", 1, 1).get());
    // Two rows, two hits, four misses: a row that is too shallow, too narrow or of another version
    // counts as a miss just like an absent key.
    EXPECT_EQ(cache.stats().get(), (CacheStats{2, 2, 4}));

    // A cache of the other version sees only its own rows.
    cache.close().get();
    SQLiteEvaluationCache older(path(), "stockfish-18-r1");
    EXPECT_TRUE(older.lookup("other key", 30, 5).get());
    EXPECT_FALSE(older.lookup(startKey, 1, 1).get());
}

TEST_F(SQLiteEvaluationCacheTest, CountsAnUndecodablePayloadAsAMissUntilReplaced) {
    SQLiteEvaluationCache cache(path());
    // The answer arrives once the opening is done, so the table exists before the raw insert.
    ASSERT_TRUE(cache.isOpen().get());
    {
        RawDatabase db(path());
        // The depth and line columns would satisfy the lookups, so the refusals come from the
        // payload: one lacks most of its keys, the other has no bytes at all.
        ASSERT_EQ(
            db.exec("INSERT INTO positions VALUES ('k', 20, 3, '{\"depth\":20}', 1.0, 'stockfish-19-r6'),"
                    " ('empty', 20, 3, '', 1.0, 'stockfish-19-r6');"),
            SQLITE_OK);
    }
    EXPECT_FALSE(cache.lookup("k", 1, 1).get());
    EXPECT_FALSE(cache.lookup("k", 1, 1).get());
    EXPECT_FALSE(cache.lookup("empty", 1, 1).get());
    // Reading an undecodable row leaves it in place, hence still two rows, and repeated lookups of
    // it count again.
    EXPECT_EQ(cache.stats().get(), (CacheStats{2, 0, 3}));
    cache.store(record("k", 20, 3)).get();
    EXPECT_TRUE(cache.lookup("k", 1, 1).get());
}

TEST_F(SQLiteEvaluationCacheTest, AnswersTheDriverThroughItsInterface) {
    SQLiteEvaluationCache cache(path());
    EvaluationCaching& caching = cache;
    caching.write(record(startKey, 12, 2)).get();
    EXPECT_EQ(cache.lookup(startKey, 12, 2).get(), record(startKey, 12, 2));
}

TEST_F(SQLiteEvaluationCacheTest, MovesAFileThatIsNoDatabaseAsideAndStartsAfresh) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray junk = QByteArray("this is not a database, only some words. ").repeated(200);
    file.write(junk);
    file.close();
    // Leftover companions of the old file must not be applied to the new database, so they are
    // planted here to see whether their content survives.
    for (const char* companion : {"-wal", "-shm"}) {
        QFile extra(path() + companion);
        ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
        extra.write("stale companion");
    }

    SQLiteEvaluationCache cache(path());
    EXPECT_TRUE(cache.isOpen().get());
    EXPECT_TRUE(cache.didRecoverFromCorruption().get());
    const QStringList quarantined = QDir(dir.path()).entryList({"positions.sqlite.corrupt-*"});
    ASSERT_EQ(quarantined.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(R"(^positions\.sqlite\.corrupt-\d{10}$)").match(quarantined[0]).hasMatch());
    QFile moved(dir.filePath(quarantined[0]));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), junk);
    // The new database may have companions of its own while the cache is open, so the check is on
    // their content and not on their existence.
    for (const char* companion : {"-wal", "-shm"}) {
        QFile extra(path() + companion);
        if (extra.open(QIODevice::ReadOnly)) {
            EXPECT_NE(extra.readAll(), "stale companion") << companion;
        }
    }
    EXPECT_TRUE(log.waitFor(
        "[EvaluationCache] base illisible (code SQLite 26) mise en quarantaine, recréée : " + path()));

    cache.store(record(startKey, 20, 3)).get();
    EXPECT_EQ(cache.stats().get().positionCount, 1);
}

TEST_F(SQLiteEvaluationCacheTest, KeepsOnlyTheTwoNewestRecentQuarantineFiles) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The files are all created now, so their age can be told from the seconds in the name but not
    // from the time of modification.
    auto touch = [&](qint64 secondsAgo) {
        const QString name = "positions.sqlite.corrupt-" + QString::number(now - secondsAgo);
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return name;
    };
    const QString newest = touch(60), second = touch(600), third = touch(1200), fourth = touch(3000);
    const QString other = "other.sqlite.corrupt-" + QString::number(now - 8 * 86400);
    QFile(dir.filePath(other)).open(QIODevice::WriteOnly);
    {
        SQLiteEvaluationCache cache(path());
        ASSERT_TRUE(cache.isOpen().get());
    }
    // Same prefix, same number of digits: name order is age order, oldest first.
    EXPECT_EQ(QDir(dir.path()).entryList({"positions.sqlite.corrupt-*"}, QDir::Files, QDir::Name),
              (QStringList{second, newest}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(other))); // another file's quarantine is not ours

    // With the newer two gone, the eight-day-old file is alone and within the limit of two, so age
    // by itself must remove it.
    QFile::remove(dir.filePath(newest));
    QFile::remove(dir.filePath(second));
    const QString old = touch(8 * 86400);
    {
        SQLiteEvaluationCache cache(path());
        ASSERT_TRUE(cache.isOpen().get());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(old)));
}

TEST_F(SQLiteEvaluationCacheTest, EvictsTheOldestRowsDownToTheLimit) {
    SQLiteEvaluationCache cache(path());
    ASSERT_TRUE(cache.isOpen().get());
    {
        RawDatabase db(path());
        // One transaction around all the inserts, since a commit for each of 100010 rows would be
        // very slow.
        db.exec("BEGIN;");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.get(), "INSERT INTO positions VALUES (?, 20, 1, 'x', ?, 'stockfish-19-r6');",
                           -1, &stmt, nullptr);
        // Timestamps shuffled against insertion order: the oldest are keys 0 to 9.
        for (int i = 0; i < 100010; ++i) {
            // 7919 and 100010 have no common factor, so n takes each value from 0 to 100009 once.
            // For i = 1 it is 7919, and for i = 13 it has wrapped around to 2937.
            const int n = (i * 7919) % 100010;
            const QByteArray key = "key-" + QByteArray::number(n);
            sqlite3_bind_text(stmt, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 2, 1000.0 + n);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        ASSERT_EQ(db.exec("COMMIT;"), SQLITE_OK);
    }
    cache.evict(SQLiteEvaluationCache::launchRowLimit).get();
    EXPECT_EQ(cache.stats().get().positionCount, 100000);
    RawDatabase db(path());
    // Ten rows are over the limit, those of keys 0 to 9, so the oldest one left is key 10 at 1000
    // + 10.
    EXPECT_EQ(db.column("SELECT MIN(timestamp) FROM positions"), QStringList{"1010.0"});
    EXPECT_TRUE(db.column("SELECT fen_key FROM positions WHERE fen_key IN ('key-0','key-9')").isEmpty());
    EXPECT_EQ(db.column("SELECT COUNT(*) FROM positions WHERE fen_key = 'key-10'"), QStringList{"1"});

    // Leaves 50 rows, well under the limit, where evicting must remove nothing.
    db.exec("DELETE FROM positions WHERE rowid IN (SELECT rowid FROM positions LIMIT 99950);");
    cache.evict(100000).get();
    EXPECT_EQ(cache.stats().get().positionCount, 50);
}

TEST_F(SQLiteEvaluationCacheTest, AfterCloseFindsNothingAndCountsNothing) {
    SQLiteEvaluationCache cache(path());
    cache.store(record(startKey, 20, 3)).get();
    EXPECT_TRUE(cache.lookup(startKey, 20, 3).get());
    cache.close().get();
    EXPECT_FALSE(cache.lookup(startKey, 20, 3).get());
    cache.store(record("new", 20, 3)).get();
    cache.evict(0).get();
    // The hit from before the close is kept, the lookup after it is not counted as a miss, and the
    // row count reads 0 though the file still has its row.
    EXPECT_EQ(cache.stats().get(), (CacheStats{0, 1, 0}));
    EXPECT_TRUE(cache.isOpen().get()); // it was opened at creation
    RawDatabase db(path());
    EXPECT_EQ(db.column("SELECT fen_key FROM positions"), QStringList{startKey});
}

// At quit: the writes queued before are committed; afterwards the cache
// neither finds nor keeps anything, and never blocks or throws for the driver.
TEST_F(SQLiteEvaluationCacheTest, ShutdownCommitsWhatWasQueuedThenKeepsNothing) {
    SQLiteEvaluationCache cache(path());
    auto queued = cache.store(record(startKey, 20, 3));
    cache.shutdown();
    // A wait of zero: shutdown must return only after the queued store is done, or the future
    // might not be ready yet.
    EXPECT_EQ(queued.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(cache.lookup(startKey, 1, 1).get());
    EvaluationCaching& port = cache;
    EXPECT_NO_THROW(port.write(record("new", 20, 3)).get());
    // Unlike lookup and write, which end quietly after shutdown, a request for statistics reports
    // the cancellation as an exception.
    EXPECT_THROW(cache.stats().get(), CancelledError);
    cache.shutdown();
    RawDatabase db(path());
    EXPECT_EQ(db.column("SELECT fen_key FROM positions"), QStringList{startKey});
}

TEST_F(SQLiteEvaluationCacheTest, WaitsForAnotherWriterAndLosesNoWrite) {
    SQLiteEvaluationCache cache(path());
    ASSERT_TRUE(cache.isOpen().get());
    RawDatabase other(path());
    // IMMEDIATE takes the write lock at the BEGIN rather than at the first change. The cache is
    // already open, so its store and not its opening meets the lock.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE;"), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO positions VALUES ('theirs', 20, 1, 'x', 1.0, 'stockfish-19-r6');"),
              SQLITE_OK);
    auto pending = cache.store(record(startKey, 20, 3));
    // While the other connection holds its write lock, the store cannot finish.
    EXPECT_EQ(pending.wait_for(500ms), std::future_status::timeout);
    ASSERT_EQ(other.exec("COMMIT;"), SQLITE_OK);
    pending.get();
    EXPECT_EQ(cache.writeFailureCount().get(), 0);
    EXPECT_EQ(cache.stats().get().positionCount, 2);
}

TEST_F(SQLiteEvaluationCacheTest, RetriesAnOpeningThatFindsTheFileLocked) {
    {
        RawDatabase create(path());
        ASSERT_EQ(create.exec("CREATE TABLE t(x);"), SQLITE_OK); // a database in rollback-journal mode
    }
    RawDatabase other(path());
    // In rollback-journal mode an exclusive lock shuts out readers as well; in write-ahead mode
    // they would still get through.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    // Creation returns at once: the opening and its retries run on the cache's thread.
    SQLiteEvaluationCache cache(path());
    // The lock is released only once the first attempt has been logged as failed, which guarantees
    // that a retry takes place.
    ASSERT_TRUE(log.waitFor("(essai 1/3)"));
    ASSERT_EQ(other.exec("COMMIT;"), SQLITE_OK);
    EXPECT_TRUE(cache.isOpen().get());
    EXPECT_FALSE(cache.didRecoverFromCorruption().get());
    EXPECT_EQ(log.lines().first(),
              "[EvaluationCache] base verrouillée à l'ouverture (essai 1/3), nouvel essai dans 200 ms");
    cache.store(record(startKey, 20, 3)).get();
    EXPECT_EQ(cache.stats().get().positionCount, 1);
}

TEST_F(SQLiteEvaluationCacheTest, GivesUpOnAFileLockedThroughEveryAttemptAndLeavesItAlone) {
    {
        RawDatabase create(path());
        ASSERT_EQ(create.exec("CREATE TABLE t(x);"), SQLITE_OK);
    }
    RawDatabase other(path());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    // Each attempt waits out the lock for a short while rather than the application's 3 s.
    SQLiteEvaluationCache cache(path(),
                                QStringLiteral("stockfish-19-") + SQLiteEvaluationCache::engineRevision, 50);
    EXPECT_FALSE(cache.isOpen().get());
    EXPECT_FALSE(cache.didRecoverFromCorruption().get());
    // Three attempts give two announcements of a retry and then the two closing lines; nothing
    // else may be logged. A file that is merely busy is not treated as corrupt, so none is moved
    // aside.
    EXPECT_EQ(log.lines(),
              (QStringList{
                  "[EvaluationCache] base verrouillée à l'ouverture (essai 1/3), nouvel essai dans 200 ms",
                  "[EvaluationCache] base verrouillée à l'ouverture (essai 2/3), nouvel essai dans 200 ms",
                  "[EvaluationCache] base verrouillée par un autre processus au-delà du délai, pas de cache "
                  "disque pour cette session : " +
                      path(),
                  "[EvaluationCache] échec d'ouverture SQLite à " + path()}));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.corrupt-*"}).isEmpty());
    EXPECT_FALSE(cache.lookup(startKey, 1, 1).get());
    EXPECT_EQ(cache.stats().get(), (CacheStats{0, 0, 0}));
}

TEST_F(SQLiteEvaluationCacheTest, OnAFullDiskRunsWithoutACacheAndLeavesTheFileWhole) {
    {
        SQLiteEvaluationCache cache(path());
        cache.store(record(startKey, 20, 3)).get();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    for (int launch = 1; launch <= 4; ++launch) {
        // Declared before the cache and so lifted after it: even the closing runs under the limit.
        test::FileSizeLimit full(0);
        SQLiteEvaluationCache cache(path());
        EXPECT_FALSE(cache.isOpen().get()) << launch;
        EXPECT_FALSE(cache.didRecoverFromCorruption().get()) << launch;
        EXPECT_FALSE(cache.lookup(startKey, 1, 1).get()) << launch;
        cache.store(record("other", 20, 3)).get();
    }
    // 10 is SQLITE_IOERR. Four such lines for four launches show that the failure repeats and does
    // not turn into a quarantine.
    EXPECT_EQ(log.lines().filter("base inaccessible (code SQLite 10)").size(), 4)
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.corrupt-*"}).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    SQLiteEvaluationCache cache(path());
    EXPECT_EQ(cache.lookup(startKey, 20, 3).get(), record(startKey, 20, 3));
}

TEST_F(SQLiteEvaluationCacheTest, FindsItsDefaultFolderThroughTheHook) {
    // The function refers to the fixture's folder, so it has to be reset before the test ends.
    SQLiteEvaluationCache::directoryProvider().install([&] { return dir.filePath("data"); });
    EXPECT_EQ(SQLiteEvaluationCache::defaultDatabasePath(), dir.filePath("data/positions.sqlite"));
    {
        // The folder named data is not created by the test, so opening the cache has to make it.
        SQLiteEvaluationCache cache;
        EXPECT_EQ(cache.databasePath(), dir.filePath("data/positions.sqlite"));
        EXPECT_TRUE(cache.isOpen().get());
    }
    SQLiteEvaluationCache::directoryProvider().reset();
    EXPECT_EQ(SQLiteEvaluationCache::defaultDatabasePath(),
              dataFolderUnder(userDataBaseFolder()) + "/positions.sqlite");
}

} // namespace
} // namespace corvane
