// Starts Corvane on a real display with a data folder of its own and its
// Lichess and Chess.com addresses pointed at a local server with recorded
// answers, links one account on each, shows the hub again and grabs it with
// its footer and the ratings card. The picture goes to the folder given as
// argument, to be looked at. Exits with 1 when a check fails. Meant for a
// display server: xvfb-run -a build/tools/ratings_card_tour build/screenshots

#include "ToolSupport.h"
#include "app/hub/WelcomeFooter.h"
#include "app/hub/WelcomeRatingsCard.h"
#include "app/hub/WelcomeRightPane.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/onlineservices/EloRecap.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/LoopbackHttpServer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace corvane;

namespace {

using test::HttpAnswer;
using tools::check;
using tools::grab;

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    tools::useHome(home);
    QApplication qapp(argc, argv);
    tools::useScreenshotFolder(argc, argv);

    test::LoopbackHttpServer server;
    server.route("GET", "/pub/player/magnusfan/stats",
                 {HttpAnswer::withStatus(200, R"({"chess_bullet":{"last":{"rating":2150}},)"
                                              R"("chess_blitz":{"last":{"rating":1987}},)"
                                              R"("chess_rapid":{"last":{"rating":2034}},)"
                                              R"("chess_daily":{"last":{"rating":1760}}})")});
    server.route(
        "GET", "/api/user/anna",
        {HttpAnswer::withStatus(200, R"({"perfs":{"bullet":{"rating":1844},"blitz":{"rating":1912},)"
                                     R"("rapid":{"rating":2001},"classical":{"rating":2105},)"
                                     R"("correspondence":{"rating":1688},"puzzle":{"rating":2400}}})")});

    CorvaneApp::Options options;
    options.useInstanceChannel = false;
    CorvaneApp app(options);
    if (!app.start({}))
        return 1;
    AppState& state = app.appState();
    state.settings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    for (OnlineHost host : {OnlineHost::lichessSite, OnlineHost::chessComAPI})
        state.settings().setValue(settingsKey(host), server.url().toString());

    const auto card = [&]() -> WelcomeRatingsCard* {
        AppWindow* hub = app.navigator().panel();
        auto* pane = hub ? hub->findChild<WelcomeRightPane*>() : nullptr;
        return pane ? pane->ratingsCard() : nullptr;
    };
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 OnlineAccountsStore* accounts = state.services().onlineAccounts;
                 check(accounts, "the application has its accounts store");
                 if (accounts) {
                     accounts->addAccount(OnlinePlatform::chesscom, QStringLiteral("MagnusFan"));
                     accounts->addAccount(OnlinePlatform::lichess, QStringLiteral("anna"));
                 }
                 app.navigator().dismissHub();
                 app.navigator().showHub();
             },
         .landed =
             [&] {
                 EloRecap* recap = state.services().eloRecap;
                 return card() && recap && !recap->isFetching() && recap->ratings().size() == 2;
             },
         .awaited = "the hub's ratings card and both accounts' ratings"},
        {.act =
             [&] {
                 check(card()->isVisible(), "the card is shown");
                 check(card()->rowIDs() == QStringList({"chesscom|MagnusFan", "lichess|anna"}),
                       "Chess.com above Lichess");
                 check(app.navigator().panel()->findChild<WelcomeFooter*>(), "the hub has its footer");
                 grab(QStringLiteral("hub-ratings-footer.png"));
             }},
    };
    return tools::runSteps(qapp, steps);
}
