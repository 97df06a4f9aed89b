/*
 * Exercises the analysis inspector widget against a real game session: column widths and dragging,
 * hiding the analysis column, deferred rebuilds, banners, the vertical split, and the callbacks
 * handed to its panels. Two plain tests check static arithmetic; the others share a fixture whose
 * factory shows an inspector built on a four-ply game and the shared settings. A typical test
 * changes the session, the settings or a view model, lets the event loop run or calls build()
 * itself, then reads geometry, labels or panel inputs. Rebuilds are counted, because several
 * changes made before the event loop runs must end in a single one.
 */
#include "support/BatchQueueTesting.h"

#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/AnalysisSplitView.h"
#include "app/look/MovesTextScale.h"
#include "app/movelist/BranchesPanelView.h"
#include "app/movelist/MoveListScrollView.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using Inspector = AnalysisInspectorView;

// The numbers fit one rule. Ten points go to the handle. From a total of 510 up, the stored width
// is held between 240 and what leaves 260 for the analysis; below that, the moves take 48% of the
// rest and the stored value has no effect.
TEST(InspectorWidthRule, MovesColumnWidthAndWhatADragStores) {
    struct Layout {
        double total, stored, moves;
    };
    // 410 gives 0.48 × 400 = 192 for both stored widths; 600 cuts a stored 400 to 600 - 10 - 260 =
    // 330; 1000 raises a stored 100 to 240. A total of 5 is less than the handle alone and must
    // give 0, not a negative width.
    for (const Layout& l : {Layout{410, 400, 192}, Layout{410, 100, 192}, Layout{1000, 400, 400},
                            Layout{600, 400, 330}, Layout{1000, 100, 240}, Layout{5, 400, 0}})
        EXPECT_DOUBLE_EQ(Inspector::movesColumnWidth(l.total, l.stored), l.moves)
            << l.total << " " << l.stored;

    // x is the pointer's position across the inspector. An empty result means there is nothing to
    // write, because the rounded width equals the stored one.
    struct Drag {
        double x, total, stored;
        std::optional<int> stores;
    };
    // The width is x minus half the handle, so 406 stores 401, while 405.4 gives 400.4, which
    // rounds to the 400 already stored. 100 is raised to 240, and 800 is cut to 1000 - 10 - 260 =
    // 730. At a total of 505 the answer is 240 wherever the pointer is, hence nothing to store
    // when 240 is already there.
    for (const Drag& d :
         {Drag{100, 1000, 400, 240}, Drag{800, 1000, 400, 730}, Drag{405.4, 1000, 400, std::nullopt},
          Drag{406, 1000, 400, 401}, Drag{450, 505, 400, 240}, Drag{20, 505, 240, std::nullopt}})
        EXPECT_EQ(Inspector::dragWidthToStore(d.x, d.total, d.stored), d.stores) << d.x << " " << d.total;
}

class InspectorFixture : public ::testing::Test {
  protected:
    // Declared first, so it is built before the session and destroyed after it; keep this order.
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    GameSession session{gameOf()};
    // Counts calls of the default ghost provider installed by make(). A test that passes its own
    // provider leaves it at zero.
    int ghostCalls = 0;

    // Four plies: mainLine()[0] is e4 and mainLine()[3] is Nc6. The root is not part of the main
    // line, so ply n sits at index n - 1.
    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5", "Nf3", "Nc6"}, doc->root());
        return doc;
    }
    // Returns an inspector that is already sized and shown. Showing matters because Qt reports
    // children of a hidden window as not visible, which would defeat the isVisible() checks. The
    // session is passed by reference, so declare any extra session before the inspector that uses
    // it.
    std::unique_ptr<Inspector> make(GameSession& s, int width = 1000, AnalysisInspectorInputs inputs = {},
                                    int height = 600) {
        // The default provider captures the fixture, which outlives an inspector held in a test
        // body. It returns no ghost information, so the split starts without its middle pane.
        if (!inputs.ghostInfoProvider)
            inputs.ghostInfoProvider = [this] {
                ++ghostCalls;
                return std::optional<GhostInspectorInfo>();
            };
        // Overrides whatever the caller put in the inputs.
        inputs.splitAutosave = false;
        auto inspector = std::make_unique<Inspector>(s, settings, std::move(inputs));
        inspector->resize(width, height);
        inspector->show();
        return inspector;
    }
    double storedWidth() const { return settings.number(QLatin1String(Inspector::movesColumnWidthKey), -1); }
};

TEST_F(InspectorFixture, ColumnsFollowTheStoredWidthInEveryWindow) {
    auto one = make(session);
    GameSession otherSession(gameOf());
    auto two = make(otherSession, 600);
    // With nothing stored by the test, the width is 400: 400 + 10 + 590 fill the 1000. The second
    // window, 600 wide, gets 330 + 10 + 260 from the same setting.
    EXPECT_EQ(one->movesColumn().geometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(one->resizeHandle().geometry(), QRect(400, 0, 10, 600));
    EXPECT_EQ(one->analysisColumn().geometry(), QRect(410, 0, 590, 600));
    EXPECT_EQ(two->movesColumn().width(), 330);
    EXPECT_EQ(two->analysisColumn().width(), 260);
    EXPECT_TRUE(one->moveList()->isVisible());
    EXPECT_TRUE(one->branchesPanel());
    EXPECT_EQ(one->resizeHandle().cursor().shape(), Qt::SizeHorCursor);

    // Read back without running the event loop, so the layout must react to the settings change at
    // once. The layout limits the value: 100 is stored, 240 is shown.
    settings.setValue(QLatin1String(Inspector::movesColumnWidthKey), 100.0);
    EXPECT_EQ(one->movesColumn().width(), 240);

    // The handle's centre follows the pointer; the stored width never goes below 240.
    QWidget& handle = one->resizeHandle();
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(5, 100));
    // Mouse events take coordinates local to the handle, and the handle moves with each drag step,
    // so the position has to be mapped again from the inspector every time. Pointer at 500 minus
    // the half handle of 5 gives 495.
    QTest::mouseMove(&handle, handle.mapFromParent(QPoint(500, 100)));
    EXPECT_EQ(storedWidth(), 495);
    EXPECT_EQ(one->movesColumn().width(), 495);
    QTest::mouseMove(&handle, handle.mapFromParent(QPoint(100, 100)));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, handle.mapFromParent(QPoint(100, 100)));
    EXPECT_EQ(storedWidth(), 240);

    // Narrower than 510: every drag stores 240, the layout keeps its share.
    settings.setValue(QLatin1String(Inspector::movesColumnWidthKey), 400.0);
    two->resize(500, 600);
    two->dragHandle(300);
    EXPECT_EQ(storedWidth(), 240);
    // 48% of 500 - 10 is 235.2, laid out as 235, although 240 is stored.
    EXPECT_EQ(two->movesColumn().width(), 235);

    // A double click restores 400 in every window.
    two->resize(1000, 600);
    EXPECT_EQ(two->movesColumn().width(), 240);
    // Sent to the first window's handle; the second follows through the shared setting.
    QTest::mouseDClick(&handle, Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_EQ(storedWidth(), 400);
    EXPECT_EQ(one->movesColumn().width(), 400);
    EXPECT_EQ(two->movesColumn().width(), 400);
}

TEST_F(InspectorFixture, HidingTheAnalysisColumnLeavesTheMovesAlone) {
    auto inspector = make(session);
    // Both counters are read before hiding, so whatever construction and showing cost is left out
    // of the comparisons.
    const int builds = inspector->buildCount();
    const int asked = ghostCalls;
    session.setAnalysisColumnVisible(false);
    EXPECT_FALSE(inspector->resizeHandle().isVisible());
    // Checked before waiting for the transition: the moves take the full width immediately, while
    // the analysis column becomes invisible only by the time the transition ends.
    EXPECT_EQ(inspector->movesColumn().geometry(), QRect(0, 0, 1000, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector->isTransitionRunning(); }, 5000));
    EXPECT_FALSE(inspector->analysisColumn().isVisible());

    // Nothing is built, nor any preview asked for, while the column is hidden.
    session.gameVM().goToNode(session.document().mainLine()[1]);
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->buildCount(), builds);
    EXPECT_EQ(ghostCalls, asked);

    session.setAnalysisColumnVisible(true);
    EXPECT_TRUE(inspector->isTransitionRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector->isTransitionRunning(); }, 5000));
    EXPECT_EQ(inspector->analysisColumn().geometry(), QRect(410, 0, 590, 600));
    // No graphics effect may stay on the column once the transition is over.
    EXPECT_EQ(inspector->analysisColumn().graphicsEffect(), nullptr);
    // One rebuild catches up on everything missed while hidden, asks the ghost provider once, and
    // shows the node selected in the meantime.
    EXPECT_EQ(inspector->buildCount(), builds + 1);
    EXPECT_EQ(ghostCalls, asked + 1);
    EXPECT_EQ(inspector->headerPanel().inputs().currentNode, session.document().mainLine()[1]);
}

TEST_F(InspectorFixture, PanelsFollowTheSessionOnceAPass) {
    auto inspector = make(session);
    AnalysisViewModel& analysis = session.analysisVM();
    EXPECT_EQ(inspector->headerPanel().emptyLabel()->text(), "Partie non analysée");
    const int builds = inspector->buildCount();

    const MoveNode::Ptr nf3 = session.document().mainLine()[2];
    MoveAnnotation mistake;
    mistake.classification = MoveClassification::mistake;
    mistake.winPercentBefore = 60;
    mistake.winPercentAfter = 45;
    // Three changes with no return to the event loop between them: annotation, phase and current
    // node. They must be merged into one build.
    analysis.setAnnotation(nf3->id(), mistake);
    analysis.setPhase(AnalysisPhase::batch(0.5));
    session.gameVM().goToNode(nf3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->buildCount() > builds; }, 5000));
    EXPECT_EQ(inspector->buildCount(), builds + 1);
    const AnalysisPanelInputs header = inspector->headerInputs();
    EXPECT_EQ(header.annotation, mistake);
    EXPECT_TRUE(header.isAnalyzing && header.deepenBusy && header.gameIsAnalyzed);
    // The count is derived from the fraction: 0.5 of the 4 plies is 2. The loss below is 60 - 45 =
    // 15 points.
    EXPECT_EQ(inspector->headerPanel().progressLabel()->text(), "Analyse globale — 2/4");
    EXPECT_EQ(inspector->headerPanel().lossLabel()->text(), "-15.0%");
    // Engine lines are taken from the node after the current one, and Nc6 has no annotation here.
    EXPECT_EQ(inspector->contentPanel().inputs().engineLinesAnnotation, std::nullopt);
    EXPECT_EQ(inspector->contentPanel().inputs().gameVM, &session.gameVM());

    analysis.setResultCompletion(AnalysisPhase::partial(2, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->partialLabel().isVisible(); }, 5000));
    EXPECT_EQ(inspector->partialLabel().text(), "Analyse partielle · 2/4 coups");

    settings.setValue(QLatin1String(Inspector::movesTextScaleKey), 1.3);
    EXPECT_DOUBLE_EQ(movesTextScale(inspector->moveList()), 1.3);
}

TEST(InspectorSplitTokens, NameWhatChangesThePanesMinimums) {
    // No review gives -1, which no count of continuation moves can equal; otherwise the token is
    // that count, here 3.
    EXPECT_EQ(Inspector::topContentToken(std::nullopt), -1);
    ReviewInfo review;
    review.continuation = {"Cc6", "Fb5", "a6"};
    EXPECT_EQ(Inspector::topContentToken(review), 3);
    struct Case {
        bool collapsed, stats;
        int token;
    };
    // Two independent bits: collapsed adds 1 and stats adds 2, so each combination has its own
    // token and a change of either flag changes it.
    for (const Case& c :
         {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}})
        EXPECT_EQ(Inspector::bottomContentToken(c.collapsed, c.stats), c.token) << c.collapsed << c.stats;
}

TEST_F(InspectorFixture, BannerWhileTheAnalysisIsPartial) {
    auto inspector = make(session);
    EXPECT_FALSE(inspector->partialBanner().isVisible());
    session.analysisVM().setResultCompletion(AnalysisPhase::partial(12, 40));
    ASSERT_TRUE(test::waitUntil([&] { return inspector->partialBanner().isVisible(); }));
    EXPECT_EQ(inspector->partialLabel().text(), "Analyse partielle · 12/40 coups");
    session.analysisVM().setResultCompletion(AnalysisPhase::complete());
    ASSERT_TRUE(test::waitUntil([&] { return !inspector->partialBanner().isVisible(); }));
}

TEST_F(InspectorFixture, DeepeningIsBusyWhileAnyAnalysisRuns) {
    // Declared before the inspector, which receives its address, so that it is destroyed after it.
    BatchAnalysisQueue queue;
    auto inspector = make(session, 1000, {.batchQueue = &queue});
    AnalysisViewModel& analysis = session.analysisVM();
    // Builds directly instead of waiting for the event loop, so each check sees the state just
    // set.
    const auto busy = [&] {
        inspector->build();
        return inspector->headerPanel().inputs().deepenBusy;
    };
    EXPECT_FALSE(busy());
    analysis.setPhase(AnalysisPhase::batch(0.25));
    EXPECT_TRUE(busy()) << "this game in the batch";
    analysis.setPhase(AnalysisPhase::idle());
    GameSession other(gameOf());
    BatchAnalysisQueueTesting::setCurrent(queue, &other.analysisVM());
    EXPECT_TRUE(busy()) << "another game in the batch";
    // Cleared before the function ends: the other session is destroyed before the queue, which
    // would otherwise keep a pointer to a dead view model.
    BatchAnalysisQueueTesting::setCurrent(queue, nullptr);
    analysis.setDeepeningMove(true);
    EXPECT_TRUE(busy()) << "a deepening";
    analysis.setDeepeningMove(false);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(inspector->contentPanel().inputs().deepenBusy);
    // The content panel is given no deepening action.
    EXPECT_FALSE(inspector->contentPanel().inputs().onDeepenMove);
}

TEST_F(InspectorFixture, ContentActionsSelectAndPlayMoves) {
    auto inspector = make(session);
    GameDocument& doc = session.document();
    const auto& line = doc.mainLine();
    // A copy of the callback, so it stays usable if a rebuild replaces the panel's inputs.
    const auto select = inspector->contentPanel().inputs().onSelectMove;
    struct Case {
        int ply;
        MoveNode::Ptr from, lands;
    };
    // Zero and negative plies go to the root, ply n goes to index n - 1, and a ply beyond the four
    // played leaves the current node alone. Each case starts elsewhere than its target, except
    // those expected not to move.
    for (const Case& c :
         {Case{0, line[2], doc.root()}, Case{-3, line[2], doc.root()}, Case{2, line[0], line[1]},
          Case{4, line[0], line[3]}, Case{5, line[1], line[1]}, Case{99, line[1], line[1]}}) {
        doc.goTo(c.from);
        select(c.ply);
        EXPECT_EQ(doc.currentNode(), c.lands) << c.ply;
    }

    const auto play = inspector->contentPanel().inputs().onEngineMovesTapped;
    doc.goTo(line[3]);
    play({"Kxe8", "Bb5"});
    EXPECT_EQ(doc.currentNode(), line[3]) << "an illegal first move plays nothing";
    EXPECT_EQ(line[3]->children().size(), 0u);
    // Bb5 and a6 are legal after Nc6, but the white queen on d1 cannot reach h8. The two legal
    // moves stay in the tree, which is why a6 has line[3] as its grandparent.
    play({"Bb5", "a6", "Qxh8"});
    EXPECT_EQ(doc.currentNode()->san(), QString("a6")) << "played up to the first illegal move";
    EXPECT_EQ(doc.currentNode()->parent()->parent(), line[3]);
}

TEST_F(InspectorFixture, EngineLinesComeFromTheFirstChild) {
    auto inspector = make(session);
    const auto& line = session.document().mainLine();
    MoveAnnotation lines;
    lines.classification = MoveClassification::best;
    lines.bestLines = {EngineLine{{"Nf3", "Nc6"}, 30, std::nullopt}};
    // Set on Nc6, the child of the node selected next. The content panel must show it while Nf3 is
    // current; the header receives no engine lines.
    session.analysisVM().setAnnotation(line[3]->id(), lines);
    session.gameVM().goToNode(line[2]);
    // The result is not checked here; if the wait runs out, the assertion after it fails and
    // prints both nodes.
    test::waitUntil([&] { return inspector->contentPanel().inputs().currentNode == line[2]; });
    ASSERT_EQ(inspector->contentPanel().inputs().currentNode, line[2]);
    EXPECT_EQ(inspector->contentPanel().inputs().engineLinesAnnotation, lines);
    EXPECT_EQ(inspector->headerPanel().inputs().engineLinesAnnotation, std::nullopt);
    session.gameVM().goToNode(line[3]);
    test::waitUntil([&] { return inspector->contentPanel().inputs().currentNode == line[3]; });
    ASSERT_EQ(inspector->contentPanel().inputs().currentNode, line[3]);
    // With no child to read from, the annotation on the current move itself must not be used.
    EXPECT_EQ(inspector->contentPanel().inputs().engineLinesAnnotation, std::nullopt) << "the last move";
}

TEST_F(InspectorFixture, TheSplitHoldsTheReviewGhostsAndExplorer) {
    // Captured by reference and declared before the inspector, so the provider can be switched
    // later by assigning this variable.
    std::optional<GhostInspectorInfo> ghosts;
    auto inspector = make(session, 1100, {.ghostInfoProvider = [&ghosts] { return ghosts; }}, 800);
    AnalysisSplitView& split = inspector->splitView();
    ASSERT_EQ(split.panes().size(), 2u);
    EXPECT_TRUE(split.panes().back() == &inspector->explorer());

    // A blunder: its strip sits under the content, in the top pane, and sets the token.
    const auto& line = session.document().mainLine();
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    blunder.winPercentBefore = 60;
    blunder.winPercentAfter = 20;
    blunder.bestLines = {EngineLine{{"Bc4", "Nf6", "d3", "Be7"}, 40, std::nullopt}};
    session.analysisVM().setAnnotation(line[2]->id(), blunder);
    session.gameVM().goToNode(line[2]);
    ASSERT_TRUE(test::waitUntil([&] { return inspector->reviewStrip().isVisible(); }));
    EXPECT_TRUE(split.panes().front()->isAncestorOf(&inspector->reviewStrip()));
    EXPECT_TRUE(split.panes().front()->isAncestorOf(&inspector->contentPanel()));
    const double topMin = split.measuredTopMin();
    EXPECT_GT(topMin, 0);
    // The split keeps its measured minimum, so it has to be measured again when the strip appears;
    // a fresh measurement at the same width must agree.
    EXPECT_EQ(topMin, inspector->measureTopMinimum(split.width())) << "measured when the token changed";

    // Ghost lines: a pane in the middle, on the panel background.
    ghosts = GhostInspectorInfo{};
    // Assigning the variable notifies nobody, so the build is requested by hand.
    inspector->build();
    ASSERT_EQ(split.panes().size(), 3u);
    EXPECT_TRUE(split.panes()[1]->isAncestorOf(&inspector->ghostLinesPanel()));
    EXPECT_TRUE(inspector->ghostLinesPanel().isVisible());

    // The explorer's header writes the session's flag; the bottom becomes a strip.
    EXPECT_EQ(inspector->measureBottomMinimum(400), split.measuredBottomMin());
    // Kept to compare with the height after folding and unfolding.
    const double unfolded = split.paneHeights().back();
    EXPECT_GE(unfolded, AnalysisSplitLayout::minBottomExpanded);
    QTest::mouseClick(&inspector->explorer().collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(session.explorerCollapsed());
    // Waits for the final height; the session's flag was already set by the click itself.
    test::waitUntil([&] { return split.paneHeights().back() == 44.0; });
    ASSERT_EQ(split.paneHeights().back(), 44.0);
    EXPECT_EQ(inspector->measureBottomMinimum(400), PositionExplorerView::headerHeight);
    QTest::mouseClick(&inspector->explorer().collapseButton(), Qt::LeftButton);
    EXPECT_FALSE(session.explorerCollapsed());
    // Back to where it was folded: a header laid out for a pass with two rows
    // would have squeezed the split then and shifted the saved position.
    ASSERT_TRUE(test::waitUntil([&] { return split.paneHeights().back() > 44.0; }));
    EXPECT_EQ(split.paneHeights().back(), unfolded);
}

TEST_F(InspectorFixture, TheExplorerOpensStudiesThroughTheAppState) {
    // Holds the title instead of the whole entry, so the calls can be compared as plain tuples.
    // Declared before the inspector because the callback writes to it by reference.
    std::vector<std::tuple<QString, std::optional<qint64>, std::optional<QString>>> opened;
    auto inspector = make(session, 1000,
                          {.openStudy = [&opened](const StudyEntry& entry, std::optional<qint64> ply,
                                                  const std::optional<QString>& path) {
                              opened.emplace_back(entry.title, ply, path);
                          }});
    StudyEntry entry;
    entry.title = QStringLiteral("Sicilienne");
    inspector->explorer().onOpenStudy()(entry, 7, QStringLiteral("0.1"));
    // An absent ply and path must arrive as absent, not as zero or an empty string.
    inspector->explorer().onOpenStudy()(entry, std::nullopt, std::nullopt);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_tuple(QString("Sicilienne"), std::optional<qint64>(7),
                                         std::optional<QString>("0.1")));
    EXPECT_EQ(opened[1],
              std::make_tuple(QString("Sicilienne"), std::optional<qint64>(), std::optional<QString>()));
}

} // namespace
} // namespace corvane
