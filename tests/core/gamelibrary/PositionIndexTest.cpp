/*
 * Drives GameLibrary through its position index, from the files on disk to the answers of
 * searchPosition and moveStats, and through the pass that classifies openings. The fixture writes
 * a games file in a temporary folder, loads a library from it, and records the information toasts.
 * Index work runs in the background and its completion comes back through the event loop, so the
 * tests start it, sometimes change the games meanwhile, and then wait. Statistics are also
 * compared with a plain walk over the index, on random games from fixed seeds.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "LibraryTestSupport.h"
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/positions/PositionKey.h"
#include "core/util/ToastSink.h"
#include "support/QtMainThread.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString startFEN = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
const QString afterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
const QString italianSetup =
    QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");

// The moves are placed in a full PGN whose names match the record's. The result stays "*" in both,
// and tests that need another one set it on the record alone.
LibraryGame gameWithMoves(const QString& moves, const QString& white = QStringLiteral("Alix"),
                          const QString& black = QStringLiteral("Bruno")) {
    return libraryGame(white, black, std::nullopt, pgnText(white, black, {}, moves));
}

// Produces the array of records that the library loads, so a test can choose the stored games
// without saving them through a library first.
QByteArray gamesFile(const QList<LibraryGame>& games) {
    QJsonArray array;
    for (const auto& game : games)
        array.append(game.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Keeps one temporary folder per test, with a library folder inside it whose name a test may
// change midway. Libraries are created by the tests or by libraryOf and indexedLibraryOf; the
// fixture holds the paths, the toasts and the main-thread object they share.
class PositionIndexTest : public ::testing::Test {
  protected:
    // Declared first, so it is built before the other members and destroyed after them.
    ScopedQtMainThread mainThread;

    void SetUp() override {
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                // Message, icon and duration are joined into one text, so a single comparison
                // covers the three; a toast of another level is not recorded.
                if (level == ToastLevel::info)
                    infoToasts.push_back(message + u'|' + icon + u'|' + QString::number(seconds));
            });
    }
    // The order matters: pending saves end first, then what they queued is delivered, and the sink
    // is reset last because its function holds a pointer to this fixture.
    void TearDown() override {
        // What the libraries' workers sent back runs before the fixture goes.
        GameLibrary::waitForDeferredSaves();
        QCoreApplication::processEvents();
        toastSink().reset();
    }

    // Uses the folder name of the moment, so a test that changes it reads and writes in the new
    // folder from then on.
    QString path(const QString& name) const { return dir.filePath(folderName + u'/' + name); }
    // Creates the folder if needed and replaces an existing file of that name. The bytes are
    // complete on disk once the function returns, since the local QFile closes there.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(dir.filePath(folderName));
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty object, in which lookups find nothing.
    QJsonObject indexFile() {
        QFile file(path(QStringLiteral("index.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // A library loaded from the given games, with the opening pass kept out of the way.
    std::unique_ptr<GameLibrary> libraryOf(const QList<LibraryGame>& games) {
        writeFile(QStringLiteral("games.json"), gamesFile(games));
        auto library = std::make_unique<GameLibrary>(dir.filePath(folderName));
        // An hour is longer than a test lasts, so the opening pass cannot change the games or the
        // revision in the middle of an index test.
        library->setReclassifyDelay(std::chrono::hours(1));
        library->load();
        return library;
    }
    // Index completed at once and written, then a fresh load of the same files.
    std::unique_ptr<GameLibrary> indexedLibraryOf(const QList<LibraryGame>& games) {
        auto library = libraryOf(games);
        library->ensurePositionIndexNow();
        library->flush();
        // The first library is destroyed before the second opens the same folder, so the second
        // has nothing but the files to start from.
        library.reset();
        auto reloaded = std::make_unique<GameLibrary>(dir.filePath(folderName));
        reloaded->setReclassifyDelay(std::chrono::hours(1));
        reloaded->load();
        // The written file is read in the background, not rebuilt.
        reloaded->ensurePositionIndex();
        waitForRebuild(*reloaded);
        // A rebuilt index would be dirty until saved. A clean one after the wait shows that the
        // file was accepted, which the tests using this helper rely on.
        EXPECT_FALSE(reloaded->isIndexDirty());
        return reloaded;
    }
    // Turns the event loop until the build ends, for at most 20 seconds. On a timeout the
    // assertion leaves this helper only; the calling test records the failure and goes on.
    static void waitForRebuild(GameLibrary& library) {
        ASSERT_TRUE(test::waitUntil([&] { return !library.isBuildingIndex(); }, 20000));
    }

    TempDir dir;
    // A save left pending by one library may still land in its folder.
    QString folderName = QStringLiteral("Library");
    QStringList infoToasts;
};

// ---- The index and its file ------------------------------------------------------------

TEST_F(PositionIndexTest, GamesAddedDuringARebuildAreIndexedWithTheRest) {
    // The sixty games give the rebuild enough work to be still running when another game arrives.
    QList<LibraryGame> games;
    for (int i = 0; i < 60; ++i)
        games.push_back(gameWithMoves(QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *")));
    auto library = libraryOf(games);
    library->ensurePositionIndex();
    ASSERT_TRUE(library->isBuildingIndex());
    const auto document = PGNDocumentImporter::parse(
        pgnText(QStringLiteral("Chloé"), QStringLiteral("Denis"), {}, QStringLiteral("1. e4 e5 2. d4 *")));
    std::vector<GameLibrary::PreparedGame> added;
    added.push_back(GameLibrary::prepareGame(*document, QDateTime::currentDateTime()));
    // The game is added between the start of the build and its completion, the moment at which it
    // could be lost.
    ASSERT_EQ(library->addPreparedGames(std::move(added)).size(), 1);

    waitForRebuild(*library);
    // The sixty first games and the added one all pass through the position after 1. e4 e5.
    EXPECT_EQ(library->searchPosition(afterE4E5).size(), 61);
}

TEST_F(PositionIndexTest, AMissingIndexIsRebuiltInTheBackgroundOnceAndWritten) {
    QList<LibraryGame> games;
    for (int i = 0; i < 60; ++i)
        games.push_back(gameWithMoves(QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *")));
    auto library = libraryOf(games);
    // Counts the changes of the building state: one when the rebuild starts and one when it ends
    // make the two expected below.
    QSignalSpy building(library.get(), &GameLibrary::isBuildingIndexChanged);

    EXPECT_TRUE(library->searchPosition(afterE4E5).isEmpty()); // the rebuild has just started
    EXPECT_TRUE(library->isBuildingIndex());
    EXPECT_TRUE(library->moveStats(afterE4E5, std::nullopt, std::nullopt, true).moves.isEmpty());
    // Two queries were made while the index was missing, yet the rebuild is announced once.
    ASSERT_EQ(infoToasts.size(), 1);
    EXPECT_EQ(infoToasts[0],
              QStringLiteral("Index des positions en cours de reconstruction — les recherches "
                             "seront complètes dans quelques secondes.|clock.arrow.circlepath|3"));

    waitForRebuild(*library);
    EXPECT_EQ(building.count(), 2);
    EXPECT_EQ(infoToasts.size(), 1);
    EXPECT_EQ(library->searchPosition(afterE4E5).size(), 60);
    // The new index exists in memory alone until flush writes it, after which the flag is false.
    EXPECT_TRUE(library->isIndexDirty());

    library->flush();
    const QJsonObject file = indexFile();
    EXPECT_EQ(file.value(QStringLiteral("keyVersion")).toInt(), 4);
    EXPECT_EQ(file.value(QStringLiteral("gamesCount")).toInt(), 60);
    // The file names a position by the hexadecimal form of its key, so the test derives the same
    // text from the FEN.
    const QString key = PositionKey::hex(PositionKey::canonical(afterE4E5).zobrist);
    const QJsonArray list = file.value(QStringLiteral("occurrences")).toObject().value(key).toArray();
    ASSERT_EQ(list.size(), 60);
    // The list follows the order of the games, so its first entry belongs to the first one. The
    // ply is that of the move played from the position: after 1. e4 e5 comes ply 3, Nf3.
    const QJsonObject first = list[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("gameID")).toString(),
              games[0].id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(first.value(QStringLiteral("san")).toString(), "Nf3");
    EXPECT_EQ(first.value(QStringLiteral("ply")).toInt(), 3);
    EXPECT_FALSE(first.contains(QStringLiteral("path")));
    EXPECT_FALSE(library->isIndexDirty());
}

TEST_F(PositionIndexTest, AValidFileIsTrustedAndAStaleOneRebuilt) {
    const QList<LibraryGame> games{gameWithMoves(QStringLiteral("1. e4 e5 2. Nf3 *")),
                                   gameWithMoves(QStringLiteral("1. d4 d5 *"))};
    const QString startKey = PositionKey::hex(PositionKey::canonical(startFEN).zobrist);
    // The single occurrence claims that 1. c4 was played, which neither game does. Finding c4 in
    // the statistics thus proves that they come from the file, while e4 and d4 prove a rebuild.
    const auto indexWith = [&](int version, int count) {
        QJsonObject occurrence{{QStringLiteral("gameID"), games[1].id().toString(QUuid::WithoutBraces)},
                               {QStringLiteral("ply"), 1},
                               {QStringLiteral("san"), QStringLiteral("c4")}};
        QJsonObject file{{QStringLiteral("keyVersion"), version},
                         {QStringLiteral("gamesCount"), count},
                         {QStringLiteral("occurrences"), QJsonObject{{startKey, QJsonArray{occurrence}}}}};
        return QJsonDocument(file).toJson(QJsonDocument::Compact);
    };
    struct Case {
        const char* name;
        QByteArray index;
        bool trusted;
    };
    const Case cases[] = {
        {"valid", indexWith(4, 2), true},
        {"older version, without the final positions", indexWith(3, 2), false},
        {"one game short", indexWith(4, 1), false},
        {"malformed occurrence",
         R"({"keyVersion":4,"gamesCount":2,"occurrences":{"k":[{"ply":1,"san":"e4"}]}})", false},
        {"missing member", R"({"keyVersion":4,"gamesCount":2})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so that a late save of the previous library cannot
        // replace the index under test.
        folderName = QString::fromLatin1(c.name);
        infoToasts.clear();
        auto library = libraryOf(games);
        // The index is written after the load and is still taken into account, since it is read at
        // the first query.
        writeFile(QStringLiteral("index.json"), c.index);
        // The file is read off the UI thread: the first query answers at once, from nothing.
        EXPECT_TRUE(library->moveStats(startFEN, std::nullopt, std::nullopt, true).moves.isEmpty());
        EXPECT_TRUE(library->isBuildingIndex());
        if (c.trusted) {
            waitForRebuild(*library);
            // The file's occurrences are used as they are, without a rebuild.
            EXPECT_TRUE(library->isIndexLoaded());
            EXPECT_FALSE(library->isIndexDirty());
            const auto stats = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
            ASSERT_EQ(stats.moves.size(), 1);
            EXPECT_EQ(stats.moves[0].san, "c4");
            EXPECT_TRUE(infoToasts.isEmpty());
        } else {
            // The toast cannot be expected at once: the file is read in the background first, and
            // a rebuild is announced when it proves unusable.
            test::waitUntil([&] { return infoToasts.size() == 1; }, 5000);
            ASSERT_EQ(infoToasts.size(), 1);
            waitForRebuild(*library);
            const auto rebuilt = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
            // One move from each game, e4 and d4; the c4 claimed by some of the refused files is
            // absent.
            ASSERT_EQ(rebuilt.moves.size(), 2);
            EXPECT_EQ(rebuilt.totalGames, 2);
            EXPECT_EQ(infoToasts.size(), 1);
        }
    }

    // A change of the games waits for a read in progress instead of reading again or rebuilding.
    folderName = QStringLiteral("waited");
    infoToasts.clear();
    {
        auto library = libraryOf(games);
        writeFile(QStringLiteral("index.json"), indexWith(4, 2));
        library->ensurePositionIndex();
        ASSERT_TRUE(library->isBuildingIndex());
        const qint64 revision = library->revision();
        // Finishes the index before returning, whereas ensurePositionIndex just starts the work.
        // It takes over the read already begun, so the index stays clean and the revision does not
        // move.
        library->ensurePositionIndexNow();
        EXPECT_FALSE(library->isBuildingIndex());
        EXPECT_FALSE(library->isIndexDirty());
        EXPECT_EQ(library->revision(), revision);
        EXPECT_EQ(library->moveStats(startFEN, std::nullopt, std::nullopt, true).moves.size(), 1);
        // The read's own completion, arriving later, changes nothing.
        QTest::qWait(50);
        EXPECT_EQ(library->moveStats(startFEN, std::nullopt, std::nullopt, true).moves.size(), 1);
        EXPECT_TRUE(infoToasts.isEmpty());
    }
}

// A save killed between "games.json" and "index.json" leaves the index of the
// games before the edit, with the same count of games.
TEST_F(PositionIndexTest, AnIndexOfOtherGamesOfTheSameCountIsRebuilt) {
    // The two games are indexed and saved, one is edited and saved, and then the earlier index is
    // put back. The stored count of 2 still fits; the games' texts no longer do.
    const QList<LibraryGame> games{gameWithMoves(QStringLiteral("1. e4 e5 *")),
                                   gameWithMoves(QStringLiteral("1. d4 d5 *"))};
    // The returned library is dropped at once; the index file it leaves behind is what the test
    // needs.
    indexedLibraryOf(games).reset();
    QFile previous(path(QStringLiteral("index.json")));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray previousIndex = previous.readAll();
    previous.close();

    {
        auto library = std::make_unique<GameLibrary>(dir.filePath(folderName));
        library->setReclassifyDelay(std::chrono::hours(1));
        library->load();
        // The second game now opens with 1. c4 instead of 1. d4 and keeps its id, so an old index
        // would still point at a game that exists.
        library->replacePGN(games[1].id(), pgnText(QStringLiteral("Alix"), QStringLiteral("Bruno"), {},
                                                   QStringLiteral("1. c4 e5 *")));
        library->flush();
    }
    writeFile(QStringLiteral("index.json"), previousIndex);

    auto relaunched = std::make_unique<GameLibrary>(dir.filePath(folderName));
    relaunched->setReclassifyDelay(std::chrono::hours(1));
    relaunched->load();
    ASSERT_EQ(relaunched->games().size(), 2);
    relaunched->ensurePositionIndex();
    waitForRebuild(*relaunched);
    const QString afterC4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq - 0 1");
    const auto hits = relaunched->searchPosition(afterC4);
    // No game reached this position before the edit, so a hit requires an index made from the new
    // text.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].game.id(), games[1].id());
    QStringList sans;
    for (const auto& move : relaunched->moveStats(startFEN, std::nullopt, std::nullopt, true).moves)
        sans << move.san;
    sans.sort();
    EXPECT_EQ(sans, (QStringList{"c4", "e4"}));
}

TEST_F(PositionIndexTest, AReadFinishingAfterTheGamesChangedIsNotInstalled) {
    const QList<LibraryGame> games{gameWithMoves(QStringLiteral("1. e4 e5 *")),
                                   gameWithMoves(QStringLiteral("1. d4 d5 *"))};
    // Opens with 1. c4, a move absent from the stored index, so its presence in the answer shows
    // that the changed games were indexed.
    const LibraryGame english = gameWithMoves(QStringLiteral("1. c4 e5 *"));
    struct Case {
        const char* name;
        std::function<void(GameLibrary&)> change;
    };
    const Case cases[] = {
        {"a game added", [&](GameLibrary& library) { library.appendGames({english}); }},
        // The file still counts as many games as the library: only the moment of the read tells.
        {"a game replaced",
         [&](GameLibrary& library) {
             // Two games replace two games, and the count in the file remains right while its
             // second game is gone.
             library.setGames({games[0], english});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folderName = QString::fromLatin1(c.name);
        // A valid "index.json" of the two games.
        indexedLibraryOf(games).reset();
        // A second library is opened on those files, so that its read is still under way when the
        // change is made.
        auto library = std::make_unique<GameLibrary>(dir.filePath(folderName));
        library->setReclassifyDelay(std::chrono::hours(1));
        library->load();
        library->ensurePositionIndex();
        ASSERT_TRUE(library->isBuildingIndex());
        // The read's completion can only come back through the event loop, after this change.
        c.change(*library);
        waitForRebuild(*library);
        const auto stats = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
        QStringList sans;
        for (const auto& move : stats.moves)
            sans << move.san;
        EXPECT_TRUE(sans.contains(QStringLiteral("c4"))) << sans.join(u' ').toStdString();
        // Three games in the first case and two in the second: the answer covers the present
        // games, not those of the read.
        EXPECT_EQ(stats.totalGames, library->games().size());
    }
}

// With no game there is nothing to index: the first query marks the index as loaded and starts no
// background work. An unchanged revision and the absence of an index file show that nothing was
// saved.
TEST_F(PositionIndexTest, AnEmptyLibraryIsIndexedWithoutToastTaskOrSave) {
    auto library = libraryOf({});
    const qint64 revision = library->revision();
    EXPECT_TRUE(library->searchPosition(startFEN).isEmpty());
    EXPECT_TRUE(library->isIndexLoaded());
    EXPECT_FALSE(library->isBuildingIndex());
    EXPECT_TRUE(infoToasts.isEmpty());
    library->ensurePositionIndexNow();
    EXPECT_EQ(library->revision(), revision);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("index.json"))));
}

// Once an empty library gains a game, its index is extended directly. The query finds the game
// without any wait, which would fail if a background rebuild were needed.
TEST_F(PositionIndexTest, TheFirstGamesOfAnEmptyLibraryAreIndexedAsTheyCome) {
    auto library = libraryOf({});
    const auto document = PGNDocumentImporter::parse(
        pgnText(QStringLiteral("Chloé"), QStringLiteral("Denis"), {}, QStringLiteral("1. e4 e5 2. d4 *")));
    std::vector<GameLibrary::PreparedGame> added;
    added.push_back(GameLibrary::prepareGame(*document, QDateTime::currentDateTime()));
    ASSERT_EQ(library->addPreparedGames(std::move(added)).size(), 1);
    EXPECT_EQ(library->searchPosition(afterE4E5).size(), 1);
    EXPECT_FALSE(library->isBuildingIndex());
    EXPECT_TRUE(infoToasts.isEmpty()) << "nothing to rebuild";
}

TEST_F(PositionIndexTest, RemovingGamesDropsTheirKeysAndCompletesARunningRebuild) {
    QList<LibraryGame> games;
    for (int i = 0; i < 80; ++i)
        games.push_back(gameWithMoves(QStringLiteral("1. e4 e5 2. Nf3 *")));
    // The one game that reaches the position after 1. d4 d5, so that removing it leaves that key
    // without occurrences.
    games.push_back(gameWithMoves(QStringLiteral("1. d4 d5 2. c4 *")));
    auto library = libraryOf(games);
    library->ensurePositionIndex();
    ASSERT_TRUE(library->isBuildingIndex());

    // Removal needs a complete index, so the call finishes the running build itself before it
    // returns. The result is dirty because it has not been written yet.
    library->removeFromPositionIndex({games.last().id()});
    EXPECT_FALSE(library->isBuildingIndex());
    EXPECT_TRUE(library->isIndexLoaded());
    EXPECT_TRUE(library->isIndexDirty());
    const QString afterD4D5 = QStringLiteral("rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2");
    // A key whose last occurrence goes must disappear too, not stay with an empty list.
    EXPECT_FALSE(
        library->positionIndex().contains(PositionKey::hex(PositionKey::canonical(afterD4D5).zobrist)));
    EXPECT_EQ(library->searchPosition(afterE4E5).size(), 80);
    // The cancelled rebuild never lands afterwards.
    QTest::qWait(100);
    // Only 1. e4 remains from the starting position. A late result of the background build would
    // bring 1. d4 back and make it two.
    EXPECT_EQ(library->moveStats(startFEN, std::nullopt, std::nullopt, true).moves.size(), 1);

    library->flush();
    const QJsonObject occurrences = indexFile().value(QStringLiteral("occurrences")).toObject();
    EXPECT_FALSE(occurrences.contains(PositionKey::hex(PositionKey::canonical(afterD4D5).zobrist)));
    EXPECT_TRUE(occurrences.contains(PositionKey::hex(PositionKey::canonical(afterE4E5).zobrist)));
}

// ---- Position search ---------------------------------------------------------------------

TEST_F(PositionIndexTest, SearchChoosesOneOccurrencePerGame) {
    // The Italian set-up reached at ply 4 in a variation and at ply 8 on the main line.
    const LibraryGame transposed = gameWithMoves(QStringLiteral(
        "1. Nf3 (1. e4 e5 2. Nf3 Nc6 3. Bc4) 1... Nf6 2. Ng1 Ng8 3. e4 e5 4. Nf3 Nc6 5. Bb5 *"));
    // The starting position again at ply 4.
    const LibraryGame returning = gameWithMoves(QStringLiteral("1. Nf3 Nf6 2. Ng1 Ng8 3. h4 *"));
    // Two variations at the same ply: the earlier one wins.
    const LibraryGame twoVariations =
        gameWithMoves(QStringLiteral("1. d4 (1. e4 e5 2. Nf3 Nc6 3. Bb5) (1. e4 e5 2. Nf3 Nc6 3. Bc4) *"));
    auto library = indexedLibraryOf({transposed, returning, twoVariations});

    std::map<QUuid, GameLibrary::PositionHit> hits;
    for (const auto& hit : library->searchPosition(italianSetup))
        hits.emplace(hit.game.id(), hit);
    // The third game, which just moves its knights out and back before h4, does not reach the
    // Italian set-up.
    ASSERT_EQ(hits.size(), 2);
    // The main line wins although the variation gets there sooner. The position stands after ply
    // 8, and the hit gives the next move, ply 9. The move number in the FEN is 3 while the game is
    // at move 5, so that number plays no part in the match.
    EXPECT_EQ(hits.at(transposed.id()).ply, 9);
    EXPECT_EQ(hits.at(transposed.id()).san, "Bb5");
    EXPECT_FALSE(hits.at(transposed.id()).path);
    EXPECT_EQ(hits.at(twoVariations.id()).san, "Bb5");
    // Both variations replace the first move and meet the position before ply 5; the path tells
    // the first from the second.
    EXPECT_EQ(hits.at(twoVariations.id()).path, QStringLiteral("1:1"));

    const auto start = library->searchPosition(startFEN);
    // The other two games also begin from this position, so the wanted hit is picked out by its
    // game.
    const auto returned = std::find_if(start.cbegin(), start.cend(),
                                       [&](const auto& hit) { return hit.game.id() == returning.id(); });
    ASSERT_NE(returned, start.cend());
    // The position occurs before plies 1 and 5 of the same main line, and the lower one is
    // reported.
    EXPECT_EQ(returned->ply, 1);
    EXPECT_EQ(returned->san, "Nf3");

    // A game's final position is found where the game ends, no move played from it.
    const QString finalPosition = QStringLiteral("rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQKBNR b KQkq - 0 3");
    const auto ended = library->searchPosition(finalPosition);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].game.id(), returning.id());
    // With no next move to name, the ply is that of the last move played: 3. h4 is the fifth.
    EXPECT_EQ(ended[0].ply, 5);
    EXPECT_FALSE(ended[0].path);
    EXPECT_TRUE(ended[0].san.isEmpty());
    // The end of a variation is not the game's.
    const QString variationEnd =
        QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    // Only the end of the main line is recorded as a final position; this one closes the first
    // game's variation and the second variation of another game.
    EXPECT_TRUE(library->searchPosition(variationEnd).isEmpty());
    // An unreadable FEN gives an empty answer like a position no game has reached.
    EXPECT_TRUE(library->searchPosition(QStringLiteral("not a position")).isEmpty());
}

// ---- Move statistics ----------------------------------------------------------------------

TEST_F(PositionIndexTest, MoveStatisticsCountEachGameOncePerMove) {
    const QUuid folder = QUuid::createUuid();
    // From the start this game plays e4 on its main line and d4 in a variation, so it counts under
    // two moves but once in the number of games.
    LibraryGame both =
        gameWithMoves(QStringLiteral("1. e4 (1. d4 d5) 1... e5 *"), QStringLiteral("Durand, Alix"));
    both.result = QStringLiteral("1-0");
    both.folderID = folder;
    // The starting position comes back after four plies and Nf3 is played from it again; the same
    // move in the same game must count once.
    LibraryGame twice = gameWithMoves(QStringLiteral("1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 *"));
    twice.result = QStringLiteral("1/2-1/2");
    twice.folderID = folder;
    LibraryGame unfinished = gameWithMoves(QStringLiteral("1. e4 c5 *"));
    LibraryGame elsewhere = gameWithMoves(QStringLiteral("1. c4 *"));
    elsewhere.result = QStringLiteral("0-1");
    elsewhere.folderID = QUuid::createUuid();
    auto library = indexedLibraryOf({both, twice, unfinished, elsewhere});

    // Four games are counted, while the totals of the moves add up to 2 + 1 + 1 + 1 = 5 because
    // the first game stands under both e4 and d4.
    const auto all = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
    EXPECT_EQ(all.totalGames, 4);
    QStringList order;
    for (const auto& move : all.moves)
        order.push_back(move.san + u'=' + QString::number(move.total()));
    // Equal totals by SAN, upper case before lower case.
    EXPECT_EQ(order, QStringList({"e4=2", "Nf3=1", "c4=1", "d4=1"}));
    // Two games play e4: one is won by White and the other has no result, so the total of 2
    // exceeds the wins and draws together.
    const MoveStat& e4 = all.moves[0];
    EXPECT_EQ(e4.whiteWins, 1);
    EXPECT_EQ(e4.draws + e4.blackWins, 0); // "*" counts only in the total
    EXPECT_EQ(e4.sources[0].game.id(), both.id());
    EXPECT_EQ(all.moves[3].sources[0].path, QStringLiteral("1:1"));
    EXPECT_EQ(all.moves[1].draws, 1);
    EXPECT_EQ(all.moves[1].sources[0].ply, 1);

    // The folder holds the first two games, which give e4, d4 and Nf3.
    const auto inFolder = library->moveStats(startFEN, folder, std::nullopt, true);
    EXPECT_EQ(inFolder.totalGames, 2);
    EXPECT_EQ(inFolder.moves.size(), 3);
    // The same question once a game has left the folder: the answer follows it.
    library->moveGames(QList<QUuid>{both.id()}, std::nullopt);
    // Asked with the same position and folder as before the move, so an answer kept from the first
    // time would wrongly count two games.
    const auto afterMove = library->moveStats(startFEN, folder, std::nullopt, true);
    EXPECT_EQ(afterMove.totalGames, 1);
    ASSERT_EQ(afterMove.moves.size(), 1);
    EXPECT_EQ(afterMove.moves[0].san, QStringLiteral("Nf3"));

    struct PlayerCase {
        QString name;
        bool white;
        qint64 games;
    };
    // Names match whatever their case, but otherwise exactly: a trailing space is enough to find
    // nothing. The flag chooses which side's name is compared, and the player has White here.
    const PlayerCase players[] = {
        {"durand, alix", true, 1}, {"durand, alix", false, 0}, {"durand, alix ", true, 0}};
    for (const auto& c : players) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(library->moveStats(startFEN, std::nullopt, c.name, c.white).totalGames, c.games);
    }
    // A game that ends at the position counts among its games, under no move.
    const auto ending = library->moveStats(afterE4E5, std::nullopt, std::nullopt, true);
    EXPECT_EQ(ending.totalGames, 1);
    EXPECT_TRUE(ending.moves.isEmpty());
    // The first game's main line stops after 1. e4 e5, so it is counted as an ending at ply 2 with
    // its result.
    ASSERT_EQ(ending.endings.total(), 1);
    EXPECT_EQ(ending.endings.sources[0].game.id(), both.id());
    EXPECT_EQ(ending.endings.sources[0].ply, 2);
    EXPECT_EQ(ending.endings.whiteWins, 1);
    EXPECT_EQ(library->moveStats(afterE4E5, folder, std::nullopt, true).totalGames, 0) << "left the folder";
}

namespace {

// A random game over a few moves a position, so that games share their openings,
// with a variation now and then; the FENs of its main line.
std::pair<QString, QStringList> randomGame(std::mt19937& random) {
    // Returns the movetext and the FENs met before the main-line moves. The position after the
    // last move is not in the list, nor are those reached in variations.
    chess::Position position = chess::Position::standard();
    QString moves;
    QStringList fens;
    // Stops after 16 plies, or eight moves a side, or sooner if the side to move has no legal
    // move.
    for (int ply = 0; ply < 16; ++ply) {
        const chess::MoveList legal = chess::legalMoves(position);
        if (legal.empty())
            break;
        fens.push_back(QString::fromStdString(position.fen()));
        // The main line draws from the first three legal moves at most. So narrow a choice makes
        // the games share positions, and the statistics then have several games to gather.
        const int choices = std::min<int>(3, int(legal.size()));
        const chess::Move move = legal[int(random() % unsigned(choices))];
        // White's moves are numbered "1." and Black's "1...": plies 0 and 1 give move 1, ply 2
        // gives move 2.
        const QString number = QString::number(ply / 2 + 1) + (ply % 2 == 0 ? "." : "...");
        moves += number + u' ' + QString::fromStdString(chess::toSan(position, move)) + u' ';
        // One time in six a one-move variation is added, drawn from the whole list of legal moves.
        // It is dropped when it would repeat the main move.
        if (random() % 6 == 0) {
            const chess::Move other = legal[int(random() % unsigned(legal.size()))];
            if (!(other == move))
                moves += QStringLiteral("(") + number + u' ' +
                         QString::fromStdString(chess::toSan(position, other)) + QStringLiteral(") ");
        }
        // The position advances last, because the variation replaces the move just written and its
        // SAN must be made from the position before it.
        position = position.after(move);
    }
    return {moves + u'*', fens};
}

// The plain walk of a key's occurrences, as the statistics were first made.
PositionMatches walkedStats(const GameLibrary& library, const QString& fen,
                            const std::optional<QUuid>& folderID, const std::optional<QString>& player,
                            bool playerIsWhite) {
    // Recomputes the answer of moveStats from public data, without whatever the library keeps
    // between queries. The map gives each occurrence its present record, with today's folder,
    // names and result.
    QHash<QUuid, LibraryGame> games;
    for (const LibraryGame& game : library.games())
        games.insert(game.id(), game);
    // Remembers game and move together: a game counts once for a given move but may count under
    // several moves.
    QSet<std::pair<QUuid, QString>> counted;
    QSet<QUuid> gameIDs;
    QList<MoveStat> moves;
    // The first occurrence of a game and move in the index supplies the ply and the path of the
    // source, and the sources keep the index's order.
    for (const PositionOccurrence& occurrence :
         library.positionIndex().occurrences(PositionKey::canonical(fen).zobrist)) {
        // Passes over an occurrence whose game is gone, is in another folder, has another player
        // on the asked side, or was already counted for this move.
        const auto game = games.constFind(occurrence.gameID);
        if (game == games.cend() || (folderID && game->folderID != folderID) ||
            (player && QString::compare(*player, playerIsWhite ? game->white : game->black,
                                        Qt::CaseInsensitive) != 0) ||
            counted.contains({game->id(), occurrence.san}))
            continue;
        counted.insert({game->id(), occurrence.san});
        gameIDs.insert(game->id());
        auto move = std::find_if(moves.begin(), moves.end(),
                                 [&](const MoveStat& stat) { return stat.san == occurrence.san; });
        if (move == moves.end())
            move = moves.insert(moves.end(), MoveStat{occurrence.san, {}, 0, 0, 0});
        move->sources.push_back(MoveSource{*game, occurrence.ply, occurrence.path});
        // Each comparison adds 0 or 1. A "*" adds nothing here and shows up only through the
        // number of sources.
        move->whiteWins += game->result == u"1-0";
        move->blackWins += game->result == u"0-1";
        move->draws += game->result == u"1/2-1/2";
    }
    // The SANs in the list are distinct, so this order leaves no ties and the result does not
    // depend on how the sort treats equals.
    std::sort(moves.begin(), moves.end(), [](const MoveStat& a, const MoveStat& b) {
        return a.total() != b.total() ? a.total() > b.total() : a.san < b.san;
    });
    // The games that end at the position have no move.
    PositionMatches walked{gameIDs.size(), {}, {}};
    // The empty SAN was gathered and counted like a move; it is set apart here, after the sort,
    // which leaves the others in order.
    for (MoveStat& move : moves) {
        if (move.san.isEmpty())
            walked.endings = std::move(move);
        else
            walked.moves.push_back(std::move(move));
    }
    return walked;
}

// Flattens an answer to one line so that two can be compared with a readable difference on
// failure. The order of moves and sources is part of the text, hence part of the comparison.
QString described(const PositionMatches& matches) {
    QString text = QString::number(matches.totalGames);
    QList<MoveStat> moves = matches.moves;
    if (!matches.endings.sources.isEmpty())
        moves.push_back(matches.endings);
    for (const MoveStat& move : moves) {
        text += QStringLiteral(" | %1 %2/%3/%4:")
                    .arg(move.san)
                    .arg(move.whiteWins)
                    .arg(move.draws)
                    .arg(move.blackWins);
        // Eight digits of the id, the ply and the path, if there is one, stand for a source.
        for (const MoveSource& source : move.sources)
            text += u' ' + source.game.id().toString(QUuid::WithoutBraces).left(8) + u'@' +
                    QString::number(source.ply) + source.path.value_or(QString());
    }
    return text;
}

} // namespace

// Enough games for the build at once to parse them on several threads and free their entries there.
TEST_F(PositionIndexTest, AnIndexBuiltAtOnceEqualsOneBuiltGameByGame) {
    // The same list goes through both builds: the one that finishes before returning and the one
    // that runs in the background.
    std::mt19937 random(17);
    QList<LibraryGame> games;
    for (int i = 0; i < 700; ++i)
        games.push_back(gameWithMoves(randomGame(random).first));
    auto atOnce = libraryOf(games);
    atOnce->ensurePositionIndexNow();
    // Another folder keeps the second library away from the files of the first, so that it has to
    // build its own index.
    folderName = QStringLiteral("Paced");
    auto paced = libraryOf(games);
    paced->ensurePositionIndex();
    waitForRebuild(*paced);
    // Guards against two equal but nearly empty indexes. Games of up to 16 plies must give more
    // than 9800 occurrences in all.
    ASSERT_GT(paced->positionIndex().occurrenceCount(), 700 * 14);
    EXPECT_TRUE(atOnce->positionIndex() == paced->positionIndex());
}

// Compares the library's answers with the plain walk after each kind of change. Answers kept from
// earlier queries, if out of date, would then differ from the walk, which starts afresh each time.
TEST_F(PositionIndexTest, MoveStatisticsEqualThePlainWalkThroughImportsAndRemovals) {
    std::mt19937 random(2024);
    const QUuid folder = QUuid::createUuid();
    const QStringList players{"Alix", "bruno", "Chloé"};
    const QStringList results{"1-0", "0-1", "1/2-1/2", "*"};
    QList<LibraryGame> games;
    QStringList fens;
    for (int i = 0; i < 200; ++i) {
        const auto [moves, gameFENs] = randomGame(random);
        // The order in which the two names are drawn is left open by the language, so the pairing
        // may vary between compilers. The checks do not depend on it, since both sides read the
        // same library.
        LibraryGame game = gameWithMoves(moves, players[int(random() % 3)], players[int(random() % 3)]);
        game.result = results[int(random() % 4)];
        if (random() % 2)
            game.folderID = folder;
        games.push_back(game);
        fens += gameFENs;
    }
    // The games share openings, so many positions appear more than once in the list, and asking
    // each of them once is enough.
    fens.removeDuplicates();
    // Starts with 120 of the 200 games; the other 80 arrive later as the import. Their positions
    // are asked for from the first stage on, even when no game has them yet.
    auto library = libraryOf(games.mid(0, 120));
    library->ensurePositionIndexNow();

    // Each stage asks about the whole list of positions, and an assertion that fails ends that
    // stage. The stage's name is added to the failure message.
    const auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        for (const QString& fen : fens) {
            // Each asked twice: the second may come from what the first kept.
            for (int again = 0; again < 2; ++again) {
                ASSERT_EQ(described(library->moveStats(fen, std::nullopt, std::nullopt, true)),
                          described(walkedStats(*library, fen, std::nullopt, std::nullopt, true)))
                    << qPrintable(fen);
            }
            // Combines both filters, with a name in another case and the black side, which the
            // unfiltered question leaves out.
            ASSERT_EQ(described(library->moveStats(fen, folder, QStringLiteral("ALIX"), false)),
                      described(walkedStats(*library, fen, folder, QStringLiteral("ALIX"), false)))
                << qPrintable(fen);
        }
    };
    check("first games");
    ASSERT_EQ(library->addGames(games.mid(120)).size(), 80);
    check("after an import");
    QList<QUuid> removed;
    // Draws about a quarter of the games, from both the first ones and the imported ones.
    for (const LibraryGame& game : games)
        if (random() % 4 == 0)
            removed.push_back(game.id());
    library->removeGames(removed);
    check("after a removal");
    // Takes two games out of their folder, if the draw above left them in the library. The
    // filtered answers may change while the index does not.
    library->moveGames(QList<QUuid>{games[1].id(), games[2].id()}, std::nullopt);
    check("after games changed folder");
}

// An answer must stay usable after the library moves on. It is taken first, the library is
// changed, and both the earlier answer and a new one are then examined.
TEST_F(PositionIndexTest, AnAnswerKeepsItsGamesAsTheyWereWhenTheLibraryChanges) {
    LibraryGame won = gameWithMoves(QStringLiteral("1. e4 e5 *"), QStringLiteral("Alix"));
    won.result = QStringLiteral("1-0");
    LibraryGame lost = gameWithMoves(QStringLiteral("1. e4 (1. d4 d5) 1... c5 *"), QStringLiteral("Chloé"));
    lost.result = QStringLiteral("0-1");
    auto library = indexedLibraryOf({won, lost});
    const PositionMatches before = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
    // Built before the change as plain text, from the names and results read through the sources.
    // This local name hides the helper function described() in the rest of the test.
    const QString described = [&] {
        QString text;
        for (const MoveStat& move : before.moves)
            for (const MoveSource& source : move.sources)
                text += move.san + u':' + source.game.white + u'/' + source.game.result + u'@' +
                        QString::number(source.ply) + source.path.value_or(QString()) + u' ';
        return text;
    }();
    // Ply and path are joined without a separator, so the final "@11:1" means ply 1 and path 1:1.
    EXPECT_EQ(described, "e4:Alix/1-0@1 e4:Chloé/0-1@1 d4:Chloé/0-1@11:1 ");

    library->removeGames({won.id()});
    library->addGames({gameWithMoves(QStringLiteral("1. Nf3 *"))});
    // The earlier answer still reads the records it was made from; a copy that changes is its own.
    ASSERT_EQ(before.moves[0].sources.size(), 2);
    EXPECT_EQ(before.moves[0].sources[0].game.id(), won.id());
    // Entry 1 is the game lost by White, reached here by position in the list instead of through a
    // source.
    EXPECT_EQ(before.moves[0].sources.gameAt(1).result, "0-1");
    MoveSources copy = before.moves[0].sources;
    // Appending to the copy must not reach the answer it was copied from, whose two sources are
    // counted again below.
    copy.append(MoveSource{lost, 7, QStringLiteral("2:1")});
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.back().path, QStringLiteral("2:1"));
    EXPECT_EQ(before.moves[0].sources.size(), 2);
    EXPECT_FALSE(copy == before.moves[0].sources);

    const PositionMatches after = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
    EXPECT_EQ(after.totalGames, 2);
    // The removed game leaves the other one, with e4 and d4, and the new one with Nf3. Each move
    // has a total of 1, so the SAN decides: Nf3, then d4, then e4.
    ASSERT_EQ(after.moves.size(), 3);
    EXPECT_EQ(after.moves[0].san, "Nf3");
    EXPECT_EQ(after.moves[1].sources[0].game.id(), lost.id());
}

// ---- Opening re-classification --------------------------------------------------------------

TEST_F(PositionIndexTest, ReclassificationTouchesOnlyOlderGamesAndSavesOnce) {
    // These 120 games carry no class version and are therefore due. The four that follow cover a
    // newer version, a version of zero, a game with no opening to find and a text that is not a
    // game.
    QList<LibraryGame> games;
    for (int i = 0; i < 120; ++i)
        games.push_back(gameWithMoves(QStringLiteral("1. e4 c5 2. c3 *")));
    LibraryGame current = gameWithMoves(QStringLiteral("1. e4 c5 2. c3 *"));
    // Higher than the version the pass writes, which is 1. The unlikely code must survive, showing
    // that the game was left alone.
    current.openingClassVersion = 2;
    current.ecoCode = QStringLiteral("Z99");
    LibraryGame zero = gameWithMoves(QStringLiteral("1. d4 d5 *"));
    // A zero is a version like another and older than 1, so this game is due as well.
    zero.openingClassVersion = 0;
    // Starts from a position with two kings, so its moves match no named opening although the text
    // can be read.
    LibraryGame nameless =
        libraryGame(QStringLiteral("A"), QStringLiteral("B"), std::nullopt,
                    pgnText(QStringLiteral("A"), QStringLiteral("B"),
                            {{QStringLiteral("SetUp"), QStringLiteral("1")},
                             {QStringLiteral("FEN"), QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")}},
                            QStringLiteral("1. Kf2 Kf7 *")));
    LibraryGame unreadable =
        libraryGame(QStringLiteral("A"), QStringLiteral("B"), std::nullopt, QStringLiteral("xyz"));
    games << current << zero << nameless << unreadable;

    writeFile(QStringLiteral("games.json"), gamesFile(games));
    GameLibrary library(dir.filePath(QStringLiteral("Library")));
    // With no delay the pass may start as soon as the event loop turns after the load.
    library.setReclassifyDelay(std::chrono::milliseconds(0));
    QSignalSpy paused(&library, &GameLibrary::reclassificationPaused);
    QSignalSpy finished(&library, &GameLibrary::reclassificationFinished);
    library.load();
    // Taken before the list is replaced, so the single step expected at the end covers that
    // replacement and the pass together.
    const qint64 revision = library.revision();

    // Deleted while the pass runs: it must not come back.
    QList<LibraryGame> remaining = library.games();
    // Removes one of the 120 identical games, which leaves 119 of them and 123 games in all.
    remaining.removeAt(10);
    library.setGames(remaining);
    // Whoever follows the games (the browser's table) hears of the pass once, not per game.
    QSignalSpy changes(&library, &GameLibrary::gamesChanged);

    test::waitUntil([&] { return finished.count() == 1; }, 20000);
    ASSERT_EQ(finished.count(), 1);
    ASSERT_EQ(paused.count(), 2);
    // The pass reports after 50 and after 100 games, and ends before a third pause would come.
    EXPECT_EQ(paused[0][0].toInt(), 50);
    EXPECT_EQ(paused[1][0].toInt(), 100);
    // The 119 remaining games and the one with version zero were classified. The nameless and the
    // unreadable ones are not in this number.
    EXPECT_EQ(finished[0][0].toInt(), 120);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(library.revision(), revision + 1);
    EXPECT_EQ(library.games().size(), 123);
    EXPECT_FALSE(library.game(games[10].id()));

    const LibraryGame alapin = *library.game(games[0].id());
    EXPECT_EQ(alapin.ecoCode, "B22");
    EXPECT_EQ(alapin.openingClassVersion, 1);
    ASSERT_TRUE(alapin.ecoName && alapin.ecoFamily);
    EXPECT_FALSE(alapin.ecoName->isEmpty());
    EXPECT_FALSE(alapin.ecoFamily->isEmpty());
    EXPECT_EQ(library.game(current.id())->ecoCode, "Z99");
    EXPECT_EQ(library.game(zero.id())->openingClassVersion, 1);
    // A game for which no opening is found keeps an absent version instead of being marked as
    // classified.
    EXPECT_FALSE(library.game(nameless.id())->openingClassVersion);
    EXPECT_FALSE(library.game(unreadable.id())->openingClassVersion);
}

// A long pass hands its games over in batches, each one change and one save:
// what it classified is on disk while it runs, without waiting for its end or a quit.
TEST_F(PositionIndexTest, APassCutMidwayKeepsWhatItClassified) {
    QList<LibraryGame> games;
    // The names differ from W0 to W399; the moves are the same, so one expected code serves for
    // them all.
    for (int i = 0; i < 400; ++i)
        games.push_back(gameWithMoves(QStringLiteral("1. e4 c5 2. c3 *"), QStringLiteral("W%1").arg(i)));
    writeFile(QStringLiteral("games.json"), gamesFile(games));
    GameLibrary library(dir.filePath(folderName));
    library.setReclassifyDelay(std::chrono::milliseconds(0));
    // At 50 games a batch the whole pass would take eight, which leaves room to stop it after two
    // or so.
    library.setReclassifyBatchGames(50);
    // Each batch is saved without a pause, so the file can be compared with what was handed over.
    library.setSaveDelay(std::chrono::milliseconds(0));
    QSignalSpy paused(&library, &GameLibrary::reclassificationPaused);
    QSignalSpy applied(&library, &GameLibrary::reclassificationApplied);
    QSignalSpy finished(&library, &GameLibrary::reclassificationFinished);
    QSignalSpy changes(&library, &GameLibrary::gamesChanged);
    library.load();
    // Drops what the load itself announced, so that the count below compares batches alone.
    changes.clear();

    // Stopped after a few batches, as a quit or a crash would stop it: the
    // pass goes on only while the loop turns.
    ASSERT_TRUE(test::waitUntil([&] { return applied.count() >= 2; }, 20000));
    GameLibrary::waitForDeferredSaves();
    // If the pass had already ended, the test would say nothing about an interrupted one.
    ASSERT_TRUE(finished.isEmpty());
    EXPECT_GE(paused.count(), 2);
    int handedOver = 0;
    for (const auto& batch : applied) {
        EXPECT_EQ(batch[0].toInt(), 50);
        handedOver += batch[0].toInt();
    }
    EXPECT_EQ(changes.count(), applied.count()) << "one change of the games per batch";

    QFile file(path(QStringLiteral("games.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Decodes the bytes from disk, not the library's memory, since the disk is what a later start
    // would find.
    const GameLibrary::GamesDecodeOutcome stored = GameLibrary::decodeGames(file.readAll());
    ASSERT_EQ(stored.games.size(), 400);
    int classified = 0;
    for (const LibraryGame& game : stored.games)
        if (game.hasCurrentOpening()) {
            ++classified;
            EXPECT_EQ(game.ecoCode, "B22");
        }
    // The file holds what the batches announced, no more and no less: after two batches, 100 of
    // its 400 games are classified.
    EXPECT_EQ(classified, handedOver);
}

TEST_F(PositionIndexTest, AnUpToDateLibraryIsNotSavedByThePass) {
    LibraryGame game = gameWithMoves(QStringLiteral("1. e4 c5 *"));
    // Version 1 is the one the pass writes, so there is nothing left to do for this game.
    game.openingClassVersion = 1;
    writeFile(QStringLiteral("games.json"), gamesFile({game}));
    GameLibrary library(dir.filePath(QStringLiteral("Library")));
    library.setReclassifyDelay(std::chrono::milliseconds(0));
    QSignalSpy finished(&library, &GameLibrary::reclassificationFinished);
    library.load();
    // The pass still runs and reports its end; that is what the test waits for before checking
    // that nothing changed.
    test::waitUntil([&] { return finished.count() == 1; }, 5000);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    // Still zero after both the load and the pass, so neither of them counted as a change to save.
    EXPECT_EQ(library.revision(), 0);
}

} // namespace
