/*
 * Checks the log of finished exercise sessions: its cap and order, the JSON it writes, what it
 * does with a file it cannot decode or a folder it cannot write to, and how a record is drawn from
 * a training session. A log is tied to a folder, and two logs on the same folder share only the
 * file. The tests use this by opening a second log to see what was really saved.
 */
#include "core/studies/ExerciseSessionLog.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/TrainingSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The second is fixed at 5, so a minute alone gives the order of the records. Milliseconds are
// there to show that the file drops them.
QDateTime at(int minute, int ms = 0) {
    return QDateTime(QDate(2026, 3, 1), QTime(18, minute, 5, ms), QTimeZone::utc());
}

// Each call makes a new id, so two records differ even when source and date are the same.
ExerciseSessionRecord record(const QString& source, const QDateTime& date, QList<ExerciseMiss> misses = {}) {
    return {QUuid::createUuid(), date, source, 10, 80, std::move(misses)};
}

// A file that cannot be opened reads as empty, which then fails the caller's checks on the parsed
// JSON.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ExerciseSessionLog, KeepsTheFiftyNewestFirstInItsFile) {
    test::TempDir dir;
    ExerciseSessionLog log(dir.path());
    EXPECT_TRUE(log.records().isEmpty());
    QSignalSpy changed(&log, &ExerciseSessionLog::recordsChanged);
    // One more than the log keeps. The minutes run from 0 to 50, so Lot 50 is the newest and Lot 0
    // the one dropped; the signal fires for that last append too, hence 51.
    for (int i = 0; i < 51; ++i)
        log.append(record(QStringLiteral("Lot %1").arg(i), at(i % 60)));
    EXPECT_EQ(changed.count(), 51);
    ASSERT_EQ(log.records().size(), 50);
    EXPECT_EQ(log.records().first().source, "Lot 50");
    EXPECT_EQ(log.records().last().source, "Lot 1") << "the oldest went";

    ExerciseSessionLog reread(dir.path());
    EXPECT_EQ(reread.records(), log.records());
    const QJsonArray array = QJsonDocument::fromJson(read(log.filePath())).array();
    ASSERT_EQ(array.size(), 50);
    // QJsonObject gives its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of the fields in the struct.
    EXPECT_EQ(array[0].toObject().keys(),
              QStringList({"accuracy", "date", "id", "misses", "size", "source"}));
    EXPECT_EQ(array[0].toObject()["date"].toString(), "2026-03-01T18:50:05Z");
    EXPECT_EQ(array[0].toObject()["id"].toString(),
              log.records().first().id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(ExerciseSessionLog, MissesWithoutAnIdAndDatesRoundTrip) {
    test::TempDir dir;
    const QUuid exercise = QUuid::createUuid();
    {
        // The block ends this log before the file is read, so what follows can come only from
        // disk.
        ExerciseSessionLog log(dir.path());
        log.append(
            record("Hors lot", at(4, 731), {{exercise, "Mat en 2", true}, {std::nullopt, "#2", false}}));
    }
    const QJsonArray misses = QJsonDocument::fromJson(read(dir.filePath("exercise-sessions.json")))
                                  .array()[0]
                                  .toObject()["misses"]
                                  .toArray();
    // A miss without an exercise leaves the key out instead of writing null; decoding must take
    // the missing key as no id.
    EXPECT_EQ(misses[0].toObject().keys(), QStringList({"exerciseID", "revealed", "title"}));
    EXPECT_EQ(misses[1].toObject().keys(), QStringList({"revealed", "title"}));

    ExerciseSessionLog log(dir.path());
    ASSERT_EQ(log.records().size(), 1);
    const ExerciseSessionRecord& back = log.records()[0];
    EXPECT_EQ(back.date, at(4)) << "fractions of a second are not kept";
    ASSERT_EQ(back.misses.size(), 2);
    EXPECT_EQ(back.misses[0], (ExerciseMiss{exercise, "Mat en 2", true}));
    EXPECT_EQ(back.misses[1], (ExerciseMiss{std::nullopt, "#2", false}));
    // The id of a miss is its exercise's id in the upper-case form used in the file, or its title
    // when there is no exercise.
    EXPECT_EQ(back.misses[0].id(), exercise.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(back.misses[1].id(), "#2");
}

TEST(ExerciseSessionLog, AFileThatDoesNotDecodeIsAnEmptyLogUntilTheNextAppend) {
    // In turn: a record without its size, an object where an array is expected, an array cut
    // short, and a record whose date and id do not parse. Each must give an empty log, not a
    // record with default values.
    for (const QByteArray& bad : {QByteArray("[{\"accuracy\":80,\"date\":\"2026-03-01T18:04:05Z\",\"id\":\"" +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() +
                                             "\",\"misses\":[],\"source\":\"x\"}]"),
                                  QByteArray("{}"), QByteArray("[1, 2"),
                                  QByteArray("[{\"accuracy\":80,\"date\":\"hier\",\"id\":\"x\",\"misses\":[],"
                                             "\"size\":1,\"source\":\"x\"}]")}) {
        test::TempDir dir;
        QFile file(dir.filePath("exercise-sessions.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bad);
        // Closing flushes the bytes, so the log opened next sees the whole content.
        file.close();
        ExerciseSessionLog log(dir.path());
        EXPECT_TRUE(log.records().isEmpty()) << bad.toStdString();
        log.append(record("Nouveau", at(1)));
        EXPECT_EQ(ExerciseSessionLog(dir.path()).records().size(), 1) << "the next append replaces the file";
    }
}

TEST(ExerciseSessionLog, ARecordTakesTheSessionsLinesAccuracyAndMisses) {
    test::TempDir dir;
    RepertoirePerformance drills(dir.path(), [] { return at(0); });
    // White mates at once with Ra8, so each exercise is a single line with one right answer.
    const auto exercise = [](const QString& title, std::optional<QUuid> id) {
        TrainingSession::TrainingSource source;
        source.document = PGNDocumentImporter::parse(
            "[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# *\n");
        source.studyID = id;
        source.title = title;
        return source;
    };
    const QUuid first = QUuid::createUuid();
    auto session = TrainingSession::create(
        {exercise("Mat A", first), exercise("Mat B", std::nullopt), exercise("Mat C", std::nullopt)}, &drills,
        TrainingMode::inOrder, nullptr, TrainingScope::everything, false, true);
    ASSERT_TRUE(session);

    // Nothing answered yet: every line counts, accuracy is full.
    ExerciseSessionRecord untouched = ExerciseSessionRecord::fromSession(*session, "Hors lot", at(2));
    EXPECT_EQ(untouched.size, 3);
    EXPECT_EQ(untouched.accuracy, 100);
    EXPECT_TRUE(untouched.misses.isEmpty());
    EXPECT_EQ(untouched.source, "Hors lot");
    EXPECT_EQ(untouched.date, at(2));

    // Ra7 is legal but wrong. The right move that follows ends the line without wiping out the
    // miss, so Mat A stays in the list; its false flag says the solution was not revealed.
    session->answer("Ra7");
    session->answer("Ra8#");
    session->nextLine();
    session->answer("Ra8#");
    session->nextLine();
    session->answer("Ra8#");
    const ExerciseSessionRecord done = ExerciseSessionRecord::fromSession(*session, "Hors lot", at(3));
    EXPECT_NE(done.id, untouched.id);
    // Two of three is the 66 % the summary shows for the same session, not 67.
    EXPECT_EQ(done.accuracy, 66);
    EXPECT_EQ(done.accuracy, session->wholeAccuracyPercent());
    // Mat B and Mat C were right at the first try and leave no entry.
    EXPECT_EQ(done.misses, (QList<ExerciseMiss>{{first, "Mat A", false}}));
}

TEST(ExerciseSessionLog, ReloadingKeepsTheRecordsNoSaveCouldWrite) {
    test::TempDir dir;
    // The log does not make its folder: every save fails while it is missing.
    const QString folder = dir.filePath("Exercices");
    ExerciseSessionLog log(folder);
    log.append(record("Perdu", at(10)));
    // Reading a file that is not there must not empty the log, as the record exists only in
    // memory.
    log.reload();
    ASSERT_EQ(log.records().size(), 1) << "kept in memory until quit";
    EXPECT_EQ(log.records().first().source, "Perdu");

    // Another writer fills the file meanwhile: the unsaved record takes its place by date.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // This log has its own memory and knows nothing of Perdu, so the file it writes holds
        // Ancien and Récent only.
        ExerciseSessionLog other(folder);
        other.append(record("Ancien", at(5)));
        other.append(record("Récent", at(20)));
    }
    log.reload();
    QStringList sources;
    for (const ExerciseSessionRecord& kept : log.records())
        sources << kept.source;
    // Newest first by minute: 20 and 5 come from the file, and the unsaved 10 goes between them.
    EXPECT_EQ(sources, QStringList({"Récent", "Perdu", "Ancien"}));

    // Once a save succeeds the file holds it, and nothing is counted twice.
    log.append(record("Écrit", at(30)));
    // The three merged records and the new one make 4. Were Perdu still held as unsaved after the
    // save, it would be added to its own copy in the file and the count would be 5.
    log.reload();
    EXPECT_EQ(log.records().size(), 4);
}

} // namespace
} // namespace corvane
