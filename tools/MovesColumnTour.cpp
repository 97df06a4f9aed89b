// Starts Corvane on a real display with a data folder of its own, opens a game
// with a side line and an analysed blunder, and grabs its window: on the
// blunder with the review strip unselected, then entered; the moves column at
// a fork with its notes; then the branch-name dialog. The pictures go to the
// folder given as argument, to be looked at. Exits with 1 when a check fails.
// Meant for a display server: xvfb-run -a build/tools/moves_column_tour build/screenshots

#include "ToolSupport.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/ReviewStripView.h"
#include "app/movelist/BranchNameDialog.h"
#include "app/movelist/BranchesPanelView.h"
#include "app/movelist/NavigationBar.h"
#include "app/movelist/NotesPanelView.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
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

// The shown predicate accepts an inspector that is visible on screen. The landed test of the first
// step and the act of the second both come through here, because the inspector pointer in main is
// still null until then.
AnalysisInspectorView* visibleInspector() {
    return tools::shownWidget<AnalysisInspectorView>(
        [](AnalysisInspectorView& inspector) { return inspector.isVisible(); });
}

// Builds the analysis result of one move by hand, so that the tour runs no engine. Accuracy
// follows from the classification: 12 for a blunder, 96 for everything else. Without a line,
// bestLines is left as it was made, with no engine line added. The emptiness test comes before the
// std::move, which gives the list away.
MoveAnnotation annotation(MoveClassification classification, double before, double after,
                          QStringList line = {}) {
    MoveAnnotation a;
    a.classification = classification;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.accuracy = classification == MoveClassification::blunder ? 12 : 96;
    if (!line.isEmpty())
        a.bestLines = {EngineLine{std::move(line), -35, std::nullopt}};
    return a;
}

} // namespace

// Each step acts, then names in landed the state that the next step's act relies on. That is why
// later acts use pointers such as the inspector or the dialog without a null test of their own.
int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    AppState& state = app.appState();
    state.settings().setValue(QStringLiteral("tessalt.sound.enabled"), false);
    // Set before the game window opens in the first step; the moves column is checked against this
    // same 400 near the end.
    state.settings().setValue(QStringLiteral("ui.movesColumnWidth"), 400.0);

    // Filled by the second step and read by all the later ones. The lambdas capture these by
    // reference, so they have to live in main until runSteps returns.
    AnalysisInspectorView* inspector = nullptr;
    GameSession* session = nullptr;
    MoveNode::Ptr blunder;
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 state.openDocument(PGNDocumentImporter::parse(
                     QStringLiteral("[White \"Morphy\"]\n[Black \"Amateur\"]\n[ECO \"C20\"]\n[Opening "
                                    "\"Ouverture du pion roi\"]\n\n"
                                    "1. e4 e5 2. Qh5 Nc6 3. Bc4 (3. Nf3 {Plus calme} g6) Nf6 4. Qxf7# *")));
             },
         .landed = [&] { return visibleInspector() && state.sessionsStore().focusedSession(); },
         .awaited = "a game window shows its inspector"},
        {.act =
             [&] {
                 inspector = visibleInspector();
                 session = state.sessionsStore().focusedSession();
                 inspector->window()->move(0, 0);
                 inspector->window()->resize(1560, 960);
                 GameDocument& doc = session->document();
                 const auto& line = doc.mainLine();
                 blunder = line[5];
                 QHash<QUuid, MoveAnnotation> all;
                 // Gives the seven main-line moves a neutral annotation; the two moves of the side
                 // line get none.
                 for (std::size_t i = 0; i < line.size(); ++i)
                     all.insert(line[i]->id(), annotation(MoveClassification::best, 50, 50));
                 // Has to follow the loop: inserting under an id already in the hash replaces its
                 // value, so the blunder's entry takes the place of the neutral one. The six moves
                 // of the line feed the chips checked in the next step.
                 all.insert(blunder->id(), annotation(MoveClassification::blunder, 48, 0.5,
                                                      {"g6", "Qf3", "Nf6", "Ne2", "Bg7", "O-O"}));
                 session->analysisVM().setAnnotations(all);
                 session->gameVM().goToNode(blunder);
                 // The first picture wants the strip with its review line unselected; the next
                 // step enters that line once the picture is taken.
                 session->gameVM().exitGhostMode();
             },
         .landed =
             [&] {
                 return inspector->window()->size() == QSize(1560, 960) &&
                        inspector->reviewStrip().isVisible();
             },
         .awaited = "the window at 1560 x 960 shows the review strip"},
        {.act =
             [&] {
                 grab(QStringLiteral("review-strip.png"));
                 ReviewStripView& strip = inspector->reviewStrip();
                 check(strip.isVisible(), "the strip shows on the blunder");
                 check(strip.titleLabel().text() == QStringLiteral("REVUE"), "REVUE");
                 // 48 before and 0.5 after make a loss of 47.5. The sign is U+2212, the true
                 // minus, so a plain hyphen in the label would fail the comparison.
                 check(strip.lossLabel().text() == QStringLiteral("perte \u221247.5%"), "the loss");
                 check(strip.bestChip().text() == QStringLiteral("g6"), "the best move");
                 // The line has six moves. The first, g6, is the best-move chip, which leaves five
                 // to continue. Qf3 reads Df3 because pieces are shown with their French letters,
                 // D for dame.
                 check(strip.continuationChips().size() == 5 && strip.continuationChips()[0]->text() == "Df3",
                       "continuation chips in French");
                 // Only the end of the hint is compared, so whatever stands before it is free to
                 // differ.
                 check(strip.hintLabel().text().endsWith(QStringLiteral(" dérouler · Échap quitter")),
                       "the hint");
                 // QRect::right() is left + width - 1: a strip that starts at 0 and fills a column
                 // of width W gives W - 1 and passes.
                 check(strip.geometry().right() <= inspector->analysisColumn().width(),
                       "the strip inside its column");
                 NavigationBar& bar = inspector->navigationBar();
                 check(bar.mistakeButton(true).isEnabled() && bar.mistakeButton(false).isEnabled(),
                       "the mistake buttons are on");
                 // Comes last in the step, since the picture and the checks above are of the
                 // unselected strip.
                 ReviewLine::enter(session->gameVM(), 1);
             },
         .landed = [&] { return inspector->reviewStrip().inputs().info.isSelectedLine; },
         .awaited = "the review line is selected"},
        {.act =
             [&] {
                 grab(QStringLiteral("review-strip-selected.png"));
                 check(inspector->reviewStrip().inputs().info.isSelectedLine, "the review line is selected");
                 check(inspector->reviewStrip().selectedMark().isVisible(), "the Tab mark");
                 // Leaves the review line before the tour moves on to the fork.
                 session->gameVM().exitGhostMode();
                 // At the fork of the side line, with a note on it.
                 GameDocument& doc = session->document();
                 const MoveNode::Ptr fork = doc.mainLine()[4];
                 doc.setComment(QStringLiteral("Le fou vise f7 : la menace double avec la dame."), fork);
                 session->gameVM().goToNode(fork);
             },
         .landed =
             [&] {
                 // The label is part of the condition because it shows that the notes have moved
                 // on from the blunder to 3. Bc4, written Fc4 in French.
                 return inspector->branchesPanel()->isVisible() &&
                        inspector->notesPanel().positionLabel().text() == QStringLiteral("après Fc4");
             },
         .awaited = "the branches panel and the notes follow the fork"},
        {.act =
             [&] {
                 grab(QStringLiteral("moves-column.png"));
                 check(inspector->movesColumn().width() == 400, "the moves column is 400 wide");
                 check(inspector->branchesPanel()->isVisible(), "the branches panel shows at the fork");
                 NotesPanelView& notes = inspector->notesPanel();
                 check(notes.editorArea().isVisible() && notes.editorArea().height() == 84,
                       "the notes at 84");
                 check(notes.positionLabel().text() == QStringLiteral("après Fc4"), "après Fc4");
                 inspector->beginBranchRename(session->document().mainLine()[4]->parent()->children()[1]);
             },
         .landed =
             [&] { return inspector->branchNameDialog() && inspector->branchNameDialog()->isVisible(); },
         .awaited = "the branch-name dialog opens"},
        {.act =
             [&] {
                 grab(QStringLiteral("branch-name-dialog.png"));
                 BranchNameDialog* dialog = inspector->branchNameDialog();
                 check(dialog->field().placeholderText() == QStringLiteral("ex. Attaque Fegatello"),
                       "placeholder");
                 // Ends the dialog without accepting a name. Nothing follows, so this step has no
                 // landed condition.
                 dialog->reject();
             }},
    };
    return tools::runSteps(tour.qapp, steps);
}
