#include "app/board/BoardView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/GameDetailToolbarAnalysis.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/state/AppState.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace corvane {
namespace {

// "Analyser" in a game window, on the real engine, until the annotations show.
TEST(AnalysisButtonEndToEnd, AClickAnalysesTheGameAndTheBoardShowsItsVerdicts) {
    test::ScopedSettings settings;
    AppState state;
    BatchAnalysisQueue queue;
    queue.setRunServices(state.analysisRunServices());
    state.setServices({.settings = &Settings::shared(), .batchQueue = &queue});
    GameSession* session =
        state.openDocument(PGNDocumentImporter::parse("[White \"Anand\"]\n[Black \"Kramnik\"]\n\n1. e4 e5 2. "
                                                      "Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 *"));
    ASSERT_TRUE(session);
    {
        GameDetailView view(*session, state, {});
        // Wide enough for the toolbar's full labels beside the open analysis panel.
        view.resize(1700, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        AnalysisButton* button = view.boardPanel().toolbar().analysisButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label().text(), "Analyser");

        QElapsedTimer clock;
        clock.start();
        button->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return button->label().text().startsWith("Analyse en file · "); }, 10000));
        EXPECT_FALSE(button->isEnabled());
        const auto& annotations = session->analysisVM().annotations();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return annotations.size() >= 10 && !queue.progressIfAnalyzing(session->document()); },
            300000));
        std::cout << "[ wall time ] ten plies analysed in " << clock.elapsed() << " ms\n";
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->label().text() == "Analyser"; }, 10000));
        EXPECT_TRUE(button->isEnabled());
        // The finished analysis takes the board's place with its recap.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.recapView() != nullptr; }, 10000));
        EXPECT_TRUE(view.showRecap());

        // The board carries the verdict of the move it shows.
        const MoveNode::Ptr last = session->document().mainLine().back();
        session->gameVM().goToNode(last);
        view.boardPanel().refresh();
        EXPECT_TRUE(session->analysisVM().annotation(*last));
        EXPECT_TRUE(view.boardPanel().board().inputs().moveClassification);
    }
    queue.cancelAll();
    state.closeAllSessions();
    QApplication::processEvents();
}

} // namespace
} // namespace corvane
