#include "GamesBrowserFixture.h"
#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/EmptyStateView.h"
#include "app/state/OnlineAccountsStore.h"
#include "concurrency/MainThread.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;

QByteArray recorded(const char* name) {
    return QByteArray::fromStdString(test::readFile(test::testDataPath(std::string("online/") + name)));
}

// The real importer, its hosts pointed at a loopback server, its answers
// coming back through Qt's event loop.
class OnlineGamesLoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        OnlineGameImporter::onlineCheck().reset();
        for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::lichessSite})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        vm.setOnlineSources({.fetch = OnlineSources::fetchFrom(importer),
                             .accounts = &accounts,
                             .rateLimits = &rateLimits,
                             .currentMonth = [] {
                                 return YearMonth{2024, 3};
                             }});
    }
    void TearDown() override {
        importer.shutdown();
        mainThreadPoster().reset();
    }
    bool loadPage() {
        vm.loadMoreOnlineGames();
        return test::waitUntil([&] { return !vm.isLoading(); });
    }

    test::ScopedSettings settings;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    OnlineRateLimitStatus rateLimits{clock};
    OnlineGameImporter importer{{.network = &network,
                                 .clock = &clock,
                                 .rateLimits = &rateLimits,
                                 .settings = &Settings::shared(),
                                 .userAgent = corvaneUserAgent(),
                                 .requestTimeout = 10s}};
    OnlineAccountsStore accounts{Settings::shared(), OnlineAccountsStore::Services{}};
    AllGamesBrowserViewModel vm;
};

TEST_F(OnlineGamesLoopbackTest, APageListsTheRecordedMonthsNewestFirstAskingEachAccountOncePerMonth) {
    // February's window of Lichess; the other months have no game.
    server.route("GET", "/api/games/user/alice",
                 {HttpAnswer::withStatus(200, recorded("lichess-month.ndjson"))},
                 "since=1706745600000&until=1709251200000&max=300&pgnInJson=true&clocks=true&evals=false"
                 "&opening=true");
    server.route("GET", "/api/games/user/alice", {HttpAnswer::withStatus(200, "")});
    server.route("GET", "/pub/player/player%20one/games/2024/03",
                 {HttpAnswer::withStatus(200, recorded("chesscom-month.json"))});
    for (const char* month : {"02", "01"})
        server.route("GET", QByteArray("/pub/player/player%20one/games/2024/") + month,
                     {HttpAnswer::withStatus(200, R"({"games":[]})")});
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
    accounts.addAccount(OnlinePlatform::chesscom, QStringLiteral("Player One"));

    ASSERT_TRUE(loadPage());

    EXPECT_EQ(server.log().size(), 3u * 2u) << "three months of two accounts";
    QStringList ids;
    for (const OnlineGameEntry& entry : vm.onlineGames())
        ids << (entry.game.url ? entry.game.id : QStringLiteral("(sans adresse)"));
    // Dated games newest first; the undated ones last, March's before February's.
    EXPECT_EQ(ids, (QStringList{"https://www.chess.com/game/daily/1004",
                                "https://www.chess.com/game/live/1000", "(sans adresse)", "aaaaaaa3",
                                "aaaaaaa1", "https://www.chess.com/game/live/1001", "aaaaaaa5"}));
    EXPECT_EQ(vm.onlineGames()[3].accountUsername, "Alice");
    EXPECT_EQ(vm.oldestLoadedMonth(), (YearMonth{2024, 1}));
    EXPECT_FALSE(vm.reachedEndOfOnlineHistory());
    EXPECT_FALSE(vm.errorMessage());
}

TEST_F(OnlineGamesLoopbackTest, ATooManyRequestsAnswerStopsThePageAndRecordsTheLimit) {
    HttpAnswer tooMany = HttpAnswer::withStatus(429);
    tooMany.headers.emplace_back("Retry-After", "60");
    server.route("GET", "/api/games/user/alice", {tooMany});
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));

    ASSERT_TRUE(loadPage());

    EXPECT_TRUE(rateLimits.isAnyLimited());
    EXPECT_TRUE(rateLimits.limitedUntil().contains(OnlinePlatform::lichess));
    for (const test::LoggedRequest& request : server.log())
        EXPECT_TRUE(request.rawQuery.startsWith("since=1709251200000")) << "only March was asked";
    EXPECT_FALSE(vm.reachedEndOfOnlineHistory());
    EXPECT_FALSE(vm.oldestLoadedMonth()) << "the refused month is asked again next time";
    EXPECT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.onlineGames().isEmpty());
}

// Connections refused: the place says the network is missing, within the
// request's time-out, and keeps nothing.
TEST_F(OnlineGamesLoopbackTest, RefusedConnectionsSayTheNetworkIsMissing) {
    for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::lichessSite})
        Settings::shared().setValue(
            settingsKey(host),
            QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort()));
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));

    ASSERT_TRUE(loadPage());

    ASSERT_TRUE(vm.errorMessage());
    EXPECT_EQ(*vm.errorMessage(),
              "Pas de connexion réseau — les parties locales restent accessibles, les comptes "
              "en ligne sont en pause");
    EXPECT_TRUE(vm.onlineGames().isEmpty());
    EXPECT_FALSE(vm.oldestLoadedMonth());
}

// A host that takes the connection and never answers, as an address with no
// route swallows it: each attempt ends on its time-out, and the page ends
// with the first month rather than asking older months the same way.
TEST_F(OnlineGamesLoopbackTest, ASilentHostEndsThePageOnItsFirstMonthAsNoNetwork) {
    HttpAnswer silent = HttpAnswer::withStatus(200, "");
    silent.delay = 30s;
    server.route("GET", "/api/games/user/alice", {silent});
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
    OnlineGameImporter impatient{{.network = &network,
                                  .clock = &clock,
                                  .rateLimits = &rateLimits,
                                  .settings = &Settings::shared(),
                                  .userAgent = corvaneUserAgent(),
                                  .requestTimeout = 300ms}};
    vm.setOnlineSources({.fetch = OnlineSources::fetchFrom(impatient),
                         .accounts = &accounts,
                         .rateLimits = &rateLimits,
                         .currentMonth = [] {
                             return YearMonth{2024, 3};
                         }});

    const bool ended = loadPage();
    impatient.shutdown();
    ASSERT_TRUE(ended);

    ASSERT_TRUE(vm.errorMessage());
    EXPECT_EQ(*vm.errorMessage(),
              "Pas de connexion réseau — les parties locales restent accessibles, les comptes "
              "en ligne sont en pause");
    // March's first attempt and its three retries; no older month.
    EXPECT_EQ(server.log().size(), 4u);
    for (const test::LoggedRequest& request : server.log())
        EXPECT_TRUE(request.rawQuery.startsWith("since=1709251200000")) << request.rawQuery.toStdString();
    EXPECT_FALSE(vm.oldestLoadedMonth());
}

// The games browser over the real importer, its hosts on a loopback port
// that refuses every connection.
class OnlinePlaceUnreachableTest : public test::GamesBrowserFixture {
  protected:
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        OnlineGameImporter::onlineCheck().reset();
        GamesBrowserFixture::SetUp();
        for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::lichessSite})
            Settings::shared().setValue(
                settingsKey(host),
                QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort()));
        AppServices services = state->services();
        services.onlineImporter = &importer;
        services.onlineRateLimits = &rateLimits;
        state->setServices(services);
        // The view takes its sources when built.
        view = std::make_unique<AllGamesBrowserView>(*state, [] {});
        view->resize(1280, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override {
        view.reset();
        importer.shutdown();
        GamesBrowserFixture::TearDown();
        mainThreadPoster().reset();
    }
    bool showing(BrowserEmptyState state) {
        return test::waitUntil([&] {
            EmptyStateView* empty = view->emptyStateView();
            return !view->vm().isLoading() && empty && empty->isVisible() && empty->state() == state;
        });
    }

    test::FakeClock clock;
    NetworkThread networkThread;
    OnlineRateLimitStatus rateLimits{clock};
    OnlineGameImporter importer{{.network = &networkThread,
                                 .clock = &clock,
                                 .rateLimits = &rateLimits,
                                 .settings = &Settings::shared(),
                                 .userAgent = corvaneUserAgent(),
                                 .requestTimeout = 10s}};
};

TEST_F(OnlinePlaceUnreachableTest, ASessionAccountsPlaceSaysTheNetworkIsMissingAndStoresNothing) {
    view->setPlace(BrowserPlace::online());
    accounts.addEphemeralAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));

    ASSERT_TRUE(showing(BrowserEmptyState::offline));
    EmptyStateView& empty = *view->emptyStateView();
    EXPECT_EQ(empty.titleLabel()->text(), "Pas de connexion réseau");
    EXPECT_EQ(empty.messageLabel()->text(),
              "Les parties locales restent accessibles, les comptes en ligne sont en pause.");
    ASSERT_EQ(empty.buttons().size(), 1);
    EXPECT_EQ(empty.buttons().front()->text(), "Rafraîchir");
    EXPECT_TRUE(view->vm().onlineGames().isEmpty());
    EXPECT_TRUE(library().games().isEmpty());
    EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/online-place-offline.png")));

    // The whole list, with no library game either, says the same.
    view->setPlace(BrowserPlace::all());
    ASSERT_TRUE(showing(BrowserEmptyState::offline));
}

} // namespace
} // namespace corvane
