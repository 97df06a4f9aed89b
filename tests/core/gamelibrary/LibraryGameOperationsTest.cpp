/*
 * Checks the operations that change a GameLibrary: adding games, replacing their PGN, learning
 * data from an open document, filing in folders, tagging and dating matches. The tests work on a
 * real library in a temporary folder and use its revision as a counter of changes, so an exact
 * number tells a call that saved from one that did nothing. They also look at what must move along
 * with a game: its source key, its analysis key, the position index and the date backfill mark.
 * Setting the game list directly leaves the revision as it was, which lets a test prepare games
 * without disturbing the count.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "LibraryTestSupport.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/positions/PositionKey.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Position after 1. e4, Black to move. It is the probe for the position index: a game that opens
// 1. e4 is found by it, one that opens 1. d4 or 1. c4 is not.
const QString afterE4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");

class LibraryGameOperationsTest : public ::testing::Test {
  protected:
    // An hour's delay keeps a background opening pass from starting during a test, where it could
    // change the games and the revision.
    LibraryGameOperationsTest() { library.setReclassifyDelay(std::chrono::hours(1)); }

    // The search covers the whole library, so hits are filtered by id; 0 after a replacement means
    // the old occurrences of that game are gone.
    qsizetype hitsFor(const QUuid& id, const QString& fen) {
        const auto hits = library.searchPosition(fen);
        return std::count_if(hits.cbegin(), hits.cend(),
                             [&](const auto& hit) { return hit.game.id() == id; });
    }

    // The order matters: the library is built from the folder's path and, being declared last, is
    // destroyed first, while its folder and the scoped settings still exist.
    ScopedSettings settings;
    TempDir dir;
    GameLibrary library{dir.filePath(QStringLiteral("Library"))};
};

// The address decides how a game is recognised later: with one, the source key stays the same when
// the text changes; without one, the key is made from the text.
LibraryGame gameWithMoves(const QString& white, const QString& moves, std::optional<QUrl> url = {}) {
    LibraryGame game = libraryGame(white, QStringLiteral("Noir"), std::nullopt,
                                   pgnText(white, QStringLiteral("Noir"), {}, moves));
    game.url = std::move(url);
    return game;
}

// ---- Adding and replacing ----------------------------------------------------------------

TEST_F(LibraryGameOperationsTest, AddGamesKeepsNewPlayableGamesInOrder) {
    // An empty list returns early: it neither loads the position index nor counts as a change.
    EXPECT_TRUE(library.addGames({}).isEmpty());
    EXPECT_FALSE(library.isIndexLoaded());
    EXPECT_EQ(library.revision(), 0);

    LibraryGame first = gameWithMoves(QStringLiteral("A"), QStringLiteral("1. e4 e5 *"));
    // Another id but the same text and no address, so it has the source key of the first game and
    // is dropped as a duplicate within the same call.
    LibraryGame sameText = libraryGame(QStringLiteral("A"), QStringLiteral("Noir"), std::nullopt, first.pgn);
    LibraryGame keyed = gameWithMoves(QStringLiteral("B"), QStringLiteral("1. d4 *"));
    keyed.analysisCacheKey = QStringLiteral("gardee");
    const LibraryGame moveless = gameWithMoves(QStringLiteral("C"), QStringLiteral("*"));
    const LibraryGame unreadable =
        libraryGame(QStringLiteral("D"), QStringLiteral("E"), std::nullopt, QStringLiteral("xyz"));
    QSignalSpy changed(&library, &GameLibrary::gamesChanged);

    // Two of the five stay. The copy is a duplicate, "C" has no moves and "D" has no readable
    // game; the remaining two keep the order in which they were passed.
    const QList<LibraryGame> added = library.addGames({first, sameText, moveless, unreadable, keyed});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].id(), first.id());
    // A key the game already has is kept; only the game without one gets a computed key of 32
    // characters.
    EXPECT_EQ(added[1].analysisCacheKey, "gardee");
    ASSERT_TRUE(added[0].analysisCacheKey);
    EXPECT_EQ(added[0].analysisCacheKey->size(), 32);
    EXPECT_EQ(library.games(), added);
    // The whole batch is one change: one signal and one step of the revision for two games.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(library.revision(), 1);
    EXPECT_TRUE(library.isIndexDirty());
    EXPECT_TRUE(library.containsSourceKey(first.sourceKey()));
    EXPECT_TRUE(library.containsGame(keyed.id()));
    EXPECT_FALSE(library.containsGame(moveless.id()));
    EXPECT_EQ(hitsFor(first.id(), afterE4), 1);

    // A known source key adds nothing and leaves the stored game alone.
    LibraryGame again = gameWithMoves(QStringLiteral("Z"), QStringLiteral("1. e4 e5 *"));
    // The White name differs, yet the text alone makes the source key, so the game counts as
    // known.
    again.pgn = first.pgn;
    EXPECT_TRUE(library.addGames({again}).isEmpty());
    EXPECT_EQ(library.revision(), 1);
}

TEST_F(LibraryGameOperationsTest, ReplacePGNRenewsKeysIndexAndBackfillMark) {
    const LibraryGame online = gameWithMoves(QStringLiteral("A"), QStringLiteral("1. e4 *"),
                                             QUrl(QStringLiteral("https://lichess.org/abcdefgh")));
    const LibraryGame local = gameWithMoves(QStringLiteral("B"), QStringLiteral("1. e4 e5 *"));
    const LibraryGame other = gameWithMoves(QStringLiteral("C"), QStringLiteral("1. d4 *"));
    library.addGames({online, local, other});
    const QString backfillPath = dir.filePath(QStringLiteral("Library/dateBackfillAttempted.json"));

    // This game is recognised by its address, so its source key survives the new text, while its
    // occurrence after 1. e4 has to leave the index.
    library.replacePGN(online.id(),
                       pgnText(QStringLiteral("A"), QStringLiteral("Noir"), {}, QStringLiteral("1. c4 *")));
    EXPECT_TRUE(library.containsSourceKey(online.sourceKey()));
    EXPECT_EQ(hitsFor(online.id(), afterE4), 0);
    EXPECT_EQ(library.game(online.id())->white, "A");
    EXPECT_FALSE(QFile::exists(backfillPath)); // the id was not in the set

    // The "pgn:" key moves with the text.
    const QString newText =
        pgnText(QStringLiteral("B"), QStringLiteral("Noir"), {}, QStringLiteral("1. e4 c5 *"));
    library.replacePGN(local.id(), newText);
    EXPECT_FALSE(library.containsSourceKey(local.sourceKey()));
    EXPECT_TRUE(library.containsSourceKey(LibraryGame::sourceKey(std::nullopt, newText)));
    // The index is keyed by the hexadecimal hash of the canonical position. One occurrence is
    // left: the first game now opens 1. c4, the third opens 1. d4, and the second was replaced
    // without leaving its old entry behind.
    EXPECT_EQ(library.positionIndex().value(PositionKey::hex(PositionKey::canonical(afterE4).zobrist)).size(),
              1);

    // A key another game holds stays with it.
    library.replacePGN(local.id(), other.pgn);
    EXPECT_TRUE(library.containsSourceKey(other.sourceKey()));
    // The key goes when its holder changes text, even though the second game has had that same
    // text since the previous replacement.
    library.replacePGN(other.id(), QStringLiteral("1. e4 e5 *"));
    EXPECT_FALSE(library.containsSourceKey(other.sourceKey()));

    // Text that does not parse: no key, no occurrence.
    const qint64 revision = library.revision();
    // The unreadable text is still stored and counts as a change. The old analysis key must go
    // too, as it belonged to moves the game no longer has.
    library.replacePGN(local.id(), QStringLiteral("xyz"));
    EXPECT_FALSE(library.game(local.id())->analysisCacheKey);
    // The game must not appear under any position, so the whole index is walked instead of probing
    // a single one.
    for (const auto& list : library.positionIndex())
        for (const auto& occurrence : list)
            EXPECT_NE(occurrence.gameID, local.id());
    EXPECT_EQ(library.revision(), revision + 1);

    // An unknown id is ignored: the revision stays where the previous replacement left it.
    library.replacePGN(QUuid::createUuid(), QStringLiteral("1. e4 *"));
    EXPECT_EQ(library.revision(), revision + 1);
}

TEST_F(LibraryGameOperationsTest, ReplacePGNRewritesTheBackfillMarkOnlyForAMarkedGame) {
    LibraryGame dated = gameWithMoves(QStringLiteral("A"), QStringLiteral("1. e4 *"));
    dated.date = utc(2024, 5, 1);
    library.setGames({dated});
    library.rebuildDedupeIndex();
    library.backfillDates(); // marks the bare day as examined
    const QString path = dir.filePath(QStringLiteral("Library/dateBackfillAttempted.json"));
    ASSERT_TRUE(library.dateBackfillAttempted().contains(dated.id()));
    // The file was written by the backfill. Removing it makes a later rewrite visible, and the
    // same is done before the second replacement.
    QFile::remove(path);

    // The new text may hold a better date, so the game loses its mark and can be examined again;
    // the shortened set is written at once.
    library.replacePGN(dated.id(),
                       pgnText(QStringLiteral("A"), QStringLiteral("Noir"), {}, QStringLiteral("1. d4 *")));
    EXPECT_FALSE(library.dateBackfillAttempted().contains(dated.id()));
    ASSERT_TRUE(QFile::exists(path));
    QFile::remove(path);
    // The game is no longer marked, so the set does not change and no file is written.
    library.replacePGN(dated.id(),
                       pgnText(QStringLiteral("A"), QStringLiteral("Noir"), {}, QStringLiteral("1. c4 *")));
    EXPECT_FALSE(QFile::exists(path));
}

// ---- Refreshing from an analysed document ----------------------------------------------------

class RefreshFromDocumentTest : public LibraryGameOperationsTest {
  protected:
    // A library game holding exactly the text the document exports to.
    std::shared_ptr<GameDocument>
    documentInLibrary(const std::vector<std::pair<QString, QString>>& tags, std::optional<QDateTime> date,
                      const QString& moves = QStringLiteral("1. e4 c5 2. c3 *")) {
        auto document =
            PGNDocumentImporter::parse(pgnText(QStringLiteral("Alix"), QStringLiteral("Bruno"), tags, moves));
        // Storing the exporter's own output matters: a game without an address is found by its
        // text, and any difference from what the document exports would give another source key.
        LibraryGame game = libraryGame(QStringLiteral("Alix"), QStringLiteral("Bruno"), std::move(date),
                                       PGNExporter::exportGame(*document, nullptr, false), id);
        // The address is read from the document by the same function that the address test checks,
        // so game and document agree on whether the address or the text identifies them.
        game.url = GameLibrary::documentURL(*document);
        library.addGames({game});
        return document;
    }
    // Id given to the next game that documentInLibrary adds. A test that adds a second game must
    // renew it first.
    QUuid id = QUuid::createUuid();
};

TEST_F(RefreshFromDocumentTest, LearnsKeyDateAndOpeningOnceAndOnlyForItsGame) {
    // Midnight in local time stands for a day without a known time, which the exact UTC tags of
    // the document may replace.
    const QDateTime localMidnight(QDate(2024, 3, 9), QTime(0, 0));
    const auto document = documentInLibrary({{QStringLiteral("UTCDate"), QStringLiteral("2024.03.09")},
                                             {QStringLiteral("UTCTime"), QStringLiteral("18:30:05")}},
                                            localMidnight);
    // Adding the game has already given it an analysis key. It is taken away so that the refresh
    // has one to learn, and the revision is read only after this change.
    LibraryGame stored = *library.game(id);
    stored.analysisCacheKey.reset();
    library.replaceGameAt(*library.positionOf(id), stored);
    const qint64 revision = library.revision();

    library.refreshFromDocument(*document);
    const LibraryGame refreshed = *library.game(id);
    EXPECT_EQ(refreshed.date, utc(2024, 3, 9, 18, 30, 5));
    ASSERT_TRUE(refreshed.analysisCacheKey);
    // B22 is the ECO code for 1. e4 c5 2. c3, the default moves of the helper.
    EXPECT_EQ(refreshed.ecoCode, "B22");
    EXPECT_EQ(refreshed.openingClassVersion, 1);
    ASSERT_TRUE(refreshed.ecoFamily);
    EXPECT_FALSE(refreshed.ecoFamily->isEmpty());
    // Date, key and opening are learned in one change. The second refresh below finds nothing left
    // to learn and does not save.
    EXPECT_EQ(library.revision(), revision + 1);

    library.refreshFromDocument(*document);
    EXPECT_EQ(library.revision(), revision + 1);

    // A document of another game changes nothing.
    const auto stranger = PGNDocumentImporter::parse(pgnText(QStringLiteral("X"), QStringLiteral("Y")));
    library.refreshFromDocument(*stranger);
    EXPECT_EQ(library.revision(), revision + 1);
}

TEST_F(RefreshFromDocumentTest, AStoredTimeOfDayStaysAndBareTagsGiveNothing) {
    // The tags say 18:30:05 but the game already holds 10:15, so the stored time wins.
    const auto document = documentInLibrary({{QStringLiteral("UTCDate"), QStringLiteral("2024.03.09")},
                                             {QStringLiteral("UTCTime"), QStringLiteral("18:30:05")}},
                                            utc(2024, 3, 9, 10, 15));
    library.refreshFromDocument(*document);
    EXPECT_EQ(library.game(id)->date, utc(2024, 3, 9, 10, 15));

    // The Date tag alone is no exact date.
    id = QUuid::createUuid();
    // The tag and the stored day differ on purpose, 2 January against 1 January: an unchanged date
    // proves that the tag was not used.
    const auto dayOnly = documentInLibrary({{QStringLiteral("Date"), QStringLiteral("2023.01.02")}},
                                           utc(2023, 1, 1), QStringLiteral("1. d4 *"));
    library.refreshFromDocument(*dayOnly);
    EXPECT_EQ(library.game(id)->date, utc(2023, 1, 1));
}

TEST_F(RefreshFromDocumentTest, DocumentAddressRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> tags;
        // Empty when the document must yield no address.
        std::optional<QString> url;
    };
    // Link comes before Site, and an unusable Link ends the search instead of letting Site take
    // over. An address also needs a host, which rules out a place name and a file path.
    const Case cases[] = {
        {"link",
         {{QStringLiteral("Link"), QStringLiteral("https://www.chess.com/game/live/1")}},
         QStringLiteral("https://www.chess.com/game/live/1")},
        {"invalid link hides the site",
         {{QStringLiteral("Link"), QStringLiteral("pas une adresse")},
          {QStringLiteral("Site"), QStringLiteral("https://lichess.org/abc")}},
         std::nullopt},
        {"site",
         {{QStringLiteral("Site"), QStringLiteral("https://lichess.org/abc")}},
         QStringLiteral("https://lichess.org/abc")},
        {"a place is no address", {{QStringLiteral("Site"), QStringLiteral("Hastings ENG")}}, std::nullopt},
        {"no host", {{QStringLiteral("Site"), QStringLiteral("file:///tmp/a.pgn")}}, std::nullopt},
        {"unknown site", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("[Event \"E\"]\n");
        for (const auto& [name, value] : c.tags)
            text += QStringLiteral("[%1 \"%2\"]\n").arg(name, value);
        const auto document = PGNDocumentImporter::parse(text + QStringLiteral("\n1. e4 *\n"));
        const auto url = GameLibrary::documentURL(*document);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.url);
    }

    // Keyed by its text, the game with an unusable link is still found.
    const auto document =
        documentInLibrary({{QStringLiteral("Link"), QStringLiteral("pas une adresse")},
                           {QStringLiteral("Site"), QStringLiteral("https://lichess.org/abc")}},
                          std::nullopt);
    // The key is removed so that its return shows that the refresh recognised the game.
    LibraryGame stored = *library.game(id);
    stored.analysisCacheKey.reset();
    library.replaceGameAt(*library.positionOf(id), stored);
    library.refreshFromDocument(*document);
    EXPECT_TRUE(library.game(id)->analysisCacheKey);
}

// ---- Folders ------------------------------------------------------------------------------

TEST_F(LibraryGameOperationsTest, FoldersAreNamedRenamedAndDeletedToTheRoot) {
    // Surrounding spaces and line breaks are cut from the name, and a name with nothing else left
    // becomes the default title. Both creations count as changes, hence revision 2.
    const GameFolder a = library.createFolder(QStringLiteral("  A\n"));
    EXPECT_EQ(a.name, "A");
    EXPECT_FALSE(a.parentID);
    const GameFolder untitled = library.createFolder(QStringLiteral(" \t "));
    EXPECT_EQ(untitled.name, "Sans titre");
    EXPECT_EQ(library.revision(), 2);

    // Neither a blank name nor an unknown folder is an error; both calls leave folder and revision
    // alone.
    library.renameFolder(a.id(), QStringLiteral("   "));
    library.renameFolder(QUuid::createUuid(), QStringLiteral("B"));
    EXPECT_EQ(library.revision(), 2);
    library.renameFolder(a.id(), QStringLiteral("A")); // same name: still saved
    EXPECT_EQ(library.revision(), 3);

    LibraryGame filed = gameWithMoves(QStringLiteral("F"), QStringLiteral("1. e4 *"));
    filed.folderID = a.id();
    const LibraryGame root = gameWithMoves(QStringLiteral("R"), QStringLiteral("1. d4 *"));
    library.setGames({filed, root});
    EXPECT_EQ(library.gameCountInFolder(a.id()), 1);

    library.deleteFolder(a.id());
    EXPECT_EQ(library.games().size(), 2);
    // Comparing the whole game shows that deleting the folder clears its folder id and touches no
    // other field.
    LibraryGame expected = filed;
    expected.folderID.reset();
    EXPECT_EQ(*library.game(filed.id()), expected);
    EXPECT_EQ(library.gameCountInFolder(a.id()), 0);
    EXPECT_FALSE(library.folderWithID(a.id()));
    EXPECT_EQ(library.revision(), 4);
    // Deleting an unknown folder still counts as a change, unlike renaming one. The folder left is
    // the untitled one.
    library.deleteFolder(QUuid::createUuid());
    EXPECT_EQ(library.revision(), 5);
    EXPECT_EQ(library.folders().size(), 1);
}

// ---- Folder games and the collection player -----------------------------------------------------

TEST_F(LibraryGameOperationsTest, DominantPlayerNeedsNineGamesInTen) {
    const QUuid folder = QUuid::createUuid();
    // Builds games of which the first withPlayer include the player, one day apart so that the
    // last is the newest. The name sits with White in odd games and with Black in even ones, so
    // both sides must be counted; the other side is "?" or blank.
    const auto gamesWith = [&](int total, int withPlayer) {
        QList<LibraryGame> games;
        for (int i = 0; i < total; ++i) {
            const QString name = i < withPlayer
                                     ? (i == total - 1 ? QStringLiteral("durand") : QStringLiteral("Durand"))
                                     : QStringLiteral("Autre%1").arg(i);
            LibraryGame game = libraryGame(i % 2 ? name : QStringLiteral("?"), i % 2 ? QString() : name,
                                           utc(2024, 1, 1 + i));
            game.folderID = folder;
            games.push_back(game);
        }
        return games;
    };
    // The newest game writes the name in lower case.
    QList<LibraryGame> nine = gamesWith(10, 10);
    // Taking the player out of the oldest game leaves 9 of 10, just enough. Upper and lower case
    // count as one player, and the spelling returned is that of the newest game.
    nine[0].white = QStringLiteral("Autre");
    nine[0].black = QStringLiteral("?");
    library.setGames(nine);
    // Setting the list does not count as a change by itself, so it is followed by scheduleSave
    // before the same folder is asked again.
    library.scheduleSave();
    EXPECT_EQ(library.dominantPlayer(folder), "durand");

    library.setGames(gamesWith(10, 8));
    library.scheduleSave();
    EXPECT_FALSE(library.dominantPlayer(folder));
    // Four games out of four are still too few to name a player, while five out of five are enough
    // below.
    library.setGames(gamesWith(4, 4));
    library.scheduleSave();
    EXPECT_FALSE(library.dominantPlayer(folder));

    library.setGames(gamesWith(5, 5));
    library.scheduleSave();
    // With no choice stored for the folder, the dominant player is used.
    EXPECT_EQ(library.collectionPlayer(folder), "durand");
    const QString key = QStringLiteral("ghost.collectionPlayer.") + json::uuidText(folder);
    // A stored blank means that no player is wanted, which differs from having no setting: the
    // dominant player does not come back. A stored name wins even if it appears in none of the
    // games.
    Settings::shared().setValue(key, QString());
    EXPECT_FALSE(library.collectionPlayer(folder));
    Settings::shared().setValue(key, QStringLiteral("Choisi"));
    EXPECT_EQ(library.collectionPlayer(folder), "Choisi");
}

TEST_F(LibraryGameOperationsTest, FolderGamesAreNewestFirstWithUndatedLast) {
    const QUuid folder = QUuid::createUuid();
    QList<LibraryGame> games;
    // Dated and undated games alternate, so neither the order of insertion nor its reverse would
    // pass.
    for (const auto& date : {std::optional<QDateTime>(), std::optional(utc(2020, 1, 1)),
                             std::optional<QDateTime>(), std::optional(utc(2024, 1, 1))}) {
        LibraryGame game = libraryGame(QStringLiteral("A"), QStringLiteral("B"), date);
        game.folderID = folder;
        games.push_back(game);
    }
    // The newest game of the library lies outside the folder and must not appear in the list.
    games.push_back(libraryGame(QStringLiteral("Racine"), QStringLiteral("B"), utc(2030, 1, 1)));
    library.setGames(games);
    QList<QUuid> order;
    for (const auto& game : library.gamesInFolder(folder))
        order.push_back(game.id());
    // 2024 comes before 2020, and the two undated games follow in the order they have in the
    // library.
    EXPECT_EQ(order, QList<QUuid>({games[3].id(), games[1].id(), games[0].id(), games[2].id()}));
}

// ---- Tags and matching ---------------------------------------------------------------------

TEST_F(LibraryGameOperationsTest, TagsSaveOnlyOnChangeAndMatchingDateAlways) {
    const LibraryGame a = libraryGame(QStringLiteral("A"), QStringLiteral("B"));
    const LibraryGame b = libraryGame(QStringLiteral("C"), QStringLiteral("D"));
    library.setGames({a, b});
    const QUuid tag = QUuid::createUuid();

    // Of these four calls only the first changes anything: the tag is then already there, the game
    // is unknown, or the tag was not on it.
    library.addTag(tag, a.id());
    library.addTag(tag, a.id());
    library.addTag(tag, QUuid::createUuid());
    library.removeTag(tag, b.id());
    EXPECT_EQ(library.revision(), 1);
    EXPECT_TRUE(library.game(a.id())->tagIDs.contains(tag));

    library.addTag(tag, b.id());
    // Two games lose the tag in a single change, so the revision goes from 2 to 3; with no game
    // left to clear, the next call adds nothing.
    library.removeTagFromAllGames(tag);
    EXPECT_EQ(library.revision(), 3);
    EXPECT_TRUE(library.game(a.id())->tagIDs.isEmpty());
    library.removeTagFromAllGames(tag);
    EXPECT_EQ(library.revision(), 3);

    library.setLastMatchedAt(a.id(), utc(2025, 1, 1));
    // Unlike a tag, the same date set twice counts twice, from 3 to 5.
    library.setLastMatchedAt(a.id(), utc(2025, 1, 1));
    EXPECT_EQ(library.revision(), 5);
    EXPECT_EQ(library.game(a.id())->lastMatchedAt, utc(2025, 1, 1));
    library.setLastMatchedAt(QUuid::createUuid(), utc(2025, 1, 1));
    EXPECT_EQ(library.revision(), 5);
    // A list: one change for its games of the library, none without any.
    library.setLastMatchedAt(QList<QUuid>{a.id(), QUuid::createUuid(), b.id()}, utc(2025, 2, 1));
    // Two known games and an unknown id make one step, from 5 to 6; a list with only unknown ids
    // makes none.
    EXPECT_EQ(library.revision(), 6);
    EXPECT_EQ(library.game(a.id())->lastMatchedAt, utc(2025, 2, 1));
    EXPECT_EQ(library.game(b.id())->lastMatchedAt, utc(2025, 2, 1));
    library.setLastMatchedAt(QList<QUuid>{QUuid::createUuid()}, utc(2025, 2, 1));
    EXPECT_EQ(library.revision(), 6);
}

} // namespace
