// Starts Corvane on a real display with a data folder of its own, writes a
// repertoire study, opens a game after 1.e4 e5 and shows the opening book's
// lines with the study's as a second source (badges, scores from the engine),
// then the book alone (no badges). Grabs the game window and, with a row's
// third chip pointed at, the screen with its preview into the folder given
// as argument, to be looked at, and checks what they show. Exits with 1 when
// a check fails. Meant for a display server:
// xvfb-run -a build/tools/ghost_lines_tour build/screenshots

#include "ToolSupport.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/GhostLinesPanel.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/windows/AppNavigator.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/studies/StudiesStore.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

AnalysisInspectorView* inspectorOf(GameSession& session) {
    return tools::shownWidget<AnalysisInspectorView>(
        [&session](AnalysisInspectorView& inspector) { return &inspector.session() == &session; });
}

void enter(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

int scoredRows(const GhostLinesPanel& panel) {
    int count = 0;
    for (const GhostLineRow* row : panel.rows())
        count += row->state().score ? 1 : 0;
    return count;
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;

    GameTags studyTags;
    studyTags.event = QStringLiteral("Répertoire e4");
    studyTags.other.insert(QStringLiteral("Type"), QStringLiteral("Study"));
    GameDocument study(chess::Position::standard(), studyTags);
    study.addMoves({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4"}, study.root());
    study.addMoves({"Bc4", "Nf6", "d3"}, study.mainLine()[1]);
    const QString studyFile = app.appState().studiesStore().save(study, true);
    check(!studyFile.isEmpty(), "the study is written");
    const GhostSource studySource = GhostSource::study(QUrl::fromLocalFile(studyFile));

    auto game = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    game->addMoves({"e4", "e5"}, game->root());
    GameSession* session = app.appState().openDocument(game);
    check(session != nullptr, "the game opens");
    if (!session)
        return 1;
    session->gameVM().setGhostSource(GhostSource::book());
    session->gameVM().toggleExtraGhostSource(studySource);

    // The window may rebuild its views while it settles: look the panel up each time.
    const auto panelOf = [session]() -> GhostLinesPanel* {
        AnalysisInspectorView* inspector = inspectorOf(*session);
        return inspector ? &inspector->ghostLinesPanel() : nullptr;
    };
    const auto linesShown = [&](std::size_t count) {
        GhostLinesPanel* p = panelOf();
        return p && p->isVisible() && p->rows().size() >= count;
    };
    // The study loads in the background and the engine scores the lines' ends.
    check(QTest::qWaitFor([&] { return linesShown(6); }, 15000), "six lines or more");
    check(
        QTest::qWaitFor(
            [&] { return linesShown(1) && scoredRows(*panelOf()) == int(panelOf()->rows().size()); }, 60000),
        "every line is scored");
    GhostLinesPanel* panel = panelOf();
    if (!panel || panel->rows().size() < 2)
        return 1;
    check(panel->sourceLabel().text().startsWith(QStringLiteral("MULTI-SOURCE")), "two sources named");
    check(panel->rows()[0]->badgeChip().isVisible(), "badges with two sources");
    tools::saveExposedWindow(*panel->window(), QStringLiteral("ghost-lines.png"));

    panel = panelOf();
    GhostLineRow& hovered = *panel->rows()[1];
    enter(hovered);
    if (hovered.chips().size() > 2)
        enter(*hovered.chips()[2]);
    check(panel->popover() && panel->popover()->isVisible(), "the hovered row shows its preview");
    check(panel->hoveredGhostStep() == (hovered.chips().size() > 2 ? std::optional<int>(2) : std::nullopt),
          "the third chip is previewed");
    grab(QStringLiteral("ghost-lines-preview.png"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hovered, &leave);

    // The book alone: no badges; the cursor on the fourth line.
    session->gameVM().toggleExtraGhostSource(studySource);
    session->gameVM().setGhostLineIndex(3);
    session->gameVM().setGhostStepIndex(1);
    check(QTest::qWaitFor(
              [&] {
                  GhostLinesPanel* p = panelOf();
                  return p && p->rows().size() > 3 && !p->rows()[0]->badgeChip().isVisible() &&
                         p->rows()[3]->state().active;
              },
              15000),
          "no badges with one source, the fourth line active");
    if (GhostLinesPanel* p = panelOf())
        tools::saveExposedWindow(*p->window(), QStringLiteral("ghost-lines-book.png"));
    return tools::exitCode();
}
