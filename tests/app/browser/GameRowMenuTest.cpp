/*
 * Tests the context menu of a row in the games list: which entries it offers, how many games they
 * count, and what they do to the library, the tags and the clipboard. The fixture sets up a view
 * over two library games and one online game. A test sets the selection first, then builds the
 * menu for a clicked row, since titles and counts depend on both. It compares the titles as a flat
 * list, or finds an action by its text and triggers it.
 */
#include "app/browser/GameRowMenu.h"

#include "app/browser/AllGamesBrowserView.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The name is written both to the record and to the game text, so the two agree.
LibraryGame libraryGame(const QString& white, const QString& moves, std::optional<QUrl> url = {}) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, white, "Bo", std::nullopt, std::nullopt,
                       std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::move(url), test::pgnGame(white, "Bo", "?", {}, moves),
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

// The menu's titles, submenus inside brackets, separators as "—".
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            out << "—";
        else if (action->menu())
            out << action->text() + " [" + titles(*action->menu()).join(", ") + "]";
        else
            out << action->text();
    }
    return out;
}

// Searches depth first and tests an action before its submenu. The first match wins, so
// "(Racine)", which can stand in two submenus, gives the one under "Déplacer vers". The text must
// match in full, count included: "Supprimer" does not find "Supprimer (2)".
QAction* find(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inside = find(*action->menu(), text))
                return inside;
    }
    return nullptr;
}

// Member order matters: the state holds pointers to the toasts and the tags, and the view is built
// on the state. Members are destroyed in reverse, so the view goes before what it uses.
class GameRowMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tags = &tags});
        view = std::make_unique<AllGamesBrowserView>(state, [] {});
        // Replaces the placeholder games set at the declaration, so that the library and the tests
        // share the same ids.
        a = libraryGame("A", "1. e4 e5 *", QUrl("https://lichess.org/aaaa"));
        b = libraryGame("B", "1. d4 *");
        state.gameLibrary().addGames({a, b});
        online.id = "o1";
        online.white = "Cyr";
        online.black = "Dan";
        online.result = "*";
        online.url = QUrl("https://lichess.org/o1");
        online.pgn = test::pgnGame("Cyr", "Dan", "?", {}, "1. c4 *");
        // Online games are held by the view's model and not by the library, so they are counted
        // apart after a deletion.
        view->vm().setOnlineGames({{online, "cyr"}});
    }
    std::unique_ptr<QMenu> menuFor(const UnifiedGameItem& item) {
        // The menu comes back as a bare pointer; taking it here frees it at the end of the test,
        // before the fixture's view.
        return std::unique_ptr<QMenu>(gameRowMenu(*view, state, item));
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    ToastCenter toasts;
    TagsStore tags{dir.path()};
    AppState state;
    std::unique_ptr<AllGamesBrowserView> view;
    LibraryGame a = libraryGame("A", "*");
    LibraryGame b = libraryGame("B", "*");
    OnlineGame online;
};

// Three rows are selected, two from the library and one online. Analysis and export count all
// three, deletion counts the two it can remove, and the entry that files games appears because of
// the online one.
TEST_F(GameRowMenuTest, ASelectionOfThreeCountsEachKind) {
    state.gameLibrary().createFolder("Tactique");
    const UnifiedGameItem first = UnifiedGameItem::local(a);
    view->setSelectedIDs(
        {first.id(), UnifiedGameItem::local(b).id(), UnifiedGameItem::online(online, "cyr").id()});

    const auto menu = menuFor(first);

    EXPECT_EQ(titles(*menu),
              (QStringList{"Analyser (3)", "Forcer la réanalyse (3)", "Exporter PDF combiné (3)", "—",
                           "Déplacer vers [(Racine), —, Tactique]", "Tags []", "—", "Supprimer (2)", "—",
                           "Ajouter à Mes parties [(Racine), Tactique]"}));
    EXPECT_FALSE(find(*menu, "Tags")->isEnabled()) << "no tag: disabled";

    // Deleting from the menu does not ask; the online game stays listed.
    find(*menu, "Supprimer (2)")->trigger();
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());
    EXPECT_EQ(view->vm().onlineGames().size(), 1);
}

// A click on a row outside the selection concerns that row alone, while a click on a selected row
// concerns the whole selection. The game called A is outside; the online game is one of the two
// selected.
TEST_F(GameRowMenuTest, ARowOutsideTheSelectionActsAlone) {
    view->setSelectedIDs({UnifiedGameItem::local(b).id(), UnifiedGameItem::online(online, "cyr").id()});

    const auto local = menuFor(UnifiedGameItem::local(a));
    EXPECT_EQ(titles(*local),
              (QStringList{"Ouvrir", "Analyser", "Forcer la réanalyse", "Exporter le rapport PDF",
                           "Copier l'URL", "—", "Déplacer vers [(Racine)]", "Tags []", "—", "Supprimer"}));
    EXPECT_FALSE(find(*local, "(Racine)")->isEnabled()) << "already at the root";

    // One of the two rows is a library game, so the deletion carries no number: a count is written
    // from two games on.
    const auto remote = menuFor(UnifiedGameItem::online(online, "cyr"));
    EXPECT_EQ(titles(*remote),
              (QStringList{"Analyser (2)", "Forcer la réanalyse (2)", "Exporter PDF combiné (2)", "—",
                           "Déplacer vers [(Racine)]", "Tags []", "—", "Supprimer", "—",
                           "Ajouter à Mes parties [(Racine)]"}))
        << "one of two selected rows: the selection";

    const auto bare = menuFor(UnifiedGameItem::local(state.gameLibrary().games()[1]));
    EXPECT_EQ(find(*bare, "Copier l'URL"), nullptr) << "no address, nothing to copy";

    // Puts a known text there first, so the check cannot pass on what the clipboard already held.
    QApplication::clipboard()->setText("ancien");
    find(*local, "Copier l'URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://lichess.org/aaaa");
}

TEST_F(GameRowMenuTest, MovingAndTaggingTheLibraryGames) {
    const GameFolder folder = state.gameLibrary().createFolder("Finales");
    const Tag all = tags.createTag("Tous", std::nullopt);
    const Tag some = tags.createTag("Certains", std::nullopt);
    tags.createTag("Aucun", std::nullopt);
    state.gameLibrary().addTag(all.id, a.id());
    state.gameLibrary().addTag(all.id, b.id());
    state.gameLibrary().addTag(some.id, a.id());
    // The members a and b are copies made before the tagging, so the items are built from the
    // games as the library has them now.
    const QList<LibraryGame> games = state.gameLibrary().games();
    const UnifiedGameItem first = UnifiedGameItem::local(games[0]);
    view->setSelectedIDs({first.id(), UnifiedGameItem::local(games[1]).id()});

    auto menu = menuFor(first);
    QAction* allAction = find(*menu, "Tous");
    QAction* someAction = find(*menu, "Certains");
    EXPECT_FALSE(allAction->icon().isNull()) << "on every game: a check";
    EXPECT_FALSE(someAction->icon().isNull()) << "on some: a dash";
    EXPECT_TRUE(find(*menu, "Aucun")->icon().isNull());

    // A tag toggles for the selection as a whole. One that every game has is taken off all of
    // them; one that only some have is completed, here by adding it to the second game.
    allAction->trigger();
    someAction->trigger();
    for (const LibraryGame& game : state.gameLibrary().games()) {
        EXPECT_FALSE(game.tagIDs.contains(all.id)) << "removed from all";
        EXPECT_TRUE(game.tagIDs.contains(some.id)) << "added to all";
    }

    find(*menu, "Finales")->trigger();
    for (const LibraryGame& game : state.gameLibrary().games())
        EXPECT_EQ(game.folderID, folder.id());
    EXPECT_EQ(view->vm().onlineGames().size(), 1);
}

} // namespace
} // namespace corvane
