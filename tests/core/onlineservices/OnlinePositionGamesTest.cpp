/*
 * Follows online games from the explorer's answers to a ranked list and on to their PGN text. The
 * first tests build move statistics by hand and check the order, the display texts and the rule
 * for game ids. The fixture then runs LichessService against a loopback server that stands in for
 * both the explorer and the site. Its token and cache folder come from process-wide providers,
 * which SetUp installs and TearDown resets.
 */
#include "core/onlineservices/OnlinePositionGames.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using test::HttpAnswer;
using Kind = OnlinePositionGames::Kind;

namespace {

// Ratings and year are absent by default, so a test gives only the values its ordering depends on.
ExplorerGameRef game(const QString& id, std::optional<std::int64_t> white = {},
                     std::optional<std::int64_t> black = {}, std::optional<std::int64_t> year = {}) {
    ExplorerGameRef g;
    g.id = id;
    g.uci = "e2e4";
    g.white = {"Blanc", white};
    g.black = {"Noir", black};
    g.year = year;
    return g;
}

// The ids carry the database as a prefix, as in "masters/avg2700", so comparing them also checks
// which database a hit came from.
std::vector<QString> ids(const std::vector<OnlineGameHit>& hits) {
    std::vector<QString> result;
    for (const auto& hit : hits)
        result.push_back(hit.id());
    return result;
}

TEST(OnlinePositionSearch, GamesOnceBestFirst) {
    // The game "avg2650" is listed under both moves and must come out once. "none" has the highest
    // single rating, but without Black's there is no average, so it goes last.
    ExplorerMoveStat e4{.uci = "e2e4",
                        .san = "e4",
                        .whiteWins = 1,
                        .draws = 0,
                        .blackWins = 0,
                        .games = {game("none", 2800), game("avg2650", 2700, 2600)}};
    ExplorerMoveStat d4{.uci = "d2d4",
                        .san = "d4",
                        .whiteWins = 1,
                        .draws = 0,
                        .blackWins = 0,
                        .games = {game("avg2650", 2700, 2600), game("avg2700", 2700, 2700)}};
    EXPECT_EQ(ids(OnlinePositionSearch::hits({e4, d4}, LichessExplorerDB::masters)),
              (std::vector<QString>{"masters/avg2700", "masters/avg2650", "masters/none"}));
    // With no ratings at all the newest year leads, equal years keep the order they were given in,
    // and a game without a year comes last.
    ExplorerMoveStat years{.uci = "e2e4",
                           .san = "e4",
                           .whiteWins = 1,
                           .draws = 0,
                           .blackWins = 0,
                           .games = {game("y2019", {}, {}, 2019), game("y2023a", {}, {}, 2023), game("nyear"),
                                     game("y2023b", {}, {}, 2023)}};
    EXPECT_EQ(ids(OnlinePositionSearch::hits({years}, LichessExplorerDB::lichess)),
              (std::vector<QString>{"lichess/y2023a", "lichess/y2023b", "lichess/y2019", "lichess/nyear"}));
}

TEST(OnlinePositionSearch, DisplayTextsAndSources) {
    ExplorerGameRef g = game("AbC-12_x", 2700, {});
    EXPECT_EQ(playersLine(g), "Blanc (2700) – Noir");
    EXPECT_EQ(playersLine(game("x")), "Blanc – Noir");
    EXPECT_EQ(averageRating(g), std::nullopt);
    // The mean of 2701 and 2600 is 2650.5, and the half is dropped.
    EXPECT_EQ(averageRating(game("x", 2701, 2600)), 2650);
    // A missing winner reads as a draw, the same as an explicit "draw".
    for (auto [winner, text] : {std::pair<std::optional<QString>, QString>{"white", "1-0"},
                                {"black", "0-1"},
                                {"draw", "½-½"},
                                {std::nullopt, "½-½"}}) {
        g.winner = winner;
        EXPECT_EQ(resultText(g), text);
    }
    g.speed = "blitz";
    EXPECT_EQ(speedLabel(g), "Blitz");
    g.speed = "";
    EXPECT_EQ(speedLabel(g), std::nullopt);
    EXPECT_EQ(yearText(game("x", {}, {}, 2023)), "2023");

    struct Case {
        QString id;
        bool valid;
    };
    // An id has 4 to 64 characters. "abcé" is long enough, so it is refused for its accented
    // letter alone; the hyphen and the underscore are allowed.
    const Case cases[] = {
        {"abc", false},   {"abcd", true},  {QString(64, 'a'), true}, {QString(65, 'a'), false},
        {"ab.cd", false}, {"abcé", false}, {"AbC-12_x", true}};
    for (const auto& c : cases)
        EXPECT_EQ(OnlineGamePGNSource::isValidGameID(c.id), c.valid) << c.id.toStdString();
    const OnlineGameHit hit{LichessExplorerDB::lichess, game("abcdefgh")};
    EXPECT_EQ(hit.pgnSource(), (OnlineGamePGNSource{OnlineGamePGNSource::Kind::lichessGame, "abcdefgh"}));
    // The base address already ends in a slash, which must not be doubled.
    EXPECT_EQ(hit.pgnSource()->webURL("https://lichess.org/"), QString("https://lichess.org/abcdefgh"));
    // A game whose id breaks the rule can still be a hit, but it offers no PGN to fetch.
    EXPECT_FALSE((OnlineGameHit{LichessExplorerDB::masters, game("a.b")}).hasPGNSource());
}

class PositionGamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().install([] { return std::optional<QString>("tok"); });
        // The path is copied into the lambda, which therefore does not refer to the fixture.
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        // Both hosts point at the loopback server, so explorer queries and game exports end up in
        // the same log.
        Settings::shared().setValue(settingsKey(OnlineHost::lichessExplorer), server.url().toString());
        Settings::shared().setValue(settingsKey(OnlineHost::lichessSite), server.url().toString());
    }
    void TearDown() override {
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().reset();
    }

    test::ScopedSettings settings;
    test::TempDir cacheRoot;
    LichessCache cache;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    // Takes pointers to the members above, so it must stay declared after them. It is built before
    // SetUp runs, so the hosts and the token set there have to be read when a request is made.
    LichessService service{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
};

// "nrat" comes first and has the highest single rating but no rating for Black, so the hits are in
// the right order only if they were ranked by average.
const QByteArray withGames =
    R"({"white":1,"draws":0,"black":1,"moves":[{"uci":"e2e4","san":"e4","white":1,"draws":0,"black":1}],
  "topGames":[{"id":"nrat","uci":"e2e4","white":{"name":"A","rating":2800},"black":{"name":"B"}},
              {"id":"rate","uci":"e2e4","white":{"name":"C","rating":2700},"black":{"name":"D","rating":2600},"winner":"draw"}]})";
const QByteArray noGames = R"({"white":0,"draws":0,"black":0,"moves":[]})";

TEST_F(PositionGamesTest, OutcomesOfTheTwoDatabases) {
    struct Case {
        HttpAnswer masters;
        HttpAnswer lichess;
        Kind expected;
        size_t hits;
    };
    // Games from one database are enough even when the other refuses. With no games, a 401 from
    // either outweighs a server error, because the user can act on it; empty needs both to have
    // answered.
    const Case cases[] = {
        {HttpAnswer::withStatus(200, withGames), HttpAnswer::withStatus(401), Kind::games, 2},
        {HttpAnswer::withStatus(500), HttpAnswer::withStatus(503), Kind::failed, 0},
        {HttpAnswer::withStatus(401), HttpAnswer::withStatus(503), Kind::needsToken, 0},
        {HttpAnswer::withStatus(200, noGames), HttpAnswer::withStatus(200, noGames), Kind::empty, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A different position for each case keeps an answer cached for one from being used for
        // the next.
        const QString fen = QString("8/8/8/8/8/8/k6K/%1 w - - 0 1").arg(++n);
        const QByteArray query = "fen=" + LichessService::encodedFEN(fen).toLatin1();
        // The routes include the whole query, so a request with other parameters would not get the
        // planned answer. Masters are asked for 15 top games, the other database for 4 top and 4
        // recent ones.
        server.route("GET", "/masters", {c.masters}, query + "&moves=15&topGames=15");
        server.route("GET", "/lichess", {c.lichess}, query + "&moves=15&topGames=4&recentGames=4");
        const OnlinePositionGames outcome = service.positionGames(fen);
        EXPECT_EQ(outcome.kind, c.expected) << n;
        EXPECT_EQ(outcome.hits.size(), c.hits) << n;
        if (c.hits == 2) {
            EXPECT_EQ(ids(outcome.hits), (std::vector<QString>{"masters/rate", "masters/nrat"}));
            EXPECT_EQ(resultText(outcome.hits[0].game), "½-½");
        }
    }
    std::stop_source stop;
    stop.request_stop();
    const auto before = server.log().size();
    // The loop used only 1 to 4 in the last rank, so this position cannot have been cached, and
    // the unchanged log shows that the stop was noticed before sending.
    EXPECT_EQ(service.positionGames("8/8/8/8/8/8/k6K/9 w - - 0 1", stop.get_token()).kind, Kind::cancelled);
    EXPECT_EQ(server.log().size(), before);
}

TEST_F(PositionGamesTest, MastersPGNNeedsTheToken) {
    server.route("GET", "/masters/pgn/abcd1234", {HttpAnswer::withStatus(200, "[Event \"M\"]")});
    const OnlineGamePGNSource masters{OnlineGamePGNSource::Kind::masters, "abcd1234"};
    EXPECT_EQ(service.sourcePGN(masters), QString("[Event \"M\"]"));
    ASSERT_EQ(server.log().size(), 1u);
    EXPECT_EQ(server.log()[0].header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(server.log()[0].header("Accept"), QByteArray("application/x-chess-pgn"));
    // Without a token the masters PGN must be given up before a request is made, so the log stays
    // at one entry.
    LichessService::accessTokenProvider().reset();
    EXPECT_EQ(service.sourcePGN(masters), std::nullopt);
    EXPECT_EQ(server.log().size(), 1u);

    server.route("GET", "/game/export/abcdefgh.pgn", {HttpAnswer::withStatus(200, "[Event \"L\"]")});
    // The token provider is still reset here, so an ordinary game must be exported without one.
    EXPECT_EQ(service.sourcePGN({OnlineGamePGNSource::Kind::lichessGame, "abcdefgh"}),
              QString("[Event \"L\"]"));
    // Clocks and evaluations are switched off in the query, so the export is asked for the moves
    // without them.
    EXPECT_EQ(server.log().back().rawQuery, "moves=true&clocks=false&evals=false");
}

} // namespace
