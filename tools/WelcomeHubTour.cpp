// Starts Corvane on a real display with a data folder of its own, grabs the
// guided tour of the first launch, presses "Commencer", grabs the empty hub,
// then fills the library with five games, three of them analysed, and grabs
// the hub with its figures; then opens the exercises and grabs the screen
// with its logo button back to the hub, and presses it. The pictures go to the folder given as argument,
// to be looked at. Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a -s "-screen 0 1600x1000x24" build/tools/welcome_hub_tour build/screenshots

#include "ToolSupport.h"
#include "app/hub/HubButton.h"
#include "app/hub/WelcomeView.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// Looked up afresh at each call, since the panel closes and comes back during the tour and a kept
// pointer could outlive its view. Null while there is no panel.
WelcomeView* hub(CorvaneApp& app) {
    AppWindow* panel = app.navigator().panel();
    return panel ? panel->findChild<WelcomeView*>(QStringLiteral("corvane.welcome")) : nullptr;
}

// The number keeps the games apart in names and in moves: game 0 ends with "4. Ba4", game 1 with
// "5. Ba4". Without a key the game refers to no analysis.
LibraryGame game(int i, std::optional<QString> key) {
    LibraryGame g(QUuid::createUuid(), QUuid(), {}, QStringLiteral("Blanc %1").arg(i),
                  QStringLiteral("Noir %1").arg(i), QStringLiteral("1-0"), std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt,
                  QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 %1. Ba4 1-0").arg(4 + i),
                  QDateTime::currentDateTimeUtc());
    g.analysisCacheKey = std::move(key);
    return g;
}

} // namespace

int main(int argc, char** argv) {
    // Sets up the throwaway home before the Qt application and Corvane, in the order of its
    // members, and takes them down in reverse.
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    // The hub draws dark whatever the appearance.
    app.settings().setValue(QStringLiteral("tessalt.appearance"), QStringLiteral("light"));

    // Belongs to the main window, not to the hub's panel. Null while that window or its button
    // does not exist.
    const auto hubButton = [&]() -> HubButton* {
        AppWindow* main = app.navigator().mainWindow();
        return main ? main->findChild<HubButton*>(QStringLiteral("corvane.hub")) : nullptr;
    };
    // The first step has no act: starting Corvane is what opens the hub, so it just waits. The
    // later steps can use hub(app) without a test where the landing before them required it.
    std::vector<tools::Step> steps{
        {.landed = [&] { return hub(app) && hub(app)->isVisible(); },
         .awaited = "the hub panel opens at launch"},
        {.act =
             [&] {
                 WelcomeView* view = hub(app);
                 check(view->tour()->isVisible(), "the first launch shows the tour");
                 check(view->size() == QSize(1000, 700), "the page is 1000 × 700");
                 auto* title = view->tour()->findChild<QLabel*>(QStringLiteral("corvane.onboarding.title"));
                 check(title && title->text() == QStringLiteral("Bienvenue dans Corvane"),
                       "the tour's title");
                 auto* accounts = view->tour()->findChild<QAbstractButton*>(
                     QStringLiteral("corvane.onboarding.addAccounts"));
                 check(accounts && accounts->isEnabled(), "the accounts button leads to the settings window");
                 // Taken before "Commencer" is clicked, as the click replaces the tour by the hub.
                 grab(QStringLiteral("welcome-tour.png"));
                 auto* start = view->findChild<QAbstractButton*>(QStringLiteral("corvane.onboarding.start"));
                 check(start, "the tour has \"Commencer\"");
                 if (start)
                     start->click();
             },
         .landed = [&] { return hub(app) && hub(app)->hub()->isVisible(); },
         .awaited = "\"Commencer\" leads to the hub"},
        {.act =
             [&] {
                 // The default is false, so this holds only if leaving the tour has stored the
                 // setting.
                 check(app.settings().boolean(QStringLiteral("tessalt.onboarding.seen"), false),
                       "the tour is seen");
                 grab(QStringLiteral("welcome-hub-empty.png"));
                 AnalysisDB* analyses = app.appState().services().analysisDB;
                 // Without the database the tour goes on, but no game gets a key, and the step
                 // then times out waiting for three analysed games.
                 check(analyses, "the application hands the analysed games to the hub");
                 QList<LibraryGame> games;
                 // White's accuracy, then Black's. The 0 stands for a side without a figure and
                 // must stay out of the mean: (91.2 + 84.6 + 88.0 + 79.5 + 92.1) / 5 = 87.08,
                 // shown as 87.1%. Counted in, it would pull the mean down to about 72.6%.
                 const double accuracies[][2] = {{91.2, 84.6}, {88.0, 0}, {79.5, 92.1}};
                 for (int i = 0; i < 5; ++i) {
                     std::optional<QString> key;
                     // Games 0 to 2 get a row and a key, games 3 and 4 neither, which gives the
                     // three analysed games awaited below.
                     if (i < 3 && analyses) {
                         key = QStringLiteral("tour-%1").arg(i);
                         AnalyzedGameRow row;
                         // The same key goes into the row and into the library game; it is what
                         // ties the two together.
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
                 // Added in one go after the rows are stored, so the analyses are already there
                 // when the library changes.
                 app.appState().gameLibrary().addGames(games);
             },
         .landed = [&] { return hub(app) && hub(app)->model().libraryStats().analyzed == 3; },
         .awaited = "three analysed games are counted"},
        {.act =
             [&] {
                 WelcomeView* view = hub(app);
                 // Compares the displayed text, so the rounding to one decimal is checked along
                 // with the mean.
                 check(WelcomeModel::accuracyText(view->model().libraryStats().avgAccuracy) == "87.1%",
                       "their mean accuracy is 87.1%");
                 grab(QStringLiteral("welcome-hub.png"));
                 auto* exercises =
                     view->findChild<QAbstractButton*>(QStringLiteral("corvane.welcome.verb.exercises"));
                 check(exercises, "the exercises verb");
                 if (exercises)
                     exercises->click();
             },
         .landed = [&] { return !app.navigator().panel() && hubButton() && hubButton()->isVisible(); },
         .awaited = "the verb closes the hub for the exercises screen and its hub button"},
        {.act =
             [&] {
                 grab(QStringLiteral("browser-hub-button.png"));
                 // Not null here, as the step before landed on a visible button. The picture comes
                 // first because the click brings the hub back.
                 hubButton()->click();
             },
         .landed =
             [&] {
                 // Asks for the hub page itself and not just the panel: the tour, already seen,
                 // must not come up again.
                 WelcomeView* view = hub(app);
                 return view && view->isVisible() && view->hub()->isVisible();
             },
         .awaited = "the hub button brings the hub back"},
    };
    // The last landing test is awaited as well, before the loop ends with the exit code.
    return tools::runSteps(tour.qapp, steps);
}
