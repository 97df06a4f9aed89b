/*
 * Runs backups from a small data folder to a destination inside a temporary directory and reads
 * back what landed there. SetUp lays out a fresh source for each test; the tests then remove,
 * change or plant files before calling write with a fixed time. They check the folder's name, its
 * exact contents, and that a failed or interrupted run leaves nothing that looks like a backup.
 * The outcome carries either an error text or the folder made, so the error is checked before the
 * folder is used.
 */
#include "core/storage/DataBackup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace corvane {
namespace {

void write(const QString& path, const QByteArray& content) {
    // Opening a file for writing does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal assertion in a helper returns from the helper only; the calling test is marked
    // failed but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read(const QString& path) {
    QFile file(path);
    // The marker keeps a file that is absent or unreadable apart from one that is merely empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DataBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write(data() + "/Library/games.json", "[1]");
        write(data() + "/Library/folders.json", "[]");
        write(data() + "/AnalysisCache/abc.json", "{}");
        write(data() + "/LichessCache/cloud/x.json", "{}");
        write(data() + "/Studies/Najdorf.pgn", "1. e4 c5 *");
        write(data() + "/Exercices/one.pgn", "*");
        write(data() + "/tags.json", "[\"tag\"]");
        // A folder outside the set to be copied. The exact listing in the copy test fails if it
        // ever gets into a backup.
        write(data() + "/Cache/ignored.bin", "x");
        QDir().mkpath(destination());
    }
    QString data() const { return root.filePath("data"); }
    QString destination() const { return root.filePath("dest"); }
    // Made anew on each call, so it holds nothing from an earlier backup. The analysis cache has
    // its own path setting, though here it lies within the data folder.
    DataBackup backup() const {
        return {.dataFolder = data(), .analysisCacheFolder = data() + "/AnalysisCache"};
    }

    test::TempDir root;
    // The 42 seconds are there to be dropped: the folder name stops at 0915.
    const QDateTime when{QDate(2025, 6, 7), QTime(9, 15, 42)};
};

TEST_F(DataBackupTest, FolderIsNamedAfterTheLocalMinute) {
    EXPECT_EQ(DataBackup::folderName(when), "Corvane-backup-2025-06-07_0915");
}

TEST_F(DataBackupTest, CopiesTheLibraryItsTagsStudiesExercisesAndCaches) {
    const auto outcome = backup().write(destination(), when);
    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_EQ(outcome.folder, destination() + "/Corvane-backup-2025-06-07_0915");
    const QDir made(outcome.folder);
    // The whole listing is compared, so an extra item fails the test just as a missing one does.
    EXPECT_EQ(made.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"AnalysisCache", "Exercices", "Library", "LichessCache", "Studies", "tags.json"}));
    EXPECT_EQ(read(made.filePath("Library/games.json")), "[1]");
    EXPECT_EQ(read(made.filePath("LichessCache/cloud/x.json")), "{}");
    EXPECT_EQ(read(made.filePath("tags.json")), "[\"tag\"]");
    EXPECT_EQ(read(made.filePath("Studies/Najdorf.pgn")), "1. e4 c5 *");
}

TEST_F(DataBackupTest, MissingOptionalItemsAreLeftOut) {
    // Everything but the library may be absent without an error, and no empty folder is made in
    // its place.
    for (const char* gone : {"LichessCache", "AnalysisCache", "Studies", "Exercices"})
        QDir(data() + "/" + gone).removeRecursively();
    QFile::remove(data() + "/tags.json");
    const auto outcome = backup().write(destination(), when);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(QDir(outcome.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Library"});
}

TEST_F(DataBackupTest, ASecondBackupThatMinuteTakesANameOfItsOwnAndLeavesTheFirstAlone) {
    ASSERT_FALSE(backup().write(destination(), when).error);
    write(data() + "/Library/games.json", "[1,2]");
    for (const char* name : {"Corvane-backup-2025-06-07_0915-2", "Corvane-backup-2025-06-07_0915-3"}) {
        // Ten seconds later is 09:15:52, still the same minute, so the plain name is taken and the
        // runs get -2, then -3. The source changed in between, so [1] in the first folder shows
        // that it was not written over.
        const auto next = backup().write(destination(), when.addSecs(10));
        ASSERT_FALSE(next.error) << next.error->toStdString();
        EXPECT_EQ(next.folder, destination() + "/" + name);
        EXPECT_EQ(read(next.folder + "/Library/games.json"), "[1,2]");
    }
    EXPECT_EQ(read(destination() + "/Corvane-backup-2025-06-07_0915/Library/games.json"), "[1]");
}

// Killed halfway, a backup leaves only its hidden copy, which the retry clears.
TEST_F(DataBackupTest, ABackupCutShortNeitherPassesForOneNorBlocksTheRetry) {
    const QString cut = destination() + "/.Corvane-backup-2025-06-07_0915.partial-2147483646";
    // The truncated JSON stands for a copy stopped in the middle of a file.
    write(cut + "/Library/games.json", "[1");
    const auto retry = backup().write(destination(), when);
    ASSERT_FALSE(retry.error) << retry.error->toStdString();
    EXPECT_EQ(retry.folder, destination() + "/Corvane-backup-2025-06-07_0915");
    // The leftover's name begins with a dot, so without QDir::Hidden the listing would miss it and
    // the test would pass even if it were still there.
    EXPECT_EQ(QDir(destination()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Corvane-backup-2025-06-07_0915"});
}

TEST_F(DataBackupTest, NoLibraryIsAFailureSaidInFrenchThatLeavesNothing) {
    QDir(data() + "/Library").removeRecursively();
    const auto outcome = backup().write(destination(), when);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, QStringLiteral("Impossible de copier « Library » : ce dossier n'existe pas."));
    // Hidden entries are listed as well, so a partial copy left by the failure would be caught.
    EXPECT_TRUE(
        QDir(destination()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace corvane
