// Starts Corvane on a real display with a data folder of its own and grabs,
// one after another, a long toast over the hub, the "Ouvrir un fichier PGN"
// dialog (Ctrl+O), the About box and the close guard of a modified game, each
// into the folder given as argument, to be looked at. Exits with 1 when a
// check fails. Meant for a display server:
// xvfb-run -a build/tools/french_dialogs_tour build/screenshots

#include "ToolSupport.h"
#include "app/about/AboutWindow.h"
#include "app/look/ToastCenter.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/session/GameSession.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// The toast is recognised by its object name. It must also be visible, since a hidden widget may
// still exist.
bool toastShown() {
    return tools::shownWidget<QWidget>([](QWidget& widget) {
               return widget.objectName() == QLatin1String("corvane.toast") && widget.isVisible();
           }) != nullptr;
}

// Takes any visible message box, so no other one may be open when the close guard is awaited.
// Returns null when there is none.
QMessageBox* shownGuard() {
    return tools::shownWidget<QMessageBox>([](QMessageBox& box) { return box.isVisible(); });
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;

    // The game lives in the tour's own home folder, so no file of the user is opened or changed.
    const QString pgn = tour.home.folder.filePath("partie.pgn");
    QFile file(pgn);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    // Closing writes out the buffered text, so the application reads the whole game when a later
    // step opens this path.
    file.close();

    // The order matters: a step brings something up, its `landed` condition waits for it, and the
    // next step's `act` grabs it before going on. The lambdas capture locals of main by reference,
    // which holds because runSteps() is called before main returns.
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 // The message is long on purpose and ends with "dernier mot visible", so the
                 // picture shows at a glance whether its end is cut off.
                 app.toasts().show(
                     QStringLiteral("Impossible d'importer la partie : le fichier choisi contient "
                                    "des coups illisibles après le trentième coup, et le reste de "
                                    "la partie a été ignoré. Vérifiez le fichier puis réessayez "
                                    "l'importation depuis le menu Fichier, dernier mot visible"),
                     Toast::Level::warning, QStringLiteral("exclamationmark.triangle.fill"), 60);
             },
         .landed = toastShown,
         .awaited = "the toast shows"},
        {.act =
             [&] {
                 grab(QStringLiteral("toast.png"));
                 // Dismissed, and its absence awaited, so that the toast does not cover the
                 // dialogs in the later pictures.
                 app.toasts().dismiss();
             },
         .landed = [] { return !toastShown(); },
         .awaited = "the toast is gone"},
        {.act =
             [&] {
                 QAction* open = tools::visibleMenuItem(QStringLiteral("corvane.menu.openPGN"));
                 check(open != nullptr, "\"Ouvrir un fichier PGN…\" is in the menu");
                 // A modal dialog may keep trigger() from returning until it is closed, so opening
                 // it is handed to grabWhileOpen() along with activeModalWidget, the function that
                 // finds it. A missing menu entry has already been reported by the check.
                 if (open)
                     tools::grabWhileOpen(QStringLiteral("open-dialog.png"), QApplication::activeModalWidget,
                                          [open] { open->trigger(); });
             }},
        {.act =
             [&] {
                 // A missing entry needs no check of its own here: the About box would then not
                 // appear and the step's condition would stay false.
                 if (QAction* about = tools::visibleMenuItem(QStringLiteral("corvane.menu.about")))
                     about->trigger();
             },
         .landed =
             [&] {
                 // Polled from before the box exists, so the controller and its window are each
                 // tested for null before use.
                 AboutWindowController* about = app.appState().services().about;
                 return about && about->window() && about->window()->isVisible();
             },
         .awaited = "the About box shows"},
        {.act =
             [&] {
                 grab(QStringLiteral("about.png"));
                 app.appState().openPGNFile(pgn);
             },
         .landed =
             [&] {
                 // Both a focused session and a visible window are awaited, because the next step
                 // uses the session without testing it.
                 GameSession* s = app.appState().sessionsStore().focusedSession();
                 QWidget* window = s ? app.navigator().sessionWindow(s->id()) : nullptr;
                 return window && window->isVisible();
             },
         .awaited = "the PGN file opens in its window"},
        {.act =
             [&] {
                 GameSession* s = app.appState().sessionsStore().focusedSession();
                 // Bb5 must be played from the last position, after 2... Nc6, where it is White's
                 // move and legal. It adds a move that the file lacks, which makes the game a
                 // modified one.
                 s->gameVM().goToEnd();
                 s->gameVM().playSAN(QStringLiteral("Bb5"));
                 if (QWidget* window = app.navigator().sessionWindow(s->id()))
                     window->close();
             },
         .landed = [] { return shownGuard() != nullptr; },
         .awaited = "closing the modified game asks first"},
        {.act =
             [&] {
                 grab(QStringLiteral("close-guard.png"));
                 // Leaves the guard without picking any of its buttons. The pointer is looked up
                 // again because each step runs on its own, and the previous step has waited for
                 // the box.
                 shownGuard()->reject();
             }},
    };
    return tools::runSteps(tour.qapp, steps);
}
