/*
 * Drives a LichessService against a loopback HTTP server and a fake clock, so that pacing,
 * blocking and caching can be checked without real waits or real hosts. The fixture owns the
 * collaborators and lends them by pointer to a service built inside the test. A request leaves
 * through the service, and the test then reads the server's log, the clock's recorded sleeps and
 * the service's own counters. Hooks such as the online check are reached through static functions
 * and outlive a test, so the fixture resets them before and after each one.
 */
#include "core/onlineservices/LichessService.h"
#include "concurrency/SerialExecutor.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace corvane;
using namespace std::chrono_literals;
using test::HttpAnswer;

namespace {

constexpr qint64 cap = LichessService::maxBodyBytes;

// Members are destroyed in reverse order of declaration: the network first, then the clock and the
// server, and the cache before its folder. A service is a local of the test body, so it is gone
// before them.
class LichessServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
    }
    void TearDown() override {
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().reset();
    }

    // Gives a fresh bundle of pointers into the fixture at each call. A test may change one entry
    // before building its service, as the Retry-After test does with the clock.
    LichessService::Services services() {
        return {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache};
    }

    // Seconds since the clock's start.
    static double at(test::FakeClock::Duration d) { return std::chrono::duration<double>(d).count(); }
    double secondsFromNow(Clock::Instant instant) const { return at(instant - clock.now()); }
    // Lists when the sleeps were due, counted from the clock's start, not how long they lasted.
    // Sorting is needed because concurrent callers may go to sleep in any order.
    std::vector<double> deadlines() const {
        std::vector<double> seconds;
        for (auto d : clock.sleepDeadlines())
            seconds.push_back(at(d));
        std::sort(seconds.begin(), seconds.end());
        return seconds;
    }

    test::ScopedSettings settings;
    test::TempDir cacheRoot;
    LichessCache cache;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
};

LichessService::Request get(const QUrl& url) {
    LichessService::Request request;
    request.url = url;
    return request;
}

test::FakeClock::Duration toDuration(double seconds) {
    return std::chrono::duration_cast<test::FakeClock::Duration>(std::chrono::duration<double>(seconds));
}

HttpResponse tooMany(std::optional<QByteArray> retryAfter) {
    HttpResponse response;
    response.status = 429;
    if (retryAfter)
        response.headers.emplace_back("Retry-After", *retryAfter);
    return response;
}

TEST_F(LichessServiceTest, ConcurrentCallersTakeConsecutiveSlots) {
    LichessService service(services());
    clock.holdSleeps(true);
    {
        SerialExecutor one, two, three;
        auto a = one.submit([&] { service.waitForRequestSlot(); });
        auto b = two.submit([&] { service.waitForRequestSlot(); });
        auto c = three.submit([&] { service.waitForRequestSlot(); });
        // The reservations are made before anyone sleeps: two sleepers at once.
        ASSERT_TRUE(clock.waitForSleepers(2));
        // Two seconds reach the later of the deadlines. One second would leave the third slot's
        // holder asleep and its get() blocked.
        clock.advance(2s);
        a.get();
        b.get();
        c.get();
    }
    // The first slot is due at 0 and needs no sleep, so three callers leave two deadlines. Which
    // thread got which slot is open, and the sorted list does not depend on it.
    EXPECT_EQ(deadlines(), (std::vector<double>{1, 2}));
}

TEST_F(LichessServiceTest, ASlotWaitsOnlyForTheRestOfTheInterval) {
    LichessService service(services());
    service.waitForRequestSlot();
    // The first slot was taken at 0 s, so the next is due at 1 s. At 0.3 s that leaves a sleep of
    // 0.7 s, not a full second.
    clock.advance(300ms);
    service.waitForRequestSlot();
    ASSERT_EQ(clock.sleeps().size(), 1u);
    EXPECT_NEAR(at(clock.sleeps()[0]), 0.7, 1e-9);
    clock.advance(5s);
    service.waitForRequestSlot();
    EXPECT_EQ(clock.sleeps().size(), 1u) << "an idle service starts at once";
    // Tablebase slots are a tenth of a second apart, on their own line.
    service.waitForTablebaseSlot();
    // The first tablebase call adds no sleep although a general slot has just been taken; this
    // second one waits 0.1 s on its own line. So the total grows by one only.
    service.waitForTablebaseSlot();
    ASSERT_EQ(clock.sleeps().size(), 2u);
    EXPECT_NEAR(at(clock.sleeps()[1]), 0.1, 1e-9);
}

TEST_F(LichessServiceTest, ACancelledWaitReturnsAndItsSlotStaysSpent) {
    LichessService service(services());
    service.waitForRequestSlot();
    clock.holdSleeps(true);
    std::stop_source stop;
    {
        SerialExecutor waiter;
        auto cancelled = waiter.submit([&] { service.waitForRequestSlot(stop.get_token()); });
        // Waiting for the sleeper first makes sure the stop request interrupts a wait in progress,
        // not one that has yet to begin.
        ASSERT_TRUE(clock.waitForSleepers(1));
        stop.request_stop();
        EXPECT_EQ(cancelled.wait_for(10s), std::future_status::ready);
    }
    EXPECT_EQ(clock.elapsed(), 0s) << "returned without its slot coming";
    clock.holdSleeps(false);
    service.waitForRequestSlot();
    // The cancelled caller held the slot at 1 s. The next caller gets the one at 2 s, since a
    // reservation is not handed back.
    EXPECT_EQ(deadlines(), (std::vector<double>{1, 2}));
}

TEST_F(LichessServiceTest, ATooManyRequestsAnswerBlocksBothLinesForItsRetryAfter) {
    struct Case {
        std::optional<QByteArray> header;
        double seconds;
    };
    // A readable number is kept between 1 and 300 seconds, so 0.5 becomes 1 and 1000 becomes 300,
    // and blanks around it are ignored. An absent header or an HTTP date falls back to 60.
    const Case cases[] = {{"30", 30},   {"0.5", 1},         {"1000", 300},
                          {" 45 ", 45}, {std::nullopt, 60}, {"Wed, 21 Oct 2026 07:28:00 GMT", 60}};
    for (const auto& c : cases) {
        const char* label = c.header ? c.header->constData() : "(absent)";
        test::FakeClock caseClock;
        auto s = services();
        s.clock = &caseClock;
        LichessService service(s);
        service.noteRateLimit(tooMany(c.header));
        EXPECT_DOUBLE_EQ(at(service.blockedUntil() - caseClock.now()), c.seconds) << label;

        caseClock.holdSleeps(true);
        {
            SerialExecutor a, b, c1, c2;
            auto general = a.submit([&] { service.waitForRequestSlot(); });
            auto nextGeneral = b.submit([&] { service.waitForRequestSlot(); });
            auto tablebase = c1.submit([&] { service.waitForTablebaseSlot(); });
            auto nextTablebase = c2.submit([&] { service.waitForTablebaseSlot(); });
            ASSERT_TRUE(caseClock.waitForSleepers(4)) << label;
            // The latest deadline is the general line's second slot, one second after the block
            // ends, so this wakes all four.
            caseClock.advance(toDuration(c.seconds + 1));
            general.get();
            nextGeneral.get();
            tablebase.get();
            nextTablebase.get();
        }
        std::vector<double> ends;
        for (auto d : caseClock.sleepDeadlines())
            ends.push_back(at(d));
        std::sort(ends.begin(), ends.end());
        // Both lines wait for the block; their next slots follow an interval later.
        ASSERT_EQ(ends.size(), 4u) << label;
        // For a header of 30 the sorted ends are 30, 30, 30.1 and 31: the first slot of each line,
        // then the tablebase line's second, then the general line's second.
        EXPECT_NEAR(ends[0], c.seconds, 1e-9) << label;
        EXPECT_NEAR(ends[1], c.seconds, 1e-9) << label;
        EXPECT_NEAR(ends[2], c.seconds + 0.1, 1e-9) << label;
        EXPECT_NEAR(ends[3], c.seconds + 1, 1e-9) << label;
    }
}

TEST_F(LichessServiceTest, TheLatestTooManyRequestsSetsTheBlockAndOtherStatusesNever) {
    LichessService service(services());
    service.noteRateLimit(tooMany("120"));
    service.noteRateLimit(tooMany("10"));
    EXPECT_DOUBLE_EQ(secondsFromNow(service.blockedUntil()), 10) << "a shorter block replaces a longer one";
    for (int status : {0, 200, 404, 500, 503}) {
        // The same kind of answer with a Retry-After of 200 and only the status changed: if the
        // header alone were enough, the block would jump from 10 to 200.
        HttpResponse other = tooMany("200");
        other.status = status;
        service.noteRateLimit(other);
        EXPECT_DOUBLE_EQ(secondsFromNow(service.blockedUntil()), 10) << status;
    }
}

TEST_F(LichessServiceTest, TheTablebaseCircuitOpensAtTheThirdFailureInARow) {
    server.route("GET", "/standard", {HttpAnswer::withStatus(503)});
    server.route("GET", "/gone", {HttpAnswer::withStatus(404)});
    LichessService service(services());
    const QUrl failing = server.url("/standard");
    // Two failures are counted but leave the circuit closed. Each call still returns its 503 as a
    // value; the empty result further down means that nothing was sent.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(service.sendTablebase(failing).has_value());
        EXPECT_EQ(service.tablebaseFailures(), n);
        EXPECT_FALSE(service.isTablebaseCircuitOpen()) << n;
    }
    ASSERT_TRUE(service.sendTablebase(failing).has_value());
    EXPECT_TRUE(service.isTablebaseCircuitOpen());
    EXPECT_DOUBLE_EQ(secondsFromNow(service.tablebaseCircuitUntil()), 20);

    // While open: nothing sent, no slot taken.
    const auto sleepsBefore = clock.sleeps().size();
    EXPECT_FALSE(service.sendTablebase(server.url("/gone")).has_value());
    EXPECT_EQ(server.log().size(), 3u);
    EXPECT_EQ(clock.sleeps().size(), sleepsBefore);

    // The count survives the cooldown: one more failure opens it again at once.
    clock.advance(20s);
    // Exactly 20 s later the circuit is closed: the end instant is no longer part of the open
    // time.
    EXPECT_FALSE(service.isTablebaseCircuitOpen());
    ASSERT_TRUE(service.sendTablebase(failing).has_value());
    EXPECT_EQ(service.tablebaseFailures(), 4);
    EXPECT_TRUE(service.isTablebaseCircuitOpen());

    // The cooldown has to pass again, or the next call would return an empty optional and there
    // would be no status to read.
    clock.advance(20s);
    ASSERT_EQ(service.sendTablebase(server.url("/gone"))->status, 404);
    EXPECT_EQ(service.tablebaseFailures(), 0) << "a 404 is an answer";
}

TEST_F(LichessServiceTest, WhatCountsAsATablebaseFailure) {
    server.route("GET", "/ok", {HttpAnswer::withStatus(200, "{}")});
    server.route("GET", "/busy", {HttpAnswer::withStatus(429)});
    server.route("GET", "/broken", {HttpAnswer::withStatus(500)});
    server.route("GET", "/teapot", {HttpAnswer::withStatus(418)});
    const QUrl closed(QString("http://127.0.0.1:%1/").arg(test::LoopbackHttpServer::closedPort()));
    struct Case {
        QUrl url;
        bool counts;
    };
    const Case cases[] = {{server.url("/ok"), false},     {server.url("/missing"), false},
                          {server.url("/teapot"), false}, {server.url("/busy"), true},
                          {server.url("/broken"), true},  {closed, true}};
    for (const auto& c : cases) {
        LichessService service(services());
        // Starting from one failure makes both outcomes visible: a counted one brings the number
        // to 2, the other answers clear it to 0. From zero, a cleared count and an untouched one
        // would look the same.
        service.noteTablebaseFailure();
        ASSERT_TRUE(service.sendTablebase(c.url).has_value());
        EXPECT_EQ(service.tablebaseFailures(), c.counts ? 2 : 0) << c.url.toString().toStdString();
    }
}

TEST_F(LichessServiceTest, AnswersPastTenMebibytesAreRefused) {
    struct Case {
        qint64 expected;
        qint64 body;
        bool tooLarge;
        bool accepted;
    };
    // An expected length of -1 stands for an unknown one. An announced length above the cap
    // refuses the answer even with a body of 10 bytes, and tooLarge refuses it with no body at
    // all. A length equal to the cap is accepted.
    const Case cases[] = {{-1, cap, false, true},
                          {cap, cap, false, true},
                          {-1, cap + 1, false, false},
                          {cap + 1, 10, false, false},
                          {-1, 0, true, false}};
    for (const auto& c : cases) {
        HttpResponse response;
        response.status = 200;
        response.expectedLength = c.expected;
        response.body = QByteArray(c.body, 'x');
        response.tooLarge = c.tooLarge;
        EXPECT_EQ(LichessService::acceptsBodySize(response), c.accepted) << c.expected << " " << c.body;
    }

    HttpAnswer exact;
    exact.generatedSize = cap;
    HttpAnswer over;
    over.generatedSize = cap + 1;
    // A chunked answer carries no Content-Length, so the client learns that it is one byte too
    // long only by reading. The announced variant below has the same size but states it up front.
    over.chunked = true;
    HttpAnswer announced;
    announced.generatedSize = cap + 1;
    server.route("GET", "/exact", {exact});
    server.route("GET", "/over", {over});
    server.route("GET", "/announced", {announced});
    LichessService service(services());
    const HttpResponse whole = service.send(get(server.url("/exact")));
    EXPECT_EQ(whole.body.size(), cap);
    EXPECT_TRUE(LichessService::acceptsBodySize(whole));
    const HttpResponse read = service.send(get(server.url("/over")));
    EXPECT_FALSE(LichessService::acceptsBodySize(read)) << "stopped while reading";
    EXPECT_TRUE(read.body.isEmpty());
    const HttpResponse refused = service.send(get(server.url("/announced")));
    EXPECT_FALSE(LichessService::acceptsBodySize(refused));
    EXPECT_TRUE(refused.body.isEmpty()) << "refused on its announced length";
}

TEST_F(LichessServiceTest, TransportFailuresHaveFrenchTexts) {
    struct Case {
        NetworkFailure failure;
        const char* text;
    };
    const Case cases[] = {{NetworkFailure::timedOut, "Lichess n'a pas répondu à temps."},
                          {NetworkFailure::notConnected, "Pas de connexion réseau."},
                          {NetworkFailure::connectionLost, "La connexion réseau a été perdue."},
                          {NetworkFailure::dnsFailure, "Lichess est injoignable."},
                          {NetworkFailure::cannotConnect, "Lichess est injoignable."},
                          {NetworkFailure::tlsFailure, "Échec de la requête Lichess."},
                          {NetworkFailure::cancelled, "Échec de la requête Lichess."},
                          {NetworkFailure::other, "Échec de la requête Lichess."}};
    for (const auto& c : cases)
        EXPECT_EQ(LichessService::errorMessage(c.failure), QString::fromUtf8(c.text));

    // Through the transport's own mapping.
    LichessService service(services());
    const QUrl closed(QString("http://127.0.0.1:%1/").arg(test::LoopbackHttpServer::closedPort()));
    EXPECT_EQ(LichessService::errorMessage(service.send(get(closed)).failure),
              QString("Lichess est injoignable."));
}

// Global because a Qt message handler is a plain function and cannot carry state. While it is
// null, captured messages are dropped.
QStringList* capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedMessages)
        capturedMessages->append(message);
}

TEST_F(LichessServiceTest, SendsItsHeadersAndNeverLogsTheToken) {
    server.route("GET", "/api/study/abcdefgh.pgn", {HttpAnswer::withStatus(429)});
    server.route("GET", "/plain", {HttpAnswer::withStatus(200, "x")});
    LichessService service(services());
    LichessService::Request study = get(server.url("/api/study/abcdefgh.pgn"));
    study.accept = "application/x-chess-pgn";
    study.token = "lip_secret42";
    study.session = LichessService::Session::study;
    QStringList messages;
    capturedMessages = &messages;
    // Debug output of the category is switched on explicitly; were it filtered out, the list could
    // stay empty and the token checks below would have nothing to look at.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.online.lichess.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const HttpResponse answer = service.send(study);
    service.send(get(server.url("/plain")));
    // The handler is put back before the pointer is cleared, and the assertions come after both.
    // An ASSERT returning earlier would leave a global pointing at a list that no longer exists.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    capturedMessages = nullptr;

    EXPECT_EQ(answer.status, 429);
    const auto log = server.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("Authorization"), QByteArray("Bearer lip_secret42"));
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/x-chess-pgn"));
    EXPECT_FALSE(log[1].header("Authorization").has_value());
    EXPECT_FALSE(log[1].header("Accept").value_or("").contains("chess")) << "no Accept of ours";
    EXPECT_FALSE(messages.isEmpty()) << "the requests were logged";
    for (const QString& message : messages) {
        EXPECT_FALSE(message.contains("lip_secret42")) << message.toStdString();
        EXPECT_FALSE(message.contains("Authorization", Qt::CaseInsensitive)) << message.toStdString();
    }
}

TEST_F(LichessServiceTest, TheHooksAnswerOnlineAndNoTokenUntilInstalled) {
    EXPECT_TRUE(LichessService::isOnline());
    EXPECT_FALSE(LichessService::accessToken().has_value());
    LichessService::onlineCheck().install([](std::stop_token) { return false; });
    LichessService::accessTokenProvider().install([] { return std::optional<QString>(" tok "); });
    EXPECT_FALSE(LichessService::isOnline());
    EXPECT_EQ(LichessService::accessToken(), QString(" tok ")) << "used unchanged";
}

} // namespace

namespace {

const QString kpk = "8/4P3/8/8/8/8/k6K/8 w - - 0 57";

// Both arguments are pasted in unescaped: the category goes between quotes, the moves must already
// be a JSON array. The dtz of 1 and dtm of 19 are fixed, and the expected results repeat them.
QByteArray syzygy(const QByteArray& category, const QByteArray& moves) {
    return R"({"checkmate":false,"stalemate":false,"insufficient_material":false,"dtz":1,"dtm":19,"category":")" +
           category + R"(","moves":)" + moves + "}";
}

const QByteArray promotion = R"([{"uci":"e7e8q","san":"e8=Q","dtz":-2,"category":"loss"}])";

TEST_F(LichessServiceTest, TablebaseVerdictsAreAskedOnceAndServedFromTheCache) {
    server.route("GET", "/standard", {HttpAnswer::withStatus(200, syzygy("win", promotion))});
    Settings::shared().setValue(settingsKey(OnlineHost::lichessTablebase), server.url().toString());
    LichessService service(services());
    const TablebaseResult expected{TablebaseCategory::win, 1, 19, QStringLiteral("e7e8q")};
    EXPECT_EQ(service.tablebase(kpk), expected);
    const auto log = server.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rawQuery, "fen=8/4P3/8/8/8/8/k6K/8%20w%20-%20-%200%2057") << "the FEN as given";
    EXPECT_FALSE(log[0].header("Authorization").has_value());

    // Another full-move number is the same entry, even offline; the half-move clock is not.
    LichessService::onlineCheck().install([](std::stop_token) { return false; });
    // Its key ends in 0 1 like that of the first position, so the stored verdict is found without
    // a request. The next FEN has a half-move clock of 4, hence a key of its own, and being
    // offline gets nothing.
    EXPECT_EQ(service.tablebase("8/4P3/8/8/8/8/k6K/8 w - - 0 3"), expected);
    EXPECT_FALSE(service.tablebase("8/4P3/8/8/8/8/k6K/8 w - - 4 57").has_value());
    EXPECT_EQ(server.log().size(), 1u) << "offline, nothing leaves";
    EXPECT_EQ(LichessService::tablebaseCacheKey(kpk), "8/4P3/8/8/8/8/k6K/8 w - - 0 1");
    EXPECT_EQ(LichessService::tablebaseCacheKey("8/8/8/8/8/8/k6K/8 w - - 0"), "8/8/8/8/8/8/k6K/8 w - - 0");
}

TEST_F(LichessServiceTest, TablebaseAnswersDecodeLeniently) {
    struct Case {
        QByteArray body;
        std::optional<TablebaseResult> expected;
    };
    // A category it does not know becomes unknown and the rest of the verdict is kept; a draw
    // without moves has no best move. The third body lacks dtz and dtm, among others, and gives no
    // result, like text that is not JSON.
    const Case cases[] = {
        {syzygy("maybe-win", promotion),
         TablebaseResult{TablebaseCategory::unknown, 1, 19, QString("e7e8q")}},
        {syzygy("draw", "[]"), TablebaseResult{TablebaseCategory::draw, 1, 19, std::nullopt}},
        {R"({"category":"win","moves":[]})", std::nullopt},
        {"not json", std::nullopt},
    };
    Settings::shared().setValue(settingsKey(OnlineHost::lichessTablebase), server.url().toString());
    int n = 0;
    for (const auto& c : cases) {
        // The digit gives each case a FEN, and so a cache key, of its own; otherwise the verdict
        // stored by the first case would answer the others.
        const QString fen = QString("8/8/8/8/8/8/k6K/%1 w - - 0 1").arg(++n);
        server.route("GET", "/standard", {HttpAnswer::withStatus(200, c.body)},
                     "fen=" + LichessService::encodedFEN(fen).toLatin1());
        LichessService service(services());
        EXPECT_EQ(service.tablebase(fen), c.expected) << c.body.constData();
        // These FENs already end in move number 1, so they equal their cache keys and can be
        // looked up directly.
        EXPECT_EQ(cache.load<TablebaseResult>(LichessCache::Category::tablebases, fen), c.expected)
            << "only verdicts are stored";
    }
}

TEST_F(LichessServiceTest, FENsAreEncodedStrictly) {
    EXPECT_EQ(LichessService::encodedFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR%20w%20KQkq%20-%200%201");
    // Characters with a meaning in a query are escaped: a bare & or # would cut the value short,
    // and + may be read as a space. The tilde, dot and underscore stay, as do the slashes of the
    // board above.
    EXPECT_EQ(LichessService::encodedFEN("a&b=c+d?e#f%g~h.i_j"), "a%26b%3Dc%2Bd%3Fe%23f%25g~h.i_j");
}

} // namespace
