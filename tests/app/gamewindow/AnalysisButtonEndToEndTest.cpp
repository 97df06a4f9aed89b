/*
 * Drives a game window from the click on its analysis button to what the user finally sees, with
 * the engine really running. The first test follows the button's label from queued back to idle,
 * then checks that the board carries a verdict. The second adds a tablebase host on the loopback
 * and checks the verdict line after the analysis, then again after reopening the game. Both poll
 * with QTest::qWaitFor, which keeps the event loop running meanwhile. Each window lives in an
 * inner scope, so it is gone before the sessions are closed.
 */
#include "app/board/BoardView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/GameDetailToolbarAnalysis.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/inspector/AnalysisPanelView.h"
#include "app/inspector/EvalTabView.h"
#include "app/state/AppState.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace corvane {
namespace {

// A window of the game, wide enough for the toolbar's full labels beside the open analysis panel.
std::unique_ptr<GameDetailView> shownWindow(GameSession& session, AppState& state) {
    // The view is built on references to the session and the state, so the caller must let the
    // returned window go before closing that session.
    auto view = std::make_unique<GameDetailView>(session, state, std::function<void()>());
    view->resize(1700, 900);
    view->show();
    return view;
}

// "Analyser" in a game window, on the real engine, until the annotations show.
TEST(AnalysisButtonEndToEnd, AClickAnalysesTheGameAndTheBoardShowsItsVerdicts) {
    test::ScopedSettings settings;
    AppState state;
    BatchAnalysisQueue queue;
    queue.setRunServices(state.analysisRunServices());
    state.setServices({.settings = &Settings::shared(), .batchQueue = &queue});
    // Five full moves, so ten plies: the wait below counts on ten annotations.
    GameSession* session =
        state.openDocument(PGNDocumentImporter::parse("[White \"Anand\"]\n[Black \"Kramnik\"]\n\n1. e4 e5 2. "
                                                      "Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 *"));
    ASSERT_TRUE(session);
    {
        const std::unique_ptr<GameDetailView> window = shownWindow(*session, state);
        GameDetailView& view = *window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        AnalysisButton* button = view.boardPanel().toolbar().analysisButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label().text(), "Analyser");

        QElapsedTimer clock;
        clock.start();
        button->click();
        // Just the prefix is compared, because the percentage that follows depends on how far the
        // engine has come.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return button->label().text().startsWith("Analyse en file · "); }, 10000));
        EXPECT_FALSE(button->isEnabled());
        // Held by reference so that the polling lambda sees the entries arrive as the analysis
        // goes on.
        const auto& annotations = session->analysisVM().annotations();
        // Ten annotations alone would not prove that the run is over, so the queue must also have
        // stopped reporting progress for this document. The limit of five minutes leaves room for
        // a slow machine.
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
    // The window is already destroyed here. Pending analysis is cancelled before the sessions are
    // closed, and the last queued events run while the queue and the state still exist.
    queue.cancelAll();
    state.closeAllSessions();
    QApplication::processEvents();
}

// A king and queen ending analysed from its window, the tablebase asked on a
// local host: the Éval tab leads with the verdict of the move shown, once the
// analysis ends and again when the game is opened anew from its stored result.
TEST(AnalysisButtonEndToEnd, TheTablebaseVerdictOfEachMoveShowsInTheEvalTabAndComesBackWithTheGame) {
    test::ScopedSettings settings;
    test::TempDir folder;
    test::ScopedDataFolder dataFolder(folder.filePath(QStringLiteral("Corvane")));
    // Selects the Éval tab through the stored setting, so that the window opens on the tab the
    // test looks for.
    Settings::shared().setValue(QLatin1String(AnalysisTabInfo::settingsKey), QStringLiteral("eval"));
    test::LoopbackHttpServer tablebaseHost;
    // One fixed answer serves whatever position is asked: a loss with a dtz of -9 for the side to
    // move. The tab shows it as "Perte DTZ: 9", so the sign is dropped and the category carries
    // the outcome.
    tablebaseHost.route("GET", "/standard",
                        {test::HttpAnswer::withStatus(
                            200, R"({"checkmate":false,"stalemate":false,"insufficient_material":false,
                                     "dtz":-9,"dtm":-13,"category":"loss",
                                     "moves":[{"uci":"c4b3","san":"Kb3","dtz":8,"dtm":12,"category":"win"}]})")});
    Settings::shared().setValue(settingsKey(OnlineHost::lichessTablebase), tablebaseHost.url().toString());
    LichessCache::rootDirectoryProvider().install(
        [root = folder.filePath(QStringLiteral("LichessCache"))] { return std::optional<QString>(root); });
    NetworkThread network;
    LichessCache answers;
    LichessService lichess{
        {.network = &network, .clock = &Clock::system(), .settings = &Settings::shared(), .cache = &answers}};
    // This hook is application-wide and its lambda captures the local `lichess` by reference, so
    // it must be reset before the service goes out of scope.
    AnalysisCoordinator::applicationTablebaseLookup().install(
        [&lichess](const QString& fen, std::stop_token stop) { return lichess.tablebase(fen, stop); });

    AppState state;
    BatchAnalysisQueue queue;
    queue.setRunServices(state.analysisRunServices());
    state.setServices({.settings = &Settings::shared(), .batchQueue = &queue});
    // Five plies from a set-up position with three pieces, hence the five annotations and five
    // tablebase results expected below. The last one, 3. Ke2, leaves Black to move.
    const QString pgn = QStringLiteral("[White \"Reine\"]\n[Black \"Roi\"]\n[SetUp \"1\"]\n"
                                       "[FEN \"8/8/8/4k3/8/8/8/4K2Q w - - 0 1\"]\n\n"
                                       "1. Qh5+ Kd4 2. Qf5 Kc4 3. Ke2 *");
    // What the tab shows on the game's last move, in a window of its own.
    const auto lastMoveLine = [&](GameSession& session, GameDetailView& view) -> QString {
        session.gameVM().goToNode(session.document().mainLine().back());
        EvalTabView* tab = nullptr;
        // A sanitizer build takes some nine seconds to settle the tab on the move.
        const bool shown = QTest::qWaitFor(
            [&] {
                // The tab and its label may not exist on the first polls, so the tab is looked up
                // again each time and each pointer is tested before use.
                tab = view.findChild<EvalTabView*>();
                return tab && tab->isVisible() && tab->tablebaseLabel() && tab->tablebaseLabel()->isVisible();
            },
            60000);
        return shown ? tab->tablebaseLabel()->text() + " " + (tab->dtzLabel() ? tab->dtzLabel()->text() : "")
                     : QStringLiteral("(no tablebase line)");
    };
    {
        GameSession* session = state.openDocument(PGNDocumentImporter::parse(pgn));
        ASSERT_TRUE(session);
        const std::unique_ptr<GameDetailView> window = shownWindow(*session, state);
        GameDetailView& view = *window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        AnalysisButton* button = view.boardPanel().toolbar().analysisButton();
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return session->analysisVM().annotations().size() == 5 &&
                       !queue.progressIfAnalyzing(session->document()) &&
                       button->label().text() == "Analyser";
            },
            300000));
        EXPECT_EQ(session->analysisVM().tablebaseResults().size(), 5);
        EXPECT_EQ(lastMoveLine(*session, view), "Tablebase — Perte DTZ: 9");
        // The recap steps aside for the board: the tab says the same there.
        view.setShowRecap(false);
        EXPECT_EQ(lastMoveLine(*session, view), "Tablebase — Perte DTZ: 9");
    }
    queue.cancelAll();
    state.closeAllSessions();
    QApplication::processEvents();
    // The count is taken after the first window is gone and serves as the baseline for the
    // reopened game, which must not raise it.
    const size_t asked = tablebaseHost.log().size();
    EXPECT_GE(asked, 5u) << "one question per position, cached after";

    // Opened again, the game reads its stored analysis, verdicts included.
    {
        // The same PGN text gives a fresh document, and the button is not clicked this time, so
        // the verdict has to come from what the first run stored.
        GameSession* session = state.openDocument(PGNDocumentImporter::parse(pgn));
        ASSERT_TRUE(session);
        const std::unique_ptr<GameDetailView> window = shownWindow(*session, state);
        GameDetailView& view = *window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(lastMoveLine(*session, view), "Tablebase — Perte DTZ: 9");
    }
    EXPECT_EQ(tablebaseHost.log().size(), asked) << "nothing asked again";
    state.closeAllSessions();
    QApplication::processEvents();
    AnalysisCoordinator::applicationTablebaseLookup().reset();
    LichessCache::rootDirectoryProvider().reset();
}

} // namespace
} // namespace corvane
