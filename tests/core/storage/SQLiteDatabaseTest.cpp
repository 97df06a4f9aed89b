/*
 * Exercises the SQLite wrapper on real files in a temporary directory: bound statements,
 * transactions, error reporting, and moving damaged files out of the way. Each test opens its own
 * database, usually with a one-table schema run as setup. open returns an error code on failure
 * and nothing on success, hence the ASSERT_FALSE around it. The last test needs no valid database,
 * since setting aside and pruning work on file names.
 */
#include "core/storage/SQLiteDatabase.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace corvane {
namespace {

SQLiteDatabase::Options schema() {
    SQLiteDatabase::Options options;
    // Setup runs at each open, so IF NOT EXISTS is what lets a test open the same file twice.
    options.setup = {"CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY, n INTEGER, x REAL, b BLOB);"};
    return options;
}

TEST(SQLiteDatabase, BindsValuesAndReusesItsStatements) {
    test::TempDir dir;
    SQLiteDatabase db;
    ASSERT_FALSE(db.open(dir.filePath("sub/t.sqlite"), schema()));
    const char* insert = "INSERT INTO t VALUES (?, ?, ?, ?);";
    // A value that would break a statement built as text goes in whole.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --é");
    for (int i = 0; i < 3; ++i) {
        // The statement goes out of scope at the end of each pass, and the next pass asks for the
        // same text again. Values left over from the previous pass would give wrong rows or a
        // duplicate key.
        SQLiteStatement statement = db.statement(insert);
        ASSERT_TRUE(statement.isValid());
        statement.bind(1, hostile + QString::number(i));
        // 2^40 does not fit in 32 bits, so a binding or a read that narrows the integer would be
        // noticed.
        statement.bind(2, qint64(1) << 40);
        statement.bind(3, 0.5 * i);
        // The length is given because the first byte is zero: taken as a C string, the blob would
        // be empty.
        statement.bind(4, QByteArray("\0\1", 2));
        EXPECT_EQ(statement.step(), SQLITE_DONE);
    }
    SQLiteStatement select = db.statement("SELECT k, n, x, b FROM t WHERE k = ?;");
    // Parameters are numbered from 1 and columns from 0, as in SQLite itself. The key ending in 2
    // is the last row written, so its real value is 0.5 * 2 = 1.0.
    select.bind(1, hostile + "2");
    ASSERT_EQ(select.step(), SQLITE_ROW);
    EXPECT_EQ(select.textColumn(0), hostile + "2");
    EXPECT_EQ(select.int64Column(1), qint64(1) << 40);
    EXPECT_EQ(select.doubleColumn(2), 1.0);
    EXPECT_EQ(select.blobColumn(3), QByteArray("\0\1", 2));
    EXPECT_FALSE(db.statement("SELECT nothing FROM nowhere;").isValid());
    EXPECT_FALSE(db.errorText().isEmpty());
}

TEST(SQLiteDatabase, ARolledBackTransactionLeavesNothingAndACommittedOneEverything) {
    test::TempDir dir;
    SQLiteDatabase db;
    ASSERT_FALSE(db.open(dir.filePath("t.sqlite"), schema()));
    auto count = [&] {
        SQLiteStatement statement = db.statement("SELECT COUNT(*) FROM t;");
        // A failed query gives -1, which can't be mistaken for an empty table.
        return statement.step() == SQLITE_ROW ? statement.intColumn(0) : -1;
    };
    auto add = [&](const QString& key) {
        SQLiteStatement statement = db.statement("INSERT INTO t (k) VALUES (?);");
        statement.bind(1, key);
        return statement.step();
    };
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(add("a"), SQLITE_DONE);
    db.rollback();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 0);
    ASSERT_TRUE(db.begin());
    add("a");
    add("b");
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(count(), 2);
    // Closing commits what is pending.
    ASSERT_TRUE(db.begin());
    // Left uncommitted on purpose: the third row found after reopening can only come from the
    // commit made by close.
    add("c");
    db.close();
    ASSERT_FALSE(db.open(dir.filePath("t.sqlite"), schema()));
    EXPECT_EQ(count(), 3);
}

TEST(SQLiteDatabase, DamageAloneJustifiesSettingAFileAside) {
    // SQLITE_CORRUPT_INDEX and SQLITE_IOERR_WRITE are extended codes, which carry the primary code
    // in their low byte. Comparing the whole value with the primary codes alone would miss the
    // first.
    for (int code : {SQLITE_NOTADB, SQLITE_CORRUPT, SQLITE_CORRUPT_INDEX})
        EXPECT_TRUE(SQLiteDatabase::isDamageCode(code)) << code;
    for (int code : {SQLITE_IOERR, SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_READONLY, SQLITE_BUSY,
                     SQLITE_IOERR_WRITE})
        EXPECT_FALSE(SQLiteDatabase::isDamageCode(code)) << code;
}

TEST(SQLiteDatabase, AFailedOpenKeepsSQLitesReasonAndLeavesNoSharedMemoryFile) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes lack the header SQLite expects at the start of a file. Closing the file flushes
    // them before SQLite reads it.
    file.write(QByteArray(4096, 'x'));
    file.close();

    SQLiteDatabase db;
    const auto failure = db.open(path, schema());
    ASSERT_TRUE(failure);
    // The mask keeps the primary code, so the check holds whether or not the extended one is
    // returned.
    EXPECT_EQ(*failure & 0xff, SQLITE_NOTADB);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.errorText(), QStringLiteral("file is not a database"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    // A later successful open forgets it.
    QFile::remove(path);
    ASSERT_FALSE(db.open(path, schema()));
    // SQLite's own text for SQLITE_OK, so it shows that the earlier message is gone.
    EXPECT_EQ(db.errorText(), QStringLiteral("not an error"));
}

TEST(SQLiteDatabase, SetAsideCopiesOfOneSecondTakeNumberedNamesAndTheNewestAreKept) {
    test::TempDir dir;
    const QString path = dir.filePath("positions.sqlite");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList names;
    for (int i = 1; i <= 3; ++i) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        file.close();
        // Creates an empty log file next to the database. It must move away too, or a new database
        // at that path would find a log that isn't its own.
        QFile(path + "-wal").open(QIODevice::WriteOnly);
        // The same second is passed all three times, so the names collide: the first copy takes
        // the plain name, the next ones -2 and -3.
        const auto target = SQLiteDatabase::setAside(path, now);
        ASSERT_TRUE(target) << i;
        names << QFileInfo(*target).fileName();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + "-wal"));
    }
    const QString base = "positions.sqlite.corrupt-" + QString::number(now);
    EXPECT_EQ(names, (QStringList{base, base + "-2", base + "-3"}));

    // The age limit is far off for files just made, so the count alone decides: of three copies
    // two stay, and the unnumbered one goes as the oldest. With equal times, the number has to
    // settle the order.
    SQLiteDatabase::pruneSetAside(path, 2, 604800);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{base + "-2", base + "-3"}));
    SQLiteDatabase::pruneSetAside(path, 2, -1); // all older than the limit
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace corvane
