// Starts Corvane on a real display with a data folder of its own, chooses
// "Nouvelle étude…" in the File menu of the hub, grabs the prompt that the
// main window raises, checks its title, field placeholder, message and
// buttons, then presses "Créer" with a blank title and checks that the study
// "Étude sans titre" is written and opened, grabbing its window too. The
// pictures go to the folder given as argument, to be looked at. Exits with 1
// when a check fails. Meant for a display server:
// xvfb-run -a build/tools/new_study_tour build/screenshots

#include "ToolSupport.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/NewStudyPrompt.h"
#include "core/session/GameSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

NewStudyPrompt* prompt(CorvaneApp& app) {
    AppWindow* main = app.navigator().mainWindow();
    auto* root = main ? qobject_cast<MainWindowRoot*>(main->centralWidget()) : nullptr;
    return root ? root->newStudyPrompt() : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;

    const auto studyWindow = [&]() -> QWidget* {
        GameSession* session = app.appState().sessionsStore().focusedSession();
        const auto& windows = app.navigator().sessionWindows();
        const auto shown = session ? windows.find(session->id()) : windows.end();
        return shown != windows.end() ? shown->second : nullptr;
    };
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 QAction* item = tools::visibleMenuItem(QStringLiteral("corvane.menu.newStudy"));
                 check(item && item->isEnabled(), "\"Nouvelle étude…\" is in the File menu and enabled");
                 if (item)
                     item->trigger();
             },
         .landed = [&] { return prompt(app) && prompt(app)->isVisible(); },
         .awaited = "the main window shows the prompt"},
        {.act =
             [&] {
                 grab(QStringLiteral("new-study-prompt.png"));
                 NewStudyPrompt* p = prompt(app);
                 check(p->windowTitle() == QStringLiteral("Nouvelle étude"), "title");
                 check(p->titleField()->placeholderText() == QStringLiteral("Titre (ex. Néo Catalane)"),
                       "placeholder");
                 check(p->messageLabel()->text() ==
                           QStringLiteral("Donnez un titre à votre répertoire d'ouverture."),
                       "message");
                 check(p->createButton()->text() == QStringLiteral("Créer"), "\"Créer\"");
                 check(p->cancelButton()->text() == QStringLiteral("Annuler"), "\"Annuler\"");
                 check(p->titleField()->text().isEmpty(), "the field opens empty");
                 p->titleField()->setText(QStringLiteral("   "));
                 p->createButton()->click();
             },
         .landed = [&] { return studyWindow() && studyWindow()->isVisible() && !prompt(app); },
         .awaited = "the prompt gives way to the new study's window"},
        {.act =
             [&] {
                 GameSession* session = app.appState().sessionsStore().focusedSession();
                 check(session && session->document().event() == QStringLiteral("Étude sans titre"),
                       "a blank title opens \"Étude sans titre\"");
                 check(session && session->document().isStudy(), "the new game is a study");
                 QWidget* window = studyWindow();
                 check(window && window->isVisible() &&
                           window->windowTitle() == QStringLiteral("Étude sans titre"),
                       "the study shows in its own window, titled after it");
                 const QString file = QDir(app.appState().studiesStore().folder())
                                          .filePath(QStringLiteral("Étude sans titre.pgn"));
                 check(QFile::exists(file), "the study file is written");
                 check(!prompt(app), "the prompt is closed");
                 grab(QStringLiteral("new-study-created.png"));
             }},
    };
    return tools::runSteps(tour.qapp, steps);
}
