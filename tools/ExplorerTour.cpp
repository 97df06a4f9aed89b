// Starts Corvane on a real display with a data folder of its own, fills the
// library with a few games after 1. e4, opens a game there and unfolds the
// explorer's first move, then opens the source popover. Grabs the game
// window each time into the folder given as argument, to be looked at, and
// checks what they show. Exits with 1 when a check fails. Meant for a display
// server: xvfb-run -a build/tools/explorer_tour build/screenshots

#include "ToolSupport.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/explorer/ExplorerFrameViews.h"
#include "app/explorer/ExplorerRowsView.h"
#include "app/explorer/PositionExplorerView.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"

#include <QApplication>
#include <QLabel>
#include <QtCore/qtestsupport_core.h>

using namespace corvane;

namespace {

using tools::check;

PositionExplorerView* explorerOf(GameSession& session) {
    AnalysisInspectorView* inspector = tools::shownWidget<AnalysisInspectorView>(
        [&session](AnalysisInspectorView& view) { return &view.session() == &session; });
    return inspector ? &inspector->explorer() : nullptr;
}

LibraryGame game(const QString& white, const QString& black, const QString& result, const QString& moves) {
    const QString pgn = QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[Result \"%3\"]\n\n%4 %3\n")
                            .arg(white, black, result, moves);
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, white, black, std::nullopt, std::nullopt,
                       std::nullopt, result, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, pgn, QDateTime::currentDateTimeUtc(),
                       std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    GameLibrary& library = app.appState().gameLibrary();
    // What was added during the read stays; waiting keeps the picture simple.
    tools::eventually([&] { return !library.isLoading(); });
    library.createFolder(QStringLiteral("Tournoi d'été"));
    library.createFolder(QStringLiteral("Parties rapides"));
    library.addGames({game("Alice Martin", "Bruno Lefèvre", "1-0", "1. e4 e5 2. Nf3 Nc6 3. Bb5"),
                      game("Chloé Bernard", "Denis Moreau", "1/2-1/2", "1. e4 e5 2. Nf3 Nf6"),
                      game("Émile Petit", "Fanny Roux", "0-1", "1. e4 c5 2. Nf3 d6"),
                      game("Gaston Blanc", "Hélène Garnier", "1-0", "1. e4 e5 2. Bc4 Nf6 3. d3 (3. Nf3 Nc6)"),
                      game("Inès Faure", "Jules Girard", "*", "1. e4 e6 2. d4 d5")});
    library.ensurePositionIndexNow();

    auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    doc->addMoves({"e4", "e5"}, doc->root());
    GameSession* session = app.appState().openDocument(doc);
    check(session != nullptr, "the game opens");
    if (!session)
        return 1;
    session->gameVM().goToNode(doc->mainLine()[0]);
    session->setExplorerCollapsed(false);

    PositionExplorerView* explorer = nullptr;
    const QString afterE4 = QString::fromStdString(doc->mainLine()[0]->position().fen());
    // The inspector follows the session on its next pass.
    check(QTest::qWaitFor(
              [&] {
                  return (explorer = explorerOf(*session)) && explorer->model().fen() == afterE4 &&
                         explorer->rowsView().isVisible();
              },
              15000),
          "the explorer shows the rows after 1. e4");
    if (!explorer)
        return 1;
    QWidget& window = *explorer->window();
    window.resize(1400, 900);
    check(QTest::qWaitFor([&] { return window.width() == 1400; }, 3000), "the window takes its size");
    explorer = explorerOf(*session);
    check(explorer->rowsView().moveRows().size() == 3, "three replies to 1. e4");
    if (explorer->rowsView().moveRows().isEmpty())
        return 1;
    check(explorer->rowsView().summaryLine()->label().text() == QStringLiteral("5 parties · 3 coups"),
          "the summary line counts 5 games and 3 moves");
    explorer->rowsModel().toggle(0);
    check(explorer->rowsView().detail() != nullptr, "the first move unfolds");
    tools::saveExposedWindow(window, QStringLiteral("explorer-rows.png"));
    explorer->setSourcePickerVisible(true);
    check(explorer->sourcePickerVisible(), "the source popover opens");
    if (ExplorerSourcePopover* popover = explorer->sourcePopover()) {
        check(popover->choiceRows().size() == 7, "four sources and three collection rows");
        tools::grab(QStringLiteral("explorer-popover.png"));
        popover->choose(0);
    }
    return tools::exitCode();
}
