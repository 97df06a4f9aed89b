/*
 * Checks the diagnostic journal, which writes events as lines of JSON to files named after the
 * session, and the small layer that records an application's start and stop. Events are recorded,
 * flushed and then read back raw from disk or through a snapshot, which gathers the events of all
 * journal files in the folder. Recording needs a configured folder, and a test that reads the file
 * itself flushes first. Other tests prepare files with chosen sizes, ages or damage to check
 * rotation, pruning and decoding.
 */
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/diagnostics/ApplicationJournal.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using Journal = DiagnosticJournal;
using Kind = DiagnosticJournal::Kind;

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates the file when it is absent, so tests use it both to make journal files and to pad
// existing ones.
void appendBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

// Drops blank lines, which the tests add as padding.
QList<QByteArray> nonEmptyLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// Sets the time on the path itself: lutimes does not follow a symbolic link, so a link can be aged
// without touching its target.
void setModified(const QString& path, qint64 secondsAgo) {
    const qint64 when = QDateTime::currentSecsSinceEpoch() - secondsAgo;
    struct timeval times[2] = {{time_t(when), 0}, {time_t(when), 0}};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

QString journalName(const QUuid& session, bool previous = false) {
    return previous ? Journal::previousFileName(session) : Journal::currentFileName(session);
}

// A line the journal should accept, from a random session. Passing an unknown kind gives one that
// is well formed but cannot be decoded.
QByteArray eventLine(qint64 timestampMs, const QString& kind = QStringLiteral("engineStarted")) {
    QJsonObject object;
    object.insert("timestampMs", timestampMs);
    object.insert("session", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    object.insert("role", "macApp");
    object.insert("build", 3);
    object.insert("kind", kind);
    object.insert("metrics", QJsonObject());
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

TEST(DiagnosticJournal, ClampsItsLimits) {
    struct Case {
        std::int64_t bytes;
        int files;
        std::int64_t expectedBytes;
        int expectedFiles;
    };
    // Values below the minimum are raised to it: 1000 bytes become 1024 and 1 file becomes 2.
    // Larger ones are kept.
    for (const Case& c : {Case{0, 0, 1024, 2}, Case{1000, 1, 1024, 2}, Case{262144, 12, 262144, 12}}) {
        Journal journal(c.bytes, c.files);
        EXPECT_EQ(journal.maxFileBytes(), c.expectedBytes);
        EXPECT_EQ(journal.maxFiles(), c.expectedFiles);
    }
    EXPECT_EQ(Journal::shared().maxFileBytes(), 262144);
    EXPECT_EQ(Journal::shared().maxFiles(), 12);
    EXPECT_EQ(&Journal::shared(), &Journal::shared());
}

TEST(DiagnosticJournal, DropsEventsUntilConfiguredThenWritesPrivateJsonLines) {
    test::TempDir dir;
    Journal journal(262144, 12);
    // There is no folder yet, so this event is dropped rather than held back: the file written
    // after configuring has just the two later events.
    journal.record(Kind::applicationStarted);
    journal.flush();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(journal.snapshot().events.empty());

    const QString folder = dir.filePath("Diagnostics");
    journal.configure(folder, Journal::Role::macApp, -5);
    const QUuid operation = QUuid::createUuid();
    Journal::Metrics metrics;
    metrics.depth = 20;
    metrics.nodes = 123456789012;
    journal.record(Kind::applicationStarted);
    journal.record(Kind::positionCompleted, operation, metrics);
    journal.flush();

    const QString current = QDir(folder).filePath(journalName(journal.session()));
    // The previous file's name is 9 characters longer than the current one's, 56 against 47.
    EXPECT_EQ(QFileInfo(current).fileName().size(), 47);
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(journalName(journal.session(), true))).fileName().size(), 56);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(current).constData(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray bytes = readAll(current);
    // The last line is ended too, so a later append cannot run into it.
    ASSERT_TRUE(bytes.endsWith('\n'));
    const auto lines = nonEmptyLines(bytes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_FALSE(lines[0].contains(' '));

    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    // Qt lists the keys in sorted order. "operation" is missing because this event was recorded
    // without one.
    EXPECT_EQ(first.keys(), (QStringList{"build", "kind", "metrics", "role", "session", "timestampMs"}));
    EXPECT_EQ(first.value("kind").toString(), "applicationStarted");
    EXPECT_EQ(first.value("role").toString(), "macApp");
    EXPECT_EQ(first.value("build").toInteger(), 0); // a negative build is stored as 0
    EXPECT_EQ(first.value("session").toString(), journal.session().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(first.value("metrics").toObject().isEmpty());
    EXPECT_NEAR(double(first.value("timestampMs").toInteger()), double(QDateTime::currentMSecsSinceEpoch()),
                60000.0);

    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second.value("operation").toString(), operation.toString(QUuid::WithoutBraces).toUpper());
    const QJsonObject metricsObject = second.value("metrics").toObject();
    // Metrics that were not set are left out instead of being written as null.
    EXPECT_EQ(metricsObject.keys(), (QStringList{"depth", "nodes"}));
    // Needs more than 32 bits, so a narrowed count would be caught.
    EXPECT_EQ(metricsObject.value("nodes").toInteger(), 123456789012);

    const auto snapshot = journal.snapshot();
    ASSERT_EQ(snapshot.events.size(), 2u);
    EXPECT_EQ(snapshot.events[1].operation, operation);
    EXPECT_EQ(snapshot.events[1].metrics, metrics);
    EXPECT_EQ(snapshot.writeFailures, 0);
    EXPECT_EQ(snapshot.discardedEntries, 0);
}

TEST(DiagnosticJournal, RotatesOnlyWhenTheLineWouldPassTheLimit) {
    test::TempDir dir;
    Journal journal(1024, 12);
    journal.configure(dir.path(), Journal::Role::macApp, 1);
    const QString current = dir.filePath(journalName(journal.session()));
    const QString previous = dir.filePath(journalName(journal.session(), true));

    journal.record(Kind::engineStarted);
    journal.flush();
    // One line's length serves as the unit for the padding below. "engineStarted" and
    // "engineStopped" have the same number of letters, so both kinds give lines of equal size.
    const qint64 lineBytes = QFileInfo(current).size();
    ASSERT_GT(lineBytes, 50);

    // Padding so the next line ends exactly on the limit: appended, no rotation.
    appendBytes(current, QByteArray(1024 - 2 * lineBytes, '\n'));
    journal.record(Kind::engineStarted);
    journal.flush();
    EXPECT_EQ(QFileInfo(current).size(), 1024);
    EXPECT_FALSE(QFileInfo::exists(previous));

    // One byte more and the full file becomes the previous one first.
    journal.record(Kind::engineStopped);
    journal.flush();
    EXPECT_EQ(QFileInfo(previous).size(), 1024);
    EXPECT_EQ(QFileInfo(current).size(), lineBytes);

    // The next rotation replaces the older previous file.
    appendBytes(current, QByteArray(1024 - 2 * lineBytes + 1, '\n'));
    journal.record(Kind::engineStarted);
    journal.flush();
    const QByteArray replaced = readAll(previous);
    EXPECT_EQ(replaced.size(), 1024 - lineBytes + 1);
    EXPECT_TRUE(replaced.contains("engineStopped"));
    EXPECT_EQ(nonEmptyLines(readAll(current)).size(), 1);
    EXPECT_EQ(journal.writeFailures(), 0);

    const auto snapshot = journal.snapshot();
    // The two oldest events went with the previous file that was replaced; the newlines used as
    // padding are not events.
    ASSERT_EQ(snapshot.events.size(), 2u);
    EXPECT_EQ(snapshot.events[0].kind, Kind::engineStopped);
    EXPECT_EQ(snapshot.events[1].kind, Kind::engineStarted);
}

TEST(DiagnosticJournal, PrunesToTheNewestFilesOfTheLastSevenDays) {
    test::TempDir dir;
    std::vector<QString> names;
    for (int i = 0; i < 14; ++i) {
        // Current and previous names alternate, as both kinds count towards the same limit.
        names.push_back(journalName(QUuid::createUuid(), i % 2 == 1));
        appendBytes(dir.filePath(names.back()), eventLine(QDateTime::currentMSecsSinceEpoch()));
        // From 60 minutes ago for names[0] to 47 for names[13], a minute apart, so which files are
        // the oldest is certain.
        setModified(dir.filePath(names.back()), 3600 - i * 60); // names[0] oldest
    }
    // Never touched: a 50-character name and a link with a journal file's name.
    const QString oddName =
        "diag-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + "abc.jsonl";
    // Three characters longer than a current journal name, so it looks like one but must not
    // match.
    ASSERT_EQ(oddName.size(), 50);
    appendBytes(dir.filePath(oddName), "x");
    setModified(dir.filePath(oddName), 30 * 86400);
    test::TempDir elsewhere;
    appendBytes(elsewhere.filePath("target"), "x");
    const QString linkName = journalName(QUuid::createUuid());
    ASSERT_TRUE(QFile::link(elsewhere.filePath("target"), dir.filePath(linkName)));
    // Both strays are 30 days old, far past the limit, so only their name or type can save them.
    setModified(dir.filePath(linkName), 30 * 86400);

    Journal journal(262144, 12);
    // Configuring prunes at once: of 14 files the two oldest go, leaving 12.
    journal.configure(dir.path(), Journal::Role::macApp, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(names[0])));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(names[1])));
    for (int i = 2; i < 14; ++i)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(names[i]))) << i;
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(oddName)));
    EXPECT_TRUE(QFileInfo(dir.filePath(linkName)).isSymLink());
    // One event from each of the twelve files kept.
    EXPECT_EQ(journal.snapshot().events.size(), 12u);

    // Old files go even when fewer than the limit remain; the new current file stays.
    setModified(dir.filePath(names[5]), 8 * 86400);
    setModified(dir.filePath(names[6]), 8 * 86400);
    // The first event makes this session's file, and the folder is pruned again. names[2] is now
    // the oldest but recent enough, and the count is within the limit, so it stays.
    journal.record(Kind::engineStarted);
    journal.flush();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(names[5])));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(names[6])));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(names[2])));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(journalName(journal.session()))));
    // 12 files less the 2 old ones plus the new current one make 11; the other 2 are the odd name
    // and the link.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 11 + 2);
}

TEST(DiagnosticJournal, SnapshotSkipsDamagedAndOldEntries) {
    test::TempDir dir;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString a = dir.filePath(journalName(QUuid::createUuid()));
    const QString b = dir.filePath(journalName(QUuid::createUuid()));
    const QString blank = dir.filePath(journalName(QUuid::createUuid()));
    const QString big = dir.filePath(journalName(QUuid::createUuid()));
    // Older file first; events out of order across files are sorted by time.
    appendBytes(a, eventLine(now - 1000) + eventLine(now - 8LL * 86400 * 1000) +
                       eventLine(now - 3000, "newKind"));
    // The blank lines are harmless, but a line cut to 40 characters is no longer JSON and counts
    // as discarded.
    appendBytes(b, eventLine(now - 2000) + "\n\n" + eventLine(now - 500).left(40));
    appendBytes(blank, "\n\n\n");
    // One byte over this journal's limit of 1024, so the file is skipped as a whole and counted
    // once.
    appendBytes(big, QByteArray(1025, '\n'));
    setModified(a, 300);
    setModified(b, 200);
    setModified(blank, 100);

    Journal journal(1024, 12);
    journal.configure(dir.path(), Journal::Role::macApp, 0);
    // Not flushed on purpose: the snapshot must include events that were still waiting to be
    // written.
    journal.record(Kind::supportExported);
    const auto snapshot = journal.snapshot();
    // The truncated line, the unknown kind and the oversized file.
    EXPECT_EQ(snapshot.discardedEntries, 3);
    ASSERT_EQ(snapshot.events.size(), 3u);
    // This event comes from the file modified later, yet stands first: the order follows the
    // events' own times.
    EXPECT_EQ(snapshot.events[0].timestampMs, now - 2000);
    EXPECT_EQ(snapshot.events[1].timestampMs, now - 1000);
    EXPECT_EQ(snapshot.events[2].kind, Kind::supportExported);
    EXPECT_EQ(snapshot.schemaVersion, 1);

    // An exported snapshot must survive the way to JSON and back, its count of discarded entries
    // included.
    const auto decoded = Journal::Snapshot::fromJson(snapshot.toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->events, snapshot.events);
    EXPECT_EQ(decoded->discardedEntries, 3);
}

TEST(DiagnosticJournal, DecodesEventsStrictly) {
    Journal::Event event;
    event.timestampMs = 1700000000123;
    event.session = QUuid::createUuid();
    event.kind = Kind::thermalChanged;
    event.metrics.threads = 2;
    const QJsonObject good = event.toJson();
    ASSERT_EQ(Journal::Event::fromJson(good), event);

    // Decodes a copy of the good event with a single member replaced, or removed when the value is
    // undefined, so each failure has one cause.
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = good;
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return Journal::Event::fromJson(object);
    };
    // The operation is optional: null reads like an absent one. That is why it is not in the list
    // of required keys below.
    EXPECT_TRUE(with("operation", QJsonValue::Null));
    EXPECT_FALSE(with("role", "iosApp"));
    EXPECT_FALSE(with("kind", "thermal"));
    EXPECT_FALSE(with("build", "3"));
    // Times are whole milliseconds; a fraction is refused, not rounded.
    EXPECT_FALSE(with("timestampMs", 1.5));
    EXPECT_FALSE(with("session", "not-a-uuid"));
    for (const char* key : {"timestampMs", "session", "role", "build", "kind", "metrics"})
        EXPECT_FALSE(with(key, QJsonValue::Undefined)) << key;

    EXPECT_EQ(Journal::kindFromRawValue("supportExported"), Kind::supportExported);
    EXPECT_EQ(Journal::roleFromRawValue("coreService"), Journal::Role::coreService);
    // Names are matched with their exact case.
    EXPECT_FALSE(Journal::roleFromRawValue("MacApp"));
}

TEST(DiagnosticJournal, KeepsEveryEventFromManyThreadsWhole) {
    test::TempDir dir;
    // 64 MiB is far more than 4000 short lines need, so nothing rotates and all events stay in one
    // file.
    Journal journal(64 * 1024 * 1024, 12);
    journal.configure(dir.path(), Journal::Role::macApp, 7);
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&journal, t] {
            for (int i = 0; i < perThread; ++i) {
                Journal::Metrics metrics;
                // Here "total" carries the thread's number and "completed" its running count, so
                // each line tells where it belongs.
                metrics.total = t;
                metrics.completed = i;
                journal.record(Kind::queueChanged, std::nullopt, metrics);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    journal.flush();

    const auto lines = nonEmptyLines(readAll(dir.filePath(journalName(journal.session()))));
    ASSERT_EQ(lines.size(), threads * perThread);
    // The next count expected from each thread. Lines of different threads may mix freely, but
    // within one thread a lost, repeated or swapped event breaks the sequence.
    std::vector<int> next(threads, 0);
    for (const QByteArray& line : lines) {
        auto event = Journal::Event::fromJson(QJsonDocument::fromJson(line).object());
        ASSERT_TRUE(event) << line.toStdString();
        // Each thread's events arrive in the order it recorded them.
        const int t = int(*event->metrics.total);
        EXPECT_EQ(*event->metrics.completed, next[t]++);
        EXPECT_EQ(event->build, 7);
    }
    EXPECT_EQ(journal.snapshot().events.size(), std::size_t(threads * perThread));
}

TEST(DiagnosticJournal, CountsFailuresWhenTheFolderCannotBeMade) {
    test::TempDir dir;
    appendBytes(dir.filePath("file"), "x");
    Journal journal(262144, 12);
    // "file" is a plain file, so no folder can be made below it.
    journal.configure(dir.filePath("file/Diagnostics"), Journal::Role::macApp, 0);
    EXPECT_EQ(journal.writeFailures(), 1);
    journal.record(Kind::engineStarted);
    journal.record(Kind::engineStopped);
    const auto snapshot = journal.snapshot();
    // One failure from configuring and one for each of the two events that could not be written.
    EXPECT_EQ(snapshot.writeFailures, 3);
    EXPECT_TRUE(snapshot.events.empty());
}

TEST(ApplicationJournal, ReadsTheBuildNumber) {
    // Only text that is a whole decimal number, with or without a sign, gives its value. A number
    // not held as text, a leading space, a fraction, a hexadecimal form or a value too large for
    // 64 bits gives 0.
    const std::vector<std::pair<QVariant, std::int64_t>> cases = {
        {QVariant(), 0},
        {QVariant(42), 0},
        {QVariant("42"), 42},
        {QVariant("+7"), 7},
        {QVariant("-3"), -3},
        {QVariant("1.2"), 0},
        {QVariant(" 4"), 0},
        {QVariant("abc"), 0},
        {QVariant(""), 0},
        {QVariant("0x10"), 0},
        {QVariant("99999999999999999999"), 0},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(ApplicationJournal::buildNumber(entry), expected) << entry.toString().toStdString();
}

TEST(ApplicationJournal, RecordsTheStartAndTheStopOfTheRun) {
    test::TempDir dir;
    Journal journal(262144, 12);
    // Given the parent folder, the call configures the journal in "Diagnostics" below it and
    // records the start event.
    ApplicationJournal::applicationLaunched(dir.path(), QVariant("118"), journal);
    journal.record(Kind::engineStarted);
    ApplicationJournal::applicationTerminating(journal);

    // No flush here: the stop call has already written everything.
    const QString current = QDir(dir.filePath("Diagnostics")).filePath(journalName(journal.session()));
    const auto lines = nonEmptyLines(readAll(current));
    ASSERT_EQ(lines.size(), 3);
    std::vector<Kind> kinds;
    for (const QByteArray& line : lines) {
        auto event = Journal::Event::fromJson(QJsonDocument::fromJson(line).object());
        ASSERT_TRUE(event);
        EXPECT_EQ(event->build, 118);
        EXPECT_EQ(event->role, Journal::Role::macApp);
        EXPECT_FALSE(event->operation);
        // Start and stop carry neither an operation nor metrics, and neither does the plain event
        // between them.
        EXPECT_EQ(event->metrics, Journal::Metrics{});
        kinds.push_back(event->kind);
    }
    // The launch must be recorded first and the stop last, around whatever the run itself
    // recorded.
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::applicationStarted, Kind::engineStarted, Kind::applicationStopped}));
}

} // namespace
} // namespace corvane
