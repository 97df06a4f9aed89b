// Starts Corvane on a real display with a data folder of its own, grabs the
// guided tour of the first launch, presses "Commencer", grabs the empty hub,
// then fills the library with five games, three of them analysed, and grabs
// the hub with its figures; then opens the exercises and grabs the screen
// with its logo button back to the hub, and presses it. The pictures go to the folder given as argument,
// to be looked at. Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a -s "-screen 0 1600x1000x24" build/tools/welcome_hub_tour build/screenshots

#include "ToolSupport.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/hub/HubButton.h"
#include "app/hub/WelcomeView.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::eventually;
using tools::grab;




WelcomeView* hub(CorvaneApp& app) {
    AppWindow* panel = app.navigator().panel();
    return panel ? panel->findChild<WelcomeView*>(QStringLiteral("corvane.welcome")) : nullptr;
}

LibraryGame game(int i, std::optional<QString> key) {
    LibraryGame g(QUuid::createUuid(), QUuid(), {}, QStringLiteral("Blanc %1").arg(i), QStringLiteral("Noir %1").arg(i),
                  QStringLiteral("1-0"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 %1. Ba4 1-0").arg(4 + i), QDateTime::currentDateTimeUtc());
    g.analysisCacheKey = std::move(key);
    return g;
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    // The hub draws dark whatever the appearance.
    app.settings().setValue(QStringLiteral("tessalt.appearance"), QStringLiteral("light"));

    std::vector<std::function<void()>> steps{
        [&] {
            check(eventually([&] { return hub(app) && hub(app)->isVisible(); }), "the hub panel opens at launch");
            WelcomeView* view = hub(app);
            check(view && view->tour()->isVisible(), "the first launch shows the tour");
            check(view && view->size() == QSize(1000, 700), "the page is 1000 × 700");
            auto* title = view ? view->tour()->findChild<QLabel*>(QStringLiteral("corvane.onboarding.title")) : nullptr;
            check(title && title->text() == QStringLiteral("Bienvenue dans Corvane"), "the tour's title");
            auto* accounts =
                view ? view->tour()->findChild<QAbstractButton*>(QStringLiteral("corvane.onboarding.addAccounts")) : nullptr;
            check(accounts && accounts->isEnabled(), "the accounts button leads to the settings window");
            grab(QStringLiteral("welcome-tour.png"));
            auto* start = view ? view->findChild<QAbstractButton*>(QStringLiteral("corvane.onboarding.start")) : nullptr;
            check(start, "the tour has \"Commencer\"");
            if (start)
                start->click();
        },
        [&] {
            WelcomeView* view = hub(app);
            check(view && eventually([&] { return view->hub()->isVisible(); }), "\"Commencer\" leads to the hub");
            check(app.settings().boolean(QStringLiteral("tessalt.onboarding.seen"), false), "the tour is seen");
            grab(QStringLiteral("welcome-hub-empty.png"));
            AnalysisDB* analyses = app.appState().services().analysisDB;
            check(analyses, "the application hands the analysed games to the hub");
            QList<LibraryGame> games;
            const double accuracies[][2] = {{91.2, 84.6}, {88.0, 0}, {79.5, 92.1}};
            for (int i = 0; i < 5; ++i) {
                std::optional<QString> key;
                if (i < 3 && analyses) {
                    key = QStringLiteral("tour-%1").arg(i);
                    AnalyzedGameRow row;
                    row.cacheKey = *key;
                    row.white = QStringLiteral("Blanc %1").arg(i);
                    row.black = QStringLiteral("Noir %1").arg(i);
                    row.result = QStringLiteral("1-0");
                    row.whiteAccuracy = accuracies[i][0];
                    row.blackAccuracy = accuracies[i][1];
                    analyses->upsert(row);
                }
                games.append(game(i, key));
            }
            app.appState().gameLibrary().addGames(games);
        },
        [&] {
            WelcomeView* view = hub(app);
            check(eventually([&] { return view && view->model().libraryStats().analyzed == 3; }),
                  "three analysed games are counted");
            check(view && WelcomeModel::accuracyText(view->model().libraryStats().avgAccuracy) == "87.1%",
                  "their mean accuracy is 87.1%");
            grab(QStringLiteral("welcome-hub.png"));
            auto* exercises =
                view ? view->findChild<QAbstractButton*>(QStringLiteral("corvane.welcome.verb.exercises")) : nullptr;
            check(exercises, "the exercises verb");
            if (exercises)
                exercises->click();
        },
        [&] {
            check(eventually([&] { return !app.navigator().panel(); }), "the verb closed the hub");
            AppWindow* main = app.navigator().mainWindow();
            auto* back = main ? main->findChild<HubButton*>(QStringLiteral("corvane.hub")) : nullptr;
            check(back && eventually([&] { return back->isVisible(); }), "the exercises screen has its hub button");
            grab(QStringLiteral("browser-hub-button.png"));
            if (back)
                back->click();
        },
        [&] {
            check(eventually([&] {
                      WelcomeView* view = hub(app);
                      return view && view->isVisible() && view->hub()->isVisible();
                  }),
                  "the hub button brings the hub back");
        },
        [&] { QCoreApplication::exit(tools::exitCode()); },
    };
    return tools::runSteps(tour.qapp, steps);
}
