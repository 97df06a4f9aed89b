/*
 * Checks the row adapters that give library games and online games one common interface, and the
 * cache behind their move counts. Helpers build a library game with fixed fields, so a test varies
 * only platform, PGN and tags. The cache is keyed by the row's id string and recounts when the
 * length of the text changes, so most count tests choose ids and text lengths with care. The last
 * tests use one cache from several threads and replace the process-wide cache, which has to be put
 * back afterwards.
 */
#include "core/library/DisplayableGame.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace corvane;

namespace {

// Written in lower case on purpose: the row must show it in upper case.
const QUuid gameID = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
const QUuid tagA = QUuid::fromString(QStringLiteral("0A000000-0000-4000-8000-000000000001"));
const QUuid tagB = QUuid::fromString(QStringLiteral("B0000000-0000-4000-8000-000000000001"));

// Every game built here has the same id, so rows made from it share one entry in any one cache.
LibraryGame libraryGame(std::optional<QString> platform = std::nullopt, QString pgn = {},
                        QSet<QUuid> tags = {}) {
    return LibraryGame(gameID, std::nullopt, std::move(tags), "Alice", "Bob", 2100, std::nullopt,
                       QStringLiteral("180+2"), "1/2-1/2", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                       QStringLiteral("C20"), QStringLiteral("Partie du pion roi"), std::nullopt,
                       std::nullopt, std::move(platform), std::nullopt, std::move(pgn),
                       QDateTime::fromSecsSinceEpoch(0), std::nullopt);
}

QString withMoves(const char* movetext) {
    // The blank line ends the tag section; what follows is read as moves.
    return QStringLiteral("[White \"Alice\"]\n[Black \"Bob\"]\n\n") + QString::fromUtf8(movetext);
}

} // namespace

TEST(DisplayableGame, LibraryGameReadsItsFieldsWithAnUpperCaseId) {
    const DisplayableLibraryGame row(libraryGame(QStringLiteral("lichess"), QStringLiteral("1. e4 *")));
    EXPECT_EQ(row.idString(), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_EQ(row.white(), QStringLiteral("Alice"));
    EXPECT_EQ(row.black(), QStringLiteral("Bob"));
    EXPECT_EQ(row.whiteElo(), 2100);
    EXPECT_EQ(row.blackElo(), std::nullopt);
    EXPECT_EQ(row.result(), QStringLiteral("1/2-1/2"));
    EXPECT_EQ(row.date(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(row.ecoCode(), QStringLiteral("C20"));
    EXPECT_EQ(row.ecoName(), QStringLiteral("Partie du pion roi"));
    EXPECT_EQ(row.timeControl(), QStringLiteral("180+2"));
    EXPECT_EQ(row.onlinePlatform(), OnlinePlatform::lichess);
    EXPECT_EQ(row.pgn(), QStringLiteral("1. e4 *"));
}

TEST(DisplayableGame, LibraryPlatformTextIsLowerCasedNeverTrimmed) {
    // The text is lower-cased and then matched whole: "Chess.com" becomes "chess.com" and is
    // known, while a stray space or a longer host name matches nothing. An empty text and an
    // absent one both give no platform.
    const std::vector<std::pair<std::optional<QString>, std::optional<OnlinePlatform>>> cases{
        {QStringLiteral("chesscom"), OnlinePlatform::chesscom},
        {QStringLiteral("Chess.com"), OnlinePlatform::chesscom},
        {QStringLiteral("CHESSCOM"), OnlinePlatform::chesscom},
        {QStringLiteral("LiChess"), OnlinePlatform::lichess},
        {QStringLiteral(" chess.com"), std::nullopt},
        {QStringLiteral("lichess "), std::nullopt},
        {QStringLiteral("lichess.org"), std::nullopt},
        {QStringLiteral("www.chess.com"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("fics"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DisplayableLibraryGame(libraryGame(text)).onlinePlatform(), expected)
            << (text ? text->toStdString() : "(none)");
}

TEST(DisplayableGame, LibraryTagsAreOrderedByTheirText) {
    // QUuid's own order compares the first field as a number, which agrees here;
    // the text order is what counts.
    const DisplayableLibraryGame row(libraryGame(std::nullopt, {}, {tagB, tagA}));
    EXPECT_EQ(row.sortedTagIDs(), (QList<QUuid>{tagA, tagB}));
    EXPECT_TRUE(DisplayableLibraryGame(libraryGame()).sortedTagIDs().isEmpty());
}

TEST(DisplayableGame, OnlineGameAlwaysHasItsPlatformAndNoTags) {
    OnlineGame game;
    game.id = QStringLiteral("chesscom-123");
    game.platform = OnlinePlatform::chesscom;
    game.white = QStringLiteral("Carla");
    game.whiteElo = 1500;
    game.endDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const DisplayableOnlineGame row(game);
    // An online id is passed on as it is, without the upper-casing applied to library ids.
    EXPECT_EQ(row.idString(), QStringLiteral("chesscom-123"));
    EXPECT_EQ(row.onlinePlatform(), OnlinePlatform::chesscom);
    EXPECT_TRUE(row.sortedTagIDs().isEmpty());
    EXPECT_EQ(row.whiteElo(), 1500);
    EXPECT_EQ(row.blackElo(), std::nullopt);
    EXPECT_EQ(row.date(), game.endDate);
}

TEST(DisplayableGame, MoveCountOfTheMainLine) {
    struct Case {
        const char* name;
        QString pgn;
        std::optional<qint64> moves;
    };
    // Half-moves are rounded up to full moves, and a text without moves gives no count instead of
    // 0. The main line e4 e5 Nf3 is three half-moves, hence 2, whatever stands in variations or
    // comments. In the case with joined numbers, five half-moves give 3; the printed number 12
    // plays no part.
    const std::vector<Case> cases{
        {"empty text", QString(), std::nullopt},
        {"tags, no moves", withMoves("*"), std::nullopt},
        {"one half-move", withMoves("1. e4 *"), 1},
        {"two half-moves", withMoves("1. e4 e5 1-0"), 1},
        {"three half-moves", withMoves("1. e4 e5 2. Nf3 0-1"), 2},
        {"variation not counted", withMoves("1. e4 (1. d4 d5 2. c4) e5 2. Nf3 *"), 2},
        {"comments not counted", withMoves("1. e4 {2. d4 d5} e5 ; 3. Nf3 Nc6\n2. Nf3 $1 *"), 2},
        {"number joined to the move", withMoves("1.e4 e5 2.Nf3 Nc6 12.Bb5 *"), 3},
        {"no tag section", QStringLiteral("1. e4 e5 2. Nf3 *"), 2},
    };
    for (const Case& c : cases) {
        // A new cache for each case, because all cases use the same id and texts of equal length
        // would be given the earlier count.
        MoveCountCache cache;
        EXPECT_EQ(cache.moveCount(QStringLiteral("game"), c.pgn), c.moves) << c.name;
    }
}

TEST(DisplayableGame, FullMovesFromHalfMoves) {
    // Two half-moves make a move and an odd one is rounded up: 40 gives 20 and 41 gives 21.
    const std::vector<std::pair<qint64, std::optional<qint64>>> cases{
        {0, std::nullopt}, {1, 1}, {2, 1}, {3, 2}, {40, 20}, {41, 21}};
    for (const auto& [halfMoves, moves] : cases)
        EXPECT_EQ(MoveCountCache::fullMoves(halfMoves), moves) << halfMoves;
}

TEST(DisplayableGame, MoveCountIsRecountedOnlyWhenTheTextChangesLength) {
    MoveCountCache cache;
    const QString id = QStringLiteral("row");
    EXPECT_EQ(cache.moveCount(id, withMoves("1. e4 e5 *")), 1);
    // Same length, different moves: the earlier count stands.
    EXPECT_EQ(cache.moveCount(id, withMoves("1. d4 d5 *")), 1);
    // The longer text replaces the entry under the same id.
    EXPECT_EQ(cache.moveCount(id, withMoves("1. e4 e5 2. Nf3 Nc6 *")), 2);
    // Lengths are user-perceived characters: "e" with a combining accent is
    // one, as is "\r\n". Each pair below has one length and different counts.
    const std::vector<std::pair<QString, QString>> sameLength{
        {QStringLiteral("[Event \"\u00e9\"]\n\n1. e4 e5 *"),
         QStringLiteral("[Event \"e\u0301\"]\n\n1.e4 e5 f4")},
        {QStringLiteral("1. e4 e5 *\r\n"), QStringLiteral("1.e4 e5 f4\n")},
    };
    for (const auto& [first, second] : sameLength) {
        // The sizes in UTF-16 units differ, so a cache comparing QString::size() would recount and
        // fail the check on the earlier count.
        ASSERT_NE(first.size(), second.size());
        // The first text serves as the id, giving each pair an entry of its own.
        EXPECT_EQ(cache.moveCount(first, first), 1);
        EXPECT_EQ(cache.moveCount(first, second), 1) << "the earlier count";
        EXPECT_EQ(MoveCountCache().moveCount(first, second), 2) << "the text's own count";
    }
}

TEST(DisplayableGame, RowsWithTheSameIdShareOneEntry) {
    MoveCountCache cache;
    OnlineGame online;
    // The text of gameID in upper case, which is what the library row reports as its id.
    online.id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    online.pgn = withMoves("1. e4 e5 2. Nf3 *");
    const DisplayableOnlineGame first(online);
    const DisplayableLibraryGame second(
        libraryGame(std::nullopt, withMoves("1. d4 d5 2. c4 c6 *").left(online.pgn.size())));
    ASSERT_EQ(first.idString(), second.idString());
    EXPECT_EQ(first.moveCount(cache), 2);
    EXPECT_EQ(second.moveCount(cache), 2) << "served from the first row's entry";
    EXPECT_EQ(cache.size(), 1);
}

TEST(DisplayableGame, MoveCountsFromSeveralThreads) {
    MoveCountCache cache;
    std::vector<std::thread> threads;
    // Four threads make ten passes over the same 50 ids. Even and odd threads give a different
    // text for the same id, so entries are replaced all the time, yet each call must return the
    // count of the text it was given.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 500; ++i) {
                const QString pgn = (i + t) % 2 ? withMoves("1. e4 e5 2. Nf3 *") : withMoves("1. e4 *");
                const auto count = cache.moveCount(QString::number(i % 50), pgn);
                EXPECT_EQ(count, (i + t) % 2 ? 2 : 1);
            }
        });
    // All threads are joined before the cache they refer to is read for its size and then
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cache.size(), 50);
}

TEST(DisplayableGame, TheProcessCacheIsTheInstalledOne) {
    MoveCountCache own;
    // Installs a pointer to a local, so it must be taken out before the test returns. The checks
    // in between are EXPECT, which carry on after a failure; an ASSERT could return early and
    // leave the pointer dangling.
    MoveCountCache::installShared(&own);
    const DisplayableLibraryGame row(libraryGame(std::nullopt, withMoves("1. e4 e5 2. Nf3 *")));
    // Called without a cache, so the count goes through the shared one; the entry in own proves
    // it.
    EXPECT_EQ(row.moveCount(), 2);
    EXPECT_EQ(own.size(), 1);
    // Null removes the installed cache, after which shared() returns a different one.
    MoveCountCache::installShared(nullptr);
    EXPECT_NE(&MoveCountCache::shared(), &own);
}
