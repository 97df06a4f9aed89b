/*
 * Checks the inspector that places the move list beside the analysis panels, with a drag handle
 * between them. The width rules are tested first as plain functions, then through live widgets
 * sharing one stored width, so that a change made in one window shows in the others. The later
 * tests count panel builds and preview requests to check that session changes are gathered into
 * one rebuild and put off while the analysis column is hidden. Layout changes can be read at once,
 * but rebuilds and transitions need the event loop to run.
 */
#include "app/game/AnalysisInspectorView.h"
#include "app/game/BranchesPanelView.h"
#include "app/game/MoveListScrollView.h"
#include "app/look/MovesTextScale.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace corvane {
namespace {

using Inspector = AnalysisInspectorView;

// The handle takes 10 and the analysis column at least 260. At 600 wide, a stored 400 is cut to
// 600 - 10 - 260 = 330; at 1000, a stored 100 is raised to 240. Below 510 (240 + 10 + 260) both
// minimums cannot fit, so the moves get 48% of what the handle leaves: 400 × 0.48 = 192 at 410. A
// total smaller than the handle gives 0, not a negative width.
TEST(InspectorWidthRule, MovesColumnWidthAndWhatADragStores) {
    struct Layout {
        double total, stored, moves;
    };
    for (const Layout& l : {Layout{410, 400, 192}, Layout{410, 100, 192}, Layout{1000, 400, 400},
                            Layout{600, 400, 330}, Layout{1000, 100, 240}, Layout{5, 400, 0}})
        EXPECT_DOUBLE_EQ(Inspector::movesColumnWidth(l.total, l.stored), l.moves)
            << l.total << " " << l.stored;

    // The pointer marks the handle's centre, so the width is x - 5, kept between 240 and total -
    // 270: 800 of 1000 gives 730. It is rounded, and nothing is stored when it equals the stored
    // value: 405.4 gives 400, while 406 gives 401. At 505, too narrow for both minimums, the
    // result is 240 wherever the pointer is.
    struct Drag {
        double x, total, stored;
        std::optional<int> stores;
    };
    for (const Drag& d :
         {Drag{100, 1000, 400, 240}, Drag{800, 1000, 400, 730}, Drag{405.4, 1000, 400, std::nullopt},
          Drag{406, 1000, 400, 401}, Drag{450, 505, 400, 240}, Drag{20, 505, 240, std::nullopt}})
        EXPECT_EQ(Inspector::dragWidthToStore(d.x, d.total, d.stored), d.stores) << d.x << " " << d.total;
}

class InspectorFixture : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    GameSession session{gameOf()};
    // Times the inspector asked for the ghost preview; the provider below counts and returns
    // nothing.
    int ghostCalls = 0;

    // Static, because it runs while the session member is being initialised. The line has four
    // half-moves, which the progress texts below count against.
    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5", "Nf3", "Nc6"}, doc->root());
        return doc;
    }
    // The inspector refers to the session it is given and its provider captures the fixture, so
    // both must outlive it.
    std::unique_ptr<Inspector> make(GameSession& s, int width = 1000) {
        auto inspector =
            std::make_unique<Inspector>(s, settings, AnalysisInspectorInputs{.ghostInfoProvider = [this] {
                                            ++ghostCalls;
                                            return std::optional<GhostInspectorInfo>();
                                        }});
        inspector->resize(width, 600);
        inspector->show();
        return inspector;
    }
    // The fallback of -1 cannot be mistaken for a width, so a missing value shows up in a failed
    // check.
    double storedWidth() const { return settings.number(QLatin1String(Inspector::movesColumnWidthKey), -1); }
};

TEST_F(InspectorFixture, ColumnsFollowTheStoredWidthInEveryWindow) {
    auto one = make(session);
    GameSession otherSession(gameOf());
    auto two = make(otherSession, 600);
    // Nothing is stored yet, so the default of 400 applies: 400 + 10 + 590 fills the 1000.
    EXPECT_EQ(one->movesColumn().geometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(one->resizeHandle().geometry(), QRect(400, 0, 10, 600));
    EXPECT_EQ(one->analysisColumn().geometry(), QRect(410, 0, 590, 600));
    EXPECT_EQ(two->movesColumn().width(), 330);
    EXPECT_EQ(two->analysisColumn().width(), 260);
    EXPECT_TRUE(one->moveList()->isVisible());
    EXPECT_TRUE(one->branchesPanel());
    EXPECT_EQ(one->resizeHandle().cursor().shape(), Qt::SizeHorCursor);

    settings.setValue(QLatin1String(Inspector::movesColumnWidthKey), 100.0);
    EXPECT_EQ(one->movesColumn().width(), 240);

    // The handle's centre follows the pointer; the stored width never goes below 240.
    QWidget& handle = one->resizeHandle();
    // The press lands on the centre of the 10 wide handle. The handle moves with each drag, so
    // later pointer positions are given in its parent's coordinates and converted afresh.
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(5, 100));
    QTest::mouseMove(&handle, handle.mapFromParent(QPoint(500, 100)));
    EXPECT_EQ(storedWidth(), 495);
    EXPECT_EQ(one->movesColumn().width(), 495);
    // 100 - 5 = 95 is below the minimum, so 240 is stored.
    QTest::mouseMove(&handle, handle.mapFromParent(QPoint(100, 100)));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, handle.mapFromParent(QPoint(100, 100)));
    EXPECT_EQ(storedWidth(), 240);

    // Narrower than 510: every drag stores 240, the layout keeps its share.
    settings.setValue(QLatin1String(Inspector::movesColumnWidthKey), 400.0);
    two->resize(500, 600);
    two->dragHandle(300);
    EXPECT_EQ(storedWidth(), 240);
    // 48% of the 490 beside the handle is 235.2, hence 235 on screen although 240 is stored.
    EXPECT_EQ(two->movesColumn().width(), 235);

    // A double click restores 400 in every window.
    two->resize(1000, 600);
    EXPECT_EQ(two->movesColumn().width(), 240);
    QTest::mouseDClick(&handle, Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_EQ(storedWidth(), 400);
    EXPECT_EQ(one->movesColumn().width(), 400);
    EXPECT_EQ(two->movesColumn().width(), 400);
}

TEST_F(InspectorFixture, HidingTheAnalysisColumnLeavesTheMovesAlone) {
    auto inspector = make(session);
    // Later checks compare with these counts, so they do not depend on how many builds the
    // construction took.
    const int builds = inspector->buildCount();
    const int asked = ghostCalls;
    session.setAnalysisColumnVisible(false);
    EXPECT_FALSE(inspector->resizeHandle().isVisible());
    // The moves column takes the full width at once, before the transition ends; only the analysis
    // column has to be waited for.
    EXPECT_EQ(inspector->movesColumn().geometry(), QRect(0, 0, 1000, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector->isTransitionRunning(); }, 5000));
    EXPECT_FALSE(inspector->analysisColumn().isVisible());

    // Nothing is built, nor any preview asked for, while the column is hidden.
    session.gameVM().goToNode(session.document().mainLine()[1]);
    // Gives a queued rebuild its chance to run; without this the unchanged counts would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->buildCount(), builds);
    EXPECT_EQ(ghostCalls, asked);

    session.setAnalysisColumnVisible(true);
    EXPECT_TRUE(inspector->isTransitionRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector->isTransitionRunning(); }, 5000));
    EXPECT_EQ(inspector->analysisColumn().geometry(), QRect(410, 0, 590, 600));
    // The transition must leave no graphics effect behind on the column.
    EXPECT_EQ(inspector->analysisColumn().graphicsEffect(), nullptr);
    // One build catches up with whatever changed while hidden, and the header then shows the node
    // chosen in the meantime.
    EXPECT_EQ(inspector->buildCount(), builds + 1);
    EXPECT_EQ(ghostCalls, asked + 1);
    EXPECT_EQ(inspector->headerPanel().inputs().currentNode, session.document().mainLine()[1]);
}

TEST_F(InspectorFixture, PanelsFollowTheSessionOnceAPass) {
    auto inspector = make(session);
    AnalysisViewModel& analysis = session.analysisVM();
    EXPECT_EQ(inspector->headerPanel().emptyLabel()->text(), "Partie non analysée");
    const int builds = inspector->buildCount();

    // The main line leaves out the start node, so index 2 is the third half-move.
    const MoveNode::Ptr nf3 = session.document().mainLine()[2];
    MoveAnnotation mistake;
    mistake.classification = MoveClassification::mistake;
    // The loss shown in the header is the drop between the two values: 60 - 45 = 15.0.
    mistake.winPercentBefore = 60;
    mistake.winPercentAfter = 45;
    analysis.setAnnotation(nf3->id(), mistake);
    analysis.setPhase(AnalysisPhase::batch(0.5));
    session.gameVM().goToNode(nf3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->buildCount() > builds; }, 5000));
    // The annotation, the phase and the node changed in a row, yet the panels were built once,
    // because the work waits for the event loop.
    EXPECT_EQ(inspector->buildCount(), builds + 1);
    const AnalysisPanelInputs header = inspector->headerInputs();
    EXPECT_EQ(header.annotation, mistake);
    EXPECT_TRUE(header.isAnalyzing && header.deepenBusy && header.gameIsAnalyzed);
    // Half of the four half-moves, from the phase's 0.5, reads as 2/4.
    EXPECT_EQ(inspector->headerPanel().progressLabel()->text(), "Analyse globale — 2/4");
    EXPECT_EQ(inspector->headerPanel().lossLabel()->text(), "-15.0%");
    // The annotation reaches the header, but the engine lines in the content panel are given none.
    EXPECT_EQ(inspector->contentPanel().inputs().engineLinesAnnotation, std::nullopt);
    EXPECT_EQ(inspector->contentPanel().inputs().gameVM, &session.gameVM());

    analysis.setResultCompletion(AnalysisPhase::partial(2, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->partialLabel().isVisible(); }, 5000));
    EXPECT_EQ(inspector->partialLabel().text(), "Analyse partielle · 2/4 coups");

    settings.setValue(QLatin1String(Inspector::movesTextScaleKey), 1.3);
    EXPECT_DOUBLE_EQ(movesTextScale(inspector->moveList()), 1.3);
}

} // namespace
} // namespace corvane
