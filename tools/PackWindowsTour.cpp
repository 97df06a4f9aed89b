// Starts Corvane on a real display with a data folder of its own, opens a game
// and grabs its window with the status bar at rest, then during "Analyser la
// partie" with the queue's progress; then opens "Créer un paquet…" from the File
// menu and grabs the composer window, plain and with the busy overlay raised.
// The pictures go to the folder given as argument, to be looked at. Exits with
// 1 when a check fails. Meant for a display server:
// xvfb-run -a build/tools/pack_windows_tour build/screenshots

#include "ToolSupport.h"
#include "app/gamewindow/StatusBarView.h"
#include "app/packs/PackWindowRoots.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

StatusBarView* visibleBar() {
    return tools::shownWidget<StatusBarView>([](StatusBarView& bar) { return bar.isVisible(); });
}

const QString gamePGN = QStringLiteral(
    "[White \"Dupont\"]\n[Black \"Durand\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
    "10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 1-0\n");

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    AppState& state = app.appState();
    state.settings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    state.settings().setValue(QStringLiteral("tessalt.sound.enabled"), false);

    const auto composerRoot = [&]() -> PackComposerWindowRoot* {
        AppWindow* window = app.navigator().packComposerWindow();
        return window ? qobject_cast<PackComposerWindowRoot*>(window->centralWidget()) : nullptr;
    };
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 state.gameLibrary().addGames({GameLibrary::prepareGame(*PGNDocumentImporter::parse(gamePGN),
                                                                        QDateTime::currentDateTimeUtc())
                                                   .game});
                 state.openDocument(PGNDocumentImporter::parse(gamePGN));
                 // Studies in a folder and loose, and one exercise, for the composer.
                 const StudyFolder folder =
                     state.studiesStore().createFolder(QStringLiteral("Ouvertures"), std::nullopt);
                 for (int i = 0; i < 3; ++i)
                     state.studiesStore().save(*PGNDocumentImporter::parse(gamePGN), true);
                 state.studiesStore().moveStudy(folder.id, state.studiesStore().entries().first().id);
                 state.exercisesStore().save(*PGNDocumentImporter::parse(gamePGN), true);
             },
         .landed = [] { return visibleBar() != nullptr; },
         .awaited = "the game window shows its status bar"},
        {.act =
             [&] {
                 StatusBarView* bar = visibleBar();
                 check(bar->height() == 22, "the bar is 22 px high");
                 check(bar->openGamesText() == QStringLiteral("1 partie ouverte"), "one open game");
                 grab(QStringLiteral("status-bar-idle.png"));
                 QAction* analyse = tools::visibleMenuItem(QStringLiteral("corvane.menu.analyzeGame"));
                 check(analyse && analyse->isEnabled(), "\"Analyser la partie\" is there");
                 if (analyse)
                     analyse->trigger();
             },
         // The game goes to the batch queue: the bar shows it with its progress.
         .landed = [] { return visibleBar() && visibleBar()->queueShown(); },
         .awaited = "the bar shows the queued analysis"},
        {.act =
             [&] {
                 grab(QStringLiteral("status-bar-analysing.png"));
                 QAction* compose = tools::visibleMenuItem(QStringLiteral("corvane.menu.composePack"));
                 check(compose && compose->isEnabled(), "\"Créer un paquet…\" is enabled");
                 if (compose)
                     compose->trigger();
             },
         .landed = [&] { return composerRoot() && composerRoot()->isVisible(); },
         .awaited = "the composer window is shown"},
        {.act =
             [&] {
                 AppWindow* window = app.navigator().packComposerWindow();
                 check(window->windowTitle() == QStringLiteral("Composer un paquet"), "its title");
                 PackComposerSheet* sheet = composerRoot()->sheet();
                 check(sheet && sheet->state().catalogue(PackComposerNature::studies).items.size() == 3,
                       "three studies");
                 if (sheet) {
                     for (int i = 0; i < 2; ++i)
                         sheet->setSelected(state.studiesStore().entries()[i].id, true);
                     sheet->searchField()->setText(QStringLiteral("Dupont"));
                     check(sheet->summaryLabel()->text() == QStringLiteral("2 études"),
                           "the footer counts two studies");
                 }
                 grab(QStringLiteral("pack-composer.png"));
                 state.ui().setPackBuildInProgress(true);
             },
         .landed = [&] { return composerRoot() && composerRoot()->overlay()->isVisible(); },
         .awaited = "the overlay covers the composer"},
        {.act =
             [&] {
                 grab(QStringLiteral("pack-composer-building.png"));
                 state.ui().setPackBuildInProgress(false);
             }},
    };
    return tools::runSteps(tour.qapp, steps);
}
