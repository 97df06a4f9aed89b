/*
 * Checks how GameLibrary removes games and files them into folders, through its public calls
 * alone. The fixture fills a library in a temporary directory with three games, flushes it and
 * notes the revision and save generation as a baseline. Tests then act on the library and compare
 * counters, signals, lookups and position searches with that baseline. A test that does setup of
 * its own has to flush and take the baseline again before it can use expectUntouched. Some tests
 * open a second library on the same directory to see what was really written.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "LibraryTestSupport.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The position after 1. e4, which games a and b reach and c, opening 1. d4, does not. A search for
// it therefore tells the games apart.
const QString afterE4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");

LibraryGame gameWithMoves(const QString& white, const QString& moves, std::optional<QUrl> url = {}) {
    // The moves live only in the PGN text, so two games built with the same players still differ
    // by what they play.
    LibraryGame game = libraryGame(white, QStringLiteral("Noir"), std::nullopt,
                                   pgnText(white, QStringLiteral("Noir"), {}, moves));
    game.url = std::move(url);
    return game;
}

QList<QUuid> idsOf(const QList<LibraryGame>& games) {
    QList<QUuid> ids;
    for (const LibraryGame& game : games)
        ids.push_back(game.id());
    return ids;
}

class RemoveAndMoveGamesTest : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so a, b and c already exist when they are
    // added. The flush comes before the two counters are read; otherwise the save of the setup
    // itself would show up later as a change made by the test.
    RemoveAndMoveGamesTest() {
        // An hour is far longer than a test runs, so delayed reclassification cannot add changes
        // of its own to the counters.
        library.setReclassifyDelay(std::chrono::hours(1));
        library.addGames({a, b, c});
        library.flush();
        revision = library.revision();
        generation = library.saveGeneration();
    }

    // Compares ids rather than counting hits, since a and b share their first move and either may
    // be among the results.
    bool holdsPosition(const QUuid& id, const QString& fen) {
        const auto hits = library.searchPosition(fen);
        return std::any_of(hits.cbegin(), hits.cend(), [&](const auto& hit) { return hit.game.id() == id; });
    }
    // Nothing counted, nothing waiting to be written, nothing written.
    void expectUntouched() {
        EXPECT_EQ(library.revision(), revision);
        // Asked before the flush below, because the flush would write any waiting change and hide
        // it. The generation read afterwards then shows that there was nothing to write.
        EXPECT_FALSE(library.hasPendingChanges());
        library.flush();
        EXPECT_EQ(library.saveGeneration(), generation);
    }

    ScopedSettings settings;
    TempDir dir;
    // Declared after dir, whose path it needs while being built; it is also destroyed before dir.
    GameLibrary library{dir.filePath(QStringLiteral("Library"))};
    LibraryGame a = gameWithMoves(QStringLiteral("A"), QStringLiteral("1. e4 e5 *"),
                                  QUrl(QStringLiteral("https://lichess.org/aaaa1111")));
    LibraryGame b = gameWithMoves(QStringLiteral("B"), QStringLiteral("1. e4 c5 *"));
    LibraryGame c = gameWithMoves(QStringLiteral("C"), QStringLiteral("1. d4 d5 *"));
    // Both baselines are overwritten by the constructor, and again by tests that create folders or
    // move games before the step under test.
    qint64 revision = 0;
    qint64 generation = 0;
};

// ---- Removing -------------------------------------------------------------------------

TEST_F(RemoveAndMoveGamesTest, RemovingNothingKnownChangesNothing) {
    QSignalSpy changed(&library, &GameLibrary::gamesChanged);
    // An empty request and a request made only of unknown ids are both no-ops: no signal, no
    // revision, no save.
    library.removeGames({});
    library.removeGames({QUuid::createUuid(), QUuid::createUuid()});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(library.games().size(), 3);
    expectUntouched();
}

TEST_F(RemoveAndMoveGamesTest, RemovingFreesEveryIndexAndSavesOnce) {
    // The position search and the parsed document are both used before the removal, so that there
    // is something about the game to forget.
    ASSERT_TRUE(holdsPosition(a.id(), afterE4));
    ASSERT_TRUE(library.parsedDocument(a));
    QSignalSpy changed(&library, &GameLibrary::gamesChanged);
    QSignalSpy counted(&library, &GameLibrary::revisionChanged);
    // Whoever hears of the removal reads a content revision that already moved with it.
    const qint64 before = library.contentRevision();
    // Left empty until the signal arrives, so a signal that never came is not mistaken for a
    // revision of zero.
    std::optional<qint64> told;
    const QMetaObject::Connection listening =
        QObject::connect(&library, &GameLibrary::gamesChanged, [&] { told = library.contentRevision(); });

    // One known id and one unknown id in a single call: the unknown one is ignored, and the whole
    // call counts as one revision and one signal.
    library.removeGames({a.id(), QUuid::createUuid()});

    // The lambda writes to a local variable, and addGames is called further down. Disconnecting
    // before the ASSERT also means that an early return cannot leave the connection behind with a
    // dead reference.
    QObject::disconnect(listening);
    ASSERT_TRUE(told);
    EXPECT_NE(*told, before);
    EXPECT_EQ(idsOf(library.games()), (QList<QUuid>{b.id(), c.id()}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(library.revision(), revision + 1);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_FALSE(library.containsGame(a.id()));
    EXPECT_FALSE(library.game(a.id()));
    // c was third, at position 2, and moves up to 1 once a is gone.
    EXPECT_EQ(library.positionOf(c.id()), 1);
    EXPECT_FALSE(library.containsSourceKey(a.sourceKey()));
    EXPECT_FALSE(holdsPosition(a.id(), afterE4));
    EXPECT_TRUE(holdsPosition(b.id(), afterE4));
    EXPECT_TRUE(library.isIndexDirty());

    // The written files agree: a fresh library reads two games.
    library.flush();
    // Reads the same directory, so the flush has to come first.
    GameLibrary reread(dir.filePath(QStringLiteral("Library")));
    reread.setReclassifyDelay(std::chrono::hours(1));
    reread.load();
    EXPECT_EQ(idsOf(reread.games()), (QList<QUuid>{b.id(), c.id()}));
    EXPECT_FALSE(reread.containsSourceKey(a.sourceKey()));

    // The same game, met again online, is a new game of the library.
    LibraryGame sameURL = gameWithMoves(QStringLiteral("A"), QStringLiteral("1. e4 e5 *"), a.url);
    // The source key must have been released with the game, so a record with the same URL is
    // accepted again and its position can be found under the new record's id.
    EXPECT_EQ(library.addGames({sameURL}).size(), 1);
    EXPECT_TRUE(holdsPosition(sameURL.id(), afterE4));
}

TEST_F(RemoveAndMoveGamesTest, RemovingDropsTheParsedDocument) {
    // A new record under the removed id must not be answered with the old document.
    const auto before = library.parsedDocument(b);
    ASSERT_TRUE(before);
    library.removeGames({b.id()});
    // The last argument gives the new record the removed game's id, while its PGN differs.
    const LibraryGame reused = libraryGame(
        QStringLiteral("B2"), QStringLiteral("Noir"), std::nullopt,
        pgnText(QStringLiteral("B2"), QStringLiteral("Noir"), {}, QStringLiteral("1. Nf3 *")), b.id());
    const auto after = library.parsedDocument(reused);
    ASSERT_TRUE(after);
    // Compares addresses, not contents: a separate document object is what is required.
    EXPECT_NE(after.get(), before.get());
}

TEST_F(RemoveAndMoveGamesTest, RemovingUsesTheStoredIndexWithoutRebuildingIt) {
    // Builds the index and then flushes it, so that the second library finds a stored one on disk.
    library.ensurePositionIndexNow();
    library.flush();
    GameLibrary reloaded(dir.filePath(QStringLiteral("Library")));
    reloaded.setReclassifyDelay(std::chrono::hours(1));
    reloaded.load();
    // Loading the library leaves the index unread. Without this check, the later isIndexLoaded
    // could be true for reasons unrelated to the removal.
    ASSERT_FALSE(reloaded.isIndexLoaded());

    reloaded.removeGames({c.id()});

    EXPECT_TRUE(reloaded.isIndexLoaded());
    const auto hits = reloaded.searchPosition(afterE4);
    // a and b still match, which shows that the stored entries were kept while those of c were
    // taken out.
    EXPECT_EQ(hits.size(), 2);
    // Only c played 1. d4, so the position after that move has no game left.
    EXPECT_TRUE(
        reloaded.searchPosition(QStringLiteral("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"))
            .isEmpty());
}

// ---- Moving ---------------------------------------------------------------------------

TEST_F(RemoveAndMoveGamesTest, MovingFilesOnlyKnownGamesAndKeepsTheirOrder) {
    // Creating a folder is itself a change, hence the flush and the new baseline that follow.
    const GameFolder tactics = library.createFolder(QStringLiteral("Tactique"));
    library.flush();
    revision = library.revision();
    generation = library.saveGeneration();

    // The QSet form of the call; the later ones pass a QList. The unknown id is skipped and adds
    // nothing to the folder count.
    library.moveGames(QSet<QUuid>{b.id(), QUuid::createUuid()}, tactics.id());
    EXPECT_EQ(library.revision(), revision + 1);
    EXPECT_EQ(library.game(b.id())->folderID, tactics.id());
    EXPECT_EQ(library.gameCountInFolder(tactics.id()), 1);
    EXPECT_EQ(idsOf(library.games()), (QList<QUuid>{a.id(), b.id(), c.id()}));
    library.flush();
    revision = library.revision();
    generation = library.saveGeneration();

    // Already there: no change, no save.
    QSignalSpy changed(&library, &GameLibrary::gamesChanged);
    library.moveGames(QList<QUuid>{b.id()}, tactics.id());
    EXPECT_EQ(changed.count(), 0);
    expectUntouched();

    // Back to the root: the same place in library order; whoever hears of the
    // move reads a content revision that already moved with it.
    const qint64 before = library.contentRevision();
    std::optional<qint64> told;
    const QMetaObject::Connection listening =
        QObject::connect(&library, &GameLibrary::gamesChanged, [&] { told = library.contentRevision(); });
    // No folder means the root. b is again the second game, since filing never changes its place
    // in the list.
    library.moveGames(QList<QUuid>{b.id()}, std::nullopt);
    QObject::disconnect(listening);
    ASSERT_TRUE(told);
    EXPECT_NE(*told, before);
    EXPECT_FALSE(library.game(b.id())->folderID);
    EXPECT_EQ(library.games().at(1).id(), b.id());
    EXPECT_EQ(library.revision(), revision + 1);
}

TEST_F(RemoveAndMoveGamesTest, MovingToAFolderTheLibraryDoesNotHoldMovesNothing) {
    // Created and then deleted, so the id is well formed and was once valid, yet names no folder
    // at the time of the move.
    const GameFolder gone = library.createFolder(QStringLiteral("Éphémère"));
    library.deleteFolder(gone.id());
    library.flush();
    revision = library.revision();
    generation = library.saveGeneration();

    library.moveGames(idsOf(library.games()), gone.id());
    for (const LibraryGame& game : library.games())
        EXPECT_FALSE(game.folderID);
    expectUntouched();
}

} // namespace
