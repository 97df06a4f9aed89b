/*
 * Checks how OnlineGameImporter spaces, retries, bounds and reports its downloads. Importers use a
 * real NetworkThread and a loopback server, but usually a fake clock, which records each back-off
 * and moves its time forward instead of waiting. Tests therefore compare three things: the text
 * returned by the fetch helper, the requests in the server's log and the sleeps on the clock. The
 * log grows through a whole test, so later counts include earlier requests. Rate-limit marks are
 * kept in a status object that belongs to the test thread.
 */
#include "core/onlineservices/OnlineGameImporter.h"
#include "concurrency/Channel.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace corvane;
using namespace std::chrono_literals;
using test::HttpAnswer;

namespace {

// Taken from the importer, so the size tests sit exactly on its limit and one byte past it.
constexpr qint64 cap = OnlineGameImporter::maxBodyBytes;

class OnlineGameImporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Rate-limit changes run inline: fetches are called on this, the status's, thread.
        mainThreadPoster().reset();
        // The online check is reached through a static function, so one left installed by another
        // test would decide whether this test may fetch.
        OnlineGameImporter::onlineCheck().reset();
    }
    void TearDown() override { OnlineGameImporter::onlineCheck().reset(); }

    // The struct holds pointers to the fixture's members. Tests change the clock, the rate-limit
    // status or the total limit in their copy before they build an importer. The timeout given
    // here bounds a single request, while totalTimeout bounds the download with its retries and
    // waits.
    OnlineGameImporter::Services services(std::chrono::milliseconds timeout = 10s) {
        return {.network = &network,
                .clock = &clock,
                .rateLimits = &status,
                .settings = &Settings::shared(),
                .userAgent = corvaneUserAgent(),
                .requestTimeout = timeout};
    }

    // The description of the error, or "ok:" and the body's size.
    QString fetch(OnlineGameImporter& importer, const QString& path, std::stop_token token = {}) {
        // Errors become text so that one comparison covers both outcomes: a body of "quick" gives
        // "ok:5". The 3 is the number of retries, so a path that keeps failing in a retryable way
        // is requested four times.
        try {
            return "ok:" + QString::number(importer
                                               .fetchData(server.url(path), OnlinePlatform::chesscom,
                                                          "application/json", 3, token)
                                               .size());
        } catch (const OnlineImportError& error) {
            return error.description();
        }
    }

    std::vector<double> sleptSeconds() const {
        std::vector<double> seconds;
        for (auto d : clock.sleeps())
            seconds.push_back(std::chrono::duration<double>(d).count());
        return seconds;
    }

    test::ScopedSettings settings;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    // Built from the clock, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    OnlineRateLimitStatus status{clock};
};

// Without a value the header is left out altogether, which makes the importer use its own
// back-off.
HttpAnswer tooMany(std::optional<QByteArray> retryAfter) {
    HttpAnswer a = HttpAnswer::withStatus(429);
    if (retryAfter)
        a.headers.emplace_back("Retry-After", *retryAfter);
    return a;
}

// Three threads share one importer, and each request reserves the next start, 0.4 s after the one
// before. Which thread gets which slot is left open.
TEST_F(OnlineGameImporterTest, RequestStartsAreSpacedByTheirReservedSlots) {
    server.route("GET", "/a", {HttpAnswer::withStatus(200, "x")});
    OnlineGameImporter importer(services());
    // The fetches run on worker threads here, so rate-limit changes must not run inline as in the
    // other tests; they are queued for the status's thread.
    installQueuedMainThreadForTests();
    {
        SerialExecutor one, two, three;
        auto f1 = one.submit([&] { return fetch(importer, "/a"); });
        auto f2 = two.submit([&] { return fetch(importer, "/a"); });
        auto f3 = three.submit([&] { return fetch(importer, "/a"); });
        EXPECT_EQ(f1.get(), "ok:1");
        EXPECT_EQ(f2.get(), "ok:1");
        EXPECT_EQ(f3.get(), "ok:1");
    }
    // The executors' scope has ended and all three results are in, so the changes queued by the
    // workers can now be run on this thread.
    mainThreadPoster().reset();
    drainMainThread();
    EXPECT_EQ(server.log().size(), 3u);
    // The first starts at once; the others wait for 0.4 s and 0.8 s after it.
    auto deadlines = clock.sleepDeadlines();
    std::sort(deadlines.begin(), deadlines.end());
    ASSERT_EQ(deadlines.size(), 2u);
    EXPECT_EQ(deadlines[0], 400ms);
    EXPECT_EQ(deadlines[1], 800ms);

    // After an idle while, the next request goes at once.
    clock.advance(5s);
    EXPECT_EQ(fetch(importer, "/a"), "ok:1");
    // The count is still the two sleeps from above: 5 s is well past the last reserved slot, so
    // nothing is left to wait for.
    EXPECT_EQ(clock.sleeps().size(), 2u);
}

TEST_F(OnlineGameImporterTest, OfflineOrABlankNameSendsNothingAndTakesNoSlot) {
    server.route("GET", "/a", {HttpAnswer::withStatus(200, "x")});
    OnlineGameImporter importer(services());
    int checks = 0;
    OnlineGameImporter::onlineCheck().install([&checks](std::stop_token) {
        ++checks;
        return false;
    });
    EXPECT_EQ(fetch(importer, "/a"), QString("Erreur réseau : Hors-ligne"));
    // One check for one fetch: being offline is not retried.
    EXPECT_EQ(checks, 1);
    // The offline check is still installed, yet the expected error is the unknown user, so a blank
    // name has to be judged before the connection is.
    for (const QString name : {"", "   ", " \n\t "}) {
        try {
            importer.fetchGames(OnlinePlatform::lichess, name, {2025, 3});
            ADD_FAILURE() << "no error";
        } catch (const OnlineImportError& error) {
            EXPECT_EQ(error.description(), QString("Utilisateur introuvable sur cette plateforme."));
        }
    }
    EXPECT_TRUE(server.log().empty());

    OnlineGameImporter::onlineCheck().reset();
    EXPECT_EQ(fetch(importer, "/a"), "ok:1");
    // The fake clock has not moved since the refusals, so a slot taken by any of them would have
    // forced this fetch to sleep.
    EXPECT_TRUE(clock.sleeps().empty()) << "the refused requests took no slot";
}

TEST_F(OnlineGameImporterTest, SendsOnlyItsUserAgentAndAccept) {
    server.route("GET", "/pub/player/x/games/2025/03", {HttpAnswer::withStatus(200, "{}")});
    OnlineGameImporter importer(services());
    EXPECT_EQ(fetch(importer, "/pub/player/x/games/2025/03"), "ok:2");
    const auto log = server.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    // The contact is part of the expected text only when the build defines a non-empty one.
    EXPECT_EQ(log[0].header("User-Agent"), QByteArray("Corvane/" CORVANE_PROJECT_VERSION) +
                                               (QByteArray(CORVANE_PROJECT_CONTACT).isEmpty()
                                                    ? QByteArray(" (Linux)")
                                                    : " (Linux; contact: " CORVANE_PROJECT_CONTACT ")"));
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/json"));
    // Besides those two, only what HTTP itself needs from the transport.
    const QList<QByteArray> transport{"host", "connection", "accept-encoding", "accept-language"};
    // Going through every header sent, instead of looking for particular ones, makes the test fail
    // on any addition. Names are compared in lower case because HTTP header names ignore case.
    for (const auto& [name, value] : log[0].headers) {
        const QByteArray lower = name.toLower();
        EXPECT_TRUE(lower == "user-agent" || lower == "accept" || transport.contains(lower))
            << name.constData();
    }
    EXPECT_TRUE(log[0].body.isEmpty());
}

TEST_F(OnlineGameImporterTest, RetryAfterSetsTheWaitAndTheLimitWhichSuccessClears) {
    struct Case {
        std::optional<QByteArray> header;
        double seconds;
    };
    // A number is used as seconds, fractions included, but "0" is raised to 1 s. An absent header
    // and the date form both fall back to the first back-off of 2 s.
    const Case cases[] = {{"12", 12},   {"0", 1},          {"300", 300},
                          {"1.5", 1.5}, {std::nullopt, 2}, {"Wed, 21 Oct 2025 07:28:00 GMT", 2}};
    int n = 0;
    for (const auto& c : cases) {
        // A path of its own makes each case start with the 429 and get the 200 on its second
        // request.
        const QByteArray path = "/r" + QByteArray::number(n++);
        server.route("GET", path, {tooMany(c.header), HttpAnswer::withStatus(200, "fine")});
        // A fresh clock and status keep the sleeps and marks of one case out of the next.
        test::FakeClock caseClock;
        OnlineRateLimitStatus caseStatus(caseClock);
        auto s = services();
        s.clock = &caseClock;
        s.rateLimits = &caseStatus;
        // Room for the longest wait and the attempt after it.
        s.totalTimeout = 600s;
        OnlineGameImporter importer(s);
        QSignalSpy changes(&caseStatus, &OnlineRateLimitStatus::limitedUntilChanged);
        // The success clears the mark before fetch returns, so its value has to be caught while
        // the signal is emitted. The contains test skips the second signal, which would otherwise
        // overwrite it with an invalid date.
        QDateTime markedUntil;
        QObject::connect(&caseStatus, &OnlineRateLimitStatus::limitedUntilChanged, [&] {
            if (caseStatus.limitedUntil().contains(OnlinePlatform::chesscom))
                markedUntil = caseStatus.limitedUntil().value(OnlinePlatform::chesscom);
        });
        const char* label = c.header ? c.header->constData() : "(absent)";
        EXPECT_EQ(fetch(importer, QString::fromLatin1(path)), "ok:4") << label;
        ASSERT_EQ(caseClock.sleeps().size(), 1u) << label;
        EXPECT_DOUBLE_EQ(std::chrono::duration<double>(caseClock.sleeps()[0]).count(), c.seconds) << label;
        // The mark counts from the clock's start because the 429 arrives before any sleep: for
        // "1.5" it is 1,500 ms later.
        EXPECT_EQ(markedUntil, caseClock.wallStart().addMSecs(qint64(c.seconds * 1000))) << label;
        EXPECT_EQ(changes.count(), 2) << label << ": marked, then cleared";
        EXPECT_TRUE(caseStatus.limitedUntil().isEmpty()) << label;
    }
}

TEST_F(OnlineGameImporterTest, FourTooManyRequestsInARowFailAfterBackingOff) {
    // A route repeats its last answer, so this one gives 429 to every attempt.
    server.route("GET", "/busy", {tooMany(std::nullopt)});
    OnlineGameImporter importer(services());
    QSignalSpy changes(&status, &OnlineRateLimitStatus::limitedUntilChanged);
    EXPECT_EQ(fetch(importer, "/busy"), QString("Trop de requêtes — patientez un instant puis réessayez."));
    EXPECT_EQ(server.log().size(), 4u);
    // Waits double from 2 s and stand only between attempts, so four requests make three sleeps.
    // The fourth 429 still marks the limit, though no wait follows it.
    EXPECT_EQ(sleptSeconds(), (std::vector<double>{2, 4, 8}));
    EXPECT_EQ(changes.count(), 4) << "marked at each 429";
    // The last mark: 14 s in, for the fourth attempt's 16 s.
    EXPECT_EQ(status.limitedUntil().value(OnlinePlatform::chesscom), clock.wallStart().addSecs(30));
}

// A cancellation during a back-off ends the wait at once; the attempt after
// it is aborted by the same cancellation, so the answer is the cancellation's
// and no more attempts follow.
TEST_F(OnlineGameImporterTest, ACancelledBackOffEndsWithTheCancellation) {
    server.route("GET", "/down", {HttpAnswer::withStatus(503)});
    OnlineGameImporter importer(services());
    // Fake sleeps normally return at once; holding them keeps the worker inside its back-off until
    // the cancellation arrives.
    clock.holdSleeps(true);
    std::stop_source cancel;
    QString answer;
    std::thread worker([&] { answer = fetch(importer, "/down", cancel.get_token()); });
    ASSERT_TRUE(clock.waitForSleepers(1)) << "backing off after the first 503";
    cancel.request_stop();
    // The worker writes answer, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(answer, QString("Erreur réseau : Requête annulée"));
    // Whether the aborted second attempt still reaches the server depends on timing, so one or two
    // requests are both right.
    EXPECT_LE(server.log().size(), 2u);
    // The sleep is recorded with the length asked for, even though the cancellation cut it short.
    EXPECT_EQ(clock.sleeps().front(), std::chrono::seconds(2));
}

TEST_F(OnlineGameImporterTest, StatusesThatFailAtOnceOrAfterRetries) {
    struct Case {
        int status;
        QString expected;
        size_t requests;
        std::vector<double> sleeps;
    };
    // The 5xx answers are tried four times; the others fail on the first request without a sleep.
    // A 204 is an error too, although it is a success code in HTTP, and only the 404 is told as an
    // unknown user.
    const Case cases[] = {
        {503, "Erreur réseau : HTTP 503", 4, {2, 4, 8}},
        {500, "Erreur réseau : HTTP 500", 4, {2, 4, 8}},
        {404, "Utilisateur introuvable sur cette plateforme.", 1, {}},
        {204, "Erreur réseau : HTTP 204", 1, {}},
        {400, "Erreur réseau : HTTP 400", 1, {}},
        {302, "Erreur réseau : HTTP 302", 1, {}},
    };
    for (const auto& c : cases) {
        const QByteArray path = "/s" + QByteArray::number(c.status);
        server.route("GET", path, {HttpAnswer::withStatus(c.status)});
        test::FakeClock caseClock;
        auto s = services();
        s.clock = &caseClock;
        OnlineGameImporter importer(s);
        // The server's log is shared by all the cases, so each one counts only what it added.
        const size_t before = server.log().size();
        EXPECT_EQ(fetch(importer, QString::fromLatin1(path)), c.expected) << c.status;
        EXPECT_EQ(server.log().size() - before, c.requests) << c.status;
        std::vector<double> slept;
        for (auto d : caseClock.sleeps())
            slept.push_back(std::chrono::duration<double>(d).count());
        EXPECT_EQ(slept, c.sleeps) << c.status;
    }
}

TEST_F(OnlineGameImporterTest, ARefusedPortIsRetriedThreeTimes) {
    OnlineGameImporter importer(services());
    const QUrl refused(QString("http://127.0.0.1:%1/x").arg(test::LoopbackHttpServer::closedPort()));
    try {
        // Called directly because the helper builds its addresses from the running server, and
        // here nothing must be listening.
        importer.fetchData(refused, OnlinePlatform::lichess, "*/*", 3);
        ADD_FAILURE() << "no error";
    } catch (const OnlineImportError& error) {
        EXPECT_EQ(error.description(), QString("Erreur réseau : Impossible de se connecter au serveur"));
    }
    // There is no server log to count attempts with, so the three back-offs stand for the three
    // retries.
    EXPECT_EQ(sleptSeconds(), (std::vector<double>{2, 4, 8}));
}

TEST_F(OnlineGameImporterTest, AStallPastTheTimeOutIsRetried) {
    HttpAnswer stall = HttpAnswer::withStatus(200, "late");
    // The 200 ms time-out passes in real time, since the transfer does not use the fake clock;
    // only the 2 s back-off is simulated.
    stall.delay = 30s;
    server.route("GET", "/slow", {stall, HttpAnswer::withStatus(200, "quick")});
    OnlineGameImporter importer(services(200ms));
    EXPECT_EQ(fetch(importer, "/slow"), "ok:5");
    EXPECT_EQ(server.log().size(), 2u);
    EXPECT_EQ(sleptSeconds(), (std::vector<double>{2}));
}

// A server that keeps the transfer alive one byte at a time, or asks for a
// wait past the whole download's limit, ends the download rather than holding
// it: the limit bounds every attempt, retry and back-off together.
TEST_F(OnlineGameImporterTest, TricklingAnswersAndHugeWaitsEndAtTheTotalLimit) {
    // One byte each 50 ms would take 5,000 s for the whole body. The 5 s request time-out never
    // sees a silence long enough to act, so only the total limit can end this transfer.
    HttpAnswer drip = HttpAnswer::withStatus(200, QByteArray(100000, 'x'));
    drip.trickle = 50ms;
    // One quick failure first, so that the trickles come after a back-off.
    server.route("GET", "/drip", {HttpAnswer::withStatus(503), drip});
    server.route("GET", "/busy", {tooMany("99999999"), HttpAnswer::withStatus(200, "fine")});
    auto s = services(5s);
    // Trickling takes real time, so the back-off and the total limit must be measured on the real
    // clock as well.
    s.clock = &Clock::system();
    s.totalTimeout = 3s;
    OnlineGameImporter importer(s);
    EXPECT_EQ(fetch(importer, "/drip"), QString("Erreur réseau : La requête a expiré"));
    // Each attempt held to its own limit was retried three times, 20 s in all.
    EXPECT_EQ(server.log().size(), 2u) << "the 2 s back-off left no room for a third attempt";

    test::FakeClock busyClock;
    auto p = services();
    p.clock = &busyClock;
    OnlineGameImporter patient(p);
    EXPECT_EQ(fetch(patient, "/busy"), QString("Trop de requêtes — patientez un instant puis réessayez."));
    // Two requests went to /drip, and this is the single one to /busy.
    EXPECT_EQ(server.log().size(), 3u) << "no second attempt";
    EXPECT_TRUE(busyClock.sleeps().empty()) << "no wait for the asked time";

    // Waits alone add up to the limit too: the back-off that would reach past it is not taken.
    server.route("GET", "/down", {HttpAnswer::withStatus(503)});
    test::FakeClock downClock;
    auto d = services();
    d.clock = &downClock;
    d.totalTimeout = 10s;
    OnlineGameImporter short_(d);
    // The error is the last answer's status and not a time-out, because the download gives up
    // before a wait instead of running out during a transfer.
    EXPECT_EQ(fetch(short_, "/down"), QString("Erreur réseau : HTTP 503"));
    EXPECT_EQ(server.log().size(), 6u) << "2 s and 4 s fit in 10 s, then 8 s more would not";
}

// The limit bounds the whole download: an attempt after a long wait is given
// only what is left of it, not the whole limit again. Here 8 of the 10 s go in
// the wait the server asks for; the answer after it would come in 6 s.
TEST_F(OnlineGameImporterTest, ARetryIsGivenOnlyTheTimeLeftOfTheWholeLimit) {
    HttpAnswer late = HttpAnswer::withStatus(200, "late");
    late.delay = 6s;
    server.route("GET", "/late", {tooMany("8"), late});
    // The 30 s request time-out is longer than the 6 s delay, so it cannot be what ends the second
    // attempt. Given the full 10 s again, that attempt would succeed with "ok:4".
    auto s = services(30s);
    s.totalTimeout = 10s;
    OnlineGameImporter importer(s);
    EXPECT_EQ(fetch(importer, "/late"), QString("Erreur réseau : La requête a expiré"))
        << "the second attempt had 2 s, not 10";
    EXPECT_EQ(sleptSeconds(), (std::vector<double>{8}));
    EXPECT_EQ(server.log().size(), 2u);
}

TEST_F(OnlineGameImporterTest, BodiesAreCappedAtFiftyMebibytes) {
    HttpAnswer exact;
    exact.generatedSize = cap;
    HttpAnswer over;
    over.generatedSize = cap + 1;
    HttpAnswer streamed;
    streamed.generatedSize = 3 * cap;
    // With chunked encoding no length is announced, so the excess can be noticed only by counting
    // the bytes as they arrive.
    streamed.chunked = true;
    HttpAnswer lying = HttpAnswer::withStatus(200, "short");
    // Only five bytes are sent, so a check on the received size alone would not refuse this one.
    lying.announcedLength = cap + 1;
    server.route("GET", "/exact", {exact});
    server.route("GET", "/over", {over});
    server.route("GET", "/streamed", {streamed});
    server.route("GET", "/lying", {lying});
    OnlineGameImporter importer(services(5s));

    EXPECT_EQ(fetch(importer, "/exact"), "ok:" + QString::number(cap));

    // Marked only after the /exact fetch, whose success would have cleared it. The three refusals
    // that follow must leave it standing, since an oversized answer does not count as a success.
    status.markLimited(OnlinePlatform::chesscom, 60);
    const QString tooLarge = "Erreur réseau : Réponse trop volumineuse";
    EXPECT_EQ(fetch(importer, "/over"), tooLarge);
    EXPECT_EQ(fetch(importer, "/streamed"), tooLarge);
    EXPECT_EQ(fetch(importer, "/lying"), tooLarge) << "refused on its announced length";
    EXPECT_TRUE(status.limitedUntil().contains(OnlinePlatform::chesscom)) << "the limit is not cleared";

    // The client gives up before the server has finished with the answer, so the log's closing
    // details for /over are read only after the first two answers have ended.
    ASSERT_TRUE(server.waitForAnswersEnded(2));
    const auto log = server.log();
    // Four entries for four fetches also show that an oversized answer is not retried.
    ASSERT_EQ(log.size(), 4u);
    // The announced length is refused before the body is read: the server sees the close.
    EXPECT_TRUE(log[1].peerClosedEarly);
    EXPECT_LT(log[1].bodyBytesWritten, cap);
}

TEST_F(OnlineGameImporterTest, TheThreadedEntryAnswersOnTheUIThread) {
    auto channel = Channel<std::function<void()>>::make();
    auto& receiver = channel.receiver;
    // The test thread plays the UI thread: whatever is posted goes into the channel, and nothing
    // runs until the test calls it.
    mainThreadPoster().install(
        [sender = channel.sender](std::function<void()> fn) mutable { sender.send(std::move(fn)); });
    OnlineGameImporter importer(services());
    std::optional<OnlineGameImporter::GamesResult> result;
    // A blank name gives a known error without a request, so the route the result takes is tested
    // without a server answer.
    importer.fetchGames(OnlinePlatform::chesscom, "  ", {2025, 3},
                        [&result](OnlineGameImporter::GamesResult r) { result = std::move(r); });
    auto posted = receiver.receiveFor(10s);
    ASSERT_TRUE(posted);
    (*posted)();
    // The callback has run by now, on this thread, so result can be read without a lock.
    ASSERT_TRUE(result && result->error);
    EXPECT_EQ(*result->error, OnlineImportError::userNotFound());
    mainThreadPoster().reset();
}

} // namespace
