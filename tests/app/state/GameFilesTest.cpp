/*
 * Checks how PGN files enter the game library and leave it again: opening, importing, saving back,
 * and exporting games or studies. The fixture replaces the file panels with stubs that return
 * savePath and openPath, and collects toasts in a list. A test sets a path, runs a command on the
 * application state, then compares the library, the sessions, the messages and the written text.
 * Imports run off the UI thread, so each must be waited for before its results are checked. Some
 * tests also install shared hooks or a local journal, and put things back at their end.
 */
#include "app/state/AppState.h"
#include "app/state/FileCommands.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/ToastSink.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// Holds the parts of a toast the tests compare; the sink installed in SetUp drops the duration.
struct Toast {
    QString message;
    ToastLevel level;
    QString icon;
};

class GameFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        // The sink outlives the test while this lambda holds the fixture, so TearDown has to reset
        // it before the toasts list is destroyed.
        toastSink().install([this](const QString& m, ToastLevel l, const QString& i, double) {
            toasts.push_back({m, l, i});
        });
        // Records what the panel would have shown, then answers with savePath; an empty savePath
        // plays the part of a user who cancels.
        state.panels().save = [this](const QString& title, const QString& name, const QString&) {
            panelTitle = title;
            suggested = name;
            return savePath;
        };
        state.panels().openPGN = [this] { return openPath; };
    }
    void TearDown() override {
        state.closeAllSessions();
        // Written before the test's folder goes away.
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        // The sink goes first, so events still queued run while the state is alive but can no
        // longer add to the toasts list.
        toastSink().reset();
        QApplication::processEvents();
        settings.reset();
    }
    QString write(const QString& name, const QString& text) {
        return test::writeTextFile(dir.filePath(name), text);
    }
    QString read(const QString& path) { return test::readTextFile(path); }
    // Files are read off the UI thread; this waits for the last to be in.
    void waitForImports() {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only,
        // not the calling test.
        ASSERT_TRUE(test::waitUntil([this] { return !state.fileImport().isRunning(); }));
    }
    void open(const QString& path) {
        state.openPGNFile(path);
        waitForImports();
    }
    // Despite its name this returns the white player's name for each recent library game, most
    // recent first. Recent entries that do not point to a library game by id are skipped.
    QStringList recentGameIDs() {
        QStringList ids;
        for (const auto& f : RecentFilesManager::recentFiles(&state.gameLibrary()))
            if (const auto* id = std::get_if<QUuid>(&f.source))
                ids << state.gameLibrary().game(*id)->white;
        return ids;
    }

    // Declaration order matters: members are destroyed in reverse, so the state goes before the
    // data folder setting, and the temporary folder outlives both.
    test::TempDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    // Built after the data folder points into the test's folder.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::vector<Toast> toasts;
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    QString panelTitle;
    QString suggested;
};

TEST_F(GameFilesTest, OpeningAFileAddsEveryGameAndOpensTheFirst) {
    int clock = 0;
    // Each reading is one second later than the one before, so no two recent entries share a time
    // and their order is certain. The lambda refers to a local counter, hence the reset at the end
    // of the test.
    RecentFilesManager::clock().install([&] { return QDateTime::fromSecsSinceEpoch(1000 + clock++); });
    const QString path = write(
        "three.pgn", test::multiGamePGN({test::pgnGame("G1", "X", "https://lichess.org/aaaa1111"),
                                         test::pgnGame("G2", "X", "https://lichess.org/bbbb2222"),
                                         test::pgnGame("G3", "X", "https://www.chess.com/game/live/3")}));
    open(path);
    ASSERT_EQ(state.gameLibrary().games().size(), 3);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "3 parties importées");
    EXPECT_EQ(toasts[0].level, ToastLevel::success);
    EXPECT_EQ(toasts[0].icon, "folder.badge.plus");
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().tags().white, "G1");
    // The platform is derived from the game's address, and the third record is the third game of
    // the file.
    EXPECT_EQ(state.gameLibrary().games()[2].platform, "chesscom");

    // Again: nothing added, no toast, the games move to the front, the third first.
    open(path);
    EXPECT_EQ(state.gameLibrary().games().size(), 3);
    EXPECT_EQ(toasts.size(), 1u);
    // The second opening still gives the file its own session, although the library does not grow.
    EXPECT_EQ(state.sessionsStore().sessions().size(), 2u);
    EXPECT_EQ(recentGameIDs(), (QStringList{"G3", "G2", "G1"}));
    // Without a library the list holds just the file, shown by its name without the extension.
    const auto files = RecentFilesManager::recentFiles(nullptr);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].displayName, "three");
    RecentFilesManager::clock().reset();
}

// A file's game, commented in its window and saved to its file (Ctrl+S),
// closed and opened again, is still the one library game and the one recent
// game it was: the library follows what the save wrote.
TEST_F(GameFilesTest, AFileGameSavedToItsFileAndOpenedAgainIsFiledOnce) {
    const QString path = write("une.pgn", test::pgnGame("Alpha", "Beta"));
    open(path);
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    GameDocument& document = state.sessionsStore().focusedSession()->document();
    // Commenting the last move changes the game's text, so the reopened file no longer matches
    // what was first imported. The library record has to be updated by the save for the two to be
    // seen as one game.
    document.setComment(QStringLiteral("Le cavalier sort."), document.mainLine().back());
    // What "Enregistrer" does for a game that has its file.
    ASSERT_TRUE(document.fileURL());
    ASSERT_TRUE(FileCommands::writeGame(state, document, *document.fileURL(), false));
    ASSERT_TRUE(read(path).contains(QStringLiteral("Le cavalier sort.")));
    // Checked before anything is closed: the write itself has already updated the library record.
    EXPECT_TRUE(state.gameLibrary().games()[0].pgn.contains(QStringLiteral("Le cavalier sort.")));
    // The document reference above points into a session, so it must not be used from here on.
    state.closeAllSessions();

    open(path);
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    EXPECT_EQ(recentGameIDs(), QStringList{"Alpha"});
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().libraryGameID(),
              state.gameLibrary().games()[0].id());
}

// A file past the cap says so in the toast left on screen and in the journal.
TEST_F(GameFilesTest, ATruncatedFileIsAnnouncedAndJournaled) {
    DiagnosticJournal journal(1 << 20, 2);
    journal.configure(dir.filePath("journal"), DiagnosticJournal::Role::macApp, 0);
    // The services hold a plain pointer to the local journal, so the earlier set is kept and put
    // back before the journal goes out of scope.
    const AppServices before = state.services();
    AppServices services = before;
    services.journal = &journal;
    state.setServices(services);
    QStringList games;
    // Three games beyond the cap, which gives the 2,000 out of 2,003 in the message below.
    for (int i = 0; i < PGNDocumentImporter::maxGames + 3; ++i)
        games << test::pgnGame(QString("W%1").arg(i), "B");
    open(write("big.pgn", test::multiGamePGN(games)));

    EXPECT_EQ(state.gameLibrary().games().size(), PGNDocumentImporter::maxGames);
    ASSERT_EQ(toasts.size(), 1u);
    // The thousands are grouped with a narrow no-break space, U+202F; an ordinary space would fail
    // the comparison.
    EXPECT_EQ(toasts[0].message,
              "Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F003 ont été importées");
    EXPECT_EQ(toasts[0].level, ToastLevel::warning);
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().tags().white, "W0");
    // Keeping the list in a local lets the iterator found below stay valid for the later checks.
    const auto events = journal.snapshot().events;
    const auto truncated = std::find_if(events.begin(), events.end(), [](const auto& event) {
        return event.kind == DiagnosticJournal::Kind::importTruncated;
    });
    ASSERT_NE(truncated, events.end());
    EXPECT_EQ(truncated->metrics.completed, PGNDocumentImporter::maxGames);
    EXPECT_EQ(truncated->metrics.total, PGNDocumentImporter::maxGames + 3);

    // Opened again, it adds nothing: the toast says that, not that games were imported.
    open(dir.filePath("big.pgn"));
    EXPECT_EQ(state.gameLibrary().games().size(), PGNDocumentImporter::maxGames);
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].message,
              "Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F003 ont été "
              "lues, toutes déjà dans la bibliothèque : aucune partie ajoutée");
    state.setServices(before);
}

// A file cut inside its last game, junk after the cut, opened as a user opens
// it: one warning naming the file, one diagnostic copy, one journal line; the
// cut game keeps its moves and no result, the others are whole.
TEST_F(GameFilesTest, AFileCutInsideAGameIsReportedOnceAndKeptAsRead) {
    DiagnosticJournal journal(1 << 20, 2);
    journal.configure(dir.filePath("journal"), DiagnosticJournal::Role::macApp, 0);
    const AppServices before = state.services();
    AppServices services = before;
    services.journal = &journal;
    state.setServices(services);
    // Import warnings go through the same sink as other toasts, so one list shows both how many
    // there were and which came last.
    PGNDocumentImporter::warningHandler().install([](const QString& message, const QString& symbol) {
        showToast(message, ToastLevel::warning, symbol, 3.0);
    });
    PGNDocumentImporter::diagnosticsBaseDirectory().install([] { return appDataDirectory(); });
    const QString whole =
        test::multiGamePGN({test::pgnGame("G1", "X", "?", "", "1. e4 e5 2. Nf3 Nc6 1-0"),
                            test::pgnGame("G2", "X", "?", "", "1. d4 d5 *"), test::pgnGame("G3", "X")});
    // Builds a game whose text stops inside a move, at "N". The replace applies to this last game
    // alone: it removes the default "*" result tag and leaves the added "1-0" one, so the header
    // claims a result the moves never reach.
    const QString cut =
        whole + "\n" +
        test::pgnGame("Cut", "X", "?", "[Result \"1-0\"]", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 N")
            .replace("[Result \"*\"]\n", "") +
        "garbage after the cut\n####\n";
    const QDir copies(QDir(appDataDirectory()).filePath("diag-pgn"));
    const auto ids = [](const QList<LibraryGame>& games) {
        QList<QUuid> list;
        for (const LibraryGame& game : games)
            list << game.id();
        return list;
    };

    // The same file goes in by both routes, directly and through the open panel stub, and must
    // give the same outcome.
    const struct {
        const char* how;
        std::function<void(const QString&)> open;
    } ways[] = {
        {"opened", [this](const QString& path) { open(path); }},
        {"imported",
         [this](const QString& path) {
             openPath = path;
             state.importPGNFileToLibrary();
             waitForImports();
         }},
    };
    int number = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Copies left by the previous pass would spoil the count of exactly one below.
        for (const QString& name : copies.entryList(QDir::Files))
            QFile::remove(copies.filePath(name));
        toasts.clear();
        const QString name = QString("cut%1.pgn").arg(++number);
        // The uncut file is opened first to obtain reference records. They are then removed,
        // otherwise the same games in the cut file would count as already present.
        open(write("clean.pgn", whole));
        const QList<LibraryGame> clean = state.gameLibrary().games();
        state.gameLibrary().removeGames(ids(clean));
        toasts.clear();
        // The journal is shared by both passes, so only events after this position belong to the
        // import under test.
        const std::size_t journalBefore = journal.snapshot().events.size();

        way.open(write(name, cut));
        std::vector<Toast> warnings;
        std::copy_if(toasts.begin(), toasts.end(), std::back_inserter(warnings),
                     [](const Toast& toast) { return toast.level == ToastLevel::warning; });
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].message.contains(name)) << warnings[0].message.toStdString();
        // The warning must also be the last toast, since a later one would take its place.
        EXPECT_EQ(toasts.back().message, warnings[0].message) << "no count replaces it on screen";
        EXPECT_EQ(copies.entryList({"*.pgn"}, QDir::Files).size(), 1);
        // The journal may receive its line after the import has ended, so the test waits for the
        // event list to grow before reading it.
        ASSERT_TRUE(test::waitUntil([&] { return journal.snapshot().events.size() > journalBefore; }));
        const auto events = journal.snapshot().events;
        EXPECT_EQ(std::count_if(
                      events.begin() + journalBefore, events.end(),
                      [](const auto& event) { return event.kind == DiagnosticJournal::Kind::importPartial; }),
                  1);

        const QList<LibraryGame> games = state.gameLibrary().games();
        // Three whole games plus the cut one; the junk lines do not become a fifth.
        ASSERT_EQ(games.size(), 4);
        for (const LibraryGame& game : games) {
            // The unfinished "N" is dropped and the text ends in "*" after 4. Ba4, whatever the
            // "1-0" tag says.
            if (game.white == "Cut") {
                EXPECT_EQ(game.result, "*");
                EXPECT_TRUE(game.pgn.contains("4. Ba4 *")) << game.pgn.toStdString();
                continue;
            }
            // Paired by white player's name, which is unique in this file, and compared in full
            // with the record from the uncut file.
            const auto same = std::find_if(clean.begin(), clean.end(),
                                           [&](const LibraryGame& c) { return c.white == game.white; });
            ASSERT_NE(same, clean.end());
            EXPECT_EQ(game.pgn, same->pgn);
            EXPECT_EQ(game.result, same->result);
        }
        // Empties the library so the next pass does not meet its own games as duplicates.
        state.gameLibrary().removeGames(ids(games));
    }
    // These hooks are static and would otherwise stay in force for later tests; the services are
    // restored because the journal is local.
    PGNDocumentImporter::warningHandler().reset();
    PGNDocumentImporter::diagnosticsBaseDirectory().reset();
    state.setServices(before);
}

TEST_F(GameFilesTest, BareSiteNamesNeverMakeGamesDuplicates) {
    // Two pairs of games share a site that is not an address. Were the site used as an identity,
    // each pair would shrink to one game and the count would be two.
    const QString path = write(
        "hastings.pgn",
        test::multiGamePGN({test::pgnGame("A", "B", "Hastings ENG"), test::pgnGame("C", "D", "Hastings ENG"),
                            test::pgnGame("E", "F", "?"), test::pgnGame("G", "H", "?")}));
    open(path);
    EXPECT_EQ(state.gameLibrary().games().size(), 4);
    for (const LibraryGame& g : state.gameLibrary().games())
        EXPECT_FALSE(g.url);
}

TEST_F(GameFilesTest, AnUnreadableFileChangesNothing) {
    open(dir.filePath("absent.pgn"));
    EXPECT_TRUE(state.ui().showError());
    EXPECT_FALSE(state.ui().errorMessage().value_or("").isEmpty());
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    EXPECT_TRUE(RecentFilesManager::recentFiles(nullptr).empty());

    // Lowered so that the check after the import can only pass on a new error.
    state.ui().setShowError(false);
    // The path reaches the import through the open panel stub; an empty file counts as a failed
    // import, not as zero games.
    openPath = write("empty.pgn", "");
    state.importPGNFileToLibrary();
    waitForImports();
    EXPECT_TRUE(state.ui().showError());
    EXPECT_TRUE(state.ui().errorMessage()->startsWith("Échec de l'import : "));
}

TEST_F(GameFilesTest, RecordsFollowTheDocumentsTags) {
    // Each row gives the tags of one game and the record fields expected from them; an empty
    // optional means the field must stay unset.
    struct Case {
        const char* name;
        QString extra;
        QString site;
        std::optional<qint64> whiteElo;
        std::optional<QString> url;
        std::optional<QString> platform;
    };
    // A leading plus sign is accepted in a rating but a trailing space is not. A Link tag wins
    // over Site even when it is no valid address, in which case neither gives a url or a platform.
    const Case cases[] = {
        {"plain rating", "[WhiteElo \"2450\"]", "?", 2450, std::nullopt, std::nullopt},
        {"signed rating", "[WhiteElo \"+2450\"]", "?", 2450, std::nullopt, std::nullopt},
        {"rating and a space", "[WhiteElo \"2450 \"]", "?", std::nullopt, std::nullopt, std::nullopt},
        {"unknown rating", "[WhiteElo \"?\"]", "?", std::nullopt, std::nullopt, std::nullopt},
        {"Lichess site", "", "https://lichess.org/abcd1234", std::nullopt, "https://lichess.org/abcd1234",
         "lichess"},
        {"link beats site", "[Link \"https://www.chess.com/game/live/42\"]", "Chess.com", std::nullopt,
         "https://www.chess.com/game/live/42", "chesscom"},
        {"bad link hides the site", "[Link \"pas une adresse\"]", "https://lichess.org/abcd1234",
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = PGNDocumentImporter::parse(test::pgnGame("W", "B", c.site, c.extra));
        const LibraryGame g = GameLibrary::makeLibraryGame(*doc, QDateTime::currentDateTime());
        EXPECT_EQ(g.whiteElo, c.whiteElo);
        // Compared as text, with a missing url kept distinct from an empty one.
        EXPECT_EQ(g.url ? std::optional<QString>(g.url->toString()) : std::nullopt, c.url);
        EXPECT_EQ(g.platform, c.platform);
        EXPECT_EQ(g.result, "*");
        EXPECT_FALSE(g.folderID);
    }
    EXPECT_EQ(AppState::parsePGNDate("????.??.??"), std::nullopt);
    // A year alone is not enough: a date with unknown parts gives no value rather than a guessed
    // day.
    EXPECT_EQ(AppState::parsePGNDate("2024.??.??"), std::nullopt);
    EXPECT_EQ(AppState::parsePGNDate(""), std::nullopt);
    // A full date becomes midnight in local time.
    EXPECT_EQ(AppState::parsePGNDate("2023.07.01"), QDateTime(QDate(2023, 7, 1), QTime(0, 0)));
}

TEST_F(GameFilesTest, ExportingGamesJoinsThemInOneFile) {
    QList<LibraryGame> games;
    for (int i = 0; i < 12; ++i) {
        const auto doc = PGNDocumentImporter::parse(test::pgnGame(QString("P%1").arg(i), "X", "?"));
        games << GameLibrary::makeLibraryGame(*doc, QDateTime::currentDateTime());
    }
    savePath = dir.filePath("out.pgn");
    state.exportGames(games);
    EXPECT_EQ(panelTitle, "Exporter les parties au format PGN");
    EXPECT_EQ(suggested, "12_parties.pgn");
    QStringList texts;
    for (const LibraryGame& g : games)
        texts << g.pgn;
    // The exported file is the records' own PGN text, in the order given, with a blank line
    // between games and nothing after the last.
    EXPECT_EQ(read(*savePath), texts.join("\n\n"));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().message, "12 parties exportées");

    state.exportGames(games.mid(0, 1));
    // A single game gets a name without a count, unlike the twelve above.
    EXPECT_EQ(suggested, "partie.pgn");

    // A write that fails leaves the old file whole.
    savePath = dir.filePath("missing-folder/out.pgn");
    state.exportGames(games);
    EXPECT_TRUE(state.ui().errorMessage()->startsWith("Échec de l'export : "));
    // Earlier exports left toasts here; clearing them makes the empty list prove that cancelling
    // was silent.
    toasts.clear();
    savePath = std::nullopt;
    state.exportGames(games);
    EXPECT_TRUE(toasts.empty()) << "a cancelled panel does nothing";
}

TEST_F(GameFilesTest, ExportingStudiesNamesTheFileAndListsUnreadableOnes) {
    const QString one = write("one.pgn", test::pgnGame("A", "B", "?"));
    // Each entry gets its own id because the export looks up folder paths by id.
    const auto entry = [](const QString& title, const QString& path) {
        StudyEntry e;
        e.id = QUuid::createUuid();
        e.title = title;
        e.fileURL = path;
        return e;
    };
    // The second entry points to a file that was never written, to stand among the readable ones.
    std::vector<StudyEntry> entries{entry("Sicilienne", one), entry("Disparue", dir.filePath("gone.pgn"))};
    savePath = dir.filePath("studies.pgn");
    // One study is written and the other is named in a warning, so an unreadable file does not
    // stop the export. The suggested name is chosen from the selection and still counts two.
    state.exportStudies(entries, std::nullopt, QString("Mon dossier"), {{entries[0].id, "Ouvertures/Noirs"}},
                        false);
    EXPECT_EQ(suggested, "2_études.pgn");
    EXPECT_EQ(panelTitle, "Exporter les études au format PGN");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "1 étude exportée — illisibles : Disparue");
    EXPECT_EQ(toasts[0].level, ToastLevel::warning);
    const QString written = read(*savePath);
    // The folder's name and the study's path inside it are written as tags.
    EXPECT_TRUE(written.contains("[StudyName \"Mon dossier\"]"));
    EXPECT_TRUE(written.contains("[StudyFolder \"Ouvertures/Noirs\"]"));

    // With nothing readable there is no partial export, just an error. The last argument selects
    // the wording for exercises instead of studies.
    state.exportStudies({entries[1]}, std::nullopt, std::nullopt, {}, true);
    EXPECT_EQ(state.ui().errorMessage(), "Impossible de charger l'exercice");

    // Without a folder name a single entry lends its title, with the colon and the slash each
    // turned into a hyphen.
    EXPECT_EQ(AppState::studyExportFileName(std::nullopt, {entry("Défense: Caro/Kann", {})}, false),
              "Défense- Caro-Kann");
    // " / " is not blank, so it is used and becomes "-" once cleaned and trimmed. In the next case
    // both the folder name and the title are blank, which leaves the default word.
    EXPECT_EQ(AppState::studyExportFileName(QString(" / "), {entry(" ", {})}, true), "-");
    EXPECT_EQ(AppState::studyExportFileName(QString("  "), {entry(" ", {})}, true), "Exercice");
    // Several entries without a folder name are named by their count, so the blank titles do not
    // matter.
    EXPECT_EQ(AppState::studyExportFileName(std::nullopt, std::vector<StudyEntry>(3), false), "3_études");
}

} // namespace
} // namespace corvane
