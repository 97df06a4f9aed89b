// Every write that meets a full disk is refused and leaves the old file whole.
// The file-size limit stands in for a full disk: past it, a write fails as it
// would on a disk with no room left.
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvane {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Names in the folder other than the target: no temporary file is left behind.
QStringList strayFiles(const QString& folder, const QString& target) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(target).fileName());
    return names;
}

TEST(FullDisk, AnAtomicWriteIsRefusedAndKeepsTheOldFile) {
    // Below Qt's write buffer (the case that once emptied files) and above it.
    for (const qsizetype size : {qsizetype(130), qsizetype(3971), qsizetype(40000)}) {
        test::TempDir dir;
        const QString path = dir.filePath("target.json");
        const QByteArray old(100, 'o');
        writeFile(path, old);
        QString error;
        {
            test::FileSizeLimit limit(64);
            EXPECT_FALSE(writeFileAtomically(path, QByteArray(size, 'n'), std::nullopt, &error)) << size;
        }
        EXPECT_FALSE(error.isEmpty()) << size;
        EXPECT_EQ(readAll(path), old) << size;
        EXPECT_EQ(strayFiles(dir.path(), path), QStringList()) << size;
        // With room again, the same write goes through.
        EXPECT_TRUE(writeFileAtomically(path, QByteArray(size, 'n'))) << size;
        EXPECT_EQ(readAll(path).size(), size);
    }
}

TEST(FullDisk, TheStoreRefusesASaveAndKeepsItsFile) {
    test::TempDir dir;
    const QString path = dir.filePath("games.json");
    QJsonArray games;
    for (int i = 0; i < 40; ++i)
        games.append(QJsonObject{{"white", QStringLiteral("Joueur %1").arg(i)}, {"result", "1-0"}});
    ASSERT_TRUE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"games", games}}), path));
    const QByteArray before = readAll(path);
    games.append(QJsonObject{{"white", "Nouveau"}});
    {
        test::FileSizeLimit limit(256);
        EXPECT_FALSE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"games", games}}), path));
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(CodableFileStore::loadJson(path)->object()["games"].toArray().size(), 40);
}

TEST(FullDisk, APGNExportFailsWithAFileErrorAndKeepsTheOldFile) {
    test::TempDir dir;
    const QString path = dir.filePath("partie.pgn");
    const QByteArray old = "[Event \"Ancienne\"]\n\n1. d4 d5 *\n";
    writeFile(path, old);
    const auto document = PGNDocumentImporter::parse("[Event \"Nouvelle\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    {
        test::FileSizeLimit limit(16);
        EXPECT_THROW(PGNExporter::write(*document, QUrl::fromLocalFile(path)), PGNFileError);
    }
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(strayFiles(dir.path(), path), QStringList());
}

TEST(FullDisk, TheJournalCountsALineItCouldNotAppend) {
    test::TempDir dir;
    DiagnosticJournal journal(1 << 20, 12);
    journal.configure(dir.path(), DiagnosticJournal::Role::macApp, 1);
    journal.record(DiagnosticJournal::Kind::engineStarted);
    journal.flush();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = dir.filePath(files.first());
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());
    {
        test::FileSizeLimit limit(before.size());
        journal.record(DiagnosticJournal::Kind::engineStopped);
        journal.flush();
    }
    EXPECT_EQ(journal.writeFailures(), 1);
    EXPECT_EQ(readAll(path), before);
}

} // namespace
} // namespace corvane
