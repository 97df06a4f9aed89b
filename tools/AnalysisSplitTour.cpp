// Starts Corvane on a real display with a data folder of its own, opens a
// six-ply game analysed with a blunder on its fifth move, selects it with the
// opening book's lines as ghost lines (the engine's show in the content
// panel, from the real Stockfish) and the explorer collapsed, and grabs the
// game window's inspector at 1100 x 800 into the folder given as argument,
// to be looked at. Checks the analysis column's stack (header, content with
// the review strip, ghost pane, explorer strip) and that its dividers move.
// Then opens a six-ply PGN, chooses "Analyser la partie" and waits for the
// real Stockfish to classify its moves. Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a build/tools/analysis_split_tour build/screenshots

#include "ToolSupport.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/AnalysisSplitView.h"
#include "app/inspector/ReviewStripView.h"
#include "app/look/ToastCenter.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

using namespace corvane;

namespace {

using tools::check;

AnalysisInspectorView* inspectorOf(GameSession& session) {
    return tools::shownWidget<AnalysisInspectorView>(
        [&session](AnalysisInspectorView& inspector) { return &inspector.session() == &session; });
}

MoveAnnotation annotation(MoveClassification classification, double before, double after,
                          std::vector<EngineLine> best = {}) {
    MoveAnnotation a;
    a.classification = classification;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.accuracy = classification == MoveClassification::blunder ? 12 : 95;
    a.bestLines = std::move(best);
    return a;
}

// The header's verdict is laid out whole: nothing clipped.
bool headerSettled(AnalysisInspectorView& view) {
    const QLabel* verdict = view.headerPanel().classLabel();
    return !verdict->isVisible() || verdict->width() >= verdict->sizeHint().width();
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    app.appState().settings().setValue(QLatin1String(GameDetailView::inspectorWidthKey), 1100.0);

    auto game = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    game->addMoves({"e4", "e5", "Nf3", "Nc6", "Bc4", "Nd4"}, game->root());
    GameSession* session = app.appState().openDocument(game);
    check(session != nullptr, "the game opens");
    if (!session)
        return 1;
    const auto& line = game->mainLine();
    AnalysisViewModel& analysis = session->analysisVM();
    AnalysisViewModel::Annotations annotations;
    for (const MoveNode::Ptr& node : line)
        annotations.insert(node->id(), annotation(MoveClassification::best, 52, 52));
    const MoveNode::Ptr blunder = line[4];
    annotations.insert(blunder->id(),
                       annotation(MoveClassification::blunder, 55, 22,
                                  {EngineLine{{"Bb5", "a6", "Ba4", "Nf6"}, 30, std::nullopt}}));
    annotations.insert(line[5]->id(), annotation(MoveClassification::mistake, 78, 60,
                                                 {EngineLine{{"Nxd4", "exd4", "c3"}, 40, std::nullopt},
                                                  EngineLine{{"Nxe5", "Qg5", "Bxf7+"}, 10, std::nullopt}}));
    analysis.setAnnotations(annotations);
    session->setExplorerCollapsed(true);
    session->gameVM().setGhostSource(GhostSource::book());
    session->gameVM().goToNode(blunder);

    AnalysisInspectorView* inspector = nullptr;
    check(QTest::qWaitFor([&] { return (inspector = inspectorOf(*session)) != nullptr; }, 15000),
          "the game window shows its inspector");
    if (!inspector)
        return 1;
    // Resized once the column shows the blunder.
    check(QTest::qWaitFor([&] { return inspector->reviewStrip().isVisible(); }, 15000),
          "the review strip shows");
    QWidget& window = *inspector->window();
    // The board keeps what the window's split gives it: grow the window by what the inspector lacks.
    window.resize(1540, window.height() + 800 - inspector->height());
    if (auto* columns = qobject_cast<QSplitter*>(inspector->parentWidget()))
        columns->setSizes({1540 - 1100 - columns->handleWidth(), 1100});
    // The split may round a few pixels off.
    check(QTest::qWaitFor([&] { return inspector->width() >= 1090 && inspector->height() >= 790; }, 15000),
          "the inspector is about 1100 x 800");

    // The engine's live lines come from the real Stockfish.
    check(QTest::qWaitFor(
              [&] {
                  inspector = inspectorOf(*session);
                  return inspector && inspector->ghostLinesPanel().isVisible() &&
                         inspector->reviewStrip().isVisible();
              },
              60000),
          "the book's ghost lines and the review strip show");
    if (!inspector)
        return 1;
    AnalysisSplitView& split = inspector->splitView();
    const std::vector<QWidget*> panes = split.panes();
    check(panes.size() == 3, "three panes");
    if (panes.size() != 3)
        return 1;
    check(inspector->movesColumn().geometry().right() < inspector->analysisColumn().geometry().left(),
          "moves on the left, analysis on the right");
    check(panes[0]->isAncestorOf(&inspector->contentPanel()) &&
              panes[0]->isAncestorOf(&inspector->reviewStrip()),
          "content and review strip in the top pane");
    check(panes[1]->isAncestorOf(&inspector->ghostLinesPanel()), "ghost lines in the middle pane");
    check(panes[2] == &inspector->explorer() && panes[2]->height() == 44, "the explorer collapsed to 44");
    std::printf("inspector %dx%d, panes %d/%d/%d\n", inspector->width(), inspector->height(),
                panes[0]->height(), panes[1]->height(), panes[2]->height());

    check(QTest::qWaitFor([&] { return headerSettled(*inspector); }, 5000), "the header's verdict is whole");
    const QString picture = QDir(tools::screenshotFolder()).filePath("analysis-split-inspector.png");
    check(inspector->grab().save(picture), "the inspector's picture is written");
    std::printf("%s\n", qPrintable(picture));

    // The top divider moves; the one above the collapsed explorer stays put.
    const int topBefore = panes[0]->height();
    split.dragDivider(0, topBefore - 30);
    check(panes[0]->height() == topBefore - 30, "the top divider moves");
    const int ghostBefore = panes[1]->height();
    split.dragDivider(1, panes[1]->geometry().bottom() + 1 - 40);
    check(panes[1]->height() == ghostBefore && panes[2]->height() == 44, "the explorer's divider stays");

    // A six-ply PGN analysed from the menu by the real engine, through the batch queue.
    const QString pgnPath = tour.home.folder.filePath("six-plies.pgn");
    {
        QFile pgn(pgnPath);
        check(pgn.open(QIODevice::WriteOnly) &&
                  pgn.write("[Event \"Six coups\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n"
                            "1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n") > 0,
              "the PGN is written");
    }
    app.appState().openPGNFile(pgnPath);
    GameSession* opened = nullptr;
    check(QTest::qWaitFor(
              [&] {
                  const auto* view = tools::shownWidget<AnalysisInspectorView>([](AnalysisInspectorView& v) {
                      return v.isVisible() && v.session().document().event() == QStringLiteral("Six coups");
                  });
                  opened = view ? &view->session() : nullptr;
                  return opened != nullptr;
              },
              15000),
          "the PGN opens in a game window");
    if (!opened)
        return tools::exitCode();
    QAction* analyse = tools::visibleMenuItem(QStringLiteral("corvane.menu.analyzeGame"));
    check(analyse != nullptr, "\"Analyser la partie\" is in the menu");
    if (analyse)
        analyse->trigger();
    ToastCenter* toasts = app.appState().services().toasts;
    const QString finished = QStringLiteral("Analyse terminée · 6 coups classifiés");
    check(QTest::qWaitFor(
              [&] { return toasts && toasts->current() && toasts->current()->message == finished; }, 240000),
          "the analysis finishes and says so");
    check(opened->analysisVM().annotations().size() == 6, "six moves classified");
    if (AnalysisInspectorView* view = inspectorOf(*opened)) {
        opened->gameVM().goToNode(opened->document().mainLine()[2]);
        check(QTest::qWaitFor(
                  [&] {
                      return view->headerPanel().inputs().currentNode == opened->document().currentNode() &&
                             headerSettled(*view);
                  },
                  5000),
              "the analysed move's verdict is whole");
        const QString analysed = QDir(tools::screenshotFolder()).filePath("analysis-split-analysed.png");
        check(view->grab().save(analysed), "the analysed game's picture is written");
        std::printf("%s\n", qPrintable(analysed));
    }
    return tools::exitCode();
}
