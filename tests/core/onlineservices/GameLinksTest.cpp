/*
 * Follows a pasted link from its text to a PGN, with local servers in place of the services. The
 * text alone decides the service, the game id and the order of questions. A Chess.com game takes
 * several requests: the callback gives players and date, and those lead to the monthly archives
 * where the PGN is. A Lichess game is one export request, and another https address has to serve
 * PGN itself. Many checks compare the server's log as well as the result, since what is sent, and
 * in what order, matters too.
 */
#include "core/onlineservices/GameLinks.h"
#include "concurrency/MainThread.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/LoopbackOnlineClients.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using test::HttpAnswer;
using namespace std::chrono_literals;

namespace {

// An empty name or an unreadable date goes in as given, which is how tests describe a game with
// partial headers. The three values are put in by one arg() call, so a "%2" inside a name would
// not be filled in again.
QByteArray callback(const char* white, const char* black, const char* date) {
    return QStringLiteral(
               R"({"game":{"id":1,"pgnHeaders":{"White":"%1","Black":"%2","Date":"%3","Event":"Live"}}})")
        .arg(white, black, date)
        .toUtf8();
}

// An archive of games whose addresses end in the given numbers, each PGN naming its number.
QByteArray archive(std::initializer_list<const char*> numbers) {
    // In the raw strings \n and \" stay as JSON escapes and become real line ends and quotes when
    // the archive is parsed: number 9 reads as [Event "9"], a blank line, then 1. e4 *.
    QByteArray games;
    for (const char* n : numbers) {
        if (!games.isEmpty())
            games += ',';
        games += QByteArray(R"({"url":"https://www.chess.com/game/live/)") + n + R"(","pgn":"[Event \")" + n +
                 R"(\"]\n\n1. e4 *","end_time":1715760000})";
    }
    return "{\"games\":[" + games + "]}";
}

// Keeps the order of arrival, so comparing the result checks the sequence of requests and not just
// the set.
std::vector<QByteArray> paths(const std::vector<test::LoggedRequest>& log) {
    std::vector<QByteArray> out;
    for (const auto& request : log)
        out.push_back(request.path);
    return out;
}

// The server, network, importer and resolver come from the second base, which is built before the
// fixture's own members and outlives them.
class GameLinksTest : public ::testing::Test, protected test::LoopbackLinkClients {
  protected:
    void SetUp() override {
        mainThreadPoster().reset();
        // A token is on hand so that tests can show it is not sent along with a link.
        LichessService::accessTokenProvider().install([] { return std::optional<QString>("lip_secret"); });
        pointHostsAtServer();
    }
    void TearDown() override {
        LichessService::accessTokenProvider().reset();
        mainThreadPoster().reset();
    }

    test::ScopedSettings settings;
};

TEST_F(GameLinksTest, ChessComLinksAskTheCallbackThenThePlayersArchives) {
    // 101: live has no headers, daily has; White's archive holds a longer number that merely contains it.
    server.route("GET", "/callback/daily/game/101",
                 {HttpAnswer::withStatus(200, callback("Alice", "Bob", "2024.05.15"))});
    // 2024.05.15 becomes 2024/05 and the name goes in lower case. The game is in this archive, so
    // Black's is not asked for.
    server.route("GET", "/pub/player/alice/games/2024/05",
                 {HttpAnswer::withStatus(200, archive({"1101", "101"}))});
    EXPECT_EQ(importer.chessComPGN("https://www.chess.com/game/live/101?move=12#x"),
              "[Event \"101\"]\n\n1. e4 *");
    EXPECT_EQ(paths(server.log()),
              (std::vector<QByteArray>{"/callback/live/game/101", "/callback/daily/game/101",
                                       "/pub/player/alice/games/2024/05"}));
    EXPECT_EQ(server.log()[1].header("Accept"), QByteArray("application/json"));

    struct Case {
        const char* link;
        std::optional<QString> pgn;
        std::vector<QByteArray> requests;
    };
    // Live answers for 202, 303 and 707; daily only for 404 and 505.
    server.route("GET", "/callback/live/game/202",
                 {HttpAnswer::withStatus(200, callback("Carl", "Dana", "2024.01.02"))});
    server.route("GET", "/pub/player/carl/games/2024/01", {HttpAnswer::withStatus(200, archive({"9"}))});
    server.route("GET", "/pub/player/dana/games/2024/01", {HttpAnswer::withStatus(200, archive({"202"}))});
    server.route("GET", "/callback/live/game/707",
                 {HttpAnswer::withStatus(200, callback("Carl", "Dana", "2024.01.02"))});
    server.route("GET", "/callback/live/game/303",
                 {HttpAnswer::withStatus(200, callback("", "Erin", "2023.12.31"))});
    server.route("GET", "/pub/player/erin/games/2023/12", {HttpAnswer::withStatus(200, archive({"303"}))});
    server.route("GET", "/callback/daily/game/404",
                 {HttpAnswer::withStatus(200, callback("Fay", "Gil", "????.??.??"))});
    server.route("GET", "/callback/daily/game/505",
                 {HttpAnswer::withStatus(200, callback("Hal", "Ivy", "2022.07.01"))});
    // Ivy's archive has no route at all, so for 505 an unreadable archive and an absent one are
    // met in the same case.
    server.route("GET", "/pub/player/hal/games/2022/07", {HttpAnswer::withStatus(200, "not json")});
    const Case cases[] = {
        // Found in Black's archive once White's lacks it.
        {"https://www.chess.com/game/202/analysis",
         "[Event \"202\"]\n\n1. e4 *",
         {"/callback/live/game/202", "/pub/player/carl/games/2024/01", "/pub/player/dana/games/2024/01"}},
        // An empty White: Black's archive only.
        {"chess.com/game/live/303",
         "[Event \"303\"]\n\n1. e4 *",
         {"/callback/live/game/303", "/pub/player/erin/games/2023/12"}},
        // A daily piece asks daily first; an unreadable date ends there.
        {"https://www.chess.com/game/daily/404", std::nullopt, {"/callback/daily/game/404"}},
        // Live headers found but the game in neither archive: daily is never asked.
        {"https://www.chess.com/game/live/707/",
         std::nullopt,
         {"/callback/live/game/707", "/pub/player/carl/games/2024/01", "/pub/player/dana/games/2024/01"}},
        // An unreadable archive holds no game.
        {"https://www.chess.com/game/daily/505",
         std::nullopt,
         {"/callback/daily/game/505", "/pub/player/hal/games/2022/07", "/pub/player/ivy/games/2022/07"}},
        // Neither kind answers.
        {"https://www.chess.com/game/live/606",
         std::nullopt,
         {"/callback/live/game/606", "/callback/daily/game/606"}},
        // No number of ASCII digits: nothing is sent.
        {"https://www.chess.com/game/live/abc", std::nullopt, {}},
        {"https://www.chess.com/game/live/١٢٣", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // The log keeps growing over the cases; only the entries past this mark belong to the
        // current link.
        const size_t before = server.log().size();
        EXPECT_EQ(importer.chessComPGN(QString::fromUtf8(c.link)), c.pgn) << c.link;
        const auto log = server.log();
        EXPECT_EQ(paths({log.begin() + qsizetype(before), log.end()}), c.requests) << c.link;
    }
}

TEST_F(GameLinksTest, PastedTextIsReadBeforeAnyRequest) {
    EXPECT_EQ(gamelinks::chessComGameID("https://www.chess.com/game/live/123456789?move=12#x"), "123456789");
    // The piece in the path moves its kind to the front but drops neither, so a game linked under
    // the wrong kind can still be found.
    EXPECT_EQ(gamelinks::chessComKinds("https://www.chess.com/game/daily/1"), (QStringList{"daily", "live"}));
    // A "daily" in the query is not a piece of the path, so the order stays live first.
    EXPECT_EQ(gamelinks::chessComKinds("https://www.chess.com/game/1?x=daily"),
              (QStringList{"live", "daily"}));
    EXPECT_EQ(gamelinks::archiveMonth("2024.05.15"), (YearMonth{2024, 5}));
    EXPECT_EQ(gamelinks::archiveMonth("2024.5"), (YearMonth{2024, 5}));
    // Month names, missing months and full-width digits are refused, so no archive path is built
    // from them.
    for (const char* date : {"????.??.??", "2024", "2024.May.01", "", "2024..", "２０２４.05.01"})
        EXPECT_FALSE(gamelinks::archiveMonth(QString::fromUtf8(date)).has_value()) << date;

    struct Lichess {
        const char* link;
        std::optional<QString> id;
    };
    // The id is the first eight characters of the first path piece: the twelve in AbCd1234wxyz are
    // cut to eight. Query and fragment do not count, so the slash in "?y=z/Zzzzzzzzzz" picks no
    // other piece. A piece holding something other than ASCII letters and digits gives none, even
    // at the right length like "abcdéfgh".
    const Lichess links[] = {
        {"https://lichess.org/AbCd1234", "AbCd1234"},
        {"https://lichess.org/AbCd1234/black", "AbCd1234"},
        {"https://lichess.org/AbCd1234#x", "AbCd1234"},
        {"https://lichess.org/AbCd1234?y=z/Zzzzzzzzzz", "AbCd1234"},
        {"https://lichess.org/AbCd1234wxyz", "AbCd1234"},
        {"lichess.org/AbCd1234", "AbCd1234"},
        {"https://lichess.org/", std::nullopt},
        {"https://lichess.org/@/someone", std::nullopt},
        {"https://lichess.org/ab%2F..%2Fx", std::nullopt},
        {"https://lichess.org/abcdéfgh", std::nullopt},
    };
    for (const auto& c : links)
        EXPECT_EQ(gamelinks::lichessGameID(QString::fromUtf8(c.link)), c.id) << c.link;

    struct Platform {
        const char* text;
        std::optional<OnlinePlatform> platform;
    };
    // The service is found in any letter case and inside a sentence, with no check that the text
    // is a usable link.
    const Platform platforms[] = {
        {"https://lichess.org/AbCd1234", OnlinePlatform::lichess},
        {"HTTPS://LICHESS.ORG/ABCD1234", OnlinePlatform::lichess},
        {"https://www.chess.com/game/live/1", OnlinePlatform::chesscom},
        {"see Lichess.org for it", OnlinePlatform::lichess},
        {"Hastings", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : platforms)
        EXPECT_EQ(GameURLResolver::platform(c.text), c.platform) << c.text;
}

TEST_F(GameLinksTest, TheResolverSendsEachLinkToItsService) {
    server.route("GET", "/game/export/AbCd1234.pgn",
                 {HttpAnswer::withStatus(200, "[Event \"L\"]\n\n1. d4 *")});
    server.route("GET", "/callback/live/game/77",
                 {HttpAnswer::withStatus(200, callback("Ann", "Ben", "2024.02.01"))});
    server.route("GET", "/pub/player/ann/games/2024/02", {HttpAnswer::withStatus(200, archive({"77"}))});

    // Spaces around the text, a colour, a fragment, a query and a longer id all lead to the same
    // export.
    for (const char* link : {"https://lichess.org/AbCd1234", "  https://lichess.org/AbCd1234/black\n",
                             "https://lichess.org/AbCd1234#x", "https://lichess.org/AbCd1234?y",
                             "https://lichess.org/AbCd1234wxyz"}) {
        const auto outcome = resolver.resolveNow(link);
        EXPECT_EQ(outcome.pgn, "[Event \"L\"]\n\n1. d4 *") << link;
        EXPECT_FALSE(outcome.error.has_value()) << link;
    }
    // Read before the Chess.com link below is resolved, so the log holds Lichess exports alone.
    for (const auto& request : server.log()) {
        EXPECT_EQ(request.rawQuery, "moves=true&clocks=false&evals=false");
        EXPECT_FALSE(request.header("Authorization").has_value()) << "the token stays home";
    }
    EXPECT_EQ(resolver.resolveNow("https://www.chess.com/game/live/77?x").pgn, "[Event \"77\"]\n\n1. e4 *");

    struct Failure {
        const char* text;
        GameURLError error;
    };
    // A text that names a service stays with that service: a Lichess link without an id is
    // notFound and not tried as a plain address. An address with no scheme is refused like http,
    // not completed to https.
    const Failure failures[] = {
        {" \n\t ", GameURLError::empty},
        {"https://lichess.org/", GameURLError::notFound},
        {"https://lichess.org/Zz99Zz99", GameURLError::notFound},
        {"https://www.chess.com/game/live/abc", GameURLError::notFound},
        {"http://example.test/x.pgn", GameURLError::insecureScheme},
        {"example.test/x.pgn", GameURLError::insecureScheme},
        {"ftp://example.test/x.pgn", GameURLError::insecureScheme},
        {"https://exa%mple.test/%zz", GameURLError::malformed},
    };
    const size_t before = server.log().size();
    for (const auto& c : failures) {
        const auto outcome = resolver.resolveNow(c.text);
        EXPECT_FALSE(outcome.pgn.has_value()) << c.text;
        EXPECT_EQ(outcome.error, c.error) << c.text;
    }
    // Only the unknown Lichess game reached a server.
    const auto log = server.log();
    EXPECT_EQ(paths({log.begin() + qsizetype(before), log.end()}),
              (std::vector<QByteArray>{"/game/export/Zz99Zz99.pgn"}));
    EXPECT_EQ(userText(GameURLError::empty), "Aucune adresse saisie");
}

TEST_F(GameLinksTest, AnyOtherHttpsAddressMustServePGN) {
    // Addresses other than the two services' must be https, so this test needs a TLS server
    // besides the plain one.
    test::LoopbackHttpServer site(test::LoopbackHttpServer::Transport::tls);
    NetworkThread trusting(test::LoopbackHttpServer::trustingTestAuthority());
    // Shares the services' clients with the fixture's resolver but downloads through the client
    // that accepts the test server's certificate.
    GameLinkResolver generic({.network = &trusting, .importer = &importer, .lichess = &lichess});

    constexpr qint64 cap = gamelinks::maxGenericBodyBytes;
    QByteArray exact = "[Event \"Big\"]\n\n1. e4 *\n";
    // Spaces fill the 23 bytes of PGN up to the limit exactly, so this body must pass and one more
    // byte must fail.
    exact.append(cap - exact.size(), ' ');
    // Past the cap with no length announced: refused while reading.
    HttpAnswer overChunked = HttpAnswer::withStatus(200, exact + " ");
    overChunked.chunked = true;
    HttpAnswer streamed;
    streamed.generatedSize = 20 * cap;
    streamed.chunked = true;
    site.route("GET", "/game.pgn", {HttpAnswer::withStatus(200, "1. e4 e5 *")});
    site.route("GET", "/page.html", {HttpAnswer::withStatus(200, "<html><body>Bonjour</body></html>")});
    // A lone 0xE9 byte is é in Latin-1 but not valid UTF-8 here, so the text cannot be read.
    site.route("GET", "/latin1.pgn", {HttpAnswer::withStatus(200, "[Event \"Jos\xe9\"]\n\n1. e4 *")});
    site.route("GET", "/exact.pgn", {HttpAnswer::withStatus(200, exact)});
    site.route("GET", "/over.pgn", {HttpAnswer::withStatus(200, exact + " ")});
    site.route("GET", "/over-chunked.pgn", {overChunked});
    site.route("GET", "/streamed.pgn", {streamed});
    // An error page is no game, whatever its text looks like.
    site.route("GET", "/gone.pgn", {HttpAnswer::withStatus(404, "1. e4 e5 *")});
    site.route("GET", "/broken.pgn", {HttpAnswer::withStatus(500, "1. e4 e5 *")});

    EXPECT_EQ(generic.resolveNow(site.url("/game.pgn").toString()).pgn, "1. e4 e5 *");
    // All of these end as the same notFound: text that is no PGN or cannot be decoded, a missing
    // page, a body too large or an error status.
    for (const char* path : {"/page.html", "/missing.pgn", "/latin1.pgn", "/over.pgn", "/over-chunked.pgn",
                             "/streamed.pgn", "/gone.pgn", "/broken.pgn"}) {
        const auto outcome = generic.resolveNow(site.url(path).toString());
        EXPECT_EQ(outcome.error, GameURLError::notFound) << path;
        EXPECT_FALSE(outcome.pgn.has_value()) << path;
    }
    const auto big = generic.resolveNow(site.url("/exact.pgn").toString());
    ASSERT_TRUE(big.pgn.has_value());
    // The text is plain ASCII, one character per byte, so equal sizes mean that the padding was
    // kept and nothing was cut.
    EXPECT_EQ(big.pgn->size(), cap);

    for (const auto& request : site.log())
        EXPECT_FALSE(request.header("Authorization").has_value());

    // The read stops at the cap rather than draining the stream (shown in
    // plain HTTP, where the server feels the reader's pace).
    server.route("GET", "/stream", {streamed});
    // Goes to the network client directly, since the resolver would refuse a plain http address.
    HttpRequest request;
    request.url = server.url("/stream");
    request.maxBodyBytes = cap;
    const HttpResponse cut = network.fetch(request);
    EXPECT_TRUE(cut.tooLarge);
    // The byte count is final once the server has ended the answer, so it is read after this wait.
    ASSERT_TRUE(server.waitForAnswersEnded(server.log().size()));
    EXPECT_LT(server.log().back().bodyBytesWritten, 20 * cap);
    EXPECT_TRUE(server.log().back().peerClosedEarly);
    // The test authority is trusted only by the client told to: a plain client refuses the site.
    EXPECT_EQ(resolver.resolveNow(site.url("/game.pgn").toString()).error, GameURLError::notFound);
}

// One byte every so often keeps the idle limit at bay; the whole download's limit ends it.
TEST_F(GameLinksTest, ATricklingLinkEndsAtItsTotalLimit) {
    test::LoopbackHttpServer site(test::LoopbackHttpServer::Transport::tls);
    NetworkThread trusting(test::LoopbackHttpServer::trustingTestAuthority());
    // The limit also runs through the connection and its handshake, which a
    // loaded machine can stretch past half a second: it must leave the request
    // time to arrive, and still fall far short of the 100 s the drip needs.
    GameLinkResolver generic({.network = &trusting,
                              .importer = &importer,
                              .lichess = &lichess,
                              .genericTimeout = 5s,
                              .genericTotalTimeout = 3s});
    // 1010 bytes at 100 ms each would take about 101 s; the spaces come first, so the PGN is never
    // reached.
    HttpAnswer drip = HttpAnswer::withStatus(200, QByteArray(1000, ' ') + "1. e4 e5 *");
    drip.trickle = 100ms;
    site.route("GET", "/drip.pgn", {drip});
    const auto outcome = generic.resolveNow(site.url("/drip.pgn").toString());
    EXPECT_EQ(outcome.error, GameURLError::notFound);
    ASSERT_TRUE(site.waitForRequests(1)) << "the limit ended the download before its request arrived";
    ASSERT_TRUE(site.waitForAnswersEnded(1));
    EXPECT_TRUE(site.log()[0].peerClosedEarly);
    // In 3 s about 30 bytes get out, and 100 leaves room above that.
    EXPECT_LT(site.log()[0].bodyBytesWritten, 100);
}

TEST_F(GameLinksTest, ReopeningARecentOnlineGameGoesThroughTheInstalledResolver) {
    server.route("GET", "/callback/live/game/88",
                 {HttpAnswer::withStatus(200, callback("Ann", "Ben", "2024.02.01"))});
    server.route("GET", "/pub/player/ann/games/2024/02", {HttpAnswer::withStatus(200, archive({"88"}))});
    // The answer is queued for the main thread, which the test plays itself by draining the queue
    // in the loop below.
    installQueuedMainThreadForTests();
    // reopenOnlineGame() is passed no resolver, so it has to find the one installed here.
    resolver.install();
    const RecentFilesManager::OnlineRecent recent{"https://www.chess.com/game/live/88", "Ann", "Ben",
                                                  QString("chesscom"), 5};
    std::optional<RecentFilesManager::OnlineReopenResult> result;
    RecentFilesManager::reopenOnlineGame(recent, true, [&](auto outcome) { result = std::move(outcome); });
    ASSERT_TRUE(test::waitUntil([&] {
        drainMainThread();
        return result.has_value();
    }));
    resolver.uninstall();
    EXPECT_EQ(result->kind, RecentFilesManager::OnlineReopenResult::Kind::opened)
        << result->message.toStdString();
    ASSERT_TRUE(result->document);
    // The PGN from the archive names just an event, so the site has to come from the recent entry.
    EXPECT_EQ(result->document->tags().site, recent.url);
    EXPECT_FALSE(GameURLResolver::implementation().get()) << "uninstalled";
}

} // namespace
