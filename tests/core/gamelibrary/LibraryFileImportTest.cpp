#include "core/gamelibrary/LibraryFileImport.h"

#include "LibraryTestSupport.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString afterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");

class LibraryFileImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PGNDocumentImporter::warningHandler().install(
            [this](const QString& message, const QString&) { warnings << message; });
    }
    void TearDown() override {
        PGNDocumentImporter::warningHandler().reset();
        library.flush();
        GameLibrary::waitForDeferredSaves();
    }

    // A file of `count` games, numbered in their White tag, each with its own moves.
    QString writeGames(const QString& name, int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += pgnText(QStringLiteral("W%1").arg(i), QStringLiteral("B"), {},
                            QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 %1 *")
                                .arg(i % 2 ? QStringLiteral("6. Re1 b5") : QStringLiteral("6. d3 b5")))
                        .toUtf8() +
                    "\n";
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Starts the file and gives back what the import ends with.
    LibraryFileImport::Outcome run(const QString& path, bool openFirst = true) {
        QSignalSpy ended(&import, &LibraryFileImport::finished);
        import.start(path, openFirst);
        EXPECT_TRUE(import.isRunning());
        // A whole file with its position index: slow under sanitizers.
        if (!waitUntil([&] { return !ended.isEmpty(); }, 120000) || outcomes.empty()) {
            ADD_FAILURE() << "the import of " << path.toStdString() << " did not finish";
            return {};
        }
        return outcomes.back();
    }

    TempDir dir;
    GameLibrary library{dir.filePath(QStringLiteral("Library"))};
    LibraryFileImport import{library};
    std::vector<LibraryFileImport::Outcome> outcomes;
    QMetaObject::Connection keep =
        QObject::connect(&import, &LibraryFileImport::finished,
                         [this](const LibraryFileImport::Outcome& outcome) { outcomes.push_back(outcome); });
    QStringList warnings;
};

TEST_F(LibraryFileImportTest, AFileIsReadOffTheUIThreadAndItsGamesJoinTheLibrary) {
    library.load();
    library.ensurePositionIndexNow();
    const QString path = writeGames(QStringLiteral("club.pgn"), 120);
    QSignalSpy progress(&import, &LibraryFileImport::progressChanged);
    const auto outcome = run(path);

    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.added.size(), 120);
    EXPECT_EQ(library.games().size(), 120);
    ASSERT_EQ(outcome.heldIDs.size(), 120);
    EXPECT_EQ(library.game(outcome.heldIDs[7])->white, QStringLiteral("W7"));
    EXPECT_EQ(outcome.counts.kept, 120);
    EXPECT_FALSE(outcome.counts.truncated());
    // The first game is handed back to the thread that shows it.
    ASSERT_TRUE(outcome.firstDocument);
    EXPECT_EQ(outcome.firstDocument->thread(), QThread::currentThread());
    EXPECT_EQ(outcome.firstDocument->tags().white, QStringLiteral("W0"));
    EXPECT_EQ(outcome.firstDocument->fileURL(), QUrl::fromLocalFile(path));
    // Counted first, then in steps, and back to nothing at the end.
    EXPECT_GE(progress.count(), 3);
    EXPECT_EQ(import.done(), 0);
    EXPECT_FALSE(import.isRunning());
    // The games are found by position and carry their analysis key, as addGames gives them.
    EXPECT_EQ(library.searchPosition(afterE4E5).size(), 120);
    for (const LibraryGame& game : library.games())
        EXPECT_TRUE(game.analysisCacheKey);

    // Read again: nothing new, each game still held by the one already there.
    const auto again = run(path, false);
    EXPECT_TRUE(again.added.isEmpty());
    EXPECT_EQ(again.heldIDs, outcome.heldIDs);
    EXPECT_EQ(library.games().size(), 120);
}

// The importer has just read the moves: the games come in classified, so the
// opening column and the families show them at once, and the pass at the next
// launch has nothing left to do for them.
TEST_F(LibraryFileImportTest, ImportedGamesCarryTheirOpeningAtOnce) {
    library.load();
    const auto outcome = run(writeGames(QStringLiteral("club.pgn"), 4), false);
    ASSERT_EQ(outcome.added.size(), 4);
    for (const LibraryGame& game : library.games()) {
        EXPECT_TRUE(game.hasCurrentOpening()) << game.white.toStdString();
        EXPECT_TRUE(game.ecoCode && game.ecoCode->startsWith(u'C'))
            << game.ecoCode.value_or("none").toStdString();
        EXPECT_FALSE(game.ecoName.value_or(QString()).isEmpty());
        EXPECT_FALSE(game.ecoFamily.value_or(QString()).isEmpty());
    }

    library.setReclassifyDelay(std::chrono::milliseconds(0));
    QSignalSpy finished(&library, &GameLibrary::reclassificationFinished);
    const qint64 revision = library.revision();
    library.reclassifyOpenings(library.games());
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished[0][0].toInt(), 0);
    EXPECT_EQ(library.revision(), revision);
}

TEST_F(LibraryFileImportTest, PastTheCapTheCountsComeBackInsteadOfAWarning) {
    library.load();
    const int total = PGNDocumentImporter::maxGames + 7;
    const auto outcome = run(writeGames(QStringLiteral("big.pgn"), total));
    EXPECT_EQ(outcome.counts.kept, PGNDocumentImporter::maxGames);
    EXPECT_EQ(outcome.counts.total, total);
    EXPECT_TRUE(outcome.counts.truncated());
    EXPECT_EQ(library.games().size(), PGNDocumentImporter::maxGames);
    EXPECT_TRUE(warnings.filter(QStringLiteral("tronqué")).isEmpty());
    EXPECT_EQ(
        LibraryFileImport::truncationText(outcome),
        QStringLiteral(
            "Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F007 ont été importées"));
    // The same file again adds nothing, and says so.
    const auto again = run(writeGames(QStringLiteral("big.pgn"), total));
    EXPECT_TRUE(again.added.isEmpty());
    EXPECT_EQ(
        LibraryFileImport::truncationText(again),
        QStringLiteral("Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F007 ont été "
                       "lues, toutes déjà dans la bibliothèque : aucune partie ajoutée"));
    LibraryFileImport::Outcome some = again;
    some.added = outcome.added.mid(0, 1500);
    EXPECT_EQ(
        LibraryFileImport::truncationText(some),
        QStringLiteral("Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F007 ont été "
                       "lues ; 1\u202F500 parties ajoutées, 500 déjà dans la bibliothèque"));

    // The position index was not read yet: it is rebuilt with the new games on first use.
    library.ensurePositionIndexNow();
    EXPECT_EQ(library.searchPosition(afterE4E5).size(), PGNDocumentImporter::maxGames);
}

TEST_F(LibraryFileImportTest, CancelledOrUnreadableFilesChangeNothing) {
    library.load();
    const QString big = writeGames(QStringLiteral("big.pgn"), 1500);
    const QString small = writeGames(QStringLiteral("small.pgn"), 3);
    import.start(big, true);
    import.start(small, true);
    // Whatever the reader has done by now, nothing of it reaches the library.
    import.cancel();
    ASSERT_TRUE(waitUntil([&] { return !import.isRunning(); }));
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.firstDocument);
    }
    EXPECT_EQ(outcomes[0].path, small) << "the waiting file ends at once";
    EXPECT_TRUE(library.games().isEmpty());

    const auto absent = run(dir.filePath(QStringLiteral("absent.pgn")));
    ASSERT_TRUE(absent.error);
    EXPECT_THROW(std::rethrow_exception(absent.error), PGNDocumentImportError);
    const auto empty = run(writeGames(QStringLiteral("empty.pgn"), 0));
    ASSERT_TRUE(empty.error);
    EXPECT_THROW(std::rethrow_exception(empty.error), PGNDocumentImportError);
    EXPECT_TRUE(library.games().isEmpty());
}

TEST(LibraryFileImportText, ProgressReadsInFrench) {
    EXPECT_EQ(LibraryFileImport::progressText(0, 0), QStringLiteral("Importation…"));
    EXPECT_EQ(LibraryFileImport::progressText(1200, 10000),
              QStringLiteral("Importation… 1\u202F200 / 10\u202F000 parties"));
    EXPECT_EQ(LibraryFileImport::progressText(50, 999), QStringLiteral("Importation… 50 / 999 parties"));
}

} // namespace
