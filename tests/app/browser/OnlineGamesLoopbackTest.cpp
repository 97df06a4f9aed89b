/*
 * Runs the online import from end to end: a real importer sends HTTP requests to a loopback
 * server, and its answers reach a view model, or a whole browser view, through Qt's event loop.
 * The first fixture checks the view model alone: months, order, rate limits and time-outs. The
 * later ones put the importer into the application's services and check the texts, banner and
 * footer the user sees. Host addresses come from the settings, so a test can send a service to a
 * closed port at any time, and the importer is shut down before the poster is removed.
 */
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

#include <string_view>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;

// Gives the raw bytes of a recorded answer, found by its file name under the "online/" folder of
// the test data.
QByteArray recorded(const char* name) {
    return QByteArray::fromStdString(test::readFile(test::testDataPath(std::string("online/") + name)));
}

// The real importer, its hosts pointed at a loopback server, its answers
// coming back through Qt's event loop.
class OnlineGamesLoopbackTest : public ::testing::Test {
  protected:
    // The poster turns each callback into a queued call on the application object, so it runs on
    // the main thread once the event loop turns. Tests therefore have to wait with waitUntil
    // before they read a result.
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        // This check is reached through a static function and so outlives a single test; without
        // the reset, one test's network state could carry over to the next.
        OnlineGameImporter::onlineCheck().reset();
        for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::lichessSite})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        // The current month is pinned to March 2024, so the months asked for match the recorded
        // answers whatever the day the test runs.
        vm.setOnlineSources({.fetch = OnlineSources::fetchFrom(importer),
                             .accounts = &accounts,
                             .rateLimits = &rateLimits,
                             .currentMonth = [] {
                                 return YearMonth{2024, 3};
                             }});
    }
    // The importer stops first, while the poster its answers go through is still installed.
    void TearDown() override {
        importer.shutdown();
        mainThreadPoster().reset();
    }
    // Asks for one more page and waits until loading ends. False means the wait ran out; a load
    // that ended with an error still gives true, so tests look at errorMessage() separately.
    bool loadPage() {
        vm.loadMoreOnlineGames();
        return test::waitUntil([&] { return !vm.isLoading(); });
    }

    // The order of these members matters. The importer holds pointers to the network thread, the
    // clock and the rate limits, so they are declared before it and destroyed after it, and the
    // settings are restored last.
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
    // Answers the Lichess windows that the route with a query does not cover, here March and
    // January, with an empty body.
    server.route("GET", "/api/games/user/alice", {HttpAnswer::withStatus(200, "")});
    // The account is added as "Player One": the request path has the name in lower case, with its
    // space encoded as %20.
    server.route("GET", "/pub/player/player%20one/games/2024/03",
                 {HttpAnswer::withStatus(200, recorded("chesscom-month.json"))});
    for (const char* month : {"02", "01"})
        server.route("GET", QByteArray("/pub/player/player%20one/games/2024/") + month,
                     {HttpAnswer::withStatus(200, R"({"games":[]})")});
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
    accounts.addAccount(OnlinePlatform::chesscom, QStringLiteral("Player One"));

    ASSERT_TRUE(loadPage());

    // March, February and January for two accounts make six requests. A seventh would mean that a
    // month was asked twice.
    EXPECT_EQ(server.log().size(), 3u * 2u) << "three months of two accounts";
    QStringList ids;
    // A game without an address is shown under a fixed label, so the expected list needs no id for
    // it.
    for (const OnlineGameEntry& entry : vm.onlineGames())
        ids << (entry.game.url ? entry.game.id : QStringLiteral("(sans adresse)"));
    // Dated games newest first; the undated ones last, March's before February's.
    EXPECT_EQ(ids, (QStringList{"https://www.chess.com/game/daily/1004",
                                "https://www.chess.com/game/live/1000", "(sans adresse)", "aaaaaaa3",
                                "aaaaaaa1", "https://www.chess.com/game/live/1001", "aaaaaaa5"}));
    // Entry 3 is aaaaaaa3, the first Lichess game. It carries the name as the account was added,
    // "Alice", although the request path uses "alice".
    EXPECT_EQ(vm.onlineGames()[3].accountUsername, "Alice");
    EXPECT_EQ(vm.oldestLoadedMonth(), (YearMonth{2024, 1}));
    // January came back empty for both accounts, yet an empty month alone does not mark the end of
    // the history.
    EXPECT_FALSE(vm.reachedEndOfOnlineHistory());
    EXPECT_FALSE(vm.errorMessage());
}

// The answer asks for a pause of 60 seconds. The limit is measured on the fake clock, which this
// test never moves, so it is still in force when checked.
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
    // A month counts as loaded only once it has been answered, so the oldest loaded month stays
    // empty here.
    EXPECT_FALSE(vm.oldestLoadedMonth()) << "the refused month is asked again next time";
    EXPECT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.onlineGames().isEmpty());
}

// Connections refused: the place says the network is missing, within the
// request's time-out, and keeps nothing.
TEST_F(OnlineGamesLoopbackTest, RefusedConnectionsSayTheNetworkIsMissing) {
    // Replaces the addresses written by SetUp. The importer already exists, so this works because
    // it reads the settings later than its construction.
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
    // Far longer than the 300 ms time-out below, so the importer gives up well before the server
    // would answer.
    silent.delay = 30s;
    server.route("GET", "/api/games/user/alice", {silent});
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
    // A second importer on the same network thread, clock and limits, differing only in its
    // time-out: with the fixture's 10 seconds, four attempts in a row would take about 40.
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

    // The result is kept and checked after the shutdown, because a failed ASSERT leaves the test
    // at once and would skip it.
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

// The games browser over the real importer, its hosts at `hosts()` on this machine.
class RealImporterBrowserTest : public test::GamesBrowserFixture {
  protected:
    // Called from SetUp and not from a constructor, so the derived class and its members are
    // complete by then. It runs once for each of the two hosts.
    virtual QString hosts() const = 0;
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        OnlineGameImporter::onlineCheck().reset();
        // The base fixture creates the state used below, and the poster is already in place when
        // it does.
        GamesBrowserFixture::SetUp();
        for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::lichessSite})
            Settings::shared().setValue(settingsKey(host), hosts());
        // Works on a copy of the services and hands it back whole, so those not replaced here stay
        // as the base fixture set them.
        AppServices services = state->services();
        services.onlineImporter = &importer;
        services.onlineRateLimits = &rateLimits;
        state->setServices(services);
        // The view takes its sources when built.
        view = std::make_unique<AllGamesBrowserView>(*state, [] {});
        view->resize(1280, 640);
        view->show();
        // The tests check isVisible() and take screenshots, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Taken down from the user to the used: the view goes first, then the importer stops, then the
    // state that points to it is released. The poster goes last, so calls made on the way still
    // find it.
    void TearDown() override {
        view.reset();
        importer.shutdown();
        GamesBrowserFixture::TearDown();
        mainThreadPoster().reset();
    }

    // As in the fixture above, what the importer points to is declared before it and so outlives
    // it.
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

// A loopback port that refuses every connection.
class OnlinePlaceUnreachableTest : public RealImporterBrowserTest {
  protected:
    QString hosts() const override {
        return QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort());
    }
    // Waits until loading is over and the view shows the given empty state. The pointer is fetched
    // again at each try and may be null, and a visible empty state of another kind does not count.
    bool showing(BrowserEmptyState state) {
        return test::waitUntil([&] {
            EmptyStateView* empty = view->emptyStateView();
            return !view->vm().isLoading() && empty && empty->isVisible() && empty->state() == state;
        });
    }
};

TEST_F(OnlinePlaceUnreachableTest, ASessionAccountsPlaceSaysTheNetworkIsMissingAndStoresNothing) {
    // No refresh is called: choosing the online place and adding the account are enough to bring
    // the load whose failure is awaited.
    view->setPlace(BrowserPlace::online());
    accounts.addEphemeralAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));

    ASSERT_TRUE(showing(BrowserEmptyState::offline));
    EmptyStateView& empty = *view->emptyStateView();
    EXPECT_EQ(empty.titleLabel()->text(), "Pas de connexion réseau");
    // The message has two lines: the general one about the network, then the account concerned
    // with the reason its games are missing.
    EXPECT_EQ(
        empty.messageLabel()->text(),
        "Les parties locales restent accessibles, les comptes en ligne sont en pause.\n"
        "Parties de Alice (Lichess) non chargées — Erreur réseau : Impossible de se connecter au serveur");
    ASSERT_EQ(empty.buttons().size(), 1);
    EXPECT_EQ(empty.buttons().front()->text(), "Rafraîchir");
    EXPECT_TRUE(view->vm().onlineGames().isEmpty());
    // The session account leaves nothing behind in the library either.
    EXPECT_TRUE(library().games().isEmpty());
    EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/online-place-offline.png")));

    // The whole list, with no library game either, says the same.
    view->setPlace(BrowserPlace::all());
    ASSERT_TRUE(showing(BrowserEmptyState::offline));
}

// A live loopback server: a Lichess account that answers and a Chess.com
// account whose service does not.
class OnlineBrowserPartialListTest : public RealImporterBrowserTest {
  protected:
    // The server is a member of this class, ready before SetUp asks for its address. Both services
    // point to it until a test changes one.
    QString hosts() const override { return server.url().toString(); }
    void SetUp() override {
        RealImporterBrowserTest::SetUp();
        // The same games in March and February: a page stopped after its first month still lists them.
        for (const char* window :
             {"since=1709251200000&until=1711929600000", "since=1706745600000&until=1709251200000"})
            server.route("GET", "/api/games/user/alice",
                         {HttpAnswer::withStatus(200, recorded("lichess-month.ndjson"))},
                         QByteArray(window) + "&max=300&pgnInJson=true&clocks=true&evals=false&opening=true");
        // Windows without a recorded answer, such as January's, come back empty instead of
        // failing.
        server.route("GET", "/api/games/user/alice", {HttpAnswer::withStatus(200, "")});
        // Replaces the sources the view took when it was built, in order to pin the month to March
        // 2024; the recorded windows would not match otherwise.
        view->vm().setOnlineSources({.fetch = OnlineSources::fetchFrom(importer),
                                     .accounts = &accounts,
                                     .rateLimits = &rateLimits,
                                     .currentMonth = [] {
                                         return YearMonth{2024, 3};
                                     }});
        // Added last, once routes and sources are in place, so a load it may start already finds
        // the recorded answers.
        accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
    }
    // Gives true at once when nothing is loading, so it has to come after the call that starts the
    // load.
    bool loaded() {
        return test::waitUntil([&] { return !view->vm().isLoading(); });
    }
    QString footer() const { return view->tableFooter()->countLabel()->text(); }

    test::LoopbackHttpServer server;
};

// Goes through four ways for the Chess.com account to fail while Alice's Lichess games still
// arrive. Each turn checks the error line, the banner and the footer, then a change of place, then
// a second load.
TEST_F(OnlineBrowserPartialListTest, TheFailedAccountIsNamedOverThePartialListUntilTheNextLoad) {
    HttpAnswer tooMany = HttpAnswer::withStatus(429);
    tooMany.headers.emplace_back("Retry-After", "5");
    struct Case {
        const char* username;
        std::optional<HttpAnswer> answer; // none: the service is gone
        const char* reason;
    };
    // The limit stays on the fake clock: the refused service comes last.
    const Case cases[] = {
        {"bob500", HttpAnswer::withStatus(500), "Erreur réseau : HTTP 500"},
        {"bobjunk", HttpAnswer::withStatus(200, "<html>Maintenance</html>"),
         "Réponse du serveur illisible (JSON : texte invalide à la position 1)."},
        {"bobgone", std::nullopt, "Erreur réseau : Impossible de se connecter au serveur"},
        {"bob429", tooMany, "Trop de requêtes — patientez un instant puis réessayez."},
    };
    // Remembers the previous turn's account so it can be removed before the next is added. One
    // failing account at a time keeps the error to a single line.
    std::optional<QUuid> chessCom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.username);
        const QString name = QString::fromLatin1(c.username);
        if (c.answer)
            for (const char* month : {"03", "02", "01"})
                server.route("GET", "/pub/player/" + QByteArray(c.username) + "/games/2024/" + month,
                             {*c.answer});
        // Written on each turn and not just for the missing service, so bob429 goes back to the
        // live server after bobgone was sent to a closed port.
        Settings::shared().setValue(
            settingsKey(OnlineHost::chessComAPI),
            c.answer ? server.url().toString()
                     : QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort()));
        if (chessCom)
            accounts.removeAccount(*chessCom);
        chessCom = accounts.addAccount(OnlinePlatform::chesscom, name).id;
        view->refreshOnlineGames();
        ASSERT_TRUE(loaded());

        // Alice's games are listed; the list says Bob's are missing, and why.
        ASSERT_FALSE(view->vm().onlineGames().isEmpty());
        // For the first case this gives "Parties de bob500 (Chess.com) non chargées — Erreur
        // réseau : HTTP 500".
        const QString line =
            "Parties de " + name + " (Chess.com) non chargées — " + QString::fromUtf8(c.reason);
        EXPECT_EQ(view->vm().errorMessage(), line);
        OnlineErrorBanner* banner = view->onlineErrorBanner();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->messageLabel()->text(), line);
        EXPECT_TRUE(footer().endsWith(" parties · liste incomplète")) << footer().toStdString();

        // A place without online games has nothing missing.
        view->setPlace(BrowserPlace::library());
        EXPECT_FALSE(banner->isVisible());
        EXPECT_FALSE(footer().contains("incomplète"));
        // The error was only hidden, not forgotten: going back to the whole list shows the banner
        // again without waiting for a load.
        view->setPlace(BrowserPlace::all());
        EXPECT_TRUE(banner->isVisible());
        EXPECT_TRUE(footer().endsWith(" parties · liste incomplète")) << footer().toStdString();
        // The string_view makes this a comparison of texts; two plain char pointers would compare
        // addresses.
        if (c.username == std::string_view("bob500")) {
            // Qt posts layout changes as events. Delivering them here gives the banner its final
            // place before the screenshot is taken.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/online-partial-list.png")));
        }

        // The next load starts with nothing said, until Bob fails again.
        view->refreshOnlineGames();
        // Read right after the refresh with no wait in between: the answers need the event loop,
        // so the old error must have been cleared by the refresh itself.
        EXPECT_FALSE(view->vm().errorMessage());
        EXPECT_FALSE(banner->isVisible());
        EXPECT_FALSE(footer().contains("incomplète"));
        ASSERT_TRUE(loaded());
        EXPECT_TRUE(banner->isVisible());
    }
}

// While the months load into an empty list, the count says so rather than "0 partie".
TEST_F(OnlineBrowserPartialListTest, AnEmptyListWaitingForItsMonthsSaysItLoads) {
    HttpAnswer slow = HttpAnswer::withStatus(200, recorded("lichess-month.ndjson"));
    slow.delay = 1s;
    // The route names no query, so whichever month is asked for gets the same games, one second
    // late.
    server.route("GET", "/api/games/user/slow", {slow});
    // Alice, added by SetUp, is the only account at this point. Her quick answers would fill the
    // list before the loading text could be checked.
    accounts.removeAccount(accounts.accounts().front().id);
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("slow"));
    view->setPlace(BrowserPlace::online());
    view->refreshOnlineGames();
    // Loading has to be under way as soon as the refresh returns. The one-second delay then leaves
    // time to read the footer, and the empty state must stay hidden meanwhile.
    ASSERT_TRUE(view->vm().isLoading());
    EXPECT_EQ(footer(), "Chargement des parties en ligne…");
    EXPECT_FALSE(view->emptyStateView()->isVisible());
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(view->vm().onlineGames().isEmpty());
    // With no account failing, the footer is the plain count, without the "liste incomplète"
    // ending.
    EXPECT_EQ(footer(), QString::number(view->vm().onlineGames().size()) + " parties");
}

} // namespace
} // namespace corvane
