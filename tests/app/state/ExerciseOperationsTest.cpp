/*
 * Checks the operations on exercises: creating them from a FEN or the focused game, importing
 * files and folders, changing theme, title or folder, and deleting. Each test drives the state of
 * the fixture, then looks at what is left in the store's folder, the recorded toasts and the open
 * sessions. Imports finish through the event loop, so helpers wait for both the callback and the
 * end of the progress. The background tests replace the file sync function to count, delay or fail
 * writes at an exact point, and put the real one back before they build a second state on the same
 * folder.
 */
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/PackSamples.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace corvane {
namespace {

// The two positions differ in the side to move alone, which decides the White and Solver headers
// of a created exercise. With White to move, 1. Ra8# is mate, the solution used further down.
const QString blackToMove = QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1");
const QString whiteToMove = QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");

class ExerciseOperationsTest : public test::StateFixture {
  protected:
    StudiesStore& store() { return state.exercisesStore(); }
    QString inStore(const QString& name) { return QDir(store().folder()).filePath(name); }
    // Lists the exercise files by name order. The index and the record of a pending filing do not
    // match the pattern, so counts made with this are counts of exercises.
    QStringList storeFiles() { return QDir(store().folder()).entryList({"*.pgn"}, QDir::Files, QDir::Name); }
    // A file that cannot be opened reads as an empty string, so a check on its text fails instead
    // of stopping the test.
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Returns void because ASSERT_TRUE leaves the function with a bare return. A failure here
    // therefore ends this helper but not the test that called it.
    static void write(const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // An exercise file of the store, with or without a solution.
    StudyEntry exercise(const QString& title, const QString& moves = "*") {
        // Written straight to disk, without the state, so the store knows nothing of the file
        // until the reload below. With the default "*" the exercise has a position and no
        // solution.
        write(inStore(title + ".pgn"), "[Event \"" + title + "\"]\n[Type \"Study\"]\n[SetUp \"1\"]\n[FEN \"" +
                                           whiteToMove + "\"]\n\n" + moves + "\n");
        store().reload();
        return store().entryForFile(inStore(title + ".pgn"));
    }
    QStringList titles(const std::vector<StudyEntry>& entries) {
        QStringList out;
        for (const StudyEntry& e : entries)
            out << e.title;
        return out;
    }
    size_t sessionCount() { return state.sessionsStore().sessions().size(); }
    // Starts an import and waits for its end, everything settled; what it gave.
    static std::optional<ExerciseImporter::Result>
    imported(AppState& on, const std::function<void(AppState::ExercisesImported)>& start) {
        // Two levels of optional: the outer one says whether the callback ran, the inner one
        // whether it brought a result. An import that ends with nothing is thus told apart from
        // one that has not ended.
        std::optional<std::optional<ExerciseImporter::Result>> outcome;
        start([&](const std::optional<ExerciseImporter::Result>& result) { outcome = result; });
        // Both conditions are needed: the callback must have been called and the progress cleared,
        // so that no part of the import is still running when the caller checks its effects.
        EXPECT_TRUE(test::waitUntil([&] { return outcome && !on.ui().exerciseImportProgress(); }));
        // Flattens the two levels: a wait that ran out and an import without a result both give
        // nullopt, the first already reported by the expectation above.
        return outcome.value_or(std::nullopt);
    }
    // An import without a result counts as 0 exercises. The second argument lets a test import
    // into another state than the fixture's, as after a restart.
    int importFile(const QString& path, AppState* on = nullptr) {
        AppState& into = on ? *on : state;
        const auto result = imported(into, [&](auto done) { into.importExercisesFromFile(path, done); });
        return result ? result->imported : 0;
    }
    int importFolder(const QString& path) {
        const auto result = imported(state, [&](auto done) { state.importExercisesFromFolder(path, done); });
        return result ? result->imported : 0;
    }
};

TEST_F(ExerciseOperationsTest, TheExerciseFileHoldsElevenHeadersAndNoMove) {
    // Spaces and line breaks around the FEN and the title are trimmed before use. The last
    // argument says whether to open the exercise for solving; false leaves the sessions alone.
    const auto entry = state.createExercise("  " + blackToMove + " \n", "  Mat en 2 ", std::nullopt, false);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, "Mat en 2");
    EXPECT_EQ(entry->fileURL, inStore("Mat en 2.pgn"));
    // The whole file is compared, so the order of the headers matters too. White names the side to
    // move, Black repeats the title, and the lone "*" after the blank line is a game without
    // moves.
    const QString expected = "[Event \"Mat en 2\"]\n"
                             "[Site \"Corvane\"]\n"
                             "[Date \"" +
                             QDate::currentDate().toString("yyyy.MM.dd") +
                             "\"]\n"
                             "[Round \"-\"]\n"
                             "[White \"Trait aux Noirs\"]\n"
                             "[Black \"Mat en 2\"]\n"
                             "[Result \"*\"]\n"
                             "[Type \"Study\"]\n"
                             "[SetUp \"1\"]\n"
                             "[FEN \"" +
                             blackToMove +
                             "\"]\n"
                             "[Solver \"Noirs\"]\n"
                             "\n*\n";
    EXPECT_EQ(read(inStore("Mat en 2.pgn")), expected);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{
                          {"Position ajoutée aux exercices", ToastLevel::success, "plus.square", 3}}));
    EXPECT_EQ(sessionCount(), 0u);

    ASSERT_TRUE(state.createExercise(whiteToMove, "Blancs jouent", std::nullopt, false));
    const QString white = read(inStore("Blancs jouent.pgn"));
    EXPECT_TRUE(white.contains("[White \"Trait aux Blancs\"]\n")) << white.toStdString();
    EXPECT_TRUE(white.contains("[Solver \"Blancs\"]\n"));
    // Read back: an exercise without a solution, from its position.
    const auto document = store().parseStudyFile(*entry);
    EXPECT_TRUE(document->isStudy());
    EXPECT_TRUE(document->root()->children().empty());
    // The position survives the round trip as the same FEN text, counters included.
    EXPECT_EQ(QString::fromStdString(document->root()->position().fen()), blackToMove);
}

TEST_F(ExerciseOperationsTest, NamesAreFreeCleanAndStayInTheFolder) {
    const QUuid endings = store().createFolder("Finales", std::nullopt).id;
    // A blank title falls back to "Nouvel exercice" and takes the file name of the same words,
    // which forces the next one to find another name.
    ASSERT_TRUE(state.createExercise(whiteToMove, " \n", std::nullopt, false));
    const auto second = state.createExercise(whiteToMove, "", endings, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, "Nouvel exercice");
    // File names are unique across the store, even between exercises filed in different folders: a
    // folder is an entry of the index, not a directory. The title keeps no trace of the "(2)".
    EXPECT_EQ(second->fileURL, inStore("Nouvel exercice (2).pgn"));
    EXPECT_EQ(second->folderID, endings);

    const auto evil = state.createExercise(whiteToMove, "../evil", std::nullopt, false);
    ASSERT_TRUE(evil);
    // The leading dot becomes "_" and the slash "-", so "../evil" turns into "_.-evil" and names a
    // plain file of the folder.
    EXPECT_EQ(evil->fileURL, inStore("_.-evil.pgn"));
    // This is where "../evil" would land if it were followed from the store's folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("Corvane/evil.pgn")));
    EXPECT_EQ(evil->title, "../evil") << "the title keeps what the user typed";

    // Quotes, backslashes and line breaks cannot break the headers.
    const QString quoted = "Le \"coup\" \\ fort";
    const auto entry = state.createExercise(whiteToMove, quoted, std::nullopt, false);
    ASSERT_TRUE(entry);
    EXPECT_EQ(store().parseStudyFile(*entry)->tags().event, quoted);
    EXPECT_EQ(store().parseStudyFile(*entry)->tags().black, quoted);
    // If the line break reached the file as it is, the rest of the title would read as a second
    // FEN header holding an empty board. The position read back shows that the real one still
    // counts.
    const auto broken =
        state.createExercise(whiteToMove, "Ligne\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]", std::nullopt, false);
    ASSERT_TRUE(broken);
    EXPECT_EQ(QString::fromStdString(store().parseStudyFile(*broken)->root()->position().fen()), whiteToMove);
    // Two without a name, then "../evil", the quoted title and the one with a line break: five
    // files, none replaced by another.
    EXPECT_EQ(storeFiles().size(), 5);
}

TEST_F(ExerciseOperationsTest, AFailedCreationSaysWhyAndWritesNothing) {
    // The FEN is refused before any file is written, and asking for a session with the last
    // argument opens none.
    EXPECT_FALSE(state.createExercise("pas une position", "Essai", std::nullopt, true));
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{test::failure("Position FEN invalide")});
    {
        // Sixteen bytes are far fewer than the headers need, so the write fails. The limit holds
        // within this block alone.
        test::FileSizeLimit full(16);
        EXPECT_FALSE(state.createExercise(whiteToMove, "Plein", std::nullopt, true));
    }
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_TRUE(toasts[1].message.startsWith("Écriture impossible : ")) << toasts[1].message.toStdString();
    EXPECT_EQ(toasts[1].level, ToastLevel::error);
    // The failed write leaves no truncated exercise behind for the store to list later.
    EXPECT_TRUE(storeFiles().isEmpty());
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(ExerciseOperationsTest, CreatedToBeSolvedItOpensInASession) {
    const auto entry = state.createExercise(blackToMove, "À jouer", std::nullopt, true);
    ASSERT_TRUE(entry);
    // Asking to solve at once changes the message as well: it tells the user how to record the
    // solution.
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{{"Exercice créé — jouez la solution puis Ctrl+S",
                                                         ToastLevel::success, "plus.square", 3}}));
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    // The session's document is tied to the new file, not to an unsaved copy of the position.
    EXPECT_EQ(session->document().fileURL(), QUrl::fromLocalFile(entry->fileURL));
    EXPECT_TRUE(session->document().isStudy());
}

TEST_F(ExerciseOperationsTest, TheCaptureIsTitledAfterThePlayersAndNotOpened) {
    state.createExerciseFromFocusedPosition();
    EXPECT_TRUE(storeFiles().isEmpty()) << "no game, nothing";
    EXPECT_TRUE(toasts.empty());

    // "?" is how PGN writes an unknown player, and such a name is left out of the title. With
    // neither name known, a fixed title is used instead.
    const struct {
        const char* white;
        const char* black;
        const char* title;
    } cases[] = {
        {"Anna K", "Lee", "Anna K – Lee"},
        {"Anna K", "?", "Anna K"},
        {"?", "Lee", "Lee"},
        {"?", "?", "Position capturée"},
    };
    for (const auto& c : cases) {
        GameSession* session = state.openDocument(PGNDocumentImporter::parse(
            QString("[White \"%1\"]\n[Black \"%2\"]\n\n1. e4 e5 *\n").arg(c.white, c.black)));
        // One step forward stands after 1. e4, neither at the start nor at the end of the game, so
        // the capture must take the position on the board: Black to move, as the FEN below says.
        session->document().goForward();
        // Counted after the game is opened, so the comparison shows whether the capture itself
        // opened anything.
        const size_t sessions = sessionCount();
        toasts.clear();
        state.createExerciseFromFocusedPosition();
        EXPECT_EQ(sessionCount(), sessions) << c.title;
        EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{
                              {"Position ajoutée aux exercices", ToastLevel::success, "plus.square", 3}}));
        const StudyEntry entry = store().entryForFile(inStore(QString(c.title) + ".pgn"));
        EXPECT_EQ(entry.title, c.title);
        EXPECT_FALSE(entry.folderID);
        const QString text = read(entry.fileURL);
        // The expected text stops at the castling rights, which leaves the en passant square and
        // the move counters out of the comparison.
        EXPECT_TRUE(text.contains("[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("[Solver \"Noirs\"]"));
    }
}

TEST_F(ExerciseOperationsTest, ImportsTellWhatCameInOrWhyNothingDid) {
    const QString games = "[Event \"Fourchette\"]\n\n1. e4 *\n\n[Event \"Clouage\"]\n\n1. d4 *\n\n"
                          "[Event \"Mat\"]\n\n1. c4 *\n";
    write(dir.filePath("In/Tactiques.pgn"), games);
    EXPECT_EQ(importFile(dir.filePath("In/Tactiques.pgn")), 3);
    // A file of several games becomes one folder, the lot, named after the file without its
    // extension.
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{{"Lot « Tactiques » importé — 3 exercices",
                                                         ToastLevel::success, "square.grid.2x2", 3}}));
    ASSERT_EQ(store().studyFolders().size(), 1);
    EXPECT_EQ(state.exercisesInFolder(store().studyFolders().front().id).size(), 3u);

    toasts.clear();
    write(dir.filePath("In/vide.pgn"), "");
    write(dir.filePath("In/Textes/notes.txt"), "rien");
    // Neither an empty file nor a folder without PGN files gives a result, and the toast names the
    // source. No folder is made for them, as the count at the end of the test confirms.
    EXPECT_EQ(importFile(dir.filePath("In/vide.pgn")), 0);
    EXPECT_EQ(importFolder(dir.filePath("In/Textes")), 0);
    EXPECT_EQ(toasts,
              (std::vector<test::RecordedToast>{test::failure("Aucune partie lisible dans « vide.pgn »"),
                                                test::failure("Aucun fichier PGN dans « Textes »")}));

    // One game not written: only the names of what was left out.
    toasts.clear();
    // The comment of 4000 characters pushes the second game past the limit of 2000 bytes set
    // below, while the first stays well under it.
    write(dir.filePath("In/Lot.pgn"),
          "[Event \"Court\"]\n\n1. e4 *\n\n[Event \"Long\"]\n\n1. e4 {" + QString(4000, u'z') + "} *\n");
    {
        test::FileSizeLimit full(2000);
        EXPECT_EQ(importFile(dir.filePath("In/Lot.pgn")), 1);
    }
    // The toast names what was left out by its rank in the source and its title, here the second
    // game, and replaces the usual success message.
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{test::failure("Exercices ignorés : 02 — Long")});

    // Through the panels: a cancelled one does nothing.
    toasts.clear();
    std::optional<QString> chosen;
    QString asked;
    // Stands in for the system dialog. It captures by reference, so the same panel is cancelled
    // while `chosen` is empty and gives a folder once a path is assigned.
    state.panels().openFolder = [&](const OpenPanelWording& wording) {
        asked = wording.title;
        return chosen;
    };
    bool told = false;
    state.chooseExercisesFolderToImport([&](const auto&) { told = true; });
    EXPECT_FALSE(state.ui().exerciseImportProgress());
    // Lets queued work run before the check, so a callback that came late would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    EXPECT_TRUE(toasts.empty());
    write(dir.filePath("In/Finales/a.pgn"), "[Event \"A\"]\n\n1. e4 *\n");
    chosen = dir.filePath("In/Finales");
    const auto finales = imported(state, [&](auto done) { state.chooseExercisesFolderToImport(done); });
    EXPECT_EQ(asked, "Importer un dossier d'exercices");
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{{"Lot « Finales » importé — 1 exercice",
                                                         ToastLevel::success, "square.grid.2x2", 3}}));
    ASSERT_TRUE(finales);
    EXPECT_EQ(state.exercisesInFolder(finales->folder.id).size(), 1u)
        << "the new folder is the one given back";
    state.panels().openPGNWith = [&](const OpenPanelWording& wording) {
        asked = wording.title;
        return std::optional(dir.filePath("In/Tactiques.pgn"));
    };
    EXPECT_TRUE(imported(state, [&](auto done) { state.chooseExercisesFileToImport(done); }));
    EXPECT_EQ(asked, "Importer un lot d'exercices");
    // Tactiques, Lot, Finales, then Tactiques a second time: importing a file whose first import
    // was complete makes a new lot, while the sources that gave nothing added none.
    EXPECT_EQ(store().studyFolders().size(), 4);
}

TEST_F(ExerciseOperationsTest, AnUnreadableStartPositionIsSaidWithTheImportOnce) {
    // As the application does: the reader's warnings become toasts.
    PGNDocumentImporter::warningHandler().install([](const QString& message, const QString& symbol) {
        showToast(message, ToastLevel::warning, symbol, 3);
    });
    // Two black kings make the position illegal. The game still counts as imported, hence the 1
    // expected in both cases and a warning rather than an error.
    const QString illegal =
        "[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"kk6/8/8/8/8/8/8/K7 w - - 0 1\"]\n\n1. Ka2 *\n";
    write(dir.filePath("In/Dossier/p1.pgn"), illegal);
    write(dir.filePath("In/Fichier.pgn"), illegal);
    const QString unreadable = "Position de départ illisible — le FEN du PGN est invalide";
    struct Case {
        const char* what;
        std::function<int()> import;
        QString imported;
    };
    // Each text ends with the separator " · ", which shows that the warning follows the summary
    // inside the same toast.
    const Case cases[] = {
        {"a folder", [&] { return importFolder(dir.filePath("In/Dossier")); },
         "Lot « Dossier » importé — 1 exercice · "},
        {"a file", [&] { return importFile(dir.filePath("In/Fichier.pgn")); },
         "Lot « Fichier » importé — 1 exercice · "},
    };
    for (const Case& c : cases) {
        toasts.clear();
        EXPECT_EQ(c.import(), 1) << c.what;
        ASSERT_EQ(toasts.size(), 1u) << c.what << ": one message, not one replacing the other";
        EXPECT_TRUE(toasts[0].message.startsWith(c.imported)) << toasts[0].message.toStdString();
        EXPECT_TRUE(toasts[0].message.contains(unreadable)) << toasts[0].message.toStdString();
        EXPECT_EQ(toasts[0].level, ToastLevel::warning) << c.what;
        // The browser reads the exercise next: it has nothing more to say.
        for (const StudyEntry& entry : state.exercisesInFolder(store().studyFolders().back().id))
            state.exerciseHasSolution(entry);
        EXPECT_EQ(toasts.size(), 1u) << c.what;
    }
    PGNDocumentImporter::warningHandler().reset();
}

TEST_F(ExerciseOperationsTest, ThemeRenameAndOpenChangeTheFileOrSayWhyNot) {
    const StudyEntry entry = exercise("Fourchette", "1. Ra8# *");
    EXPECT_FALSE(state.exerciseTheme(entry));
    state.setExerciseTheme(entry, "  mat du couloir \n");
    EXPECT_EQ(state.exerciseTheme(entry), "mat du couloir");
    EXPECT_TRUE(read(entry.fileURL).contains("[Theme \"mat du couloir\"]"));
    EXPECT_TRUE(read(entry.fileURL).contains("Ra8#")) << "the solution stays";
    // A blank theme removes the header instead of writing an empty one.
    state.setExerciseTheme(entry, " ");
    EXPECT_FALSE(state.exerciseTheme(entry));
    EXPECT_FALSE(read(entry.fileURL).contains("Theme"));

    // Blank or the same title after trimming: nothing is written.
    const QString before = read(entry.fileURL);
    state.renameExercise(entry, "  ");
    state.renameExercise(entry, " Fourchette ");
    EXPECT_EQ(storeFiles(), QStringList{"Fourchette.pgn"});
    EXPECT_EQ(read(entry.fileURL), before);
    // The title is trimmed first, then written. Success is silent for themes and renames alike, as
    // the empty list of toasts below shows.
    state.renameExercise(entry, " Fourchette royale ");
    ASSERT_EQ(store().entries().size(), 1);
    EXPECT_EQ(store().entries().front().title, "Fourchette royale");
    EXPECT_TRUE(toasts.empty());

    // A copy whose path leads to no file makes each of the three operations fail in turn, and each
    // puts its own words before the reason.
    StudyEntry gone = entry;
    gone.fileURL = inStore("absent.pgn");
    state.setExerciseTheme(gone, "x");
    state.renameExercise(gone, "Autre");
    state.openExercise(gone);
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_TRUE(toasts[0].message.startsWith("Thème non enregistré : "));
    EXPECT_TRUE(toasts[1].message.startsWith("Renommage impossible : "));
    EXPECT_TRUE(toasts[2].message.startsWith("Ouverture impossible : "));
    for (const test::RecordedToast& t : toasts)
        EXPECT_EQ(std::pair(t.icon, t.seconds), std::pair(QString("xmark.octagon.fill"), 5.0));
    EXPECT_EQ(sessionCount(), 0u);

    // Takes the entry from the store again, since the local one still carries the title from
    // before the rename.
    state.openExercise(store().entries().front());
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().mainLine().size(), 1u);
}

TEST_F(ExerciseOperationsTest, FoldersListTheirTreeAndMovesTouchOnlyTheIndex) {
    const QUuid tactics = store().createFolder("Tactique", std::nullopt).id;
    const QUuid forks = store().createFolder("Fourchettes", tactics).id;
    const StudyEntry a = exercise("Ex 10", "1. Ra8# *");
    const StudyEntry b = exercise("Ex 2");
    exercise("Libre");
    const StudyEntry d = exercise("Perdu");
    const StudyEntry e = exercise("Ex 1");
    // Tactique receives "Ex 10" and "Ex 1", and its subfolder Fourchettes receives "Ex 2" next.
    // What a folder lists depends on this nesting.
    state.moveExercises({a.id, e.id}, tactics);
    state.moveExercises({b.id}, forks);
    // A folder that no longer exists: in neither list.
    state.moveExercises({d.id}, QUuid::createUuid());
    // Removed without a reload: the store still lists the exercise but can no longer read it,
    // which is the unreadable case checked below.
    QFile::remove(e.fileURL);

    EXPECT_EQ(titles(state.exercisesInFolder(forks)), QStringList{"Ex 2"});
    const QStringList tree = titles(state.exercisesInFolder(tactics));
    // A folder lists its own exercises and those of its subfolders. Compared as sets, because the
    // order is not what is tested here.
    EXPECT_EQ(QSet<QString>(tree.begin(), tree.end()), (QSet<QString>{"Ex 10", "Ex 2", "Ex 1"}));
    EXPECT_EQ(titles(state.exercisesInFolder(std::nullopt)), QStringList{"Libre"});
    // Unreadable counts as unsolved; the order is the exercises' own.
    EXPECT_EQ(titles(state.exercisesWithoutSolution(tactics)), (QStringList{"Ex 1", "Ex 2"}));

    // Moving to no folder unfiles the exercises, which then join "Libre". "Perdu" stays out, still
    // filed under an id that no folder has.
    state.moveExercises({a.id, b.id}, std::nullopt);
    const QStringList unfiled = titles(state.exercisesInFolder(std::nullopt));
    EXPECT_EQ(QSet<QString>(unfiled.begin(), unfiled.end()), (QSet<QString>{"Ex 10", "Ex 2", "Libre"}));
    EXPECT_EQ(titles(state.exercisesWithoutSolution(std::nullopt)), (QStringList{"Ex 2", "Libre"}));
    // Five files were written and one removed by hand, so four are left, whichever folder each
    // exercise was moved to.
    EXPECT_EQ(storeFiles().size(), 4) << "files stay where they are";
    EXPECT_TRUE(QFile::exists(a.fileURL));
}

TEST_F(ExerciseOperationsTest, DeletingClosesOnlyTheActiveSessionOfTheFileAndCounts) {
    const StudyEntry a = exercise("A");
    const StudyEntry b = exercise("B");
    const StudyEntry c = exercise("C");
    const StudyEntry d = exercise("D");
    const StudyEntry e = exercise("E");
    // D shown but not focused stays open; A is shown by the focused session.
    state.openExercise(d);
    // Opened last, A takes the focus from D, whose session stays open behind it.
    state.openExercise(a);
    ASSERT_EQ(sessionCount(), 2u);
    state.deleteExercises({a, b, c});
    EXPECT_EQ(toasts,
              (std::vector<test::RecordedToast>{{"3 exercices supprimés", ToastLevel::success, "trash", 3}}));
    EXPECT_EQ(sessionCount(), 1u);
    // With the session of A closed, the focus passes to the one that remains.
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().fileURL(), QUrl::fromLocalFile(d.fileURL));
    EXPECT_EQ(storeFiles(), (QStringList{"D.pgn", "E.pgn"}));

    toasts.clear();
    state.deleteExercises({d});
    EXPECT_EQ(toasts,
              (std::vector<test::RecordedToast>{{"Exercice supprimé", ToastLevel::success, "trash", 3}}));
    EXPECT_EQ(sessionCount(), 0u) << "the last session is the one compared";
    toasts.clear();
    state.deleteExercises({});
    EXPECT_EQ(toasts,
              (std::vector<test::RecordedToast>{{"Exercice supprimé", ToastLevel::success, "trash", 3}}));

    toasts.clear();
    // A was deleted earlier, so its removal fails. The loop goes on to E all the same, and the
    // toast names the failure alone.
    state.deleteExercises({a, e});
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{test::failure("Échec : A")});
    EXPECT_TRUE(storeFiles().isEmpty());
}

// A file of `count` games "G1", "G2"…
QString numberedGames(int count) {
    // Each game has its own title, so a test can tell a missing exercise from one imported twice.
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QString("[Event \"G%1\"]\n\n1. e4 *\n\n").arg(i);
    return text;
}

TEST_F(ExerciseOperationsTest, AFileTooLargeIsRefusedWithItsSize) {
    const QString big = dir.filePath("In/gros.pgn");
    // The file has to exist before it can be resized, so it is first created empty.
    write(big, "");
    // Sparse: nothing of it is ever read.
    ASSERT_TRUE(QFile::resize(big, 1'100'000'000));
    EXPECT_EQ(importFile(big), 0);
    // The size is given in decimal units: 1,100,000,000 bytes read as 1,1 Go, against a limit of
    // 100 Mo.
    EXPECT_EQ(
        toasts,
        std::vector<test::RecordedToast>{test::failure(
            "Échec de l'import de « gros.pgn » : Fichier PGN trop volumineux (1,1 Go) — limite 100 Mo")});
    EXPECT_TRUE(store().studyFolders().isEmpty());
}

// With a background executor the source is read and the lot written off the
// UI thread, which goes on turning meanwhile, the progress set.
using ExerciseImportInBackgroundTest = test::WithBackground<ExerciseOperationsTest>;

TEST_F(ExerciseImportInBackgroundTest, TheLotIsWrittenOffTheUIThreadItsProgressShown) {
    write(dir.filePath("In/Tactiques.pgn"), numberedGames(40));
    QThread* ui = QThread::currentThread();
    // Links the two threads: a timer on the UI thread fulfils the promise, and the worker waits
    // for it in the middle of its writes.
    std::promise<void> turn;
    const std::shared_future<void> turned = turn.get_future().share();
    std::atomic<int> writtenOffUI = 0;
    std::atomic<bool> uiTurnedDuringWrite = false;
    // Called on whichever thread is writing, hence the atomics. The folder is taken in canonical
    // form so that it compares equal to the path found from the descriptor.
    fileDataSync().install([&, folder = QFileInfo(store().folder()).canonicalFilePath()](int fd) {
        // The counter moves only for a write off the UI thread into the store's own folder, as the
        // two tests before it cut the evaluation short. The second such write is the first
        // exercise, after the record.
        if (QThread::currentThread() != ui &&
            QFileInfo(test::pathOfDescriptor(fd)).absolutePath() == folder && ++writtenOffUI == 2)
            // Bounded: were the files written on the UI thread, the turn could only come after them.
            uiTurnedDuringWrite = turned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return ::fdatasync(fd);
    });
    std::vector<ExerciseImportProgress> shown;
    // The signal also fires when the progress is cleared. That empty value is skipped, so the last
    // element is the last real progress.
    QObject::connect(&state.ui(), &UIFlagsStore::exerciseImportProgressChanged, &state, [&] {
        if (const auto& progress = state.ui().exerciseImportProgress())
            shown.push_back(*progress);
    });
    std::optional<ExerciseImporter::Result> outcome;
    QThread* toldOn = nullptr;
    state.importExercisesFromFile(dir.filePath("In/Tactiques.pgn"), [&](const auto& result) {
        outcome = result;
        toldOn = QThread::currentThread();
    });
    // Set before the call returns: the source is named, but the lot has no name and no total until
    // the file has been read.
    EXPECT_EQ(state.ui().exerciseImportProgress(), (ExerciseImportProgress{"Tactiques.pgn", {}, 0, 0}));
    EXPECT_TRUE(store().studyFolders().isEmpty()) << "the lot waits for its source to be read";
    // Fires once the event loop turns, which happens inside the wait below. If the import held the
    // UI thread, the worker's wait would run out instead.
    QTimer::singleShot(0, [&] { turn.set_value(); });
    ASSERT_TRUE(test::waitUntil([&] { return outcome && !state.ui().exerciseImportProgress(); }));
    fileDataSync().reset();

    EXPECT_EQ(toldOn, ui);
    EXPECT_TRUE(uiTurnedDuringWrite);
    // One record, forty exercises and one index make 42 syncs.
    EXPECT_EQ(writtenOffUI, 42) << "the record, each exercise, then the index that files them";
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->imported, 40);
    EXPECT_EQ(state.exercisesInFolder(outcome->folder.id).size(), 40u);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{{"Lot « Tactiques » importé — 40 exercices",
                                                         ToastLevel::success, "square.grid.2x2", 3}}));
    // The record exists to finish an interrupted filing, so it is gone once the index has been
    // written.
    EXPECT_FALSE(QFileInfo::exists(inStore(studyfiles::pendingFilingFileName)));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (ExerciseImportProgress{"Tactiques.pgn", "Tactiques", 40, 40}));
    // Read first, then written, the count never going back.
    const auto writing = std::find_if(shown.begin(), shown.end(),
                                      [](const ExerciseImportProgress& p) { return !p.lot.isEmpty(); });
    // From the first progress that names the lot onwards, the name and the total stay fixed and
    // only the count moves.
    EXPECT_TRUE(std::all_of(writing, shown.end(), [](const ExerciseImportProgress& p) {
        return p.lot == "Tactiques" && p.total == 40;
    }));
    // Equal neighbours are accepted by is_sorted, so the same count may be announced twice, but a
    // lower one may not follow.
    EXPECT_TRUE(
        std::is_sorted(writing, shown.end(), [](const auto& a, const auto& b) { return a.done < b.done; }));
}

// The filing is written off the UI thread too; when it cannot be, the user
// is told and the records stay, so that the next start files the lot.
TEST_F(ExerciseImportInBackgroundTest, AFilingThatCannotBeWrittenIsToldAndDoneAtTheNextStart) {
    write(dir.filePath("In/Tactiques.pgn"), numberedGames(5));
    QThread* ui = QThread::currentThread();
    std::atomic<int> synced = 0;
    // Lets six syncs through and fails the seventh, 1 record + 5 exercises + 1 index, so the
    // exercises are on disk and their filing is not.
    fileDataSync().install([&, folder = QFileInfo(store().folder()).canonicalFilePath()](int fd) {
        // The record, the five exercises, then the index that files them.
        if (QThread::currentThread() != ui &&
            QFileInfo(test::pathOfDescriptor(fd)).absolutePath() == folder && ++synced == 7) {
            // Behaves like fdatasync on a full disk: -1 with errno set, from which the caller can
            // draw its reason.
            errno = ENOSPC;
            return -1;
        }
        return ::fdatasync(fd);
    });
    std::optional<ExerciseImporter::Result> outcome;
    state.importExercisesFromFile(dir.filePath("In/Tactiques.pgn"),
                                  [&](const auto& result) { outcome = result; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome && !state.ui().exerciseImportProgress(); }));
    // The real sync comes back before the second state starts, since that start has to write the
    // index successfully.
    fileDataSync().reset();
    // The exercises did come in, so the success is told first and the failed filing follows as a
    // message of its own.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].message, "Lot « Tactiques » importé — 5 exercices");
    EXPECT_EQ(toasts[1].level, ToastLevel::error);
    EXPECT_TRUE(toasts[1].message.startsWith("Lot d'exercices NON rangé : "))
        << toasts[1].message.toStdString();
    EXPECT_TRUE(toasts[1].message.endsWith("Corvane réessaiera au prochain lancement."));
    EXPECT_TRUE(QFileInfo::exists(inStore(studyfiles::pendingFilingFileName)));

    // A second state over the same data folder plays the part of the next start: it finds the
    // record and files the five exercises.
    AppState restarted;
    restarted.setServices(ExerciseOperationsTest::services());
    ASSERT_EQ(restarted.exercisesStore().studyFolders().size(), 1);
    EXPECT_EQ(restarted.exercisesInFolder(restarted.exercisesStore().studyFolders().front().id).size(), 5u);
    EXPECT_TRUE(restarted.exercisesInFolder(std::nullopt).empty());
}

// Corvane quits during the import: the executor asks the worker to stop, and
// it ends between two files, filing nothing and telling nothing. The next
// start files what was written into its lot and says the import was cut;
// importing the file again brings the rest into that lot, nothing twice.
TEST_F(ExerciseImportInBackgroundTest, AnImportStoppedAfterSomeFilesIsFiledAtTheNextStartAndCompletedAfter) {
    const QString source = dir.filePath("In/Tactiques.pgn");
    write(source, numberedGames(30));
    QThread* ui = QThread::currentThread();
    std::atomic<int> synced = 0;
    fileDataSync().install([&, folder = QFileInfo(store().folder()).canonicalFilePath()](int fd) {
        // Syncs first and counts after, so the ninth write is complete when the stop is asked for:
        // 1 record + 8 exercises. The worker then ends before it starts the next file.
        const int done = ::fdatasync(fd);
        // The record first, then the exercises: the eighth is the last written.
        if (QThread::currentThread() != ui &&
            QFileInfo(test::pathOfDescriptor(fd)).absolutePath() == folder && ++synced == 9)
            background.shutdown();
        return done;
    });
    bool told = false;
    state.importExercisesFromFile(source, [&](const auto&) { told = true; });
    // Waits for the progress alone, because a stopped import never calls back.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().exerciseImportProgress(); }));
    fileDataSync().reset();
    EXPECT_FALSE(told);
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(storeFiles().size(), 8);

    AppState restarted;
    // The qualified name picks the services of the plain fixture, not those that the background
    // one may supply, whose executor has been shut down by now.
    restarted.setServices(ExerciseOperationsTest::services());
    ASSERT_EQ(restarted.exercisesStore().studyFolders().size(), 1);
    const QUuid lot = restarted.exercisesStore().studyFolders().front().id;
    // The record was written before the first exercise, so the next start knows which lot the
    // eight files belong to and that thirty were expected, hence 22 missing.
    EXPECT_EQ(restarted.exercisesInFolder(lot).size(), 8u);
    EXPECT_TRUE(restarted.exercisesInFolder(std::nullopt).empty());
    EXPECT_EQ(
        toasts,
        (std::vector<test::RecordedToast>{
            {"L'import du lot « Tactiques » a été interrompu : 8 exercices sur 30. Importez de nouveau son "
             "fichier ou son dossier pour y ajouter les 22 exercices manquants, sans doublon.",
             ToastLevel::warning, "exclamationmark.triangle", 10}}));

    // A pack installed meanwhile files what it wrote and leaves what the lot waits for.
    bool installed = false;
    const CorvanePack pack = test::samplePack(
        {test::sampleItem(PackItemKind::exercise, "Du paquet", test::samplePGN("Du paquet"))});
    // The plan is worked out against the restarted state, and the install reports its end through
    // the last callback, so the test waits for the flag.
    installPack(restarted, PackInstallPlanner::plan(pack, restarted.collectPackLocalState()),
                writePackFileAtomically, [&] { installed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return installed; }));

    toasts.clear();
    // Imports into the restarted state. Of the 30 games of the source, the 8 already written are
    // recognised and 22 are added, and the toast says the lot was completed, not imported.
    EXPECT_EQ(importFile(source, &restarted), 22);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{{"Lot « Tactiques » complété — 22 exercices ajoutés",
                                                         ToastLevel::success, "square.grid.2x2", 3}}));
    // The lot is filled up in place, without a second folder of the same name.
    EXPECT_EQ(restarted.exercisesStore().studyFolders().size(), 1);
    const QStringList inLot = titles(restarted.exercisesInFolder(lot));
    EXPECT_EQ(inLot.size(), 30);
    EXPECT_EQ(QSet<QString>(inLot.begin(), inLot.end()).size(), 30) << "nothing twice";
    // Thirty exercises of the lot and the one from the pack.
    EXPECT_EQ(storeFiles().size(), 31);
    // With the lot complete nothing is waiting any more, so the record goes away. The pack's
    // install had to leave it in place for that.
    EXPECT_FALSE(QFileInfo::exists(inStore(studyfiles::pendingFilingFileName)));
}

} // namespace
} // namespace corvane
