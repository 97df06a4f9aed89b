/*
 * Runs the Lichess service against a loopback HTTP server and checks both what it sends and how it
 * reads the answers. The fixture points the settings of three hosts at that one server, so a
 * single log records the requests in order and tests tell them apart by path, query and headers. A
 * test routes an answer, calls the service, then compares the result and the log; a log that
 * hasn't grown shows that the cache or an early refusal answered. Token, online check and cache
 * root come from static providers, reset around the tests.
 */
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/positions/PositionKey.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace std::chrono_literals;
using test::HttpAnswer;
using Kind = ExplorerResult::Kind;

namespace {

const QString start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The query as it appears on the wire: spaces are percent-encoded while the slashes of the FEN
// stay literal.
const QByteArray startQuery = "fen=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR%20w%20KQkq%20-%200%201";

class LichessRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().reset();
        // The cache member is already built at this point, which is fine because it asks for its
        // root on first use.
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        for (OnlineHost host :
             {OnlineHost::lichessSite, OnlineHost::lichessExplorer, OnlineHost::lichessTablebase})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
    }
    void TearDown() override {
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().reset();
    }
    // Replaces the provider for the whole process until the next install or reset; the token is
    // captured by value.
    void useToken(const QString& token) {
        LichessService::accessTokenProvider().install([token] { return std::optional<QString>(token); });
    }

    // Declared first and therefore destroyed last, after the service that was handed the shared
    // settings.
    test::ScopedSettings settings;
    test::TempDir cacheRoot;
    LichessCache cache;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    // Holds pointers to the members above, so it must stay declared after them: it's then built
    // last and destroyed first.
    LichessService service{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
};

TEST_F(LichessRequestsTest, GameExportsAskTheSiteWithoutAToken) {
    // A token is on offer, so its absence from the logged requests shows that game exports leave
    // it out by choice.
    useToken("lip_x");
    server.route("GET", "/game/export/abcdefgh.pgn",
                 {HttpAnswer::withStatus(200, "[Event \"é\"]\n\n1. e4 *")});
    server.route("GET", "/game/export/abcdefgh",
                 {HttpAnswer::withStatus(200, R"({"status":"mate","winner":"white","id":"x"})")});
    // The flag turns up as clocks=true in the logged query. The accented letter checks that the
    // body is decoded as UTF-8.
    EXPECT_EQ(service.gamePGN("abcdefgh", true), QString("[Event \"é\"]\n\n1. e4 *"));
    // Takes the status and the winner from the JSON; the differing "id" in the answer has no
    // influence.
    EXPECT_EQ(service.gameResult("abcdefgh"), (LichessService::Export{"mate", "white"}));
    const auto log = server.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rawQuery, "moves=true&clocks=true&evals=false");
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/x-chess-pgn"));
    EXPECT_EQ(log[1].rawQuery, "moves=false&clocks=false&evals=false");
    EXPECT_EQ(log[1].header("Accept"), QByteArray("application/json"));
    for (const auto& request : log)
        EXPECT_FALSE(request.header("Authorization").has_value());

    // Ids that could reach another path are never sent.
    for (const QString id : {"abc/../x", "abcdefg", "abcdefghi", "abcdéfgh", "abcd%2Fh", ""}) {
        // The accepted game id in this test has eight letters. Here "abcdefg" and "abcdefghi" miss
        // that length by one, while "abc/../x", "abcdéfgh" and "abcd%2Fh" have eight characters
        // and fail on their content. Studies report the refusal as a failed fetch with a message,
        // whereas the game calls return no value.
        EXPECT_FALSE(service.gamePGN(id, false).has_value()) << id.toStdString();
        EXPECT_FALSE(service.gameResult(id).has_value()) << id.toStdString();
        EXPECT_EQ(service.studyPGN(id, "t"), LichessService::StudyFetch::failed("adresse d'étude invalide"));
    }
    EXPECT_EQ(server.log().size(), 2u);
}

TEST_F(LichessRequestsTest, StudyExportOutcomes) {
    useToken("from-provider");
    struct Case {
        HttpAnswer answer;
        LichessService::StudyFetch expected;
    };
    // Latin-1 bytes that aren't valid UTF-8: 0xE9 opens a three-byte sequence, but a plain "t"
    // follows. The status is 200, so the failure comes from decoding alone.
    HttpAnswer latin1 = HttpAnswer::withStatus(200, "\xe9t\xe9");
    HttpAnswer busy = HttpAnswer::withStatus(429);
    busy.headers.emplace_back("Retry-After", "30");
    // The order matters: the 500 and the badly encoded answer come after the 429, so they also
    // show that later requests still go through once a block has been set.
    const Case cases[] = {
        {HttpAnswer::withStatus(200, "[Event \"A\"]"), LichessService::StudyFetch::pgn("[Event \"A\"]")},
        {HttpAnswer::withStatus(401), LichessService::StudyFetch::unauthorized(true)},
        {HttpAnswer::withStatus(403), LichessService::StudyFetch::unauthorized(true)},
        {HttpAnswer::withStatus(404), LichessService::StudyFetch::notFound()},
        {busy, LichessService::StudyFetch::rateLimited()},
        {HttpAnswer::withStatus(500), LichessService::StudyFetch::failed("HTTP 500")},
        {latin1, LichessService::StudyFetch::failed("PGN illisible (encodage)")},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Gives "study0ab", "study1ab" and so on, a separate route for each case. The id must keep
        // eight characters or it would be refused before sending, which holds while the counter
        // has a single digit.
        const QString id = QString("study%1ab").arg(n++);
        server.route("GET", "/api/study/" + id.toLatin1() + ".pgn", {c.answer});
        EXPECT_EQ(service.studyPGN(id, QString()), c.expected) << c.answer.status;
        const auto request = server.log().back();
        EXPECT_EQ(request.rawQuery, "variations=true");
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer from-provider"))
            << "the empty argument gives way";
        if (c.answer.status == 429) {
            // The exact 30 seconds of Retry-After can be compared because the service and the test
            // read the same fake clock.
            EXPECT_EQ(service.blockedUntil() - clock.now(), 30s) << "the 429 set the block";
        }
    }

    server.route("GET", "/api/study/abcdefgh.pgn", {HttpAnswer::withStatus(200, "x")});
    // A token passed as an argument wins over the provider's.
    EXPECT_EQ(service.studyPGN("abcdefgh", "given").kind, LichessService::StudyFetch::Kind::pgn);
    EXPECT_EQ(server.log().back().header("Authorization"), QByteArray("Bearer given"));
    LichessService::accessTokenProvider().reset();
    // With neither argument nor provider the study is still requested, just without the header,
    // unlike the explorer, which refuses to ask.
    service.studyPGN("abcdefgh");
    EXPECT_FALSE(server.log().back().header("Authorization").has_value());

    // The route above still answers, so the failure can only come from the online check.
    LichessService::onlineCheck().install([](std::stop_token) { return false; });
    EXPECT_EQ(service.studyPGN("abcdefgh"), LichessService::StudyFetch::failed("pas de connexion réseau"));
}

// The counts add up: 5+3+2 = 10 games, split into 3 for d4, 4 for e4 and 3 for c4, deliberately
// not listed by size. Game g1 appears in both lists, but only the topGames copy has a rating,
// which reveals the copy that was kept.
QByteArray explorerAnswer() {
    return R"({"white":5,"draws":3,"black":2,
      "moves":[{"uci":"d2d4","san":"d4","white":1,"draws":1,"black":1},
               {"uci":"e2e4","san":"e4","white":2,"draws":1,"black":1},
               {"uci":"c2c4","san":"c4","white":2,"draws":1,"black":0}],
      "topGames":[{"id":"g1","uci":"e2e4","white":{"name":"A","rating":2700},"black":{"name":"B"}}],
      "recentGames":[{"id":"g1","uci":"e2e4","white":{"name":"A"},"black":{"name":"B"}},
                     {"id":"g2","uci":"c2c4","white":{"name":"C"},"black":{"name":"D"},"year":2019}]})";
}

TEST_F(LichessRequestsTest, ExplorerAsksWithTheTokenAndKeepsTheStatistics) {
    // The two databases differ in their parameters: the masters query asks for 15 top games and
    // has no recentGames.
    EXPECT_EQ(service.explorerURL(start, LichessExplorerDB::lichess)->query(QUrl::FullyEncoded).toLatin1(),
              startQuery + "&moves=15&topGames=4&recentGames=4");
    EXPECT_EQ(service.explorerURL(start, LichessExplorerDB::masters)->path(), "/masters");
    EXPECT_TRUE(
        service.explorerURL(start, LichessExplorerDB::masters)->query().endsWith("moves=15&topGames=15"));

    // No provider is installed yet, so the call ends before any request or wait.
    EXPECT_EQ(service.explorer(start, LichessExplorerDB::lichess).kind, Kind::needsToken);
    EXPECT_TRUE(server.log().empty());
    EXPECT_TRUE(clock.sleeps().empty()) << "no slot spent";

    useToken("tok");
    server.route("GET", "/lichess", {HttpAnswer::withStatus(200, explorerAnswer())});
    const ExplorerResult result = service.explorer(start, LichessExplorerDB::lichess);
    ASSERT_EQ(result.kind, Kind::success);
    ASSERT_EQ(server.log().size(), 1u);
    EXPECT_EQ(server.log()[0].rawQuery, startQuery + "&moves=15&topGames=4&recentGames=4");
    EXPECT_EQ(server.log()[0].header("Authorization"), QByteArray("Bearer tok"));
    const auto& stats = *result.stats;
    // The sum of the three top-level counts, 5+3+2, as the answer has no total of its own.
    EXPECT_EQ(stats.totalGames, 10);
    // e4 (4) first; d4 and c4 (3 each) keep the answer's order.
    ASSERT_EQ(stats.moves.size(), 3u);
    EXPECT_EQ(stats.moves[0].uci, "e2e4");
    EXPECT_EQ(stats.moves[1].uci, "d2d4");
    EXPECT_EQ(stats.moves[2].uci, "c2c4");
    ASSERT_EQ(stats.moves[0].games.size(), 1u) << "g1 kept once, from topGames";
    // The recentGames copy of g1 has no rating, so 2700 proves which one survived.
    EXPECT_EQ(stats.moves[0].games[0].white.rating, 2700);
    EXPECT_EQ(stats.moves[2].games.size(), 1u);
    // Games are attached to moves by their uci, and none in the answer starts with d2d4.
    EXPECT_TRUE(stats.moves[1].games.empty());

    // Another move number of the same position: the cache, offline and without a token.
    LichessService::accessTokenProvider().reset();
    LichessService::onlineCheck().install([](std::stop_token) { return false; });
    // Only the last two FEN fields differ, 4 and 9 instead of 0 and 1. They aren't part of the
    // cache key, so the stored result is found before token or network matter.
    EXPECT_EQ(service.explorer("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 9",
                               LichessExplorerDB::lichess),
              result);
    EXPECT_EQ(server.log().size(), 1u);
}

TEST_F(LichessRequestsTest, ExplorerFailures) {
    useToken("tok");
    struct Case {
        HttpAnswer answer;
        Kind expected;
    };
    // Of the error statuses, 401 alone asks for a token, even though one was sent. A 200 splits in
    // two: an object without the counts is a failure, while explicit zeros with no moves mean that
    // the position has no games.
    const Case cases[] = {
        {HttpAnswer::withStatus(401), Kind::needsToken},
        {HttpAnswer::withStatus(403), Kind::failed},
        {HttpAnswer::withStatus(404), Kind::failed},
        {HttpAnswer::withStatus(429), Kind::failed},
        {HttpAnswer::withStatus(503), Kind::failed},
        {HttpAnswer::withStatus(200, "{}"), Kind::failed},
        {HttpAnswer::withStatus(200, R"({"white":0,"draws":0,"black":0,"moves":[]})"), Kind::notFound},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The digit runs from 1 to 7, which gives each case its own query and cache key.
        const QString fen = QString("8/8/8/8/8/8/k6K/%1 w - - 0 1").arg(++n);
        // The last argument ties the answer to the query of this FEN, taken from the service's own
        // URL so that the encoding matches.
        server.route(
            "GET", "/masters", {c.answer},
            QUrl(*service.explorerURL(fen, LichessExplorerDB::masters)).query(QUrl::FullyEncoded).toLatin1());
        EXPECT_EQ(service.explorer(fen, LichessExplorerDB::masters).kind, c.expected) << c.answer.status;
        // Neither failures nor empty results may be stored. The key has to be built just as the
        // service builds it, or this check would pass without looking at the right entry.
        EXPECT_FALSE(cache
                         .load<ExplorerPositionStats>(LichessCache::Category::openings,
                                                      "masters_" + PositionKey::canonical(fen).fen4)
                         .has_value());
    }
    LichessService::onlineCheck().install([](std::stop_token) { return false; });
    // This position wasn't asked before in this test, so no cached entry can stand in for the
    // network.
    EXPECT_EQ(service.explorer(start, LichessExplorerDB::masters).kind, Kind::failed);
}

TEST_F(LichessRequestsTest, MastersStatisticsOfAMove) {
    // The totals are 450 for e4, 300 for d4 and 250 for c4, listed out of order so that a rank
    // taken from the position in the list would be wrong.
    server.route("GET", "/masters", {HttpAnswer::withStatus(200, R"({"white":400,"draws":350,"black":250,
      "moves":[{"uci":"c2c4","san":"c4","white":100,"draws":100,"black":50},
               {"uci":"e2e4","san":"e4","white":200,"draws":150,"black":100},
               {"uci":"d2d4","san":"d4","white":100,"draws":100,"black":100}]})")});
    EXPECT_FALSE(service.mastersMoveStats(start, "c2c4").has_value()) << "no token";
    EXPECT_TRUE(server.log().empty());
    useToken("tok");
    // 400+350+250 = 1000 games in all; c4 has 100+100+50 = 250 of them, which makes it third with
    // a 25.0 percent share.
    const OpeningStats expected{1000, 100, 100, 50, 3, 25.0};
    EXPECT_EQ(service.mastersMoveStats(start, "c2c4"), expected);
    EXPECT_EQ(server.log()[0].rawQuery, startQuery + "&topGames=0&recentGames=0");
    // The answer doesn't list the move, so there is no value. It still cost a second request: the
    // statistics kept for c2c4 don't serve another move.
    EXPECT_FALSE(service.mastersMoveStats(start, "g1f3").has_value()) << "a move the masters never played";
    EXPECT_EQ(server.log().size(), 2u);
    EXPECT_EQ(service.mastersMoveStats(start, "c2c4"), expected);
    EXPECT_EQ(server.log().size(), 2u) << "the second ask is the cache's";
}

TEST_F(LichessRequestsTest, MastersPGNAddresses) {
    struct Case {
        QString id;
        bool valid;
    };
    // Lengths are tried on both sides of the limits: 3 and 65 are refused, 4 and 64 accepted.
    // "ab/cd", "ab.cd" and "abcé" have a valid length, so their characters alone rule them out;
    // hyphen and underscore are allowed.
    const Case cases[] = {{"abc", false},   {QString(65, 'a'), false}, {"ab/cd", false},
                          {"ab.cd", false}, {"abcé", false},           {"AbC-12_x", true},
                          {"abcd", true},   {QString(64, 'z'), true}};
    for (const auto& c : cases) {
        const auto url = service.mastersPGNURL(c.id);
        EXPECT_EQ(url.has_value(), c.valid) << c.id.toStdString();
        if (url) {
            EXPECT_EQ(url->path(), "/masters/pgn/" + c.id);
        }
    }
}

} // namespace
