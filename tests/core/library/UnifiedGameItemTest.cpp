#include "core/library/UnifiedGameItem.h"

#include "core/library/LibraryQuery.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QUrl gameURL(QStringLiteral("https://lichess.org/abcd1234"));
const QUuid tagA = QUuid::fromString(QStringLiteral("0a000000-0000-4000-8000-000000000001"));
const QUuid tagB = QUuid::fromString(QStringLiteral("b0000000-0000-4000-8000-000000000001"));

LibraryGame libraryGame(std::optional<QString> platform = std::nullopt,
                        std::optional<QUrl> url = std::nullopt, QString pgn = QStringLiteral("1. e4 e5 *"),
                        std::optional<QDateTime> date = std::nullopt, QSet<QUuid> tags = {}) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, std::move(tags), "Alice", "Bob", 2100, std::nullopt,
                       std::nullopt, "1-0", std::move(date), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::move(platform), std::move(url), std::move(pgn),
                       QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), std::nullopt);
}

OnlineGame onlineGame(QString id, std::optional<QUrl> url = std::nullopt,
                      std::optional<QDateTime> end = std::nullopt, QString pgn = QStringLiteral("1. d4 *")) {
    OnlineGame game;
    game.id = std::move(id);
    game.platform = OnlinePlatform::chesscom;
    game.white = QStringLiteral("Carla");
    game.black = QStringLiteral("Dan");
    game.whiteElo = 1500;
    game.result = QStringLiteral("0-1");
    game.endDate = end;
    game.url = std::move(url);
    game.pgn = std::move(pgn);
    return game;
}

using Kind = UnifiedGameItem::SourceKind;

TEST(UnifiedGameItem, PlatformOfALibraryRow) {
    struct Case {
        std::optional<QString> text;
        std::optional<OnlinePlatform> platform;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("LICHESS"), OnlinePlatform::lichess, Kind::lichess},
        {QStringLiteral("Chess.com"), OnlinePlatform::chesscom, Kind::chesscom},
        {QStringLiteral("ChessCom"), OnlinePlatform::chesscom, Kind::chesscom},
        {QStringLiteral("Lichess foo"), std::nullopt, Kind::lichess},
        {std::nullopt, std::nullopt, Kind::local},
    };
    for (const Case& c : cases) {
        const auto row = UnifiedGameItem::local(libraryGame(c.text));
        EXPECT_EQ(row.platform(), c.platform) << c.text.value_or("none").toStdString();
        EXPECT_EQ(row.sourceKind(), c.kind) << c.text.value_or("none").toStdString();
    }
    EXPECT_EQ(UnifiedGameItem::online(onlineGame("x"), "me").sourceKind(), Kind::chesscom);
    EXPECT_EQ(UnifiedGameItem::sourceLabel(Kind::chesscom), QStringLiteral("Chess.com"));
    EXPECT_EQ(UnifiedGameItem::sourceLabel(Kind::local), QStringLiteral("Local"));
}

TEST(UnifiedGameItem, IdentityFollowsTheLibrarySourceKey) {
    const auto local = UnifiedGameItem::local(libraryGame(QStringLiteral("lichess"), gameURL));
    const auto online = UnifiedGameItem::online(onlineGame("abcd1234", gameURL), QStringLiteral("moi"));
    EXPECT_EQ(local.id(), online.id());
    EXPECT_EQ(local.id(), local.libraryGame()->sourceKey());
    EXPECT_EQ(local.sourceIdentifier(), gameURL.toString());
    EXPECT_EQ(online.sourceIdentifier(), gameURL.toString());
    EXPECT_EQ(online.accountUsername(), QStringLiteral("moi"));
    EXPECT_EQ(online.idString(), online.rowID());

    // Without a URL: a "pgn:" key shared by equal texts, never the identifier.
    const LibraryGame first = libraryGame();
    const auto a = UnifiedGameItem::local(first);
    const auto b = UnifiedGameItem::local(libraryGame());
    const auto c =
        UnifiedGameItem::online(onlineGame("chesscom:42", std::nullopt, std::nullopt, first.pgn), "moi");
    EXPECT_TRUE(a.id().startsWith(QStringLiteral("pgn:")));
    EXPECT_EQ(a.id(), LibraryGame::sourceKey(std::nullopt, first.pgn));
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), c.id());
    EXPECT_EQ(a.sourceIdentifier(), first.id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(c.sourceIdentifier(), QStringLiteral("chesscom:42"));
}

TEST(UnifiedGameItem, FieldsOfEachKind) {
    const QDateTime end = QDateTime::fromSecsSinceEpoch(1710000000, Qt::UTC);
    const auto online = UnifiedGameItem::online(onlineGame("x", std::nullopt, end), "moi");
    EXPECT_TRUE(online.tagIDs().isEmpty());
    EXPECT_EQ(online.date(), end);
    EXPECT_EQ(online.addedDate(), end);
    EXPECT_EQ(online.whiteElo(), 1500);
    EXPECT_EQ(online.white(), QStringLiteral("Carla"));
    const auto undated = UnifiedGameItem::online(onlineGame("y"), "moi");
    EXPECT_EQ(undated.date(), std::nullopt);
    EXPECT_EQ(undated.addedDate(), std::nullopt);

    const auto local = UnifiedGameItem::local(
        libraryGame(std::nullopt, std::nullopt, "1. e4 *", std::nullopt, {tagB, tagA}));
    EXPECT_EQ(local.addedDate(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(local.date(), std::nullopt);
    EXPECT_EQ(local.tagIDs(), QList<QUuid>({tagA, tagB}));
    EXPECT_EQ(local.whiteElo(), 2100);
    EXPECT_FALSE(local.onlineGame());
}

TEST(UnifiedGameItem, PreviewOfTheMainLine) {
    struct Case {
        QString pgn;
        QString libelle;
        std::optional<ApercuPartie::DernierCoup> last;
        const char* fenStart;
    };
    const auto sq = [](const char* name) { return chess::makeSquare(name[0] - 'a', name[1] - '1'); };
    const std::vector<Case> cases = {
        {"*", "Position de départ", std::nullopt, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        {"1. e4 *", "Position finale — 1 coup", ApercuPartie::DernierCoup{sq("e2"), sq("e4")},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b"},
        {"1. e4 (1. d4 d5) 1... c5 *", "Position finale — 1 coup",
         ApercuPartie::DernierCoup{sq("c7"), sq("c5")}, "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w"},
        {"1. e4 c5 2. Nf3 *", "Position finale — 2 coups", ApercuPartie::DernierCoup{sq("g1"), sq("f3")},
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b"},
    };
    for (const Case& c : cases) {
        const auto preview = ApercuPartie::of(QStringLiteral("id"), c.pgn);
        EXPECT_EQ(preview.libelle, c.libelle) << c.pgn.toStdString();
        EXPECT_EQ(preview.dernierCoup, c.last) << c.pgn.toStdString();
        EXPECT_TRUE(QString::fromStdString(preview.position.fen()).startsWith(QLatin1String(c.fenStart)))
            << preview.position.fen();
    }
    const auto row = UnifiedGameItem::online(onlineGame("x"), "moi");
    EXPECT_EQ(ApercuPartie::of(row).id, row.id());
    EXPECT_EQ(ApercuPartie::of("same", "1. e4 *"), ApercuPartie::of("same", "1. d4 d5 *"));
    EXPECT_FALSE(ApercuPartie::of("one", "*") == ApercuPartie::of("two", "*"));
}

TEST(UnifiedGameItem, SortsThroughTheLibrarySort) {
    const QDateTime day = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QList<UnifiedGameItem> rows = {
        UnifiedGameItem::online(onlineGame("b", QUrl("https://x/b"), day), "moi"),
        UnifiedGameItem::online(onlineGame("n", QUrl("https://x/n")), "moi"),
        UnifiedGameItem::online(onlineGame("a", QUrl("https://x/a"), day), "moi"),
        UnifiedGameItem::online(onlineGame("c", QUrl("https://x/c"), day.addDays(1)), "moi"),
    };
    const auto ids = [](const QList<UnifiedGameItem>& sorted) {
        QStringList out;
        for (const auto& row : sorted)
            out.append(row.id().section(u'/', -1));
        return out;
    };
    EXPECT_EQ(ids(LibraryQuery::sorted(rows, {LibraryQuery::SortKey::date, true})),
              QStringList({"n", "a", "b", "c"}));
    EXPECT_EQ(ids(LibraryQuery::sorted(rows, {LibraryQuery::SortKey::date, false})),
              QStringList({"c", "a", "b", "n"}));
    EXPECT_EQ(ids(UnifiedGameItem::sortedByRecentlyOpened(rows)), QStringList({"c", "a", "b", "n"}));
}

} // namespace
} // namespace corvane
