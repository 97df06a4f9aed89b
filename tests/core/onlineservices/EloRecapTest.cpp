/*
 * Drives EloRecap against a local HTTP server that stands in for both services, with a fake clock
 * for the age of its data. A test sets the accounts, starts a refresh, waits for refreshEnded and
 * then looks at the ratings, the last error and the server's log. The recap reads the account list
 * at refresh time, so tests may change it between refreshes. Answers come back through the event
 * loop, so a test has to wait on a signal to see them.
 */
#include "core/onlineservices/EloRecap.h"
#include "concurrency/MainThread.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/OnlineAccountFixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace std::chrono_literals;
using test::HttpAnswer;
using Key = EloRecap::TimeClassKey;

namespace {

// Flattens a rating to its current values so a test can compare it with a plain map.
std::map<Key, int> currents(const EloRecap::AccountRating& rating) {
    std::map<Key, int> out;
    for (const auto& [key, value] : rating.byTimeClass)
        out[key] = value.current;
    return out;
}

class EloRecapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Work for the main thread is queued on the application object, so it runs when the event
        // loop turns and not inside the call that posts it.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        // Both services' hosts are set to the same local server, so paths are what tells their
        // requests apart.
        for (OnlineHost host : {OnlineHost::lichessSite, OnlineHost::chessComAPI})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
    }
    void TearDown() override {
        // The recap goes first, while the poster and the services it points to are still there.
        recap.reset();
        mainThreadPoster().reset();
    }

    EloRecap& make(std::chrono::milliseconds timeout = 10s) {
        recap = std::make_unique<EloRecap>(EloRecap::Services{.network = &network,
                                                              .clock = &clock,
                                                              .settings = &Settings::shared(),
                                                              .activeAccounts =
                                                                  [this] {
                                                                      // The list is built afresh on each call, so make()
                                                                      // may come before accounts is filled.
                                                                      QList<OnlineAccount> active;
                                                                      for (const OnlineAccount& a : accounts)
                                                                          if (a.isActive)
                                                                              active << a;
                                                                      return active;
                                                                  },
                                                              .timeout = timeout});
        return *recap;
    }
    // Refreshes and waits for its end.
    bool refreshed(bool force = false) {
        // The spy must exist before refresh() is called, and wait() counts just the signals that
        // come while it runs. A refresh that finds its data fresh would leave this waiting the
        // full 15 s and give false, so tests for that case call refresh() directly.
        QSignalSpy ended(recap.get(), &EloRecap::refreshEnded);
        recap->refresh(force);
        return ended.wait(15000);
    }

    test::ScopedSettings settings;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    QList<OnlineAccount> accounts;
    // Declared last and so destroyed first: it is given pointers to the network and clock above.
    std::unique_ptr<EloRecap> recap;
};

TEST_F(EloRecapTest, NoActiveAccountEmptiesTheRecapWithoutAsking) {
    EloRecap& elo = make();
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "anna", false)};
    QSignalSpy fetching(&elo, &EloRecap::isFetchingChanged);
    elo.refresh(false);
    EXPECT_TRUE(elo.ratings().isEmpty());
    EXPECT_FALSE(elo.isFetching());
    EXPECT_EQ(fetching.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.log().empty());
}

TEST_F(EloRecapTest, AnswersReadAsTheirServicesWriteThem) {
    struct Case {
        const char* name;
        OnlinePlatform platform;
        QByteArray body;
        std::optional<std::map<Key, int>> expected; // none: the account fails
    };
    // Correspondence counts as daily and puzzle has no key, so it is dropped. Chess.com ratings
    // are read from "last", so a rapid bucket with just "best" gives nothing. A Lichess entry
    // without a rating is skipped, while a Chess.com "last" without one fails the whole account.
    const Case cases[] = {
        {"lichess perfs", OnlinePlatform::lichess,
         R"({"perfs":{"blitz":{"rating":1500},"correspondence":{"rating":1700},"puzzle":{"rating":2000}}})",
         std::map<Key, int>{{Key::blitz, 1500}, {Key::daily, 1700}}},
        {"lichess without perfs", OnlinePlatform::lichess, R"({"id":"anna"})", std::map<Key, int>{}},
        {"lichess error object", OnlinePlatform::lichess, R"({"error":"Not found"})", std::map<Key, int>{}},
        {"lichess perf without rating", OnlinePlatform::lichess, R"({"perfs":{"bullet":{"games":3}}})",
         std::map<Key, int>{}},
        {"chess.com buckets", OnlinePlatform::chesscom,
         R"({"chess_bullet":{"last":{"rating":2150}},"chess_rapid":{"best":{"rating":1900}},"chess_daily":{"last":{"rating":1400,"rd":50}}})",
         std::map<Key, int>{{Key::bullet, 2150}, {Key::daily, 1400}}},
        {"chess.com last without rating", OnlinePlatform::chesscom, R"({"chess_blitz":{"last":{"date":1}}})",
         std::nullopt},
        {"not JSON", OnlinePlatform::lichess, "<html>", std::nullopt},
        {"a rating that is no whole number", OnlinePlatform::lichess, R"({"perfs":{"blitz":{"rating":"x"}}})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = EloRecap::decode(c.platform, "Anna", c.body);
        if (!c.expected) {
            EXPECT_TRUE(std::holds_alternative<QString>(outcome));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EloRecap::AccountRating>(outcome));
        const auto& rating = std::get<EloRecap::AccountRating>(outcome);
        EXPECT_EQ(rating.username, "Anna");
        EXPECT_EQ(currents(rating), *c.expected);
    }
}

TEST_F(EloRecapTest, RequestsGoToTheProfilesWithTheNameAsOneSegment) {
    // The Chess.com path takes the name in lower case, while the id checked below keeps it as
    // "SomeName".
    server.route("GET", "/pub/player/somename/stats",
                 {HttpAnswer::withStatus(200, R"({"chess_blitz":{"last":{"rating":1800}}})")});
    // Left bare, the slash would start another path segment and the question mark a query, and a
    // different address would be asked.
    server.route("GET", "/api/user/a%2Fb%3Fc", {HttpAnswer::withStatus(200, R"({"perfs":{}})")});
    // A missing user is an error object with a 404: an account without ratings.
    server.route("GET", "/api/user/zed", {HttpAnswer::withStatus(404, R"({"error":"Not found"})")});
    EloRecap& elo = make();
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "zed"),
                test::onlineAccount(OnlinePlatform::lichess, "a/b?c"),
                test::onlineAccount(OnlinePlatform::chesscom, "SomeName")};
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(elo.ratings().size(), 3);
    // Chess.com first, then by user name.
    EXPECT_EQ(elo.ratings()[0].id(), "chesscom|SomeName");
    // The accounts were given with zed first, so this order comes from sorting.
    EXPECT_EQ(elo.ratings()[1].id(), "lichess|a/b?c");
    EXPECT_EQ(elo.ratings()[2].id(), "lichess|zed");
    EXPECT_EQ(currents(elo.ratings()[0]), (std::map<Key, int>{{Key::blitz, 1800}}));
    EXPECT_TRUE(elo.ratings()[2].byTimeClass.empty());
    EXPECT_FALSE(elo.isFetching());
    const auto log = server.log();
    ASSERT_EQ(log.size(), 3u);
    for (const auto& request : log) {
        EXPECT_EQ(request.header("User-Agent"), QByteArray("Corvane"));
        EXPECT_FALSE(request.header("Authorization"));
        EXPECT_TRUE(request.rawQuery.isEmpty()) << request.path.toStdString();
    }
}

TEST_F(EloRecapTest, FreshDataIsReusedUntilForcedOrTheAccountsChange) {
    // One answer serves all the requests for its route, so the log's size alone tells how often
    // accounts were asked.
    server.route("GET", "/api/user/anna",
                 {HttpAnswer::withStatus(200, R"({"perfs":{"blitz":{"rating":1500}}})")});
    server.route("GET", "/api/user/ben",
                 {HttpAnswer::withStatus(200, R"({"perfs":{"rapid":{"rating":1600}}})")});
    EloRecap& elo = make();
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "anna")};
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(server.log().size(), 1u);

    clock.advance(10min);
    QSignalSpy fetching(&elo, &EloRecap::isFetchingChanged);
    elo.refresh(false);
    EXPECT_EQ(fetching.count(), 0) << "under 15 minutes, same accounts";
    // Forcing passes over the age check that just held back the same call.
    ASSERT_TRUE(refreshed(true));
    EXPECT_EQ(server.log().size(), 2u);

    // No time has passed since the forced refresh; the new account alone makes the data out of
    // date, and both accounts are asked again: 2 + 2 = 4.
    accounts.append(test::onlineAccount(OnlinePlatform::lichess, "ben"));
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(server.log().size(), 4u);
    EXPECT_EQ(elo.ratings().size(), 2);

    clock.advance(16min);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(server.log().size(), 6u) << "stale after 15 minutes";
}

TEST_F(EloRecapTest, FailuresLeaveTheOthersOrTheOldListAndAreNotRetriedEarly) {
    // Good answers first, then unreadable ones.
    server.route("GET", "/api/user/anna",
                 {HttpAnswer::withStatus(200, R"({"perfs":{"blitz":{"rating":1500}}})"),
                  HttpAnswer::withStatus(200, "{oops")});
    server.route("GET", "/api/user/ben",
                 {HttpAnswer::withStatus(200, R"({"perfs":{"rapid":{"rating":1600}}})"),
                  HttpAnswer::withStatus(200, "{oops")});
    HttpAnswer slow = HttpAnswer::withStatus(200, R"({"perfs":{}})");
    slow.delay = 3s;
    server.route("GET", "/api/user/slow", {slow});
    // 300 ms is well short of the 3 s delay, so that account times out while the two others
    // answer.
    EloRecap& elo = make(300ms);
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "anna"),
                test::onlineAccount(OnlinePlatform::lichess, "slow"),
                test::onlineAccount(OnlinePlatform::lichess, "ben")};
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(elo.ratings().size(), 2);
    EXPECT_EQ(elo.ratings()[0].username, "anna");
    EXPECT_EQ(elo.ratings()[1].username, "ben");
    // With two accounts read, the timeout of the third is not reported as an error.
    EXPECT_FALSE(elo.lastError());
    // The failed account is counted as asked. Without it the set would differ from the active
    // accounts, and the next plain refresh would ask again at once.
    EXPECT_EQ(elo.lastFetchedAccountIDs(), (QSet<QString>{"lichess|anna", "lichess|slow", "lichess|ben"}));
    const QList<EloRecap::AccountRating> before = elo.ratings();

    // Every account fails: the old list stays, with the first failure.
    ASSERT_TRUE(refreshed(true));
    EXPECT_EQ(elo.ratings(), before);
    ASSERT_TRUE(elo.lastError());
    EXPECT_FALSE(elo.lastError()->isEmpty());
    EXPECT_FALSE(elo.isFetching());
}

TEST_F(EloRecapTest, ABodyOverOneMebibyteFailsItsAccount) {
    HttpAnswer huge = HttpAnswer::withStatus(200);
    // One byte more than allowed, the smallest body that must be refused.
    huge.generatedSize = EloRecap::maxBodyBytes + 1;
    server.route("GET", "/api/user/anna", {huge});
    EloRecap& elo = make();
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "anna")};
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(elo.ratings().isEmpty());
    EXPECT_TRUE(elo.lastError());
}

TEST_F(EloRecapTest, ANewerRefreshSupersedesTheRunningOne) {
    HttpAnswer slowOld = HttpAnswer::withStatus(200, R"({"perfs":{"blitz":{"rating":1111}}})");
    slowOld.delay = 1500ms;
    server.route("GET", "/api/user/old", {slowOld});
    server.route("GET", "/api/user/new",
                 {HttpAnswer::withStatus(200, R"({"perfs":{"blitz":{"rating":2222}}})")});
    EloRecap& elo = make();
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "old")};
    QSignalSpy ended(&elo, &EloRecap::refreshEnded);
    elo.refresh(false);
    // The old request has to be at the server before it is superseded, or the test might never
    // have an answer arriving late.
    ASSERT_TRUE(server.waitForRequests(1));
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "new")};
    elo.refresh(false);
    EXPECT_TRUE(elo.isFetching());
    ASSERT_TRUE(ended.wait(15000));
    ASSERT_EQ(elo.ratings().size(), 1);
    EXPECT_EQ(elo.ratings()[0].username, "new");
    EXPECT_EQ(ended.count(), 1);
    // The older answer comes later and finishes nothing: the next refresh is the only one to end.
    ASSERT_TRUE(server.waitForAnswersEnded(2));
    // This spy starts after both answers are over, so a late change from the old account would
    // show as a second signal.
    QSignalSpy changed(&elo, &EloRecap::ratingsChanged);
    ASSERT_TRUE(refreshed(true));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ended.count(), 2);
    EXPECT_EQ(elo.ratings()[0].username, "new");
}

} // namespace
