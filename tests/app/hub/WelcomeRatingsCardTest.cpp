/*
 * Tests the hub's ratings card against a loopback server that answers for both chess sites. Both
 * hosts are redirected to it in the settings, and the recap fetches for whatever accounts the test
 * has listed at that moment. Tests show the hub, wait until the recap stops fetching, then read
 * the card's rows and chips. The server's log tells how many requests really left.
 */
#include "app/hub/WelcomeRatingsCard.h"
#include "app/hub/WelcomeModel.h"
#include "app/hub/WelcomeRightPane.h"
#include "app/hub/WelcomeView.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/MainThread.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/OnlineAccountFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;

class WelcomeRatingsCardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queued connection makes posted functions run on a later turn of the event loop, not
        // inside the call that posts them, so a test has to keep events moving to see results.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        // One server stands for both hosts, so its log counts the requests of both platforms
        // together.
        for (OnlineHost host : {OnlineHost::lichessSite, OnlineHost::chessComAPI})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
        navigator.quitApplication = [] {};
        state.setServices({.settings = &Settings::shared(), .eloRecap = &recap, .tooltips = &tooltips});
    }
    void TearDown() override {
        // The hub is closed and queued functions get their turn before the poster is reset, while
        // the recap and the other members still exist.
        navigator.dismissHub();
        QApplication::processEvents();
        mainThreadPoster().reset();
    }
    // The hub shown afresh, and its card.
    WelcomeRatingsCard* showHub() {
        // Dismissing first makes a second call a new showing even when the hub is already up.
        navigator.dismissHub();
        navigator.showHub();
        auto* pane = navigator.panel()->findChild<WelcomeRightPane*>();
        return pane ? pane->ratingsCard() : nullptr;
    }
    // The accounts are listed with lichess first, the opposite of the order expected on the card.
    // The chess.com route is in lower case although the account is "SomeName", so the request must
    // fold the case while the row id keeps it.
    void serveTwoAccounts() {
        server.route(
            "GET", "/pub/player/somename/stats",
            {HttpAnswer::withStatus(
                200, R"({"chess_blitz":{"last":{"rating":2150}},"chess_daily":{"last":{"rating":1400}}})")});
        HttpAnswer anna = HttpAnswer::withStatus(
            200,
            R"({"perfs":{"bullet":{"rating":1900},"correspondence":{"rating":1750},"classical":{"rating":2000}}})");
        // Long enough to see the card wait.
        anna.delay = 200ms;
        server.route("GET", "/api/user/anna", {anna});
        accounts = {test::onlineAccount(OnlinePlatform::lichess, "anna"),
                    test::onlineAccount(OnlinePlatform::chesscom, "SomeName")};
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    // The network, clock and accounts come before the recap, which holds pointers to the first two
    // and reads the third, so they outlive it.
    NetworkThread network;
    QList<OnlineAccount> accounts;
    EloRecap recap{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .activeAccounts = [this] {
             // Read at each call, so a test can fill in the accounts after the fixture is built.
             return accounts;
         }}};
    AppTooltips tooltips{Settings::shared()};
    AppState state;
    AppNavigator navigator{state};
};

TEST_F(WelcomeRatingsCardTest, HiddenWithoutAccountsAndNothingAsked) {
    WelcomeRatingsCard* card = showHub();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(recap.isFetching());
    // Gives queued work a turn before the log is checked for requests.
    QApplication::processEvents();
    EXPECT_TRUE(server.log().empty());
}

TEST_F(WelcomeRatingsCardTest, TheFirstShowingWaitsThenListsChessComFirstWithOrderedChips) {
    serveTwoAccounts();
    WelcomeRatingsCard* card = showHub();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    // The delayed answer for anna keeps the recap fetching while the waiting state is read.
    EXPECT_TRUE(card->spinner()->isVisible());
    EXPECT_TRUE(card->waitingText()->isVisible());
    EXPECT_EQ(card->waitingText()->text(), "Récupération en cours…");
    EXPECT_EQ(appTooltipText(card->refreshButton()), "Rafraîchir");

    ASSERT_TRUE(test::waitUntil([&] { return !recap.isFetching(); }, 15000));
    EXPECT_FALSE(card->spinner()->isVisible());
    EXPECT_FALSE(card->waitingText()->isVisible());
    EXPECT_EQ(card->rowIDs(), (QStringList{"chesscom|SomeName", "lichess|anna"}));
    EXPECT_EQ(card->chipTexts("chesscom|SomeName"), (QStringList{"Blitz", "Daily"}));
    // The served order is bullet, correspondence, classical; the card puts classical second and
    // names correspondence "Daily", as it does chess.com's daily rating.
    EXPECT_EQ(card->chipTexts("lichess|anna"), (QStringList{"Bullet", "Classique", "Daily"}));
    QStringList numbers;
    QList<QColor> platformColours;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        // An exact match: "2 150" or "2,150" would leave the list empty, and a second label with
        // the same digits would make it too long.
        if (label->text() == "2150")
            numbers << label->text();
        if (label->objectName() == "corvane.welcome.ratings.platform")
            platformColours << label->palette().color(QPalette::WindowText);
    }
    EXPECT_EQ(numbers, QStringList{"2150"}) << "no separator in the digits";
    ASSERT_EQ(platformColours.size(), 2);
    // Relies on findChildren returning the labels in row order, chess.com before lichess.
    EXPECT_EQ(platformColours[0].name(), "#7fa650");
    EXPECT_EQ(platformColours[1].name(), "#e6e6e6");
}

TEST_F(WelcomeRatingsCardTest, ShowingTheHubAgainSendsNothingButRefreshAlwaysFetches) {
    serveTwoAccounts();
    showHub();
    ASSERT_TRUE(test::waitUntil([&] { return !recap.isFetching(); }, 15000));
    // One request for each account; the refresh below adds two more and brings the log to four.
    ASSERT_EQ(server.log().size(), 2u);

    // Moves only the fake clock, with no real wait: ratings ten minutes old must still be shown
    // without a new fetch.
    clock.advance(10min);
    WelcomeRatingsCard* card = showHub();
    EXPECT_FALSE(recap.isFetching());
    EXPECT_EQ(card->rowIDs().size(), 2);

    QTest::mouseClick(card->refreshButton(), Qt::LeftButton);
    // Checked straight after the click, so the fetch has to be marked as started within the click
    // itself.
    EXPECT_TRUE(recap.isFetching());
    EXPECT_TRUE(card->spinner()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !recap.isFetching(); }, 15000));
    EXPECT_EQ(server.log().size(), 4u);
}

TEST_F(WelcomeRatingsCardTest, AnAccountWithoutRatingsSaysSo) {
    server.route("GET", "/api/user/ghost", {HttpAnswer::withStatus(404, R"({"error":"Not found"})")});
    accounts = {test::onlineAccount(OnlinePlatform::lichess, "ghost")};
    WelcomeRatingsCard* card = showHub();
    ASSERT_TRUE(test::waitUntil([&] { return !recap.isFetching(); }, 15000));
    // A 404 must not drop the account: its row stays, with this single chip in place of ratings.
    EXPECT_EQ(card->chipTexts("lichess|ghost"), QStringList{"Aucun rating publié"});
}

} // namespace
} // namespace corvane
