/*
 * Drives the File menu's actions on a real application state and checks what comes out: files,
 * suggested names, toasts, alerts, library and study entries. The fixture builds state, navigator
 * and window afresh for each test in temporary folders and replaces the save panel with a function
 * that answers from a field. A typical test opens a game from PGN text, which gives it the focus,
 * checks which items are enabled, triggers one and reads the result back. Process-wide hooks
 * (toasts, clock, URL resolver) are installed by the tests that need them and reset before those
 * tests end.
 */
#include "app/menus/FileMenu.h"
#include "app/board/PositionImage.h"
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/state/FileCommands.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutEntry.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Lists a menu as text: a separator becomes a dash and mnemonic marks are dropped. Every ampersand
// goes, so an escaped "Tom && Jerry" comes out with none; a test that cares about them reads
// text() itself.
QStringList titles(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions)
        list << (a->isSeparator() ? QStringLiteral("—") : a->text().remove('&'));
    return list;
}

// The order of the members matters, as they are destroyed from last to first: the window goes
// before the navigator, the navigator before the state it refers to, the state before the network
// monitor it points to, and the temporary folder after all of these.
class FileMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Replaced by an empty function so that a quit asked of the navigator cannot end the test
        // program.
        navigator.quitApplication = [] {};
        state.setServices({.settings = &Settings::shared(), .network = &network});
        // Stands in for the save dialog. It records the title and suggested name of the latest
        // call and returns savePath as it is at that moment, so a test sets savePath before
        // triggering an item. An empty savePath plays a cancelled dialog.
        state.panels().save = [this](const QString& title, const QString& name, const QString&) {
            panelTitle = title;
            suggested = name;
            return savePath;
        };
        MenuBar::install(&window, state, navigator);
    }
    // Sessions are closed first, then the library is written and its deferred saves are waited
    // for. This runs before the members are destroyed, so no save is left to write into a
    // temporary folder that is gone.
    void TearDown() override {
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }
    // Searches the fixture's own window. Other windows given a bar have their own actions under
    // the same names, and must be searched themselves.
    QAction* item(const char* id) {
        return window.findChild<QAction*>(QStringLiteral("corvane.menu.") + QLatin1String(id));
    }
    QMenu* menu(const char* id) { return window.findChild<QMenu*>(QStringLiteral("corvane.menu.") + id); }
    QString write(const QString& name, const QString& text) {
        return test::writeTextFile(dir.filePath(name), text);
    }
    QString read(const QString& path) { return test::readTextFile(path); }
    // Opens the text as a new session, which takes the focus. The state owns the session, so the
    // pointer must not be used once that session is closed.
    GameSession* open(const QString& pgn) { return state.openDocument(PGNDocumentImporter::parse(pgn)); }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    NetworkMonitor network;
    AppState state;
    AppNavigator navigator{state};
    QMainWindow window;
    std::optional<QString> savePath;
    QString panelTitle;
    QString suggested;
};

TEST_F(FileMenuTest, TheBarOfEveryWindowHasTheFileMenuInOrderWithItsKeys) {
    navigator.showHub();
    // The casts give both windows one type, which the braced list needs to be iterated.
    for (QMainWindow* w : {static_cast<QMainWindow*>(navigator.panel()),
                           static_cast<QMainWindow*>(navigator.ensureMainWindow())}) {
        ASSERT_TRUE(w);
        // The application's delegate gives each new window its bar.
        MenuBar::install(w, state, navigator);
        EXPECT_EQ(titles(w->menuBar()->actions()),
                  (QStringList{"Fichier", "Édition", "Partie", "Présentation", "Analyse", "Affichage",
                               "Fenêtre", "Aide"}));
        EXPECT_EQ(titles(w->findChild<QMenu*>("corvane.menu.file")->actions()),
                  (QStringList{"Nouvelle partie",
                               "Nouvelle étude…",
                               "—",
                               "Ouvrir un fichier PGN…",
                               "Ouvrir depuis une URL…",
                               "Ouvrir le récent",
                               "Parcourir les parties…",
                               "Statistiques (dashboard + pièges)…",
                               "Exercices…",
                               "—",
                               "Importer",
                               "Créer un paquet…",
                               "—",
                               "Enregistrer",
                               "Enregistrer sous…",
                               "Enregistrer dans Mes parties",
                               "Enregistrer comme étude…",
                               "Créer un exercice de cette position",
                               "Rafraîchir les horloges (chess.com)",
                               "—",
                               "Exporter",
                               "—",
                               "Fermer la fenêtre",
                               "—",
                               "Quitter"}));
        EXPECT_EQ(titles(w->findChild<QMenu*>("corvane.menu.export")->actions()),
                  (QStringList{"PGN avec l'analyse…", "PDF de la partie…", "—", "Copier la position en image",
                               "Enregistrer la position en image…", "—", "Étude au format PGN…"}));
    }
    // Read from the fixture's window. Comparing as QKeySequence makes the spelling and order of
    // the modifiers irrelevant.
    const std::pair<const char*, const char*> keys[] = {{"newGame", "Ctrl+N"},
                                                        {"newStudy", "Ctrl+Shift+N"},
                                                        {"openPGN", "Ctrl+O"},
                                                        {"openURL", "Ctrl+Alt+O"},
                                                        {"browseGames", "Ctrl+Shift+I"},
                                                        {"insights", "Ctrl+Shift+D"},
                                                        {"save", "Ctrl+S"},
                                                        {"saveAs", "Ctrl+Shift+S"},
                                                        {"saveToLibrary", "Ctrl+Meta+S"},
                                                        {"exportAnalyzed", "Ctrl+Shift+E"},
                                                        {"exportPDF", "Ctrl+Meta+E"},
                                                        {"closeGame", "Ctrl+W"},
                                                        {"quit", "Ctrl+Q"}};
    for (const auto& [id, key] : keys)
        EXPECT_EQ(item(id)->shortcut(), QKeySequence(QString::fromLatin1(key))) << id;
}

TEST_F(FileMenuTest, TheSaveGroupFollowsTheFocusedSessionAtOnce) {
    // With no session open, the items that act on a game are off.
    for (const char* id : {"save", "saveAs", "exportAnalyzed", "exportStudy"})
        EXPECT_FALSE(item(id)->isEnabled()) << id;
    // These start something new or bring games in, so they need no session.
    for (const char* id : {"newGame", "openPGN", "browseGames", "importPGN"})
        EXPECT_TRUE(item(id)->isEnabled()) << id;

    GameSession* game = open("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n");
    for (const char* id : {"save", "saveAs"})
        EXPECT_TRUE(item(id)->isEnabled()) << id;
    EXPECT_FALSE(item("exportAnalyzed")->isEnabled()) << "no analysis yet";
    EXPECT_FALSE(item("exportStudy")->isEnabled()) << "not a study";

    // One annotation, keyed by the id of the first move, is enough. The item must change as soon
    // as the annotations are set, without the menu being opened.
    AnalysisViewModel::Annotations annotations;
    annotations.insert(game->document().mainLine().front()->id(), MoveAnnotation{});
    game->analysisVM().setAnnotations(annotations);
    EXPECT_TRUE(item("exportAnalyzed")->isEnabled()) << "the first annotation enables it";

    // The study takes the focus while the annotated game stays open behind it, so the analysis
    // export goes off: it looks at the focused session, not at the open ones.
    GameSession* study = open("[Event \"Ouvertures: 1.e4\"]\n[Type \"Study\"]\n\n1. e4 *\n");
    EXPECT_TRUE(item("exportStudy")->isEnabled());
    EXPECT_FALSE(item("exportAnalyzed")->isEnabled());
    savePath = dir.filePath("study.pgn");
    item("exportStudy")->trigger();
    // A colon is replaced by a dash in the file name, while the tag inside the file keeps it.
    EXPECT_EQ(suggested, "Ouvertures- 1.e4.pgn");
    EXPECT_TRUE(read(*savePath).contains("[Event \"Ouvertures: 1.e4\"]"));
    // Closing the study gives the focus back to the first game, whose annotation still stands.
    state.closeSession(study->id());
    EXPECT_TRUE(item("exportAnalyzed")->isEnabled());
    state.closeAllSessions();
    EXPECT_FALSE(item("save")->isEnabled());
}

// Ctrl+W acts on the window it is pressed in: the browser in front of a game
// closes, not the game behind it; in the game's window the game closes.
TEST_F(FileMenuTest, CtrlWClosesTheWindowTheUserIsIn) {
    // Connected before any game is opened, so that each window made from here on has its bar, and
    // with it its own Ctrl+W, from the start.
    QObject::connect(&navigator, &AppNavigator::windowCreated,
                     [this](AppWindow* made) { MenuBar::install(made, state, navigator); });
    GameSession* game = open("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n");
    // Copied now, because the session is looked up by id after it may have been destroyed.
    const QUuid id = game->id();
    AppWindow* gameWindow = navigator.sessionWindows().at(id);
    navigator.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    AppWindow* browser = navigator.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    const auto closeItem = [](QWidget* window) {
        return window->findChild<QAction*>(QStringLiteral("corvane.menu.closeGame"));
    };
    EXPECT_EQ(closeItem(browser)->text(), "Fermer la fenêtre");
    EXPECT_EQ(closeItem(gameWindow)->text(), "Fermer la fenêtre");
    // One name in the menu and in the shortcuts' reference.
    EXPECT_EQ(closeItem(gameWindow)->text(), ShortcutEntry::menuEntry("closeGame")->menuLabel);

    // Qt matches a window's shortcuts against the active window, so each window is made active
    // before its key is sent.
    QApplication::setActiveWindow(browser);
    QTest::keyClick(browser, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(browser->isVisible());
    ASSERT_TRUE(state.sessionsStore().session(id)) << "the game behind the browser stays";
    EXPECT_TRUE(gameWindow->isVisible());

    QApplication::setActiveWindow(gameWindow);
    QTest::keyClick(gameWindow, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(state.sessionsStore().session(id));
}

// A game is known to the library by its Link, else by the hash of its text;
// the title says whether the game is already there, and each save says where it went.
TEST_F(FileMenuTest, SavingToTheLibraryKeepsOneCopyPerLinkAndAlwaysSaysWhere) {
    QStringList toasts;
    // The sink is process-wide and the function refers to the local list, so it has to be reset
    // before this test returns.
    toastSink().install([&](const QString& message, ToastLevel, const QString& symbol, double seconds) {
        toasts << QStringLiteral("%1|%2|%3").arg(message, symbol).arg(seconds);
    });
    GameLibrary& library = state.gameLibrary();
    const QString link = "https://lichess.org/AbCdEfGh";
    EXPECT_FALSE(item("saveToLibrary")->isEnabled());

    // Each tag checks one conversion: the unknown name "?" is stored as empty, the Elo as a
    // number, a Site that is no address as the platform, and the Link as the game's URL.
    open("[White \"?\"]\n[Black \"Bo\"]\n[Site \"Hastings ENG\"]\n[WhiteElo \"2100\"]\n[Link \"" + link +
         "\"]\n\n1. e4 e5 *\n");
    EXPECT_EQ(item("saveToLibrary")->text(), "Enregistrer dans Mes parties");
    item("saveToLibrary")->trigger();
    ASSERT_EQ(library.games().size(), 1);
    const LibraryGame saved = library.games().front();
    EXPECT_EQ(saved.white, "");
    EXPECT_EQ(saved.black, "Bo");
    EXPECT_EQ(saved.whiteElo, 2100);
    EXPECT_EQ(saved.platform, "Hastings ENG") << "the Site as written";
    EXPECT_EQ(saved.url, QUrl(link));
    EXPECT_FALSE(saved.folderID);
    EXPECT_EQ(item("saveToLibrary")->text(), "Re-sauvegarder dans Mes parties");
    // The same Link a second time: the library still holds one game, yet the toast is raised again
    // so that the user sees the save was done.
    item("saveToLibrary")->trigger();
    EXPECT_EQ(library.games().size(), 1);
    const QString toMyGames = "Partie ajoutée à Mes parties|tray.and.arrow.down.fill|3";
    EXPECT_EQ(toasts, (QStringList{toMyGames, toMyGames}));

    // The Site alone makes the game known, but saving goes by its text.
    GameSession* bySite = open("[White \"Cy\"]\n[Black \"Di\"]\n[Site \"" + link + "\"]\n\n1. d4 *\n");
    EXPECT_EQ(item("saveToLibrary")->text(), "Re-sauvegarder dans Mes parties");
    item("saveToLibrary")->trigger();
    // The two saved games differ in text, and this one carries no Link, so it is added as a second
    // entry with no URL.
    ASSERT_EQ(library.games().size(), 2);
    EXPECT_FALSE(library.games().back().url);

    // A folder that does not exist keeps its id and is named as the root.
    const QUuid nowhere = QUuid::createUuid();
    // Replaces the whole tag set, which also drops the Site address that made the game known. With
    // neither address nor saved text to match, the title goes back to the first-save wording.
    bySite->document().setTags([] {
        GameTags tags;
        tags.white = "Ed";
        tags.black = "Fa";
        return tags;
    }());
    EXPECT_EQ(item("saveToLibrary")->text(), "Enregistrer dans Mes parties") << "new tags, new text";
    // Called directly because the menu item saves to the root, as the empty folderID above shows;
    // here a folder id is passed.
    FileCommands::saveFocusedGameToLibrary(state, nowhere);
    ASSERT_EQ(library.games().size(), 3);
    EXPECT_EQ(library.games().back().folderID, nowhere);
    const GameFolder folder = library.createFolder("Tournois");
    open("[White \"Gi\"]\n[Black \"Ho\"]\n\n1. c4 *\n");
    FileCommands::saveFocusedGameToLibrary(state, folder.id());
    EXPECT_EQ(library.gamesInFolder(folder.id()).size(), 1);
    // The first two toasts were compared above. The remaining three are the game known by its
    // Site, the one sent to the unknown folder, which is announced under the root's name, and the
    // one in the real folder.
    EXPECT_EQ(toasts.mid(2),
              (QStringList{toMyGames, toMyGames, "Partie ajoutée à Tournois|tray.and.arrow.down.fill|3"}));

    // The title follows the focus.
    state.focusSession(bySite->id());
    // This game's new text was saved under the unknown folder, so it counts as known even though
    // that folder does not exist.
    EXPECT_EQ(item("saveToLibrary")->text(), "Re-sauvegarder dans Mes parties");
    state.closeAllSessions();
    EXPECT_FALSE(item("saveToLibrary")->isEnabled());
    toastSink().reset();
}

// Player names become file names by turning spaces into underscores and slashes and colons into
// dashes, while commas stay: "de Groot, A/B" gives "de_Groot,_A-B".
TEST_F(FileMenuTest, SuggestedNames) {
    const auto game = PGNDocumentImporter::parse("[White \"de Groot, A/B\"]\n[Black \"Lee:2\"]\n\n1. e4 *\n");
    EXPECT_EQ(FileCommands::saveAsName(*game), "de_Groot,_A-B_vs_Lee-2.pgn");
    const auto anna = PGNDocumentImporter::parse("[White \"Anna K\"]\n[Black \"Lee\"]\n\n1. e4 *\n");
    // Half an hour before midnight UTC. The names must carry the date as given; converted to a
    // zone an hour ahead, it would read the 6th.
    const QDateTime day(QDate(2026, 5, 5), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(FileCommands::analyzedName(*anna), "Anna_K_vs_Lee_analyzed.pgn");
    EXPECT_EQ(FileCommands::pdfName(*anna, day), "Anna_K_vs_Lee_2026-05-05.pdf");
    EXPECT_EQ(FileCommands::positionImageName(day), "position-2026-05-05.png");
    const auto untitled = PGNDocumentImporter::parse("[Event \"\"]\n[Type \"Study\"]\n\n1. e4 *\n");
    // The event is emptied after parsing, so the fallback name is reached whatever the parser
    // makes of an empty tag.
    GameTags tags = untitled->tags();
    tags.event = "";
    untitled->setTags(tags);
    EXPECT_EQ(FileCommands::studyName(*untitled), "Étude.pgn");
}

TEST_F(FileMenuTest, SavingWritesBackOnlyTheGameOfItsFile) {
    const QString g1 = test::pgnGame("A", "B", "?", {}, "1. e4 e5 *", "Un");
    const QString g2 = test::pgnGame("C", "D", "?", {}, "1. d4 d5 *", "Deux");
    const QString g3 = test::pgnGame("E", "F", "?", {}, "1. c4 c5 *", "Trois");
    const QString path = write("three.pgn", test::multiGamePGN({g1, g2, g3}));
    state.openPGNFile(path);
    // The import runs in the background, so its end is awaited before the file is read again or
    // changed.
    ASSERT_TRUE(test::waitUntil([this] { return !state.fileImport().isRunning(); }));
    auto documents = PGNDocumentImporter::importFile(QUrl::fromLocalFile(path));
    // The middle game of three, so that a save has a neighbour to preserve on each side.
    GameSession* second = state.openDocument(documents[1]);
    GameDocument& doc = second->document();
    // Appended after the last move of the main line: 1. d4 d5 becomes 1. d4 d5 2. Nf3, and the
    // document is dirty.
    doc.addMoves({"Nf3"}, doc.mainLine().back());
    ASSERT_TRUE(doc.isDirty());
    item("save")->trigger();
    EXPECT_FALSE(doc.isDirty());
    const QString after = read(path);
    // The first and third games must come back exactly as they were written, not exported afresh,
    // so their original texts are looked for at both ends of the file.
    EXPECT_TRUE(after.startsWith(g1 + "\n"));
    EXPECT_TRUE(after.endsWith("\n" + g3));
    EXPECT_TRUE(after.contains("2. Nf3"));

    // Another program rewrites the game: nothing is written, the game stays dirty.
    const QString edited = write("three.pgn", test::multiGamePGN({g1, g3}));
    doc.addMoves({"Nc6"}, doc.mainLine().back());
    item("save")->trigger();
    EXPECT_EQ(
        state.ui().errorMessage(),
        "Cette partie n'est plus dans son fichier — un autre logiciel l'a remanié entre-temps. Rien n'a été "
        "enregistré : utilisez « Enregistrer sous… » pour la mettre à l'abri.");
    EXPECT_EQ(read(path), test::multiGamePGN({g1, g3}));
    EXPECT_TRUE(doc.isDirty());

    // Saved under a new name, the game owns the new file; the old one is left alone.
    savePath = dir.filePath("Three.pgn");
    item("saveAs")->trigger();
    EXPECT_EQ(panelTitle, "Enregistrer le PGN");
    EXPECT_EQ(suggested, "C_vs_D.pgn");
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(read(path), test::multiGamePGN({g1, g3})) << "Three.pgn and three.pgn are two files";
    // The new file holds this one game as the exporter writes it, without the neighbours of the
    // old file.
    EXPECT_EQ(read(*savePath), PGNExporter::exportGame(doc));

    // A failed write keeps the document dirty.
    doc.addMoves({"e3"}, doc.mainLine().back());
    ASSERT_TRUE(doc.isDirty());
    savePath = dir.filePath("no-such-folder/x.pgn");
    item("saveAs")->trigger();
    EXPECT_TRUE(doc.isDirty());
    // The failure is also shown to the user, not just kept in the dirty flag.
    EXPECT_TRUE(state.ui().showError());
}

TEST_F(FileMenuTest, RecentItemsAreTheirNamesAndClearToOneInactiveLine) {
    // The submenu is filled when it is about to show. Emitting the signal refills it without
    // opening a popup, so this must be called again after each change to the recent items.
    const auto recentTitles = [this] {
        QMenu* recent = menu("recent");
        emit recent->aboutToShow();
        return titles(recent->actions());
    };
    EXPECT_EQ(recentTitles(), QStringList{"Aucun élément récent"});
    EXPECT_FALSE(menu("recent")->actions().front()->isEnabled());

    const QString path = write("Tom & Jerry.pgn", "[White \"A\"]\n[Black \"B\"]\n\n1. e4 *\n");
    state.openPGNFile(path);
    ASSERT_TRUE(test::waitUntil([this] { return !state.fileImport().isRunning(); }));
    QStringList shown = recentTitles();
    // The library game was recorded after its file.
    ASSERT_EQ(shown.size(), 4) << shown.join(", ").toStdString();
    EXPECT_EQ(shown[0], "A vs B");
    // Read from the action itself, because titles() removes ampersands. Qt draws the doubled one
    // as a single character instead of a mnemonic.
    EXPECT_EQ(menu("recent")->actions()[1]->text(), "Tom && Jerry") << "shown as plain text";
    EXPECT_EQ(shown.last(), "Effacer le menu");

    // With the sessions closed, a focused session can come only from the recent entry. The file
    // opens in the background, hence the wait.
    state.closeAllSessions();
    menu("recent")->actions()[1]->trigger();
    ASSERT_TRUE(test::waitUntil([this] { return state.sessionsStore().focusedSession() != nullptr; }));
    item("clearRecent")->trigger();
    EXPECT_EQ(recentTitles(), QStringList{"Aucun élément récent"});
}

// A recent library game opens the library's parsed document, which the
// session then owns; a game whose PGN no longer reads says so in French and
// opens nothing.
TEST_F(FileMenuTest, ARecentLibraryGameOpensItsParsedDocumentAndADamagedOneRaisesTheAlert) {
    QStringList toasts;
    // The level is recorded as well, though both lists are expected to stay empty: a damaged game
    // raises the alert, not a toast.
    toastSink().install([&](const QString& message, ToastLevel level, const QString&, double) {
        toasts << QStringLiteral("%1|%2").arg(int(level)).arg(message);
    });
    const auto libraryGame = [](const QString& white, const QString& black, const QString& pgn) {
        return LibraryGame(QUuid::createUuid(), std::nullopt, {}, white, black, std::nullopt, std::nullopt,
                           std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, pgn, QDateTime::currentDateTimeUtc(),
                           std::nullopt);
    };
    GameLibrary& library = state.gameLibrary();
    const QList<LibraryGame> added =
        library.addGames({libraryGame("Ana", "Bo", "[White \"Ana\"]\n[Black \"Bo\"]\n\n1. e4 e5 *\n"),
                          libraryGame("Cy", "Di", "[White \"Cy\"]\n[Black \"Di\"]\n\n1. d4 *\n")});
    ASSERT_EQ(added.size(), 2);
    // Picked by name, so the test does not depend on the order in which the library returns the
    // added games.
    const LibraryGame& sound = added[0].white == "Ana" ? added[0] : added[1];
    const LibraryGame& damaged = added[0].white == "Ana" ? added[1] : added[0];
    // The library keeps a game whose text no longer reads.
    library.replacePGN(damaged.id(), "garbage (((");
    // Asking once puts the parsed document in the library's cache. It is kept here to be compared
    // with the one the session receives.
    const auto cached = library.parsedDocument(sound);
    ASSERT_TRUE(cached);

    // Refills the submenu and triggers the entry with this title; false means there was none. It
    // returns right after triggering, since opening a game may change the recent items and so the
    // list being walked.
    const auto trigger = [this](const QString& title) {
        QMenu* recent = menu("recent");
        emit recent->aboutToShow();
        for (QAction* action : recent->actions())
            if (action->text() == title)
                return action->trigger(), true;
        return false;
    };
    RecentFilesManager::recordLibraryGame(damaged.id());
    RecentFilesManager::recordLibraryGame(sound.id());
    ASSERT_TRUE(trigger("Cy vs Di"));
    // The unreadable text opens no session at all, rather than an empty game.
    EXPECT_FALSE(state.sessionsStore().focusedSession());
    EXPECT_TRUE(state.showError());
    EXPECT_TRUE(state.ui().errorMessage().value_or("").startsWith("Impossible d'ouvrir la partie : "));
    EXPECT_TRUE(toasts.isEmpty());

    ASSERT_TRUE(trigger("Ana vs Bo"));
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->sharedDocument(), cached) << "no second parse";
    // The session can edit its document, so the library must not hand the same one out again:
    // asking once more gives a different document.
    EXPECT_NE(library.parsedDocument(sound), cached) << "the session's document left the cache";
    EXPECT_TRUE(toasts.isEmpty());
    toastSink().reset();
}

TEST_F(FileMenuTest, AnOnlineRecentReopensThroughTheResolverAndOfflineOnlySaysSo) {
    QStringList requested;
    // Answers at once, inside the call, and without any network. The PGN it gives has no Site tag,
    // which matters for the check at the end.
    GameURLResolver::implementation().install([&](const QString& url, GameURLResolver::Completion done) {
        requested << url;
        done({QStringLiteral("[White \"Alix\"]\n[Black \"Bruno\"]\n\n1. d4 d5 *\n"), std::nullopt});
    });
    QStringList toasts;
    toastSink().install([&](const QString& message, ToastLevel level, const QString& icon, double seconds) {
        toasts << QStringLiteral("%1|%2|%3|%4").arg(int(level)).arg(icon).arg(seconds).arg(message);
    });
    RecentFilesManager::recordOnlineGame("https://lichess.org/abcdefgh", "Alix", "Bruno", QString("lichess"));
    // The pointer is kept through the test: the menu object stays the same while its actions are
    // refilled.
    QMenu* recent = menu("recent");
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().front()->text(), "Alix vs Bruno");
    EXPECT_TRUE(recent->actions().front()->isEnabled());

    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // Lets the change of network state reach its listeners before the entry is tried.
    QApplication::processEvents();
    // The menu is not refilled here, so the entry itself has to notice at the moment of the click
    // that the network is gone.
    recent->actions().front()->trigger();
    // Offline, the resolver is not even called: the user gets the toast and no request is started.
    EXPECT_TRUE(requested.isEmpty());
    EXPECT_FALSE(state.sessionsStore().focusedSession());
    ASSERT_EQ(toasts.size(), 1);
    // The fields are level, icon, seconds and message, in the order the sink above joins them.
    EXPECT_EQ(toasts[0], "2|wifi.slash|3|« Alix vs Bruno » est une partie Lichess : sans connexion réseau, "
                         "Corvane ne peut pas aller la rechercher.");

    network.pathUpdated(NetworkMonitor::PathStatus::satisfied);
    QApplication::processEvents();
    emit recent->aboutToShow();
    recent->actions().front()->trigger();
    EXPECT_EQ(requested, QStringList{"https://lichess.org/abcdefgh"});
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    // The resolver's text had no Site, so the address was filled in on opening; the game can thus
    // be traced back to its source.
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().tags().site, "https://lichess.org/abcdefgh");
    EXPECT_EQ(toasts.size(), 1);
    GameURLResolver::implementation().reset();
    toastSink().reset();
}

// Saving as a study needs a focused game, while the snapshots need a focused study that the store
// still lists. The imports need neither.
TEST_F(FileMenuTest, TheStudyItemsFollowTheFocusedGameAndWhetherTheStoreHoldsItsStudy) {
    EXPECT_FALSE(item("saveAsStudy")->isEnabled());
    EXPECT_FALSE(item("studySnapshots")->isEnabled());
    EXPECT_TRUE(item("importStudies")->isEnabled());
    EXPECT_TRUE(item("importLichessStudy")->isEnabled());

    open("[White \"Ann\"]\n[Black \"Lee\"]\n\n1. e4 e5 *\n");
    EXPECT_TRUE(item("saveAsStudy")->isEnabled());
    EXPECT_FALSE(item("studySnapshots")->isEnabled()) << "not a study";
    item("saveAsStudy")->trigger();
    // A reference to the store's own list, not a copy, so it follows each later change to the
    // store.
    const QList<StudyEntry>& entries = state.studiesStore().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().title, "Étude · Ann vs Lee");
    // The new study went into the store but the focus is still on the plain game, so there are no
    // snapshots to show.
    EXPECT_FALSE(item("studySnapshots")->isEnabled()) << "the copy is not opened";

    state.openStudy(entries.front());
    EXPECT_TRUE(item("studySnapshots")->isEnabled());
    item("studySnapshots")->trigger();
    EXPECT_EQ(state.studySnapshotsEntry(), entries.front());
    // The store no longer lists it: the item follows at once.
    state.studiesStore().setEntries({});
    EXPECT_FALSE(item("studySnapshots")->isEnabled());
}

TEST_F(FileMenuTest, CreatingAnExerciseCapturesTheFocusedPosition) {
    EXPECT_FALSE(item("createExercise")->isEnabled());
    GameSession* game = open("[White \"Anna K\"]\n[Black \"Lee\"]\n\n1. e4 e5 *\n");
    // One step forward, to the position after 1. e4, so the capture can be told from both the
    // start and the end of the game.
    game->document().goForward();
    ASSERT_TRUE(item("createExercise")->isEnabled());
    item("createExercise")->trigger();
    const QList<StudyEntry>& entries = state.exercisesStore().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().title, "Anna K – Lee");
    // The end of the position after 1. e4: the pawn stands on e4, its square on the second rank is
    // empty, and Black is to move.
    EXPECT_TRUE(read(entries.front().fileURL).contains("4P3/8/PPPP1PPP/RNBQKBNR b KQkq"));
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u) << "not opened";
    state.closeAllSessions();
    EXPECT_FALSE(item("createExercise")->isEnabled());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// A game of 70 moves whose analysis finds White erring at plies 11 and 41
// and Black at 20.
void analyse(GameSession& game) {
    // Marks are set by position in the main line, counted from 1. Odd plies are White's: ply 11 is
    // White's 6th move, 41 the 21st, and ply 20 is Black's 10th. In a game too short to reach
    // them, such as one of four plies, each move is simply good.
    AnalysisViewModel::Annotations annotations;
    QHash<QUuid, int> plies;
    const auto& main = game.document().mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        MoveAnnotation a;
        const int ply = int(i) + 1;
        a.classification = ply == 11   ? MoveClassification::blunder
                           : ply == 41 ? MoveClassification::mistake
                           : ply == 20 ? MoveClassification::inaccuracy
                                       : MoveClassification::good;
        annotations.insert(main[i]->id(), a);
        plies.insert(main[i]->id(), ply);
    }
    game.analysisVM().setPlyByID(plies);
    game.analysisVM().setAnnotations(annotations);
}

// Both knights go out and come back every four plies, so the moves stay legal for any length. The
// 140 plies are numbered on White's moves only: "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3" and so on. The
// players' names hold a slash and a colon for the file name check.
QString seventyMoves() {
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString pgn = QStringLiteral("[White \"Carlsen, Magnus\"]\n[Black \"A/B: C\"]\n\n");
    for (int i = 0; i < 140; ++i)
        pgn += (i % 2 == 0 ? QString::number(i / 2 + 1) + QStringLiteral(". ") : QString()) +
               QString::fromLatin1(cycle[i % 4]) + u' ';
    return pgn + u'*';
}

TEST_F(FileMenuTest, PdfOfTheGameWritesTheReportOrRaisesTheAlert) {
    // A fixed clock makes the date in the suggested name predictable. It is process-wide, so it is
    // reset once the name has been made.
    FileCommands::clock().install(
        [] { return QDateTime(QDate(2026, 5, 5), QTime(23, 30), QTimeZone::utc()); });
    GameSession* game = open(seventyMoves());
    EXPECT_FALSE(item("exportPDF")->isEnabled()) << "no analysis yet";
    analyse(*game);
    ASSERT_TRUE(item("exportPDF")->isEnabled());

    savePath = dir.filePath("report.pdf");
    item("exportPDF")->trigger();
    FileCommands::clock().reset();
    EXPECT_EQ(panelTitle, "Exporter le rapport PDF");
    EXPECT_EQ(suggested, "Carlsen,_Magnus_vs_A-B-_C_2026-05-05.pdf");
    // The report is read by an outside program, so the test also shows that the file is a
    // well-formed PDF.
    QProcess info;
    info.start("pdfinfo", {*savePath});
    ASSERT_TRUE(info.waitForFinished(60000)) << "pdfinfo (poppler-utils) is needed";
    // Overview, two list pages, White's two critical moves, Black's one.
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+5\n")));
    EXPECT_FALSE(state.ui().showError());

    // A write that fails keeps the old file and says so.
    {
        // Caps the size of written files below that of the report, so the second export to the
        // same path fails partway. The block lifts the limit before the checks run.
        test::FileSizeLimit full(4096);
        item("exportPDF")->trigger();
    }
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(state.ui().errorMessage(), QStringLiteral("PDFDocument.write retourna false"));
    // The wildcard and the hidden files would reveal a temporary file left beside the report by
    // the failed write.
    EXPECT_EQ(QDir(dir.path()).entryList({"report.pdf*"}, QDir::Files | QDir::Hidden),
              QStringList{"report.pdf"});
}

TEST_F(FileMenuTest, TheReportTakesTheTablesOpeningWhenTheAnalysisHasNone) {
    // A small tab-separated table in which the game passes through both lines: 1. e4 e5 matches
    // C20, and 2. Nf3 goes on to C40. The deeper match is the one expected.
    const auto eco = ECODatabase::parse("eco\tname\tpgn\nC20\tPartie du pion roi\t1. e4 e5\n"
                                        "C40\tPartie du cavalier roi\t1. e4 e5 2. Nf3\n");
    ASSERT_TRUE(eco);
    GameSession* game = open("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    analyse(*game);
    const std::optional<ECOEntry> fromTable = FileCommands::reportAnalysis(*game, &*eco).openingECO;
    ASSERT_TRUE(fromTable);
    EXPECT_EQ(fromTable->code, "C40");
    // Without a table, and with no opening from the analysis, the field stays empty.
    EXPECT_FALSE(FileCommands::reportAnalysis(*game, nullptr).openingECO);

    // C44 is not in the table, so finding it in the report proves that it came from the analysis.
    const ECOEntry analysed{QStringLiteral("C44"), QStringLiteral("Partie écossaise")};
    game->analysisVM().setOpeningECO(analysed);
    EXPECT_EQ(FileCommands::reportAnalysis(*game, &*eco).openingECO, analysed) << "the analysis's own stays";
}

TEST_F(FileMenuTest, ThePositionImageIsCopiedOrSavedFromTheBoardsSide) {
    EXPECT_FALSE(item("copyPositionImage")->isEnabled());
    EXPECT_FALSE(item("savePositionImage")->isEnabled());
    QStringList toasts;
    toastSink().install([&](const QString& message, ToastLevel level, const QString& icon, double seconds) {
        toasts << QStringLiteral("%1|%2|%3|%4").arg(int(level)).arg(icon).arg(seconds).arg(message);
    });
    GameSession* game = open("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 *\n");
    ASSERT_TRUE(item("copyPositionImage")->isEnabled());
    ASSERT_TRUE(item("savePositionImage")->isEnabled());
    // Taken once, as the test never moves in the game: each image below shows this position, from
    // one side or the other.
    const chess::Position position = game->document().currentPosition();

    item("copyPositionImage")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage expected = renderPositionImage(position, false, 96, PieceStyle::miravel);
    EXPECT_EQ(copied.size(), expected.size());
    // Two images in different pixel formats can compare unequal even when they look the same, and
    // the clipboard or a PNG file may change the format. Both are brought to one format first.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(toasts, QStringList{"0|doc.on.clipboard.fill|3|Image copiée dans le presse-papier"});

    // From Black's side once the board is flipped, under the day's name.
    game->gameVM().setBoardFlipped(true);
    FileCommands::clock().install(
        [] { return QDateTime(QDate(2026, 5, 5), QTime(23, 30), QTimeZone::utc()); });
    savePath = dir.filePath("position.png");
    item("savePositionImage")->trigger();
    FileCommands::clock().reset();
    EXPECT_EQ(panelTitle, "Enregistrer la position en image");
    EXPECT_EQ(suggested, "position-2026-05-05.png");
    const QImage saved(*savePath);
    const QImage flipped = renderPositionImage(position, true, 96, PieceStyle::miravel);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), flipped.convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(state.ui().showError());

    // A failed write keeps the old file whole and says why.
    const QByteArray before = [&] {
        QFile f(*savePath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Turning the board back makes the next image differ from the saved one, so a file that had
    // been replaced would show in the comparison of bytes.
    game->gameVM().setBoardFlipped(false);
    {
        // The limit makes the image write fail partway, and is lifted at the end of the block.
        test::FileSizeLimit full(4096);
        item("savePositionImage")->trigger();
    }
    EXPECT_TRUE(state.ui().showError());
    EXPECT_FALSE(state.ui().errorMessage().value_or(QString()).isEmpty());
    QFile again(*savePath);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    // No partial or temporary file may remain beside the image.
    EXPECT_EQ(QDir(dir.path()).entryList({"position.png*"}, QDir::Files | QDir::Hidden),
              QStringList{"position.png"});

    // A cancelled panel writes nothing.
    state.ui().setShowError(false);
    savePath.reset();
    item("savePositionImage")->trigger();
    EXPECT_FALSE(state.ui().showError());
    toastSink().reset();
}

} // namespace
} // namespace corvane
