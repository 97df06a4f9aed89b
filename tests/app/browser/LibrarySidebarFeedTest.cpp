/*
 * Drives a sidebar feed against a real library in a temporary directory and checks what the
 * sidebar then holds. The feed reads the application state and the browser's view model, works out
 * the counts and puts them into the sidebar's inputs, which the tests read back after changing the
 * library, the search or the result filter. The state is built inside an inner scope, after the
 * directory provider is installed and gone before it is reset.
 */
#include "app/browser/LibrarySidebarFeed.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/state/AppState.h"
#include "core/session/TrainingController.h"
#include "core/storage/AppDataDirectory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each call makes a game with a new id, so two calls never give the same game, but calls that
// leave the defaults share the same players and PGN text. A null folder puts the game at the root
// of the library.
LibraryGame gameIn(std::optional<QUuid> folder, const QString& white = QStringLiteral("Ana"),
                   const QString& pgn = QStringLiteral("1. e4 *\n")) {
    return LibraryGame(QUuid::createUuid(), folder, {}, white, "Bo", std::nullopt, std::nullopt, std::nullopt,
                       "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, pgn, QDateTime::currentDateTimeUtc(), std::nullopt);
}

TEST(LibrarySidebarFeed, CountsTheLibraryAndTrainsOnAFolder) {
    test::ScopedSettings scoped;
    test::TempDir dir;
    // Installed before the state is built, so that the library finds the temporary directory from
    // the start. The lambda keeps its own copy of the path.
    appDataDirectoryProvider().install([path = dir.path()] { return path; });
    {
        AppState state;
        GameLibrary& library = state.gameLibrary();
        const GameFolder openings = library.createFolder("Ouvertures");
        const GameFolder endings = library.createFolder("Finales");
        const LibraryGame loose = gameIn(std::nullopt);
        library.setGames({gameIn(openings.id()), gameIn(openings.id()), loose});

        BrowserSidebarView sidebar;
        AllGamesBrowserViewModel vm;
        LibrarySidebarFeed feed(state, vm, sidebar);
        // A copy of the inputs, so its counts stay as they were at this point. The checks after
        // the move must ask the sidebar again to see new values.
        const BrowserSidebarInputs in = sidebar.inputs();
        ASSERT_EQ(in.folders.size(), 2u);
        EXPECT_EQ(in.folders[0].name, "Ouvertures");
        EXPECT_EQ(in.folders[0].count, 2);
        EXPECT_EQ(in.folders[1].count, 0);
        EXPECT_EQ(in.rootCount, 1);
        EXPECT_FALSE(in.onDropGames) << "drops are the browser's";

        // Moving the one loose game takes the root from 1 to 0 and Finales from 0 to 1, with no
        // call to the feed in between.
        library.moveGames(QList<QUuid>{loose.id()}, endings.id());
        EXPECT_EQ(sidebar.inputs().folders[1].count, 1) << "the sidebar follows the library";
        EXPECT_EQ(sidebar.inputs().rootCount, 0);

        // "S'entraîner sur ces parties" drills the folder's games under its name.
        ASSERT_TRUE(in.onTrainFolder);
        ASSERT_TRUE(in.onTrainSmartFolder);
        in.onTrainFolder(openings.id());
        // The training session is waited for, not read straight after the call, and the focused
        // session may be null until then.
        ASSERT_TRUE(test::waitUntil([&] {
            const GameSession* session = state.sessionsStore().focusedSession();
            return session && session->training();
        }));
        EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Ouverture · Ouvertures");
        state.closeAllSessions();
        // Flushed while the state and the temporary directory are both still there.
        library.flush();
    }
    appDataDirectoryProvider().reset();
}

TEST(LibrarySidebarFeed, SavedViewsCountTheBrowsersListUnderItsFilters) {
    test::ScopedSettings scoped;
    test::TempDir dir;
    appDataDirectoryProvider().install([path = dir.path()] { return path; });
    {
        AppState state;
        GameLibrary& library = state.gameLibrary();
        // Two texts, two games: the same text would be listed once.
        library.setGames({gameIn(std::nullopt, QStringLiteral("Carla"), QStringLiteral("1. c4 *\n")),
                          gameIn(std::nullopt)});
        SmartFolderCriteria carla;
        // Written in lower case while both games say "Carla", so the count of 2 below also shows
        // that the match ignores case.
        carla.playerName = QStringLiteral("carla");
        const SmartFolder view = library.createSmartFolder(QStringLiteral("Carla"), carla);
        AllGamesBrowserViewModel vm;
        OnlineGame online;
        online.id = QStringLiteral("on1");
        online.white = QStringLiteral("Carla");
        online.black = QStringLiteral("Zoé");
        online.url = QUrl(QStringLiteral("https://lichess.org/on1"));
        online.pgn = QStringLiteral("1. d4 *");
        vm.setOnlineGames({{online, QStringLiteral("carla")}});

        BrowserSidebarView sidebar;
        int actionsSet = 0;
        // The callback lets the owner add its own actions to the inputs the feed prepares. Its
        // counter is declared before the feed because the lambda holds it by reference.
        LibrarySidebarFeed feed(state, vm, sidebar, [&](BrowserSidebarInputs& in) {
            ++actionsSet;
            in.onCreateFolder = [] {};
        });
        const auto savedCount = [&] { return sidebar.inputs().smartFolders.at(0).count; };
        EXPECT_EQ(savedCount(), 2) << "the online game counts for the saved view";
        // The root counts the two library games without a folder, Carla's and Ana's. The saved
        // view also gives 2, but from Carla's library game and the online one.
        EXPECT_EQ(sidebar.inputs().rootCount, 2) << "but not at the root";
        EXPECT_GT(actionsSet, 0);
        EXPECT_TRUE(sidebar.inputs().onCreateFolder);

        // Kept as a base, since the counter has already run for the first counts. The search and
        // the result filter then add one recount apiece, giving base + 2.
        const qint64 recounts = feed.smartFolderCounter().recounts();
        vm.setSearchText(QStringLiteral("zoé"));
        // Only the online game has Zoé as a player; the library's Carla game is against Bo, so the
        // count falls from 2 to 1.
        EXPECT_EQ(savedCount(), 1) << "the sidebar follows the search at once";
        vm.setShowOnlyResults({QStringLiteral("draw")});
        EXPECT_EQ(feed.smartFolderCounter().recounts(), recounts + 2);
        library.renameSmartFolder(view.id, QStringLiteral("Carla, toujours"));
        EXPECT_EQ(sidebar.inputs().smartFolders.at(0).name, QStringLiteral("Carla, toujours"));
        EXPECT_GT(feed.smartFolderCounter().recounts(), recounts + 2) << "a rename counts again";
        library.flush();
    }
    appDataDirectoryProvider().reset();
}

} // namespace
} // namespace corvane
