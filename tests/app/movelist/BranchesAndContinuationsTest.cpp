/*
 * Checks the two views that list the ways on from a position: the section of continuation rows and
 * the branches panel. The first tests of each call its static rules (numbering, highlight, verdict
 * pill, heights, colours) on small trees; the later ones build the widget over a document parsed
 * from move text. There, data goes from the document and its view model to the rows, and hovering
 * or clicking a row goes back to the view model, the document or a callback. Collapse, height and
 * arrow choices live in the settings, which is how two views stay in step.
 */
#include "app/board/MiniBoardView.h"
#include "app/inspector/EngineTabView.h"
#include "app/inspector/VariationLinesSectionView.h"
#include "app/look/AppTooltip.h"
#include "app/look/BranchColor.h"
#include "app/look/Palette.h"
#include "app/movelist/BranchesPanelView.h"
#include "app/widgets/ElidedText.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/widgets/PanelResizeHandle.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"
#include "core/studies/ScriptedBatchEngine.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/StudyTreeFixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using test::nodeAt;
using test::studyOf;
using Sec = VariationLinesSectionView;
using Panel = BranchesPanelView;

// Runs of spaces give no empty entries, so each string in the list is a move.
QStringList sans(const char* moves) {
    return QString::fromUtf8(moves).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The event is sent straight to the widget, without moving a pointer. Its handler has run when
// this returns, and a test can choose the order of entries and exits, overlapping ones included.
void enter(QWidget& w) {
    const QPointF inside(2, 2);
    QEnterEvent event(inside, inside, w.mapToGlobal(inside));
    QCoreApplication::sendEvent(&w, &event);
}

void leave(QWidget& w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

// Both variants are compared, so two colours that agree only in light mode are not taken as equal.
// An empty optional matches nothing.
bool sameColor(const std::optional<AdaptiveColor>& a, const AdaptiveColor& b) {
    return a && a->light == b.light && a->dark == b.dark;
}

VariationLinesInputs treeInputs(std::optional<int> line, std::optional<int> step, bool flipped = false,
                                NotationStyle::Style style = NotationStyle::Style::french) {
    VariationLinesInputs in;
    in.activeTreeLineIndex = line;
    in.activeTreeStepIndex = step;
    in.boardFlipped = flipped;
    in.notationStyle = style;
    return in;
}

// The colour is resolved for the widget it is compared with, since the light or dark variant
// depends on that widget, and the opacity is set afterwards.
QColor faded(const AdaptiveColor& color, const QWidget* widget, double alpha) {
    QColor c = color.resolve(widget);
    c.setAlphaF(float(alpha));
    return c;
}

// Black to move at move 20 after 1.d4 e6 2.Nc3.
const QString move20 = QStringLiteral("rnbqkbnr/pppp1ppp/4p3/8/3P4/2N5/PPP1PPPP/R1BQKBNR b KQkq - 0 20");
// Fourteen moves from Nf6 to Rad1, four more than the ten that are listed.
const char* fourteen =
    "20... Nf6 21. Bg5 Be7 22. e3 O-O 23. Nf3 b6 24. Bd3 Bb7 25. O-O d5 26. Qe2 c5 27. Rad1";

TEST(ContinuationTokens, NumbersTenMovesThenAnEllipsis) {
    const auto doc = studyOf(QString::fromLatin1(fourteen), move20);
    const MoveNode& first = *doc->root()->children().front();
    // Ten moves plus the ellipsis make eleven entries. Black's opening move carries "20…" because
    // no White move stands before it; later Black moves such as "Be7" follow their White move and
    // take no number.
    EXPECT_EQ(Sec::continuationTokens(first, NotationStyle::Style::english),
              (QStringList{"20…Nf6", "21.Bg5", "Be7", "22.e3", "O-O", "23.Nf3", "b6", "24.Bd3", "Bb7",
                           "25.O-O", "…"}));
    // The style changes the piece letters and nothing else here: the knight becomes C and the
    // bishop F, with the same numbering.
    EXPECT_EQ(Sec::continuationTokens(first, NotationStyle::Style::french).mid(0, 3),
              (QStringList{"20…Cf6", "21.Fg5", "Fe7"}));

    // Exactly ten moves: nothing after them.
    const auto ten =
        studyOf(QStringLiteral("20... Nf6 21. Bg5 Be7 22. e3 O-O 23. Nf3 b6 24. Bd3 Bb7 25. O-O"), move20);
    const QStringList tokens =
        Sec::continuationTokens(*ten->root()->children().front(), NotationStyle::Style::english);
    // The boundary case: an ellipsis here would promise moves that do not exist.
    EXPECT_EQ(tokens.size(), 10);
    EXPECT_EQ(tokens.back(), QStringLiteral("25.O-O"));

    // A White move opening the line, and a node without a move.
    const auto start = studyOf(QStringLiteral("1. e4 e5"));
    EXPECT_EQ(Sec::continuationTokens(*start->root()->children().front(), NotationStyle::Style::english),
              (QStringList{"1.e4", "e5"}));
    // The root was reached by no move, so there is nothing to write and a question mark takes its
    // place.
    EXPECT_EQ(Sec::continuationTokens(*start->root(), NotationStyle::Style::english).front(),
              QStringLiteral("?"));
}

TEST(ContinuationRules, CountHighlightAndPill) {
    // One is singular, without the final s.
    EXPECT_EQ(Sec::countText(1), QStringLiteral("1 suite"));
    EXPECT_EQ(Sec::countText(3), QStringLiteral("3 suites"));

    // The root's children are e4, d4 and c4 in that order. Below, `a` is e4 at index 0 and `b` is
    // d4 at index 1.
    const auto doc = studyOf(QStringLiteral("1. e4 (1. d4) (1. c4) e5"));
    const auto& kids = doc->root()->children();
    const MoveNode* a = kids[0].get();
    const MoveNode* b = kids[1].get();
    // Every source singles out its own row, and only that one.
    EXPECT_TRUE(Sec::isHighlighted(b, 1, b, nullptr, std::nullopt));
    EXPECT_TRUE(Sec::isHighlighted(b, 1, nullptr, b, std::nullopt));
    EXPECT_TRUE(Sec::isHighlighted(b, 1, nullptr, nullptr, 1));
    // All three sources point at `b`, index 1, so `a` at index 0 must stay unlit.
    EXPECT_FALSE(Sec::isHighlighted(a, 0, b, b, 1));
    EXPECT_FALSE(Sec::isHighlighted(a, 0, nullptr, nullptr, std::nullopt));

    // The pill: a line verdict at the leaf wins, then the move's, current before stale.
    const MoveNode& e4 = *kids[0];
    const MoveNode& leaf = *e4.children().front();
    // The two analyses are kept apart on purpose: this one knows only the verdict of the line's
    // last move, filed under the leaf e5, and the other only that of the move e4.
    StudyTreeAnalysis withLine;
    withLine.studyColor = chess::Color::black;
    StudyLineVerdict line;
    line.finalEval = EvalPOV{180, std::nullopt};
    line.outcome = StudyLineOutcome::winning;
    withLine.lineVerdicts.insert(leaf.id(), line);
    StudyTreeAnalysis withMove;
    StudyMoveVerdict move;
    move.evalForStudyColor = EvalPOV{-60, std::nullopt};
    withMove.moveVerdicts.insert(e4.id(), move);

    using Pill = Sec::StudyPill;
    const auto complete = Sec::studyPill(e4, withLine, std::nullopt);
    // The pill for e4 is found by following its line down to e5. It takes the line's +180 and its
    // outcome, and counts as complete.
    EXPECT_EQ(complete, (Pill{line.finalEval, StudyLineOutcome::winning, chess::Color::black, true, false}));
    // The current analysis has only a move verdict and the stale one a full line verdict, yet the
    // current one wins: -60 is shown as worse, incomplete and not stale.
    const auto partial = Sec::studyPill(e4, withMove, withLine);
    EXPECT_EQ(partial,
              (Pill{move.evalForStudyColor, StudyLineOutcome::worse, chess::Color::white, false, false}));
    const auto stale = Sec::studyPill(e4, std::nullopt, withLine);
    ASSERT_TRUE(stale);
    // With no current analysis the stale line verdict is used after all. It is still complete;
    // being stale is a separate mark.
    EXPECT_TRUE(stale->isStale);
    EXPECT_TRUE(stale->isComplete);
    EXPECT_FALSE(Sec::studyPill(e4, std::nullopt, std::nullopt));
    // d4 has no verdict of its own and does not borrow that of its sibling e4.
    EXPECT_FALSE(Sec::studyPill(*kids[1], withMove, std::nullopt));
}

// A document, its board model and isolated settings.
struct Game {
    // The order of the members is the order of construction: the isolation comes before the
    // Settings object, and the document before the view model that refers to it.
    test::ScopedSettings scoped;
    Settings settings;
    std::shared_ptr<GameDocument> doc;
    GameViewModel vm;
    AppTooltips tooltips{settings};

    explicit Game(const QString& moves) : doc(studyOf(moves)), vm(*doc, &settings) {}
    MoveNode::Ptr at(const char* path) { return nodeAt(*doc, sans(path)); }
};

struct Section : Game {
    // Built after the whole Game base and destroyed before it, so the view model and the settings
    // outlive the view.
    Sec view{vm, settings};

    explicit Section(const QString& moves) : Game(moves) {
        view.setTooltips(&tooltips);
        view.resize(420, 300);
        view.show();
        // Lets the pending show and layout events run, so that the rows have their real size
        // before a test clicks at a position inside them.
        QCoreApplication::processEvents();
    }
    // Looked up again at each call, because moving to another position changes the rows. A
    // reference kept across a goTo may no longer be valid.
    ContinuationRow& row(int i) { return *view.rows().at(std::size_t(i)); }
};

TEST(VariationLinesSection, DrawsNothingWithoutAContinuation) {
    Section s(QStringLiteral("1. e4 e5"));
    // e5 ends the line, so it has no continuation.
    s.doc->goTo(s.at("e4 e5"));
    EXPECT_TRUE(s.view.isHidden());
    // Only a preview line below: still nothing.
    s.doc->addEphemeralLine(sans("Nf3 Nc6"), s.doc->currentNode());
    // Going to e5 again makes sure of the current position after the preview line was added below
    // it.
    s.doc->goTo(s.at("e4 e5"));
    EXPECT_TRUE(s.view.isHidden());
    EXPECT_TRUE(s.view.rows().empty());

    s.doc->goTo(s.at("e4"));
    EXPECT_FALSE(s.view.isHidden());
    EXPECT_EQ(s.view.countLabel().text(), QStringLiteral("1 suite"));
    EXPECT_EQ(s.view.titleLabel().text(), QStringLiteral("SUITES DE LA POSITION"));
}

TEST(VariationLinesSection, RowsHaveTheirDotsNamesChipsAndFold) {
    Section s(QStringLiteral("1. e4 (1. d4 d5 2. c4) (1. c4) e5"));
    // The tags in the name are there to prove that a name is never read as rich text.
    s.at("d4")->setName(QStringLiteral("Gambit <b>dame</b>"));
    s.doc->addEphemeralLine(sans("Nf3"), s.doc->root());
    s.view.setInputs(treeInputs(std::nullopt, std::nullopt));
    s.doc->goTo(s.doc->root());
    // The root has four children, e4, d4, c4 and the preview Nf3, and the preview gets no row.
    ASSERT_EQ(s.view.rows().size(), 3u);
    EXPECT_EQ(s.view.countLabel().text(), QStringLiteral("3 suites"));
    // The dot follows the row's index: the accent colour first, then purple and teal.
    const AdaptiveColor dots[] = {Palette::accent, Palette::systemPurple, Palette::systemTeal};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.row(i).color(), dots[i].resolve(&s.row(i))) << i;
    // Nothing is highlighted yet, so these are the resting looks: the first row has a light accent
    // tint, the later one the neutral surface, and the stroke is fully transparent.
    EXPECT_EQ(s.row(0).backgroundColor(), faded(Palette::accent, &s.row(0), 0.06));
    EXPECT_EQ(s.row(2).backgroundColor(), faded(Palette::surface, &s.row(2), 0.6));
    EXPECT_EQ(s.row(0).strokeColor().alpha(), 0);
    // The name as plain text, before the chips.
    EXPECT_FALSE(s.row(1).nameLabel().isHidden());
    EXPECT_EQ(s.row(1).nameLabel().textFormat(), Qt::PlainText);
    EXPECT_TRUE(s.row(0).nameLabel().isHidden());
    // The chips are 1.d4, d5 and 2.c4: the row's own move followed by its line.
    ASSERT_EQ(s.row(1).chips().size(), 3u);
    EXPECT_EQ(s.row(1).chips()[0]->text(), QStringLiteral("1.d4"));
    EXPECT_EQ(s.row(1).chips()[2]->text(), QStringLiteral("2.c4"));

    // Folding keeps the header, count and toggle.
    QTest::mouseClick(&s.view.foldButton(), Qt::LeftButton, {}, QPoint(s.view.foldButton().width() - 3, 5));
    // The click near the right edge of the header was enough to fold, and the choice went into the
    // settings, not just into this view.
    EXPECT_TRUE(s.settings.boolean(Sec::collapsedKey, false));
    EXPECT_TRUE(s.view.rows().empty());
    EXPECT_FALSE(s.view.isHidden());
    EXPECT_TRUE(s.view.countLabel().isVisible());
    EXPECT_TRUE(s.view.arrowsToggle().isVisible());
    EXPECT_EQ(s.view.countLabel().text(), QStringLiteral("3 suites"));
    // Another window's section follows the setting.
    Sec other(s.vm, s.settings);
    EXPECT_TRUE(other.rows().empty());
    // Only the setting is written. Both views must rebuild their rows from the change signal,
    // without being told directly.
    s.settings.setValue(Sec::collapsedKey, false);
    EXPECT_EQ(other.rows().size(), 3u);
    EXPECT_EQ(s.view.rows().size(), 3u);
}

TEST(VariationLinesSection, ArrowsToggleSetsTheTreeZoneOnlyWhenTurnedOn) {
    Section s(QStringLiteral("1. e4 (1. d4)"));
    // A zone other than "tree" is set first, so that the test can tell a change from a value left
    // alone.
    s.vm.setGhostZone(QStringLiteral("book"));
    EXPECT_TRUE(s.view.variationArrows());
    EXPECT_EQ(s.view.arrowsToggle().toolTip(), Sec::arrowsTooltip);
    QTest::mouseClick(&s.view.arrowsToggle(), Qt::LeftButton);
    EXPECT_FALSE(s.settings.boolean(Sec::variationArrowsKey, true));
    // Turning the arrows off leaves the zone as it was; turning them on below moves it to "tree".
    EXPECT_EQ(s.vm.ghostZone(), QStringLiteral("book"));
    EXPECT_EQ(s.view.arrowsToggle().property("symbolName").toString(),
              QStringLiteral("arrow.up.right.circle"));
    QTest::mouseClick(&s.view.arrowsToggle(), Qt::LeftButton);
    EXPECT_TRUE(s.view.variationArrows());
    EXPECT_EQ(s.vm.ghostZone(), QStringLiteral("tree"));
    // With tooltips disabled in the settings, the text already set on the button has to be
    // withdrawn.
    s.settings.setValue(AppTooltip::enabledKey, false);
    EXPECT_TRUE(s.view.arrowsToggle().toolTip().isEmpty());
}

TEST(VariationLinesSection, OneHighlightWhateverTheSourcesAndTheReachedChip) {
    Section s(QStringLiteral("1. e4 (1. d4 d5 2. c4) (1. c4) e5"));
    const MoveNode::Ptr d4 = s.at("d4");
    s.vm.setDesignatedVariation(d4);
    s.vm.setHoveredVariation(d4, true);
    s.view.setInputs(treeInputs(1, 2));
    std::vector<bool> lit;
    for (ContinuationRow* row : s.view.rows())
        lit.push_back(row->isHighlighted());
    EXPECT_EQ(lit, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(s.row(1).backgroundColor(), faded(Palette::systemPurple, &s.row(1), 0.14));
    EXPECT_EQ(s.row(1).strokeColor(), faded(Palette::systemPurple, &s.row(1), 0.7));
    // Step 2 counts from zero, so it marks the third chip, 2.c4.
    EXPECT_TRUE(s.row(1).chips()[2]->isCurrentStep());
    EXPECT_FALSE(s.row(1).chips()[1]->isCurrentStep());

    // Hovered from elsewhere (the branches panel) while another is designated.
    s.view.setInputs({});
    // The empty inputs took away the line and the step. d4 stays lit because it is designated and
    // c4 because it is hovered, so two rows are lit, and no chip of d4 marks a reached step any
    // more.
    s.vm.setHoveredVariation(s.at("c4"), true);
    lit.clear();
    for (ContinuationRow* row : s.view.rows())
        lit.push_back(row->isHighlighted());
    EXPECT_EQ(lit, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(s.row(1).chips()[2]->isCurrentStep());
}

TEST(VariationLinesSection, PointingPreviewsAndClickingGoes) {
    Section s(QStringLiteral("1. e4 (1. d4 d5) (1. c4) e5"));
    // The flipped board and the English style are not defaults of treeInputs, so finding them in
    // the preview below proves that the inputs were passed on.
    s.view.setInputs(treeInputs(std::nullopt, std::nullopt, true, NotationStyle::Style::english));
    enter(s.row(1));
    EXPECT_EQ(s.vm.hoveredVariationNode(), s.at("d4"));
    EXPECT_EQ(s.view.hoveredRowID(), s.at("d4")->id());
    EnginePreviewPopover* preview = s.view.popover();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->board().inputs().position.fen(), s.at("d4")->position().fen());
    EXPECT_TRUE(preview->board().inputs().flipped);
    EXPECT_EQ(preview->board().inputs().size, 180);
    ASSERT_TRUE(preview->board().inputs().lastMove);
    // The last move is a pair of squares, and the second one is where the pawn landed.
    EXPECT_EQ(preview->board().inputs().lastMove->second, *chess::parseSquare("d4"));
    EXPECT_EQ(preview->movesLabel().text(), QStringLiteral("1.d4 d5"));

    // The next row's entry comes before this one's exit: the new one holds.
    enter(s.row(2));
    // An exit may clear the hover only while its own row still holds it. If it cleared without
    // asking, this late exit of d4 would wipe out c4, which has just been entered.
    leave(s.row(1));
    EXPECT_EQ(s.vm.hoveredVariationNode(), s.at("c4"));
    EXPECT_EQ(s.view.hoveredRowID(), s.at("c4")->id());
    leave(s.row(2));
    EXPECT_EQ(s.vm.hoveredVariationNode(), nullptr);
    EXPECT_FALSE(preview->isVisible());

    // Aimed at the row's top right corner and not at its centre, where a chip may lie.
    QTest::mouseClick(&s.row(1), Qt::LeftButton, {}, QPoint(s.row(1).width() - 4, 4));
    EXPECT_EQ(s.doc->currentNode(), s.at("d4"));
    // The section now lists what follows d4. Its only child is d5, and a line opened by Black is
    // numbered "1…".
    ASSERT_EQ(s.view.rows().size(), 1u);
    EXPECT_EQ(s.row(0).chips()[0]->text(), QStringLiteral("1…d5"));
}

TEST(VariationLinesSection, StudyPillsFollowTheStore) {
    test::QueuedMainThread mainThread;
    test::ScriptedBatchEngine engine;
    test::TableCache cache;
    StudyAnalysisStore store(engine);
    Section s(QStringLiteral("1. e4 (1. d4 d5) e5 2. Nf3"));
    s.doc->setStudy(true);
    s.view.setStudyAnalysisStore(&store);
    // The store is attached but has run nothing, so there is no verdict to show.
    EXPECT_EQ(s.row(0).pillView(), nullptr);

    bool done = false;
    // The run ends through its callback, which sets `done`. The test has to wait for it before
    // reading the store, and the limit of a minute only serves to end a run that hangs.
    store.run(*s.doc, std::nullopt, cache, [&] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 60000));
    ASSERT_TRUE(store.currentAnalysis(*s.doc));
    ASSERT_EQ(s.view.rows().size(), 2u);
    ASSERT_NE(s.row(0).pillView(), nullptr);
    ASSERT_TRUE(s.row(0).content().pill);
    EXPECT_TRUE(s.row(0).content().pill->isComplete);
    EXPECT_FALSE(s.row(0).content().pill->isStale);

    // A new move below makes it stale.
    s.doc->addMoves(sans("c4"), s.doc->root());
    // Back to the root, where the rows are those of the first moves, now with c4 as the third.
    s.doc->goTo(s.doc->root());
    ASSERT_EQ(s.view.rows().size(), 3u);
    ASSERT_TRUE(s.row(0).content().pill);
    EXPECT_TRUE(s.row(0).content().pill->isStale);
    // c4 was added after the run, so even the stale analysis holds nothing for it, while e4 keeps
    // its old verdict marked as stale.
    EXPECT_FALSE(s.row(2).content().pill);
    // Shut down while the engine, the cache and the section are all still alive.
    store.shutdown();
}

// The branches panel.

TEST(BranchesRules, ListsForksOrTheAnchorsSiblings) {
    Game g(QStringLiteral("1. e4 (1. d4 d5) (1. c4) e5 2. Nf3 Nc6"));
    // Two children on the main line, one of them a preview: no fork, no anchor, nothing.
    g.doc->addEphemeralLine(sans("Bc4"), g.at("e4 e5"));
    g.doc->goTo(g.at("e4 e5"));
    // e5 has Nf3 and the preview Bc4 below it. Previews do not count towards a fork, which leaves
    // one real move and no choice to offer.
    auto list = Panel::branchList(g.doc->currentNode(), g.vm.branchAnchorNode());
    EXPECT_FALSE(list.isFork);
    EXPECT_TRUE(list.nodes.empty());

    // Three children and a preview: a fork of three.
    const auto root = g.doc->root();
    g.doc->addEphemeralLine(sans("Nf3"), root);
    g.doc->goTo(root);
    list = Panel::branchList(root, g.vm.branchAnchorNode());
    EXPECT_TRUE(list.isFork);
    // The fork keeps the order of the tree and leaves the preview Nf3 out.
    EXPECT_EQ(list.nodes, (std::vector<MoveNode::Ptr>{g.at("e4"), g.at("d4"), g.at("c4")}));

    // Inside a side line: the lines leaving the anchor's parent, the preview included.
    const MoveNode::Ptr d5 = g.at("d4 d5");
    g.doc->goTo(d5);
    list = Panel::branchList(d5, g.vm.branchAnchorNode());
    EXPECT_FALSE(list.isFork);
    // Here the list is the parent's children as they stand. The same preview that a fork leaves
    // out is therefore counted, which gives four.
    EXPECT_EQ(list.nodes, root->children());
    ASSERT_EQ(list.nodes.size(), 4u);
    EXPECT_TRUE(list.nodes.back()->isEphemeral());

    // The main line below a single child: nothing.
    EXPECT_TRUE(Panel::branchList(g.at("e4 e5 Nf3"), nullptr).nodes.empty());
}

TEST(BranchesRules, HeightsDragsBarsAndDecorations) {
    struct HeightCase {
        double stored, shown;
    };
    // Zero and negative values mean no stored height and give 160. Positive ones are held between
    // 64 and 400, so 10 becomes 64, 1000 becomes 400 and 230 passes unchanged.
    for (const HeightCase& c : {HeightCase{0, 160}, {-5, 160}, {1000, 400}, {10, 64}, {230, 230}})
        EXPECT_EQ(Panel::listHeight(c.stored), c.shown) << c.stored;

    PanelResizeDrag drag(160, 64, 400);
    // Dragging up gives a negative distance and makes the list taller: 200 - (-50) = 250. The 200
    // given with this first change becomes the base.
    EXPECT_EQ(drag.change(200, -50), 250);
    // The base stays that of the drag's start.
    EXPECT_EQ(drag.change(250, -300), 400);
    // Still measured from 200: 200 + 100 = 300. The step before it, 200 + 300, would be 500 and
    // was held at 400.
    EXPECT_EQ(drag.change(400, -100), 300);
    drag.end();
    EXPECT_FALSE(drag.base());
    // Ending the drag forgot the base, so a new one starts from the height passed now: 300 - 10 =
    // 290.
    EXPECT_EQ(drag.change(300, 10), 290);

    for (int i = 0; i < 6; ++i) {
        // In a fork each row takes the colour of its index. Among siblings only index 0 has a
        // colour and the others give an empty optional.
        EXPECT_TRUE(sameColor(Panel::barColor(i, true), branchColor(i))) << i;
        EXPECT_EQ(Panel::barColor(i, false).has_value(), i == 0) << i;
    }
    // From index 4 the palette stops moving on: 4 and 5 share the same pink.
    EXPECT_TRUE(sameColor(Panel::barColor(4, true), Palette::systemPink));
    EXPECT_TRUE(sameColor(Panel::barColor(5, true), Palette::systemPink));

    using D = Panel::RowDecoration;
    struct DecorationCase {
        bool designated, anchor, hovered;
        D look;
    };
    // The fields are designated, anchor and hovered. A designated row looks the same whatever else
    // is true; the anchor keeps its 0.08 tint when hovered and gains the hover border; a row with
    // none of the three gets the default look.
    for (const DecorationCase& c : {DecorationCase{true, false, true, D{0.22, true, false}},
                                    {true, true, true, D{0.22, true, false}},
                                    {false, true, false, D{0.08, false, false}},
                                    {false, true, true, D{0.08, false, true}},
                                    {false, false, true, D{0, false, true}},
                                    {false, false, false, D{}}})
        EXPECT_EQ(Panel::decoration(c.designated, c.anchor, c.hovered), c.look);

    // Having no name differs from having an empty one: an empty string already counts as a name,
    // so the tooltip offers to rename.
    EXPECT_EQ(Panel::renameTooltip(std::nullopt), QStringLiteral("Nommer cette branche"));
    EXPECT_EQ(Panel::renameTooltip(QString()), QStringLiteral("Renommer la branche"));
    EXPECT_EQ(Panel::renameTooltip(QStringLiteral("Najdorf")), QStringLiteral("Renommer la branche"));
}

struct Branches : Game {
    Panel panel{vm, settings};
    // Filled by the panel's callbacks, so a test can check which node was reported as well as how
    // many times.
    std::vector<MoveNode::Ptr> tapped;
    std::vector<MoveNode::Ptr> renamed;

    explicit Branches(const QString& moves) : Game(moves) {
        panel.setTooltips(&tooltips);
        panel.setOnBranchTapped([this](const MoveNode::Ptr& n) { tapped.push_back(n); });
        panel.setOnRenameRequested([this](const MoveNode::Ptr& n) { renamed.push_back(n); });
        panel.resize(360, 400);
    }
    BranchRow& row(int i) { return *panel.rows().at(std::size_t(i)); }
};

TEST(BranchesPanel, ForkHeaderCollapseAndHeight) {
    Branches b(QStringLiteral("1. e4 (1. d4) e5"));
    b.doc->addEphemeralLine(sans("Nf3"), b.doc->root());
    b.doc->goTo(b.doc->root());
    ASSERT_FALSE(b.panel.isHidden());
    EXPECT_EQ(b.panel.titleLabel().text(), Panel::forkTitle);
    // e4 and d4 are counted; the preview Nf3 is not.
    EXPECT_EQ(b.panel.countBadge().text(), QStringLiteral("2"));
    EXPECT_EQ(b.panel.iconLabel().property("symbolName").toString(), QStringLiteral("signpost.right.fill"));
    EXPECT_EQ(b.panel.collapseButton().property("symbolName").toString(), QStringLiteral("chevron.up"));
    EXPECT_EQ(b.panel.collapseButton().toolTip(), QStringLiteral("Masquer les branches"));
    EXPECT_EQ(b.panel.resizeHandle().toolTip(), Panel::resizeTooltip);
    EXPECT_EQ(b.panel.resizeHandle().cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(b.panel.listScroll().height(), 160);

    QTest::mouseClick(&b.panel.collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(b.panel.isCollapsed());
    EXPECT_EQ(b.panel.collapseButton().property("symbolName").toString(), QStringLiteral("chevron.down"));
    EXPECT_EQ(b.panel.collapseButton().toolTip(), QStringLiteral("Afficher les branches"));
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
    // it also suits a panel that was never put on screen.
    EXPECT_TRUE(b.panel.resizeHandle().isHidden());
    EXPECT_TRUE(b.panel.listScroll().isHidden());
    // Every window follows.
    Panel other(b.vm, b.settings);
    EXPECT_TRUE(other.listScroll().isHidden());
    // Unfolding goes through the setting alone, and the second panel must follow it.
    b.settings.setValue(Panel::collapsedKey, false);
    EXPECT_FALSE(other.listScroll().isHidden());

    // A drag on the grip itself: up 50 from 200 gives 250, in every window.
    b.settings.setValue(Panel::heightKey, 200.0);
    b.panel.show();
    PanelResizeHandle& grip = b.panel.resizeHandle();
    const QPoint middle = grip.rect().center();
    QTest::mousePress(&grip, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&grip, middle + QPoint(0, -50));
    EXPECT_EQ(b.panel.storedHeight(), 250);
    EXPECT_EQ(other.listScroll().height(), 250);
    QTest::mouseMove(&grip, middle + QPoint(0, -300));
    // Pulled far past the top, the drag writes the limit and not the raw value, so what is stored
    // stays within the range that can be shown.
    EXPECT_EQ(b.panel.storedHeight(), 400);
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, middle + QPoint(0, -300));
    // The release ends the drag and drops its base, so that the next drag starts from the height
    // of that moment.
    EXPECT_FALSE(b.panel.dragBase());
}

TEST(BranchesPanel, SiblingLinesAndNothingToChoose) {
    Branches b(QStringLiteral("1. e4 (1. d4 d5 2. c4) (1. c4) e5 2. Nf3"));
    // d5 lies in the side line that leaves the main line at d4. The panel therefore lists d4 with
    // its siblings e4 and c4, and d4, at index 1, is the anchor.
    b.doc->goTo(b.at("d4 d5"));
    ASSERT_FALSE(b.panel.isHidden());
    EXPECT_EQ(b.panel.titleLabel().text(), Panel::siblingsTitle);
    EXPECT_EQ(b.panel.iconLabel().property("symbolName").toString(), QStringLiteral("arrow.triangle.branch"));
    ASSERT_EQ(b.panel.rows().size(), 3u);
    // Only the first bar is coloured; the anchor row is tinted.
    EXPECT_TRUE(b.row(0).barColor());
    EXPECT_FALSE(b.row(1).barColor());
    EXPECT_FALSE(b.row(2).barColor());
    EXPECT_EQ(b.row(1).decoration(), (Panel::RowDecoration{0.08, false, false}));
    // Designated wins over the anchor, and never shows the hover border.
    b.vm.setDesignatedVariation(b.at("d4"));
    b.vm.setHoveredVariation(b.at("d4"), true);
    EXPECT_EQ(b.row(1).decoration(), (Panel::RowDecoration{0.22, true, false}));
    // The tint belongs to the look chosen above: the accent colour at 0.22, no longer the anchor's
    // 0.08.
    EXPECT_EQ(b.row(1).backgroundColor(), faded(Palette::accent, &b.row(1), 0.22));

    b.doc->goTo(b.at("e4 e5 Nf3"));
    EXPECT_TRUE(b.panel.isHidden());
    EXPECT_TRUE(b.panel.rows().empty());
    // Shown by hand so that the next step proves something: at e5, with a single continuation, the
    // panel has to hide itself again.
    b.panel.show();
    b.doc->goTo(b.at("e4 e5"));
    EXPECT_TRUE(b.panel.isHidden());
}

TEST(BranchesPanel, RowsShowTheirPartsHoverAndActions) {
    Branches b(
        QStringLiteral("1. e4 (1. d4 { ! } d5 2. c4 e6 3. Nc3 Nf6) (1. c4 {}) (1. f4) (1. b3) (1. g3) e5"));
    // Set to an empty string and not left unset, to reach the case between no name and a real one.
    b.at("d4")->setName(QString());
    b.at("c4")->setName(QStringLiteral("Anglaise"));
    b.at("f4")->setNag(NAG::dubious);
    QHash<QUuid, MoveAnnotation> annotations;
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    annotations.insert(b.at("f4")->id(), blunder);
    b.panel.setAnnotations(annotations);
    // The panel reads the notation from the settings, so no inputs need to be passed to change the
    // language of the moves.
    b.settings.setValue(NotationStyle::settingsKey, QStringLiteral("english"));
    b.doc->goTo(b.doc->root());
    // The rows follow the tree: e4, d4, c4, f4, b3 and g3, at indexes 0 to 5.
    ASSERT_EQ(b.panel.rows().size(), 6u);
    EXPECT_EQ(b.row(4).barColor(), Palette::systemPink.resolve(&b.row(4)));
    EXPECT_EQ(b.row(5).barColor(), Palette::systemPink.resolve(&b.row(5)));

    // A one-character comment shows, an empty one does not; an empty name is no chip but counts for the
    // pencil.
    EXPECT_FALSE(b.row(1).commentText().isHidden());
    EXPECT_EQ(b.row(1).commentText().text(), QStringLiteral("!"));
    EXPECT_TRUE(b.row(2).commentText().isHidden());
    EXPECT_TRUE(b.row(1).nameChip().isHidden());
    EXPECT_EQ(b.row(1).renameButton().toolTip(), QStringLiteral("Renommer la branche"));
    EXPECT_FALSE(b.row(2).nameChip().isHidden());
    EXPECT_EQ(b.row(2).nameChip().text(), QStringLiteral("Anglaise"));
    EXPECT_EQ(b.row(0).renameButton().toolTip(), QStringLiteral("Nommer cette branche"));
    EXPECT_EQ(b.row(0).renameButton().property("symbolName").toString(), QStringLiteral("pencil"));

    // Label, class and glyph; the preview of the next four moves.
    EXPECT_EQ(b.row(1).moveLabel().text(), QStringLiteral("1.d4"));
    // The row's own move is left out of its preview. Five moves follow d4, so four are shown and
    // the ellipsis stands for the last, Nf6.
    EXPECT_EQ(b.row(1).previewText().text(), QStringLiteral("1…d5 2.c4 e6 3.Nc3 …"));
    // c4 has nothing after it, so the preview is hidden and leaves no empty line.
    EXPECT_TRUE(b.row(2).previewText().isHidden());
    // f4 carries both marks: the symbol comes from its annotation, the glyph "?!" from its NAG.
    // Row 0 has neither and hides both labels.
    EXPECT_FALSE(b.row(3).symbolLabel().isHidden());
    EXPECT_EQ(b.row(3).glyphLabel().text(), QStringLiteral("?!"));
    EXPECT_TRUE(b.row(0).glyphLabel().isHidden());
    EXPECT_TRUE(b.row(0).symbolLabel().isHidden());

    // Hover: leaving a row after entering the next keeps the next.
    b.panel.show();
    enter(b.row(1));
    EXPECT_EQ(b.vm.hoveredVariationNode(), b.at("d4"));
    EXPECT_TRUE(b.row(1).decoration().hoverBorder);
    enter(b.row(2));
    leave(b.row(1));
    // The late exit of d4 did not clear c4; only the exit of the row that holds the hover, next,
    // leaves none.
    EXPECT_EQ(b.vm.hoveredVariationNode(), b.at("c4"));
    leave(b.row(2));
    EXPECT_EQ(b.vm.hoveredVariationNode(), nullptr);

    QTest::mouseClick(&b.row(2).renameButton(), Qt::LeftButton);
    EXPECT_EQ(b.renamed, (std::vector<MoveNode::Ptr>{b.at("c4")}));
    // The pencil lies inside the row, so its click must stop there: a request to rename must not
    // also go to the branch.
    EXPECT_TRUE(b.tapped.empty());
    QTest::mouseClick(&b.row(3), Qt::LeftButton, {}, QPoint(40, 6));
    EXPECT_EQ(b.tapped, (std::vector<MoveNode::Ptr>{b.at("f4")}));
}

} // namespace
} // namespace corvane
