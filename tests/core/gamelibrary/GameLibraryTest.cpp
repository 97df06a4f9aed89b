/*
 * Runs a game library against real files in a temporary folder and checks what it holds in memory,
 * what it writes and which toasts it raises. The fixture collects toasts in a vector, and its
 * helpers plant raw bytes before a load and read them back after a flush. File tests mostly go
 * through one order: plant a file, load, change something, scheduleSave, flush, then compare bytes
 * or open a second library on the same folder. The revision counts save requests, so a revision of
 * 0 after a load shows that opening asked for no write.
 */
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryQueues.h"

#include "LibraryTestSupport.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/util/SHA256Portable.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// gtest builds a new fixture for each test, so a test starts with its own temporary folder and an
// empty toast list.
class GameLibraryTest : public ::testing::Test {
  protected:
    // The installed handler captures this and writes into toasts, so TearDown has to reset the
    // sink before the fixture is destroyed. Otherwise a later toast would reach a dead vector.
    void SetUp() override {
        toastSink().install([this](const QString& message, ToastLevel level, const QString&, double) {
            toasts.push_back({message, level});
        });
    }
    void TearDown() override { toastSink().reset(); }

    // Without a name this is the library folder itself. It is a subfolder of the temporary one, so
    // a test can delete it between cases and keep using dir.
    QString libraryPath(const QString& name = {}) const {
        return name.isEmpty() ? dir.filePath(QStringLiteral("Library"))
                              : dir.filePath(QStringLiteral("Library/") + name);
    }
    // Creates the folder first, because tests plant files before any library exists to make it.
    // WriteOnly truncates, so an earlier file of the same name is replaced whole. ASSERT_TRUE
    // leaves this helper on failure, not the calling test.
    void writeLibraryFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(libraryPath());
        QFile file(libraryPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both come back as an empty array, so only a comparison with
    // non-empty bytes also proves that the file is there.
    QByteArray readLibraryFile(const QString& name) {
        QFile file(libraryPath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // QDir::Files leaves out a folder that merely has a matching name.
    QStringList recoveryCopies() const {
        return QDir(libraryPath()).entryList({QStringLiteral("games.json.corrupt-*")}, QDir::Files);
    }
    // Reads on the calling thread, so the games are in memory on return. Each call opens another
    // library on the same folder, which is how tests play the next start-up.
    std::unique_ptr<GameLibrary> loadedLibrary() {
        auto library = std::make_unique<GameLibrary>(libraryPath());
        library->load();
        return library;
    }

    TempDir dir;
    struct Toast {
        QString message;
        ToastLevel level;
    };
    std::vector<Toast> toasts;
};

// Gives the array of records that load() reads from games.json, in list order and with repeated
// ids left in.
QByteArray gamesFile(const QList<LibraryGame>& games) {
    QJsonArray array;
    for (const auto& game : games)
        array.append(game.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// ---- The model -----------------------------------------------------------------

TEST_F(GameLibraryTest, ConstructionMakesTheFolderAndLeavesAnExistingOneAlone) {
    // Neither a nor a/b exists yet, so the constructor has to create the parents as well.
    const QString nested = dir.filePath(QStringLiteral("a/b/Library"));
    GameLibrary fresh(nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());

    // Bytes that are not JSON show that construction alone neither reads nor replaces the file.
    // Reading waits for load().
    writeLibraryFile(QStringLiteral("games.json"), "not json");
    GameLibrary existing(libraryPath());
    EXPECT_EQ(readLibraryFile(QStringLiteral("games.json")), QByteArray("not json"));
    EXPECT_TRUE(existing.games().isEmpty());
    EXPECT_EQ(existing.revision(), 0);
}

TEST_F(GameLibraryTest, EqualWritesNotifyNobodyAndChangesNotifyOnce) {
    GameLibrary library(libraryPath());
    const QList<LibraryGame> games{libraryGame("Ana", "Bo"), libraryGame("Cy", "Di")};
    QSignalSpy gamesSpy(&library, &GameLibrary::gamesChanged);
    // The first call changes an empty list and notifies. The second passes an equal list and must
    // stay silent, so the count is 1 after two calls.
    library.setGames(games);
    library.setGames(games);
    EXPECT_EQ(gamesSpy.count(), 1);

    // Only one field of the second game changes while its id stays, so the comparison in setGames
    // has to look beyond ids and list length.
    QList<LibraryGame> changed = games;
    changed[1].result = QStringLiteral("1-0");
    library.setGames(changed);
    EXPECT_EQ(gamesSpy.count(), 2);

    // In place, even an unchanged game notifies.
    library.replaceGameAt(0, library.games()[0]);
    EXPECT_EQ(gamesSpy.count(), 3);

    QSignalSpy foldersSpy(&library, &GameLibrary::foldersChanged);
    const QList<GameFolder> folders{GameFolder(QUuid::createUuid(), "Club", std::nullopt, utc(2024, 1, 1))};
    library.setFolders(folders);
    library.setFolders(folders);
    EXPECT_EQ(foldersSpy.count(), 1);

    // The flag starts as false, so the first call changes nothing and only the step to true is
    // signalled.
    QSignalSpy buildingSpy(&library, &GameLibrary::isBuildingIndexChanged);
    library.setBuildingIndex(false);
    library.setBuildingIndex(true);
    EXPECT_EQ(buildingSpy.count(), 1);
}

// A bare day is a date at exactly midnight UTC, where the time of play may be missing. The
// backfill reads UTCDate and UTCTime from the game text to complete it: 2024-03-05 00:00 with
// 18:42:07 becomes 2024-03-05 18:42:07. A game whose tags add nothing is still remembered as
// examined, so that its text is not parsed again at each start-up.
TEST_F(GameLibraryTest, DateBackfillExaminesEachBareDayOnce) {
    const auto tagged = [](const QString& day, const QString& time) {
        return pgnText("W", "B", {{"UTCDate", day}, {"UTCTime", time}});
    };
    // examined and after are separate outcomes: the "unknown time" game is examined yet keeps its
    // date, while the "no date" game is not examined at all.
    struct Case {
        const char* name;
        std::optional<QDateTime> date;
        QString pgn;
        bool examined;
        std::optional<QDateTime> after;
    };
    // Only the 5 March and 10 March rows end with a different date. For 7 March the tags give
    // 00:00:00, which equals the stored value, so the game is examined but not changed. One second
    // past midnight is enough to make 8 March a full date that is left alone.
    const std::vector<Case> cases{
        {"new time", utc(2024, 3, 5), tagged("2024.03.05", "18:42:07"), true, utc(2024, 3, 5, 18, 42, 7)},
        {"unknown time", utc(2024, 3, 6), tagged("2024.03.06", "?"), true, utc(2024, 3, 6)},
        {"same instant", utc(2024, 3, 7), tagged("2024.03.07", "00:00:00"), true, utc(2024, 3, 7)},
        {"not a bare day", utc(2024, 3, 8, 0, 0, 1), tagged("2024.03.08", "10:00:00"), false,
         utc(2024, 3, 8, 0, 0, 1)},
        {"no date", std::nullopt, tagged("2024.03.09", "10:00:00"), false, std::nullopt},
        {"second new time", utc(2024, 3, 10), tagged("2024.03.10", "07:00:00"), true, utc(2024, 3, 10, 7)},
        {"unparsable", utc(2024, 3, 11), QStringLiteral("[White \"x\"]\n\n1. e5 e4 *"), true,
         utc(2024, 3, 11)},
    };
    QList<LibraryGame> games;
    for (const auto& c : cases)
        games.push_back(libraryGame("W", "B", c.date, c.pgn));
    writeLibraryFile(QStringLiteral("games.json"), gamesFile(games));

    auto library = loadedLibrary();
    EXPECT_EQ(library->revision(), 0);
    library->backfillDates();
    EXPECT_EQ(library->revision(), 1) << "two changed dates, one save request";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Rows are matched by index, so the backfill has to keep the order of the games. The ids
        // come from the list that was written, which also shows that they survive the file.
        EXPECT_EQ(library->games()[qsizetype(i)].date, cases[i].after);
        EXPECT_EQ(library->dateBackfillAttempted().contains(games[qsizetype(i)].id()), cases[i].examined);
    }
    // The set of examined ids must be on disk before the second library opens the folder.
    library->flush();

    // The next start-up finds every examined game in the file and parses none again.
    auto next = loadedLibrary();
    EXPECT_EQ(next->dateBackfillAttempted(), library->dateBackfillAttempted());
    // The bare days that remain are in the loaded set, so there is nothing to parse, change or
    // save.
    next->backfillDates();
    EXPECT_EQ(next->revision(), 0);
}

// With no game to examine, the backfill asks for no save and does not even create the file of
// examined ids.
TEST_F(GameLibraryTest, BackfillOfAnEmptyLibraryWritesNothing) {
    GameLibrary library(libraryPath());
    library.load();
    library.backfillDates();
    EXPECT_EQ(library.revision(), 0);
    EXPECT_FALSE(QFile::exists(libraryPath("dateBackfillAttempted.json")));
}

TEST_F(GameLibraryTest, UtcDateNeedsBothTagsReadable) {
    struct Case {
        QString day, time;
        std::optional<QDateTime> expected;
    };
    // The day needs dots between its parts and the time must be a real one. A dashed day, a
    // question mark, an empty time or hour 25 gives no date at all, rather than falling back to
    // midnight.
    const std::vector<Case> cases{
        {"2023.12.31", "23:59:59", utc(2023, 12, 31, 23, 59, 59)},
        {"2023.12.31", "", std::nullopt},
        {"?", "10:00:00", std::nullopt},
        {"2023.12.31", "?", std::nullopt},
        {"2023-12-31", "10:00:00", std::nullopt},
        {"2023.12.31", "25:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        GameTags tags;
        if (!c.day.isEmpty())
            tags.other.insert(QStringLiteral("UTCDate"), c.day);
        tags.other.insert(QStringLiteral("UTCTime"), c.time);
        EXPECT_EQ(GameLibrary::utcDateFromTags(tags), c.expected)
            << c.day.toStdString() << ' ' << c.time.toStdString();
    }
}

// The cache holds 64 documents and evicts by first parse, not by last use. Games 0 to 63 fill it,
// and asking for game 0 again is a hit that does not renew its place. Game 64 therefore pushes out
// game 0, and the next request for it yields another document.
TEST_F(GameLibraryTest, ParsedDocumentsKeepTheLast64ByFirstParse) {
    GameLibrary library(libraryPath());
    QList<LibraryGame> games;
    for (int i = 0; i < 65; ++i)
        games.push_back(libraryGame(QStringLiteral("P%1").arg(i), "B"));
    library.setGames(games);
    const auto first = library.parsedDocument(games[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tags().white, QStringLiteral("P0"));
    for (int i = 1; i < 64; ++i)
        library.parsedDocument(games[i]);
    EXPECT_EQ(library.parsedDocument(games[0]), first) << "a hit keeps its place";
    library.parsedDocument(games[64]);
    EXPECT_NE(library.parsedDocument(games[0]), first) << "the 65th parse evicts the first parsed";

    // Text that cannot be parsed gives a null pointer, which a caller has to test for. The game
    // passed in need not belong to the library.
    EXPECT_EQ(library.parsedDocument(libraryGame("X", "Y", {}, QStringLiteral("garbage ((("))), nullptr);
}

TEST_F(GameLibraryTest, SearchFollowsEveryChangeOfTheSearchedFields) {
    GameLibrary library(libraryPath());
    LibraryGame game = libraryGame(QStringLiteral("Érigaisi"), "Giri");
    game.ecoName = QStringLiteral("Sicilienne Najdorf");
    game.url = QUrl(QStringLiteral("https://lichess.org/AbCdEf12"));
    library.setGames({game, libraryGame("Carlsen", "So")});

    // Searches by text alone and returns the White names in result order. The second argument of
    // gamesMatching is the set of analysed ids, which is empty here.
    const auto found = [&](const QString& text) {
        SmartFolderCriteria criteria;
        criteria.searchText = text;
        QStringList whites;
        for (const auto& g : library.gamesMatching(criteria, {}))
            whites << g.white;
        return whites;
    };
    // The query is trimmed and compared without regard to case, accented letters included. The
    // next two searches show that the opening name and the URL are searched as well as the
    // players.
    EXPECT_EQ(found(QStringLiteral("  ÉRIG ")), QStringList{QStringLiteral("Érigaisi")});
    EXPECT_EQ(found(QStringLiteral("najdorf")), QStringList{QStringLiteral("Érigaisi")});
    EXPECT_EQ(found(QStringLiteral("abcdef12")), QStringList{QStringLiteral("Érigaisi")});
    // A query of blanks counts as no query, so both games match.
    EXPECT_EQ(found(QStringLiteral("   ")).size(), 2);

    // Searches have already run by now, so any text kept for them must be replaced for game 1 and
    // extended for the appended game. If it went stale, "carlsen" would still find the renamed
    // game.
    LibraryGame renamed = library.games()[1];
    renamed.white = QStringLiteral("Nakamura");
    library.replaceGameAt(1, renamed);
    library.appendGames({libraryGame("Firouzja", "Ding")});
    EXPECT_TRUE(found(QStringLiteral("carlsen")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("naka")), QStringList{QStringLiteral("Nakamura")});
    EXPECT_EQ(found(QStringLiteral("ding")), QStringList{QStringLiteral("Firouzja")});
    // Added after a search, found by the next; one hit per game, none across two games.
    LibraryGame linked = libraryGame("Gukesh", "Gukesh");
    // This URL ends in "end" and the next game's White is "Zed". If the texts of neighbouring
    // games were joined without a boundary, "endzed" could match across the two.
    linked.url = QUrl(QStringLiteral("https://example.org/end"));
    library.appendGames({linked, libraryGame("Zed", "Abdusattorov")});
    EXPECT_EQ(found(QStringLiteral("gukesh")), QStringList{QStringLiteral("Gukesh")});
    EXPECT_TRUE(found(QStringLiteral("endzed")).isEmpty());

    SmartFolderCriteria analysed;
    analysed.analyzedOnly = true;
    // Whether a game is analysed is decided by the ids the caller passes, not by the game itself.
    // One id is given, so one of the five games is kept.
    const auto kept = library.gamesMatching(analysed, {game.id()});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id(), game.id());
}

TEST_F(GameLibraryTest, OrphanSignatureIsOrderFreeAndKeptAcrossLoads) {
    // The keys are put in sorted order, joined with "|" and hashed, and the first 32 hex digits
    // are kept. So {b, a} gives the hash of "a|b", whichever key came first.
    EXPECT_EQ(GameLibrary::orphanSignature({"b", "a"}), SHA256Portable::hexDigest("a|b").left(32));
    EXPECT_EQ(GameLibrary::orphanSignature({"k"}), SHA256Portable::hexDigest("k").left(32));

    const QString signature = GameLibrary::orphanSignature({"b", "a"});
    // The trailing newline has to be dropped on load, or the stored signature would not equal a
    // computed one.
    writeLibraryFile(QStringLiteral("analysisOrphanSignature.txt"), signature.toUtf8() + "\n");
    EXPECT_EQ(loadedLibrary()->loadedOrphanSignature(), signature);

    GameLibrary library(libraryPath());
    // The signature is in the file when this call returns, with no scheduleSave or flush and no
    // newline added.
    library.storeOrphanSignature(QStringLiteral("0123"));
    EXPECT_EQ(readLibraryFile(QStringLiteral("analysisOrphanSignature.txt")), QByteArray("0123"));
}

TEST_F(GameLibraryTest, AddGamesSkipsKnownSourcesAndUnreadableText) {
    GameLibrary library(libraryPath());
    LibraryGame online = libraryGame("A", "B");
    online.url = QUrl(QStringLiteral("https://lichess.org/abc"));
    LibraryGame sameURL = libraryGame("C", "D");
    sameURL.url = online.url;
    const LibraryGame broken = libraryGame("E", "F", {}, QStringLiteral("1. e5 e4 *"));
    // Four games go in and two are added. sameURL has the source of online, which came earlier in
    // the same batch, so duplicates are caught within one call too. broken opens with 1. e5, which
    // White cannot play, so its text does not parse.
    const auto added = library.addGames({online, sameURL, broken, libraryGame("G", "H")});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].id(), online.id());
    EXPECT_EQ(library.revision(), 1);
    EXPECT_TRUE(library.containsSourceKey(online.sourceKey()));
    // An empty batch asks for no save, so the revision stays at the 1 that the whole first batch
    // cost.
    EXPECT_TRUE(library.addGames({}).isEmpty());
    EXPECT_EQ(library.revision(), 1);
    // Writes the requested save now, while the temporary folder still exists.
    library.flush();
}

// ---- Files ---------------------------------------------------------------------

TEST_F(GameLibraryTest, GamesFileCases) {
    const LibraryGame first = libraryGame("A", "B"), third = libraryGame("E", "F");
    // A record without an id cannot be read, while its two neighbours can, so this file reads in
    // part.
    QJsonObject noID = libraryGame("C", "D").toJson();
    noID.remove(QStringLiteral("id"));
    const QByteArray partial =
        QJsonDocument(QJsonArray{first.toJson(), noID, third.toJson()}).toJson(QJsonDocument::Compact);
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype games;
        bool copied;
        bool warned;
    };
    // An empty list and an empty file both open as an empty library, without copy or toast. For
    // the empty file this holds because no games.json.bak lies beside it; with a backup there, a
    // warning is expected. An object is rejected even though it holds a games array, since the top
    // level must be the array itself.
    const std::vector<Case> cases{
        {"empty list", "[]", 0, false, false},          {"one record without id", partial, 2, true, true},
        {"an object", "{\"games\":[]}", 0, true, true}, {"not json", "[{\"id\":", 0, true, true},
        {"no readable record", "[1,2]", 0, true, true}, {"empty file", "", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's files and recovery copies, so that the counts below belong
        // to this case alone.
        QDir(libraryPath()).removeRecursively();
        toasts.clear();
        writeLibraryFile(QStringLiteral("games.json"), c.bytes);
        auto library = loadedLibrary();
        EXPECT_EQ(library->games().size(), c.games);
        EXPECT_EQ(library->revision(), 0);
        // The damaged bytes have been set aside in a copy, so saving need not be suspended.
        EXPECT_FALSE(library->isSavingSuspended());
        const QStringList copies = recoveryCopies();
        ASSERT_EQ(copies.size(), c.copied ? 1 : 0);
        if (c.copied) {
            // The name ends in the SHA-256 of the content, so the same damaged file leads to the
            // same copy name at the next start-up.
            EXPECT_EQ(copies[0], QStringLiteral("games.json.corrupt-") + SHA256Portable::hexDigest(c.bytes));
            EXPECT_EQ(readLibraryFile(copies[0]), c.bytes);
        }
        ASSERT_EQ(toasts.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(toasts[0].level, ToastLevel::warning);
        }
    }
}

TEST_F(GameLibraryTest, PartialFileKeepsReadableGamesAndItsCopyIsNotRewritten) {
    const LibraryGame first = libraryGame("A", "B"), third = libraryGame("E", "F");
    QJsonObject noID = libraryGame("C", "D").toJson();
    noID.remove(QStringLiteral("id"));
    const QByteArray bytes =
        QJsonDocument(QJsonArray{first.toJson(), noID, third.toJson()}).toJson(QJsonDocument::Compact);
    writeLibraryFile(QStringLiteral("games.json"), bytes);
    {
        auto library = loadedLibrary();
        ASSERT_EQ(library->games().size(), 2);
        EXPECT_EQ(library->games()[0].id(), first.id());
        EXPECT_EQ(library->games()[1].id(), third.id());
        EXPECT_EQ(toasts[0].message,
                  QStringLiteral("Certaines parties sont illisibles. Le fichier original est "
                                 "conservé pour récupération ; les parties lisibles restent "
                                 "disponibles."));
    }
    const QString copy = libraryPath(recoveryCopies().value(0));
    QFile file(copy);
    // ReadWrite opens the copy without truncating it, where WriteOnly alone would empty it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime old = utc(2020, 1, 1);
    // An old modification time acts as a marker: if the next load rewrote the copy, the time would
    // no longer be 2020.
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    // Loading wrote nothing, so games.json is still the damaged one. This load goes through
    // recovery again and has to recognise the copy already there.
    loadedLibrary();
    EXPECT_EQ(QFileInfo(copy).lastModified().toUTC(), old);
    EXPECT_EQ(recoveryCopies().size(), 1);
}

// The backup may be the only whole copy of the games left: a games file that
// does not read whole never goes over it, and one that gives nothing gives way to it.
TEST_F(GameLibraryTest, AGamesFileThatDoesNotReadWholeLeavesAWholeBackupAndOpensIt) {
    QList<LibraryGame> saved;
    for (int i = 0; i < 2000; ++i)
        saved.push_back(libraryGame(QStringLiteral("W%1").arg(i), QStringLiteral("B")));
    const QByteArray backup = gamesFile(saved);
    QJsonObject noID = libraryGame("C", "D").toJson();
    noID.remove(QStringLiteral("id"));
    const QByteArray partial =
        QJsonDocument(QJsonArray{libraryGame("A", "B").toJson(), noID}).toJson(QJsonDocument::Compact);
    // %1 takes what is wrong with the file and %2 the sentence about the kept copy, or nothing.
    // The 2000 games appear with a narrow no-break space, U+202F, as the thousands separator.
    const QString fromBackup =
        QStringLiteral("Le fichier des parties « games.json » %1 : la bibliothèque a été ouverte depuis sa "
                       "copie de sauvegarde « games.json.bak » (2\u202F000 parties).%2");
    const QString kept = QStringLiteral(" Le fichier endommagé est conservé pour récupération.");
    // In games, nullopt means that no games.json is written, while an empty array means a file of
    // zero bytes. loaded is the number of games expected after opening, from whichever file was
    // used.
    struct Case {
        const char* name;
        std::optional<QByteArray> games;
        qsizetype loaded;
        QString toast;
        bool copied;
    };
    // An empty or missing file has no bytes worth keeping, so those two rows expect no recovery
    // copy and their toast lacks the last sentence.
    const std::vector<Case> cases{
        {"not json", QByteArray("[{\"id\":"), 2000, fromBackup.arg("est illisible", kept), true},
        {"no readable record", QByteArray("[1,2]"), 2000, fromBackup.arg("est illisible", kept), true},
        {"cut to nothing", QByteArray(), 2000, fromBackup.arg("est vide", ""), false},
        {"missing", std::nullopt, 2000, fromBackup.arg("est introuvable", ""), false},
        // Its readable games are the newer state: they are the library, the backup stays aside.
        {"read in part", partial, 1,
         "Certaines parties sont illisibles. Le fichier original est conservé pour récupération ; les "
         "parties "
         "lisibles restent disponibles.",
         true},
    };
    for (const auto& c : cases)
        for (const bool background : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", read off the UI thread" : ""));
            QDir(libraryPath()).removeRecursively();
            toasts.clear();
            writeLibraryFile(QStringLiteral("games.json.bak"), backup);
            if (c.games)
                writeLibraryFile(QStringLiteral("games.json"), *c.games);
            auto library = std::make_unique<GameLibrary>(libraryPath());
            if (background) {
                // As the application reads it: the games are handed on before the reading is taken in.
                QSignalSpy loaded(library.get(), &GameLibrary::loaded);
                // The spy is connected before the reading starts, so the signal cannot slip past
                // it. wait() then runs the event loop, where the result from the other thread is
                // taken in.
                library->loadInBackground();
                ASSERT_TRUE(loaded.wait(20000));
            } else {
                library->load();
            }
            EXPECT_EQ(library->games().size(), c.loaded);
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0].message, c.toast);
            EXPECT_EQ(toasts[0].level, ToastLevel::warning);
            EXPECT_EQ(recoveryCopies().size(), c.copied ? 1 : 0);
            if (!background) {
                EXPECT_EQ(library->revision(), 0) << "opening writes nothing";
            }

            // A save normally turns the previous games.json into the backup. The previous file
            // here is damaged, empty or missing, so this first save must leave the backup's bytes
            // as they were. The new file holds one game more than was loaded: 2001 from the
            // backup, or 2 from the partial file.
            library->appendGames({libraryGame("New", "Game")});
            library->scheduleSave();
            library->flush();
            EXPECT_EQ(QJsonDocument::fromJson(readLibraryFile("games.json")).array().size(), c.loaded + 1);
            EXPECT_EQ(readLibraryFile("games.json.bak"), backup) << "the first save keeps the whole copy";
            // From then on the file on disk is the library's own: the backup follows it again.
            const QByteArray written = readLibraryFile("games.json");
            library->appendGames({libraryGame("Next", "Game")});
            library->scheduleSave();
            library->flush();
            // The second save passes the bytes of the first one on to the backup, so it equals
            // what games.json held just before.
            EXPECT_EQ(readLibraryFile("games.json.bak"), written);
        }
}

// Two records with one id are both kept, so opening loses no game. Lookup by id gives the later
// one, here the game with White "C".
TEST_F(GameLibraryTest, RepeatedIdsStayAndTheLaterOneIsFound) {
    const QUuid id = QUuid::createUuid();
    const LibraryGame a = libraryGame("A", "B", {}, {}, id), b = libraryGame("C", "D", {}, {}, id);
    writeLibraryFile(QStringLiteral("games.json"), gamesFile({a, b}));
    auto library = loadedLibrary();
    EXPECT_EQ(library->games().size(), 2);
    EXPECT_EQ(library->game(id)->white, QStringLiteral("C"));
}

TEST_F(GameLibraryTest, OlderFoldersFileIsReadUntilTheNewOneIsWritten) {
    const GameFolder old(QUuid::createUuid(), "Ancien", std::nullopt, utc(2022, 1, 1));
    writeLibraryFile(QStringLiteral("collections.json"),
                     QJsonDocument(QJsonArray{old.toJson()}).toJson(QJsonDocument::Compact));
    auto library = loadedLibrary();
    ASSERT_EQ(library->folders().size(), 1);
    EXPECT_EQ(library->folders()[0], old);

    // Keeps the id and changes only the name, so the last load shows which of the two files was
    // read.
    const GameFolder renamed(old.id(), "Nouveau", std::nullopt, utc(2022, 1, 1));
    library->setFolders({renamed});
    library->scheduleSave();
    library->flush();
    // The older file stays on disk after the save. The final load must therefore prefer
    // folders.json, or it would bring back "Ancien".
    EXPECT_TRUE(QFile::exists(libraryPath("folders.json")));
    EXPECT_TRUE(QFile::exists(libraryPath("collections.json")));
    EXPECT_EQ(loadedLibrary()->folders(), QList<GameFolder>{renamed});
}

// Dates are stored as seconds since 2001-01-01 00:00 UTC, so 2 January gives 86400 and one minute
// past midnight on 1 January gives 60. Ids are written in upper case without braces, whereas QUuid
// prints lower case, hence the conversion in the comparison.
TEST_F(GameLibraryTest, StoredRecordsUseReferenceSecondsAndUpperCaseIds) {
    GameLibrary library(libraryPath());
    LibraryGame game = libraryGame("A", "B", utc(2001, 1, 2));
    library.setGames({game});
    library.setSmartFolders({SmartFolder{QUuid::createUuid(), "Blitz", {}, utc(2001, 1, 1, 0, 1)}});
    library.scheduleSave();
    library.flush();
    const QJsonObject stored = QJsonDocument::fromJson(readLibraryFile("games.json")).array()[0].toObject();
    EXPECT_EQ(stored["date"].toDouble(), 86400.0);
    EXPECT_EQ(stored["id"].toString(), game.id().toString(QUuid::WithoutBraces).toUpper());
    const QJsonObject smart =
        QJsonDocument::fromJson(readLibraryFile("smartFolders.json")).array()[0].toObject();
    EXPECT_EQ(smart["createdAt"].toDouble(), 60.0);
    EXPECT_EQ(loadedLibrary()->smartFolders(), library.smartFolders());
}

// Ending the queues the application installed writes the save still waiting
// out its delay, rather than dropping it.
TEST_F(GameLibraryTest, EndingTheLibraryQueuesWritesTheSaveStillWaiting) {
    // The shared pointer refers to this local object, so it is set back to null before the object
    // goes out of scope.
    LibraryQueues queues;
    LibraryQueues::installShared(&queues);
    {
        GameLibrary library(libraryPath());
        // The delay is meant to keep the save waiting until the library's scope has ended.
        library.setSaveDelay(std::chrono::milliseconds(50));
        library.setGames({libraryGame("A", "B")});
        ASSERT_TRUE(library.scheduleSave());
    }
    // The library object is already destroyed here, so the save that was waiting must not depend
    // on it.
    queues.shutdown();
    LibraryQueues::installShared(nullptr);
    EXPECT_EQ(QJsonDocument::fromJson(readLibraryFile("games.json")).array().size(), 1);
}

TEST_F(GameLibraryTest, AGamesFileThatCannotBeReadIsNeverWrittenOver) {
    // A folder in its place cannot be read, even by a privileged user.
    QDir().mkpath(libraryPath("games.json"));
    auto library = loadedLibrary();
    // Content that could not be read could not be copied aside either, so saving is held back to
    // keep it from being replaced.
    EXPECT_TRUE(library->isSavingSuspended());
    ASSERT_EQ(toasts.size(), 1u);
    library->appendGames({libraryGame("A", "B")});
    EXPECT_FALSE(library->scheduleSave());
    // Even a forced write is refused. The appended game stays pending in memory and is not
    // dropped, and the refusal is reported as an error rather than a warning.
    library->flush();
    EXPECT_TRUE(QFileInfo(libraryPath("games.json")).isDir());
    EXPECT_TRUE(library->hasPendingChanges());
    EXPECT_EQ(toasts.back().level, ToastLevel::error);

    // Once readable again, its content is set aside before the library replaces it.
    QDir(libraryPath("games.json")).removeRecursively();
    writeLibraryFile(QStringLiteral("games.json"), "[7]");
    // This flush tries again without a new scheduleSave. It can now read "[7]", sets those bytes
    // aside because they hold no game record, and then writes the one appended game.
    library->flush();
    EXPECT_FALSE(library->hasPendingChanges());
    EXPECT_EQ(readLibraryFile(recoveryCopies().value(0)), QByteArray("[7]"));
    EXPECT_EQ(QJsonDocument::fromJson(readLibraryFile("games.json")).array().size(), 1);
}

TEST_F(GameLibraryTest, ARecoveryCopyThatCannotBeWrittenSuspendsSaving) {
    const QByteArray damaged = "{}";
    // An object instead of an array makes the whole file unreadable, so opening it calls for a
    // recovery copy.
    writeLibraryFile(QStringLiteral("games.json"), damaged);
    // Something already occupies the copy's name.
    QDir().mkpath(libraryPath(QStringLiteral("games.json.corrupt-") + SHA256Portable::hexDigest(damaged)));
    auto library = loadedLibrary();
    const QString failure =
        QStringLiteral("Impossible de créer la copie de récupération. L’enregistrement de la "
                       "bibliothèque est suspendu pour protéger le fichier original.");
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front().message, failure);
    library->appendGames({libraryGame("A", "B")});
    // Drops the toasts from opening, so that the count below covers just the two scheduleSave
    // calls and the flush.
    toasts.clear();
    EXPECT_FALSE(library->scheduleSave());
    EXPECT_FALSE(library->scheduleSave());
    library->flush();
    EXPECT_EQ(toasts.size(), 3u) << "the toast at each attempt";
    // A refused request still raises the revision, while flush does not: two calls to scheduleSave
    // give 2.
    EXPECT_EQ(library->revision(), 2);
    EXPECT_EQ(readLibraryFile("games.json"), damaged);
}

} // namespace
