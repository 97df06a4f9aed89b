#include "app/browser/LibrarySidebarFeed.h"
#include "app/browser/BrowserSidebarView.h"
#include "app/state/AppState.h"
#include "core/session/TrainingController.h"
#include "core/storage/AppDataDirectory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

LibraryGame gameIn(std::optional<QUuid> folder) {
    return LibraryGame(QUuid::createUuid(), folder, {}, "Ana", "Bo", std::nullopt, std::nullopt, std::nullopt,
                       "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, "1. e4 *\n", QDateTime::currentDateTimeUtc(),
                       std::nullopt);
}

TEST(LibrarySidebarFeed, CountsTheLibraryAndFilesDroppedGames) {
    test::ScopedSettings scoped;
    test::TempDir dir;
    appDataDirectoryProvider().install([path = dir.path()] { return path; });
    {
        AppState state;
        GameLibrary& library = state.gameLibrary();
        const GameFolder openings = library.createFolder("Ouvertures");
        const GameFolder endings = library.createFolder("Finales");
        const LibraryGame loose = gameIn(std::nullopt);
        library.setGames({gameIn(openings.id()), gameIn(openings.id()), loose});

        BrowserSidebarView sidebar;
        LibrarySidebarFeed feed(state, sidebar);
        const BrowserSidebarInputs in = sidebar.inputs();
        ASSERT_EQ(in.folders.size(), 2u);
        EXPECT_EQ(in.folders[0].name, "Ouvertures");
        EXPECT_EQ(in.folders[0].count, 2);
        EXPECT_EQ(in.folders[1].count, 0);
        EXPECT_EQ(in.rootCount, 1);
        ASSERT_TRUE(in.onDropGames);

        // An unknown id is only looked up; the loose game moves into the folder.
        in.onDropGames(LibraryGameDragPayload{{QUuid::createUuid(), loose.id()}, {"q1"}}, endings.id());
        EXPECT_EQ(library.game(loose.id())->folderID, endings.id());
        EXPECT_EQ(sidebar.inputs().folders[1].count, 1) << "the sidebar follows the library";
        EXPECT_EQ(sidebar.inputs().rootCount, 0);
        const auto drop = sidebar.inputs().onDropGames;
        drop(LibraryGameDragPayload{{loose.id()}, {}}, std::nullopt);
        EXPECT_FALSE(library.game(loose.id())->folderID);

        // "S'entraîner sur ces parties" drills the folder's games under its name.
        ASSERT_TRUE(in.onTrainFolder);
        ASSERT_TRUE(in.onTrainSmartFolder);
        in.onTrainFolder(openings.id());
        ASSERT_TRUE(test::waitUntil([&] {
            const GameSession* session = state.sessionsStore().focusedSession();
            return session && session->training();
        }));
        EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Ouverture · Ouvertures");
        state.closeAllSessions();
        library.flush();
    }
    appDataDirectoryProvider().reset();
}

} // namespace
} // namespace corvane
