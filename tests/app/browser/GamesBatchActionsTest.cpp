/*
 * Tests what can be done to several selected games at once: filing online games, tagging,
 * deleting, queueing for analysis, exporting and opening, and the action bar that offers these.
 * Library games live in the app state and online games in the view's model; a selection is a set
 * of item ids that may mix both, and each action takes the kinds it accepts. The fixture's queue
 * has an engine that runs nothing, so queued games stay there to be counted. Outcomes are read
 * from the library, the current toast, the app state or an exported file.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GameRowMenu.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using test::pgnGame;

// The name also goes into the game text, so a test can look for it in an exported file.
LibraryGame libraryGame(const QString& white, const QString& moves = QStringLiteral("1. e4 e5 *")) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, white, "Bo", std::nullopt, std::nullopt,
                       std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, pgnGame(white, "Bo", "?", {}, moves),
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

// The address is built from the id on the same host whatever the platform, so tests can predict
// it. Without an address, the id is what remains to identify the game.
OnlineGame onlineGame(const QString& id, OnlinePlatform platform, bool withURL = true) {
    OnlineGame game;
    game.id = id;
    game.platform = platform;
    game.white = "Cyr";
    game.black = "Dan";
    game.whiteElo = 1500;
    game.result = "1-0";
    // A fixed time in UTC keeps the comparison of dates independent of the machine's time zone.
    game.endDate = QDateTime(QDate(2024, 3, 2), QTime(10, 0), QTimeZone::utc());
    if (withURL)
        game.url = QUrl("https://lichess.org/" + id);
    game.pgn = pgnGame("Cyr", "Dan", "?", {}, "1. d4 d5 2. c4 *");
    return game;
}

// The state keeps pointers to the queue, the toasts and the tags, and the view is built on the
// state. They are declared in that order so that destruction, which runs backwards, removes the
// view first and those three after the state.
class GamesBatchActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The start hook drops the function it is given, so no analysis begins and pending() keeps
        // what a test has queued.
        queue.setEngine({.makeCoordinator = {}, .start = [](std::function<void()>) {}});
        state.setServices(
            {.settings = &Settings::shared(), .batchQueue = &queue, .toasts = &toasts, .tags = &tags});
        view = std::make_unique<AllGamesBrowserView>(state, [] {});
    }
    // Returns a copy of the message, or nothing when no toast is up, so a test can check that an
    // action stayed silent.
    std::optional<QString> toast() const {
        return toasts.current() ? std::optional(toasts.current()->message) : std::nullopt;
    }
    void setOnline(const QList<OnlineGame>& games) {
        QList<OnlineGameEntry> entries;
        for (const OnlineGame& game : games)
            entries.push_back({game, "cyr"});
        view->vm().setOnlineGames(entries);
    }
    void select(const QList<QString>& ids) { view->setSelectedIDs(QSet<QString>(ids.cbegin(), ids.cend())); }
    // The bar's buttons and menus by their titles, in order.
    QStringList barTitles(QWidget* bar) {
        QStringList titles;
        // QAbstractButton is the common base of push buttons and tool buttons, so buttons that
        // open a menu, such as "Tags", are listed too.
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
            titles << button->text();
        return titles;
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    // The games a test files stay out of the next test's library.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    ToastCenter toasts;
    BatchAnalysisQueue queue;
    TagsStore tags{dir.path()};
    AppState state;
    std::unique_ptr<AllGamesBrowserView> view;
};

TEST_F(GamesBatchActionsTest, TheBarOffersWhatTheSelectionAccepts) {
    const LibraryGame mine = libraryGame("Ana");
    state.gameLibrary().addGames({mine});
    const OnlineGame game = onlineGame("abc", OnlinePlatform::lichess);
    setOnline({game});
    const QString local = UnifiedGameItem::local(mine).id();
    const QString online = UnifiedGameItem::online(game, "cyr").id();

    // One selection, the titles the bar must show for it in order, and whether "Ouvrir" can be
    // used.
    struct Case {
        const char* name;
        QList<QString> ids;
        QStringList titles;
        bool openEnabled;
    };
    // Opening needs a single game. The last case has two real games and an id that matches
    // nothing, and there the button is shown but disabled.
    const Case cases[] = {
        {"online only", {online}, {"Ouvrir", "Ajouter à Mes parties", "Exporter PDF combiné"}, true},
        {"library only",
         {local},
         {"Ouvrir", "Exporter PDF combiné", "Exporter PGN…", "Créer un paquet…", "Tags", "Supprimer"},
         true},
        {"mixed, with a stale id",
         {local, online, "pgn:0"},
         {"Ouvrir", "Ajouter à Mes parties", "Exporter PDF combiné", "Exporter PGN…", "Créer un paquet…",
          "Tags", "Supprimer"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.ids);
        // An id without a game is passed over: three ids give two items.
        EXPECT_EQ(view->selectedItems().size(), c.ids.size() - (c.ids.contains("pgn:0") ? 1 : 0));
        // The bar is built from the selection at the time of the call, so each case asks for a new
        // one and frees it.
        std::unique_ptr<QWidget> bar(view->batchActions());
        EXPECT_EQ(barTitles(bar.get()), c.titles);
        auto* open = bar->findChild<QPushButton*>("corvane.batchActions.open");
        EXPECT_EQ(open->isEnabled(), c.openEnabled);
        // No renderer installed: the combined report is shown, disabled.
        EXPECT_FALSE(bar->findChild<QPushButton*>("corvane.batchActions.exportPDF")->isEnabled());
    }
}

// Two games must stay out of the pack: a library game that is not selected, and an online game
// that is.
TEST_F(GamesBatchActionsTest, ThePackButtonGathersTheSelectedLibraryGamesOnly) {
    const LibraryGame mine = libraryGame("Ana");
    state.gameLibrary().addGames({mine, libraryGame("Eve")});
    const OnlineGame game = onlineGame("abc", OnlinePlatform::lichess);
    setOnline({game});
    select({UnifiedGameItem::local(mine).id(), UnifiedGameItem::online(game, "cyr").id()});
    std::unique_ptr<QWidget> bar(view->batchActions());
    auto* pack = bar->findChild<QPushButton*>("corvane.batchActions.pack");
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack->isEnabled());
    pack->click();
    // The request may come after the click has returned, so it is waited for and not read at once.
    ASSERT_TRUE(test::waitUntil([&] { return state.ui().packExportRequest().has_value(); }));
    const PackExportRequest& request = *state.ui().packExportRequest();
    ASSERT_EQ(request.drafts.size(), 1);
    EXPECT_EQ(request.drafts[0].title, "Ana — Bo");
    EXPECT_EQ(request.drafts[0].pgn, mine.pgn);
    EXPECT_EQ(request.summary, (PackExportSummary{0, 0, 1}));
    EXPECT_EQ(request.suggestedName, "");
    state.ui().setPackExportRequest(std::nullopt);
}

// The shell's bar follows the library: after games are added, or deleted
// from elsewhere, its buttons offer and act on the selection as it is now.
TEST_F(GamesBatchActionsTest, TheBarFollowsTheLibraryUnderAnUnchangedSelection) {
    GameLibrary& library = state.gameLibrary();
    library.addGames(
        {libraryGame("Ana", "1. e4 *"), libraryGame("Bea", "1. d4 *"), libraryGame("Cid", "1. c4 *")});
    const OnlineGame game = onlineGame("abc", OnlinePlatform::lichess);
    setOnline({game});
    // The online id is taken now, before the game gets a library copy, and the same list is used
    // again after the deletion.
    QList<QString> ids{UnifiedGameItem::online(game, "cyr").id()};
    for (const LibraryGame& mine : library.games())
        ids << UnifiedGameItem::local(mine).id();
    select(ids);
    // Looks the bar up at each call, because the view replaces it when what it offers changes and
    // a kept pointer would then refer to a deleted widget.
    const auto bar = [this] { return view->findChild<QWidget*>("corvane.batchActions"); };
    ASSERT_TRUE(bar());
    EXPECT_TRUE(barTitles(bar()).contains("Ajouter à Mes parties"));

    auto* add = bar()->findChild<QToolButton*>("corvane.batchActions.addToMyGames");
    ASSERT_TRUE(add);
    // The menu is never opened on screen, so the signal that precedes opening is sent by hand to
    // let it be filled.
    emit add->menu()->aboutToShow();
    add->menu()->actions().first()->trigger();
    ASSERT_EQ(library.games().size(), 4);
    // The online game now has a copy in the library, so the selection amounts to four library
    // games. Nothing is left to add, and that button goes away.
    EXPECT_EQ(view->selectedIDs().size(), 4);
    EXPECT_EQ(barTitles(bar()), (QStringList{"Ouvrir", "Exporter PDF combiné", "Exporter PGN…",
                                             "Créer un paquet…", "Tags", "Supprimer"}));
    EXPECT_EQ(view->findChild<QLabel*>("corvane.batchActionsBar.count")->text(), "4 sélectionnées");

    // The row menu deletes one of them at once; the bar's export writes the three left.
    const UnifiedGameItem deleted = UnifiedGameItem::local(library.games().first());
    // Narrows the selection to one row, so that the menu's last action, the deletion, removes this
    // game and no other.
    view->setSelectedIDs({deleted.id()});
    std::unique_ptr<QMenu>(gameRowMenu(*view, state, deleted))->actions().last()->trigger();
    // The same four ids as before. The deleted game's id now matches nothing and the online one
    // stands for its library copy, which leaves three games to export.
    select(ids);
    ASSERT_EQ(library.games().size(), 3);
    const QString path = dir.filePath("export.pgn");
    // Stands in for the save dialog and answers with a fixed path, so the click can write the file
    // without a user.
    state.panels().save = [&](const QString&, const QString&, const QString&) { return path; };
    bar()->findChild<QPushButton*>("corvane.batchActions.exportPGN")->click();
    const QString written = test::readTextFile(path);
    // The Event tag occurs once per exported game, so counting it counts the games.
    EXPECT_EQ(written.count("[Event "), 3) << written.toStdString();
    EXPECT_FALSE(written.contains(deleted.libraryGame()->white)) << written.toStdString();
    EXPECT_EQ(view->findChild<QLabel*>("corvane.batchActionsBar.count")->text(), "3 sélectionnées");
}

// Tagging from the bar's own menu changes the library but not what the bar
// offers: the button under the open menu stays.
TEST_F(GamesBatchActionsTest, ALibraryChangeThatKeepsTheSelectionsKindsKeepsTheBar) {
    GameLibrary& library = state.gameLibrary();
    const Tag openings = tags.createTag("Ouvertures", std::nullopt);
    const LibraryGame ana = libraryGame("Ana", "1. e4 *");
    const LibraryGame bea = libraryGame("Bea", "1. d4 *");
    library.addGames({ana, bea});
    select({UnifiedGameItem::local(ana).id(), UnifiedGameItem::local(bea).id()});
    // A QPointer turns null when its object is deleted, so it can tell whether the button survived
    // without touching freed memory.
    const QPointer<QToolButton> tagsButton = view->findChild<QToolButton*>("corvane.batchActions.tags");
    ASSERT_TRUE(tagsButton);

    emit tagsButton->menu()->aboutToShow();
    tagsButton->menu()->actions().first()->trigger();
    // A second change to the library, this time by a game that is not selected; it must leave the
    // bar alone as well.
    library.addGames({libraryGame("Cid", "1. c4 *")});
    ASSERT_EQ(std::count_if(library.games().cbegin(), library.games().cend(),
                            [&](const LibraryGame& game) { return game.tagIDs.contains(openings.id); }),
              2);
    // Widgets given up with deleteLater stay alive until this event is handled. Forcing it here
    // makes a replaced button really disappear, so the next check cannot pass on one that was
    // merely waiting for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tagsButton);
    EXPECT_EQ(view->findChild<QToolButton*>("corvane.batchActions.tags"), tagsButton.data());

    // One game fewer: the count changes, so does the bar.
    library.removeGames({ana.id()});
    EXPECT_EQ(view->findChild<QLabel*>("corvane.batchActionsBar.count")->text(), "1 sélectionnée");
    EXPECT_NE(view->findChild<QToolButton*>("corvane.batchActions.tags"), tagsButton.data());
}

// Games moved out of the folder shown stay selected: the count, "Analyser"
// and the row menu all act on the same games.
TEST_F(GamesBatchActionsTest, GamesMovedOutOfTheFolderStaySelected) {
    GameLibrary& library = state.gameLibrary();
    const GameFolder here = library.createFolder("Ici");
    const GameFolder there = library.createFolder("Ailleurs");
    QList<LibraryGame> games;
    for (const char* name : {"A1", "A2", "A3", "A4", "A5"}) {
        // All five games have the same moves; the name, written as a comment in the text, makes
        // each text different.
        LibraryGame game = libraryGame(name, QString("1. e4 e5 2. Nf3 {%1} *").arg(name));
        game.folderID = here.id();
        games << game;
    }
    library.addGames(games);
    // The view is limited to this folder, so a game that is moved elsewhere loses its row while
    // its id stays selected.
    view->setPlace(BrowserPlace::folder(here.id()));
    QList<QString> ids;
    for (const LibraryGame& game : games)
        ids << UnifiedGameItem::local(game).id();
    select(ids);
    // Three of the five games remain in the folder shown, yet every count below has to stay at
    // five.
    library.moveGames(QList<QUuid>{games[0].id(), games[1].id()}, there.id());

    EXPECT_EQ(view->selectedItems().size(), 5);
    EXPECT_EQ(view->findChild<QLabel*>("corvane.batchActionsBar.count")->text(), "5 sélectionnées");
    EXPECT_EQ(view->findChild<QPushButton*>("corvane.browser.analyzeSelection")->text(), "Analyser (5)");
    // The clicked game did not move and is part of the selection, so the menu speaks for all five,
    // including the two no longer listed.
    const auto menu = std::unique_ptr<QMenu>(gameRowMenu(*view, state, UnifiedGameItem::local(games[4])));
    EXPECT_EQ(menu->actions().first()->text(), "Analyser (5)");
}

// Covers the menu that files online games, the fields carried over to the library record, a second
// attempt with the same games, and filing into a folder.
TEST_F(GamesBatchActionsTest, AddingOnlineGamesToTheLibrary) {
    const OnlineGame lichess = onlineGame("l1", OnlinePlatform::lichess);
    const OnlineGame chesscom = onlineGame("c1", OnlinePlatform::chesscom);
    const QList<UnifiedGameItem> items{UnifiedGameItem::online(lichess, "cyr"),
                                       UnifiedGameItem::online(chesscom, "cyr")};
    GameLibrary& library = state.gameLibrary();

    QMenu menu;
    view->addToMyGamesMenu(items, menu);
    ASSERT_EQ(menu.actions().size(), 1) << "no folder: the root alone";
    EXPECT_EQ(menu.actions()[0]->text(), "📁 Racine (sans dossier)");

    menu.actions()[0]->trigger();
    EXPECT_EQ(toast(), "2 parties ajoutées à Mes parties");
    ASSERT_EQ(library.games().size(), 2);
    const LibraryGame& first = library.games()[0];
    EXPECT_EQ(first.platform, "Lichess");
    EXPECT_EQ(library.games()[1].platform, "Chess.com");
    // The record takes its date from the end of the online game, not from the moment it was added.
    EXPECT_EQ(first.date, lichess.endDate);
    EXPECT_EQ(first.url, lichess.url);
    EXPECT_EQ(first.whiteElo, 1500);
    EXPECT_TRUE(first.tagIDs.isEmpty());
    EXPECT_FALSE(first.folderID);

    // The same two items again: both are recognised as already held, and the toast says so instead
    // of announcing zero additions.
    view->addToMyGames(items, std::nullopt);
    EXPECT_EQ(toast(), "Ces parties sont déjà dans Mes parties");

    const GameFolder tactics = library.createFolder("Tactique");
    // A separate menu is filled because the first one was built before the folder existed.
    QMenu withFolders;
    view->addToMyGamesMenu(items, withFolders);
    QStringList titles;
    // A separator that has a text is a section heading. It is marked with § here to tell it from a
    // plain line.
    for (QAction* action : withFolders.actions())
        titles << (action->isSeparator() ? (action->text().isEmpty() ? "—" : "§" + action->text())
                                         : action->text());
    EXPECT_EQ(titles, (QStringList{"📁 Racine (sans dossier)", "—", "§Dans un dossier", "Tactique"}));
    // A single game gives the singular wording, and the toast names the folder instead of "Mes
    // parties".
    view->addToMyGames({UnifiedGameItem::online(onlineGame("l2", OnlinePlatform::lichess), "cyr")},
                       tactics.id());
    EXPECT_EQ(toast(), "1 partie ajoutée à Tactique");
    EXPECT_EQ(library.games().last().folderID, tactics.id());
}

// The number in the toast is that of the library games concerned, not of the games really changed,
// and online games are left out of it.
TEST_F(GamesBatchActionsTest, TaggingCountsEveryLibraryGame) {
    QMenu empty;
    // With no tag defined, the menu is not left empty: it gets one disabled line that says what to
    // do.
    view->tagsMenu({}, empty);
    ASSERT_EQ(empty.actions().size(), 1);
    EXPECT_EQ(empty.actions()[0]->text(), "Aucun tag — créez-en un dans la sidebar");
    EXPECT_FALSE(empty.actions()[0]->isEnabled());
    EXPECT_TRUE(empty.actions()[0]->font().italic());

    const Tag openings = tags.createTag("Ouvertures", std::nullopt);
    QList<LibraryGame> games{libraryGame("A"), libraryGame("B", "1. d4 *"), libraryGame("C", "1. c4 *")};
    // One game has the tag beforehand. The tag is then on some games only, so choosing it adds it
    // to the rest, and the toast still counts 3: four items less the online one.
    games[0].tagIDs.insert(openings.id);
    state.gameLibrary().addGames(games);
    QList<UnifiedGameItem> items;
    for (const LibraryGame& game : state.gameLibrary().games())
        items.push_back(UnifiedGameItem::local(game));
    items.push_back(UnifiedGameItem::online(onlineGame("x", OnlinePlatform::lichess), "cyr"));

    QMenu menu;
    view->tagsMenu(items, menu);
    ASSERT_EQ(menu.actions().size(), 1);
    menu.actions()[0]->trigger();
    EXPECT_EQ(toast(), "Tag « Ouvertures » ajouté à 3 parties");
    for (const LibraryGame& game : state.gameLibrary().games())
        EXPECT_TRUE(game.tagIDs.contains(openings.id));

    // Takes down the previous toast, otherwise its presence would hide whether the next call
    // raised one.
    toasts.dismiss();
    view->addTagToItems(openings.id, {items.last()});
    EXPECT_EQ(toast(), std::nullopt) << "online games only: no toast";
}

// Runs the same deletion twice, first cancelled and then confirmed.
TEST_F(GamesBatchActionsTest, DeletingAsksThenRemovesOnlyLibraryGames) {
    const LibraryGame a = libraryGame("A");
    const LibraryGame b = libraryGame("B", "1. d4 *");
    state.gameLibrary().addGames({a, b});
    const OnlineGame game = onlineGame("o", OnlinePlatform::lichess);
    setOnline({game});
    const QList<UnifiedGameItem> items{UnifiedGameItem::local(a), UnifiedGameItem::local(b),
                                       UnifiedGameItem::online(game, "cyr")};
    select({items[0].id(), items[1].id(), items[2].id()});

    // The order matters: cancelling has to leave both games and the selection intact, as the
    // second round starts from them.
    for (const QString& answer : {QStringLiteral("Annuler"), QStringLiteral("Supprimer")}) {
        SCOPED_TRACE(answer.toStdString());
        view->deleteItems(items);
        // deleteItems only raises the question; the games go once the button is clicked.
        QMessageBox* alert = view->deletionAlert();
        ASSERT_TRUE(alert);
        // Three items were passed, but the question counts the two library games.
        EXPECT_EQ(alert->text(), "Supprimer 2 parties ?");
        EXPECT_EQ(alert->informativeText(), "Cette action est irréversible.");
        QStringList buttons;
        for (QAbstractButton* button : alert->buttons())
            buttons << button->text();
        EXPECT_TRUE(buttons.contains("Supprimer") && buttons.contains("Annuler"));
        // The button is found by its text, because the order of a message box's buttons depends on
        // the platform's style.
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer) {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        ASSERT_TRUE(test::waitUntil([&] { return !alert->isVisible(); }));
        if (answer == u"Annuler") {
            EXPECT_EQ(state.gameLibrary().games().size(), 2);
            EXPECT_EQ(view->selectedIDs().size(), 3);
        }
    }
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());
    // The online game's id leaves the selection as well, although its row stays in the list.
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    EXPECT_EQ(view->vm().onlineGames().size(), 1) << "online rows stay";
}

// Goes from an empty request to one where nothing parses, then to a mixed one, and looks at the
// toast, the selection and the queue after these.
TEST_F(GamesBatchActionsTest, AnalysisQueuesWhatParses) {
    const LibraryGame local = libraryGame("A");
    LibraryGame unreadable = libraryGame("X");
    // This text is no game, so of the three items two can be queued.
    unreadable.pgn = "xyz";
    const QList<UnifiedGameItem> items{
        UnifiedGameItem::local(local),
        UnifiedGameItem::online(onlineGame("u", OnlinePlatform::lichess), "cyr"),
        UnifiedGameItem::local(unreadable)};

    // An empty list does nothing, not even a toast.
    view->enqueueAnalysis({}, false);
    EXPECT_EQ(toast(), std::nullopt);

    // The selected game is not the one queued next, so the selection can be seen to survive the
    // failure.
    select({items[0].id()});
    view->enqueueAnalysis({items[2]}, false);
    EXPECT_EQ(toast(), "Aucune partie parsable parmi la sélection");
    EXPECT_EQ(view->selectedIDs().size(), 1) << "a failure keeps the selection";

    view->enqueueAnalysis(items, false);
    EXPECT_EQ(toast(), "2 parties ajoutées à la file d'analyse");
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    ASSERT_EQ(queue.pending().size(), 2u);
    // A library game is known to the queue by its UUID in capitals without braces, an online game
    // by its address.
    EXPECT_EQ(queue.pending()[0]->sourceIdentifier(), local.id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(queue.pending()[1]->sourceIdentifier(), "https://lichess.org/u");

    // Both games are still pending from the call before, and the forced request counts them again
    // all the same.
    view->enqueueAnalysis(items, true);
    EXPECT_EQ(toast(), "2 parties en ré-analyse forcée");
}

// Opens three online games in turn: one with an address, one without, and one that cannot be read.
// Sessions are closed in between, so focusedSession() speaks for the latest game.
TEST_F(GamesBatchActionsTest, OpeningAnOnlineGame) {
    const OnlineGame withURL = onlineGame("w1", OnlinePlatform::lichess);
    view->openItem(UnifiedGameItem::online(withURL, "cyr"));
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    const GameDocument& document = state.sessionsStore().focusedSession()->document();
    EXPECT_EQ(document.viewerUsername(), "cyr");
    EXPECT_EQ(document.sourceIdentifier(), "https://lichess.org/w1");
    // The address serves twice, as the document's source identifier and as its site tag.
    EXPECT_EQ(document.tags().site, "https://lichess.org/w1");
    const auto recents = RecentFilesManager::loadOnlineRecents();
    ASSERT_FALSE(recents.empty());
    EXPECT_EQ(recents.front().url, "https://lichess.org/w1");
    EXPECT_EQ(recents.front().platform, "lichess");
    EXPECT_TRUE(state.gameLibrary().games().isEmpty()) << "opening adds nothing to the library";
    state.closeAllSessions();

    // Without an address the game's id becomes the source identifier, and the list of recent games
    // does not grow.
    const OnlineGame bare = onlineGame("b1", OnlinePlatform::chesscom, false);
    view->openItem(UnifiedGameItem::online(bare, "cyr"));
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().sourceIdentifier(), "b1");
    EXPECT_NE(state.sessionsStore().focusedSession()->document().tags().site, "https://lichess.org/b1");
    EXPECT_EQ(RecentFilesManager::loadOnlineRecents().size(), recents.size());
    state.closeAllSessions();

    OnlineGame broken = onlineGame("z", OnlinePlatform::lichess);
    broken.pgn = "xyz";
    view->openItem(UnifiedGameItem::online(broken, "cyr"));
    ASSERT_TRUE(toast());
    EXPECT_TRUE(toast()->startsWith("Impossible d'ouvrir : "));
    // The failure leaves no half-opened session behind, only the toast.
    EXPECT_FALSE(state.sessionsStore().focusedSession());
}

TEST_F(GamesBatchActionsTest, DropsActOnlyOnGamesTheLibraryHoldsOrGets) {
    const LibraryGame held = libraryGame("A");
    state.gameLibrary().addGames({held});
    const OnlineGame copied = onlineGame("c", OnlinePlatform::lichess);
    // Files a copy of the online game outside any folder, so that the later call has to recognise
    // it and not import it again.
    state.gameLibrary().addGames({AllGamesBrowserView::makeLibraryGame(copied, std::nullopt)});
    // A newly added game goes to the end of the library's list, which is how its id is found here
    // and further down.
    const QUuid copy = state.gameLibrary().games().last().id();
    const OnlineGame fresh = onlineGame("f", OnlinePlatform::chesscom);
    setOnline({copied, fresh});
    const GameFolder folder = state.gameLibrary().createFolder("Tactique");

    // Library ids and online ids are passed separately. The held game and the existing copy are
    // found, "f" is imported, and the random UUID and "gone" match nothing: three ids come back,
    // with one import.
    const auto ensured =
        view->ensureLibraryGames({held.id(), QUuid::createUuid()}, {"c", "f", "gone"}, folder.id());

    EXPECT_EQ(ensured.importedCount, 1);
    ASSERT_EQ(ensured.ids.size(), 3) << "the stale library id and the unknown online id are dropped";
    EXPECT_TRUE(ensured.ids.contains(held.id()));
    EXPECT_TRUE(ensured.ids.contains(copy));
    const LibraryGame added = state.gameLibrary().games().last();
    EXPECT_TRUE(ensured.ids.contains(added.id()));
    EXPECT_EQ(added.url, fresh.url);
    EXPECT_EQ(added.folderID, folder.id());
    EXPECT_FALSE(state.gameLibrary().game(copy)->folderID) << "a copy already held stays where it is";
}

} // namespace
} // namespace corvane
