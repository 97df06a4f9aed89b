/*
 * Follows a folder of studies as the preview source from a study outside it and checks that its
 * lines reach the board, the strip and the inspector pane. SetUp writes the files, builds the
 * state and navigator, then moves two studies into the folder. The test opens the third study in a
 * real window, sets the folder as ghost source and waits with qWaitFor, because the lines arrive
 * through the event loop. The same checks run at the root and after the first move.
 */
#include "app/board/BoardView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/MainView.h"
#include "app/gamewindow/PreviewStripView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/AnalysisSplitView.h"
#include "app/inspector/GhostLinesPanel.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A studies folder "Repertoire" of two studies, 1...e5 and 1...c5, each
// branching at its second move, followed as the preview source from a study
// outside it, in a game window of the size it opens at.
class StudyFolderPreviewTest : public ::testing::Test {
  protected:
    // The files are written before AppState exists, so they are on disk when its store first
    // looks. Studies are then moved by an id derived from the file name, so these names must match
    // those written above.
    void SetUp() override {
        writeStudy("Repertoire.pgn", "Repertoire", "1. e4 e5 2. Nf3 (2. Bc4 Nf6) 2... Nc6 *");
        writeStudy("Repertoire 2.pgn", "Repertoire 2", "1. e4 c5 2. Nf3 (2. c3 d5) 2... d6 *");
        writeStudy("Najdorf.pgn", "Najdorf", "1. e4 c5 2. Nf3 d6 3. d4 cxd4 *");
        state = std::make_unique<AppState>();
        state->setServices({.settings = &Settings::shared()});
        navigator = std::make_unique<AppNavigator>(*state);
        // An empty function, so that closing the windows cannot end the test process.
        navigator->quitApplication = [] {};
        StudiesStore& store = state->studiesStore();
        folder = store.createFolder(QStringLiteral("Repertoire"), std::nullopt).id;
        store.moveStudy(folder, StudiesStore::studyID("Repertoire.pgn"));
        store.moveStudy(folder, StudiesStore::studyID("Repertoire 2.pgn"));
    }
    // The navigator was built on *state and must go first; pending events are handled in between,
    // while state is still alive.
    void TearDown() override {
        state->closeAllSessions();
        navigator.reset();
        QApplication::processEvents();
        state.reset();
    }
    void writeStudy(const QString& name, const QString& title, const QByteArray& moves) {
        QDir().mkpath(dir.filePath("Studies"));
        test::writeTextFile(QDir(dir.filePath("Studies")).filePath(name),
                            "[Event \"" + title + "\"]\n[Type \"Study\"]\n\n" + QString::fromUtf8(moves) +
                                "\n");
    }
    // The window lookup uses at(), which throws when the session has no window, and the casts are
    // not checked. Call it after the study was opened.
    GameDetailView& detail(GameSession& session) {
        auto* root =
            qobject_cast<SessionWindowRoot*>(navigator->sessionWindows().at(session.id())->centralWidget());
        return *qobject_cast<GameDetailView*>(root->mainView().content());
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.path()};
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppNavigator> navigator;
    QUuid folder;
};

TEST_F(StudyFolderPreviewTest, TheFolderShowsItsLinesOnTheBoardTheStripAndAPaneThatHoldsThem) {
    const auto najdorf =
        std::find_if(state->studiesStore().entries().cbegin(), state->studiesStore().entries().cend(),
                     [](const StudyEntry& entry) { return entry.title == QStringLiteral("Najdorf"); });
    ASSERT_NE(najdorf, state->studiesStore().entries().cend());
    state->openStudy(*najdorf);
    GameSession* session = state->sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    GameDetailView& view = detail(*session);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window()));
    GhostLinesPanel& panel = view.inspector().ghostLinesPanel();
    session->gameVM().setGhostSource(GhostSource::folder(folder));

    // Ply 0 is the root and ply 1 follows 1. e4. Both studies start with that move, so both
    // positions give the same four lines: two studies with two branches each.
    for (const int ply : {0, 1}) {
        if (ply == 1)
            session->gameVM().goToNode(session->document().mainLine()[0]);
        // The studies load after the source was chosen; the panel follows them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isVisible() && panel.rows().size() == 4u; }, 5000))
            << "ply " << ply;
        // A reference, so the waits below read the strip's content anew on each poll.
        const PreviewStripView::Content& strip = view.boardPanel().previewStrip().shownContent();
        EXPECT_TRUE(QTest::qWaitFor([&] { return strip.place == QStringLiteral("(1/4)"); }));
        EXPECT_EQ(strip.label, QStringLiteral("Étude · Repertoire")) << "ply " << ply;
        EXPECT_EQ(strip.place, QStringLiteral("(1/4)")) << "ply " << ply;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return view.boardPanel().board().inputs().highlightedVariationID.has_value();
        })) << "the active line's first move is drawn, ply "
            << ply;

        // The pane holds the header and a whole first row, not one clipped row.
        QApplication::processEvents();
        QWidget* pane = view.inspector().splitView().panes()[1];
        // The row's corner is mapped into the pane's coordinates, so its bottom edge can be
        // compared with the pane's height.
        const QRect firstRow(panel.rows().front()->mapTo(pane, QPoint(0, 0)), panel.rows().front()->size());
        EXPECT_LE(firstRow.bottom(), pane->height()) << "ply " << ply;
        EXPECT_GE(pane->height(), 150) << "ply " << ply;
    }
}

} // namespace
} // namespace corvane
