// Starts Corvane on a real display, opens a short game and analyses it with
// the real Stockfish through "Analyser"; once the analysis ends the recap
// takes the board's place. The recap is grabbed after its entrance, in the
// light and the dark appearance, then the board after "Retour à
// l'échiquier". The pictures go to the folder given as argument.
// Meant for a display server: xvfb-run -a build/tools/recap_tour build/screenshots

#include "ToolSupport.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/GameDetailToolbarAnalysis.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/RecapView.h"
#include "app/look/Appearance.h"
#include "app/state/AppState.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QVariantAnimation>

using namespace corvane;
using tools::check;

namespace {

void finishEntrance(RecapView& recap) {
    recap.appearance()->setCurrentTime(recap.appearance()->duration());
    recap.gaugeFill()->setCurrentTime(recap.gaugeFill()->totalDuration());
    for (auto side : {RecapView::Side::white, RecapView::Side::black})
        recap.gauge(side).arcAnimation()->setCurrentTime(RecapGauge::arcDurationMs);
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    if (!tour.app.start({}))
        return 1;
    AppState& state = tour.app.appState();
    state.settings().setValue(QStringLiteral("tessalt.sound.enabled"), false);
    state.settings().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("light"));
    GameSession* session = state.openDocument(PGNDocumentImporter::parse(QStringLiteral(
        "[Event \"Open de Paris\"]\n[Date \"2026.05.05\"]\n[White \"Carlsen, Magnus\"]\n"
        "[Black \"Nepomniachtchi, Ian\"]\n[Result \"1-0\"]\n[ECO \"C50\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3# 1-0")));
    check(session != nullptr, "the game opens");
    if (!session)
        return 1;
    GameDetailView* detail = nullptr;
    check(tools::eventually([&] {
              detail = tools::shownWidget<GameDetailView>([](GameDetailView&) { return true; });
              return detail != nullptr;
          }),
          "the game window shows");
    if (!detail)
        return 1;
    QWidget* window = detail->window();
    window->resize(1500, 1000);
    AnalysisButton* analyse = detail->boardPanel().toolbar().analysisButton();
    check(analyse != nullptr, "the toolbar has its analysis button");
    if (!analyse)
        return 1;
    check(tools::eventually([&] { return analyse->isEnabled(); }), "the analysis button is enabled");
    analyse->click();
    check(tools::eventually([&] { return detail->recapView() != nullptr; }, 240000),
          "the recap replaces the board when the analysis ends");
    if (!detail->recapView())
        std::fprintf(stderr, "annotations: %d, button: %s\n", int(session->analysisVM().annotations().size()),
                     qPrintable(analyse->label().text()));
    if (RecapView* recap = detail->recapView()) {
        finishEntrance(*recap);
        detail->centreFade()->setCurrentTime(detail->centreFade()->duration());
        tools::saveExposedWindow(*window, QStringLiteral("recap-light.png"));
        state.settings().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("dark"));
        QApplication::processEvents();
        tools::saveExposedWindow(*window, QStringLiteral("recap-dark.png"));
        state.settings().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("light"));
        QApplication::processEvents();
        // The table's foot: the rows below the fold and the evaluation card.
        recap->scrollArea().ensureVisible(0, 2000);
        tools::saveExposedWindow(*window, QStringLiteral("recap-scrolled.png"));
        if (QAbstractButton* back = detail->recapReturnButton())
            back->click();
        QApplication::processEvents();
        check(detail->centre().currentWidget() == &detail->boardArea(), "the board is back");
        detail->centreFade()->setCurrentTime(detail->centreFade()->duration());
        tools::saveExposedWindow(*window, QStringLiteral("recap-back-to-board.png"));
    }
    state.closeAllSessions();
    return tools::exitCode();
}
