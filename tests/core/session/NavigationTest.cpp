/*
 * Exercises how a GameViewModel moves through a document's tree of moves: forward, back, to either
 * end, across sibling variations and through deletions. The view model drives the document's
 * current node and keeps its own state beside it: remembered children, the designated and hovered
 * variations, a ghost cursor and a navigation counter. Moves are played straight into the
 * document, so tests call goToNode afterwards when the view model has to learn of a position. Most
 * tests start from Fork, whose root has three children.
 */
#include "core/session/GameViewModel.h"

#include "chess/San.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane {
namespace {

MoveNode::Ptr play(GameDocument& doc, std::initializer_list<const char*> sans) {
    for (const char* san : sans)
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
    return doc.currentNode();
}

// 1.e4 (1.d4) (1.c4) e5 2.Nf3 Nc6: a fork at the root with two variations.
struct Fork {
    std::unique_ptr<GameDocument> doc =
        std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
    // Order of play matters: e4 comes first and is the main line, then d4 and c4 follow as
    // children 1 and 2 of the root. end is Nc6, the last move of the main line.
    MoveNode::Ptr e4, d4, c4, end;
    Fork() {
        e4 = play(*doc, {"e4"});
        end = play(*doc, {"e5", "Nf3", "Nc6"});
        // A move is added under the current node, so the document must return to the start before
        // each sibling is played.
        doc->goToStart();
        d4 = play(*doc, {"d4"});
        doc->goToStart();
        c4 = play(*doc, {"c4"});
        doc->goToStart();
    }
};

class Navigation : public ::testing::Test {
  protected:
    test::ScopedSettings settings;
};

TEST_F(Navigation, GoToNodeKeepsOnlyAPreviewItLiesIn) {
    Fork f;
    GameViewModel vm(*f.doc);
    f.doc->goTo(f.e4);
    const auto preview = f.doc->addEphemeralLine({"c5", "Nf3"}, f.e4);
    ASSERT_TRUE(preview);
    // The target lies inside the preview, which therefore stays; the next jump goes outside it and
    // removes it.
    vm.goToNode(preview->children().front());
    EXPECT_EQ(f.doc->ephemeralRootNode(), preview);
    vm.goToNode(f.end);
    EXPECT_FALSE(f.doc->ephemeralRootNode());
    EXPECT_EQ(f.doc->currentNode(), f.end);
    EXPECT_EQ(vm.navigationSequence(), 2);
}

TEST_F(Navigation, GoForwardFollowsRememberedThenDesignated) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.goForward();
    EXPECT_EQ(f.doc->currentNode(), f.e4); // nothing remembered: main line
    vm.goToNode(f.d4);
    vm.goToStart();
    vm.goForward();
    EXPECT_EQ(f.doc->currentNode(), f.d4);
    vm.goToStart();
    // Cycling counts from the main move even though d4 is remembered: index 0 minus 1 wraps to 2,
    // which is c4. It only designates; the document stays at the root until goForward takes the
    // designated move and clears it.
    EXPECT_TRUE(vm.cycleVariation(-1));
    EXPECT_EQ(vm.designatedVariationNode(), f.c4);
    EXPECT_EQ(f.doc->currentNode(), f.doc->root());
    vm.goForward();
    EXPECT_EQ(f.doc->currentNode(), f.c4);
    EXPECT_FALSE(vm.designatedVariationNode());
}

TEST_F(Navigation, CycleVariationDesignatesAndWraps) {
    Fork f;
    GameViewModel vm(*f.doc);
    EXPECT_TRUE(vm.cycleVariation(1));
    EXPECT_EQ(vm.designatedVariationNode(), f.d4);
    // Without this the next step would count from d4 and land on e4 instead of c4.
    vm.clearSelection();
    EXPECT_TRUE(vm.cycleVariation(-1));
    EXPECT_EQ(vm.designatedVariationNode(), f.c4);
    EXPECT_TRUE(vm.cycleVariation(1));
    EXPECT_EQ(vm.designatedVariationNode(), f.e4);
    EXPECT_EQ(vm.navigationSequence(), 0);
}

TEST_F(Navigation, CycleInsideAVariationMovesAmongSiblings) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.goToNode(f.c4);
    play(*f.doc, {"e5"});
    vm.goToNode(f.doc->currentNode());
    // One move past c4, the anchor is still the variation's first move, and the alternatives
    // include the main move: e4, d4 and c4.
    EXPECT_EQ(vm.branchAnchorNode(), f.c4);
    EXPECT_EQ(vm.alternatives().size(), 3u);
    EXPECT_TRUE(vm.cycleVariation(1));
    EXPECT_EQ(f.doc->currentNode(), f.e4); // wraps from the last sibling
    vm.goToNode(f.d4);
    vm.previousAlternative();
    EXPECT_EQ(f.doc->currentNode(), f.e4);
}

TEST_F(Navigation, MainLineWithoutForkHasNoAlternatives) {
    auto doc = std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
    play(*doc, {"e4", "e5"});
    GameViewModel vm(*doc);
    EXPECT_FALSE(vm.branchAnchorNode());
    EXPECT_TRUE(vm.alternatives().empty());
    EXPECT_FALSE(vm.cycleVariation(1));
}

TEST_F(Navigation, GoToStartAndBackCounters) {
    Fork f;
    GameViewModel vm(*f.doc);
    QSignalSpy sequence(&vm, &GameViewModel::navigationSequenceChanged);
    vm.goToStart();
    // Already at the root, so nothing is announced. The later count of 3 comes from goToNode,
    // goBack and goToStart.
    EXPECT_EQ(sequence.count(), 0);
    vm.goToNode(f.end);
    vm.goBack();
    EXPECT_EQ(vm.lastUndoneMove(), f.end->move());
    EXPECT_EQ(f.doc->currentNode(), f.end->parent());
    vm.goToStart();
    EXPECT_FALSE(vm.lastUndoneMove());
    EXPECT_EQ(sequence.count(), 3);
    vm.goToEnd();
    EXPECT_EQ(f.doc->currentNode(), f.end); // the remembered path
}

TEST_F(Navigation, StepBackAndGoToEndChangeNothingAtTheirEnds) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.goToNode(f.e4);
    vm.goBack();
    ASSERT_EQ(vm.lastUndoneMove(), f.e4->move());
    // Created after the first goBack so that it counts only the call that has nowhere to go.
    QSignalSpy sequence(&vm, &GameViewModel::navigationSequenceChanged);
    vm.goBack(); // at the start
    EXPECT_EQ(f.doc->currentNode(), f.doc->root());
    EXPECT_EQ(vm.lastUndoneMove(), f.e4->move());
    EXPECT_EQ(sequence.count(), 0);

    vm.goToNode(f.d4);
    vm.setGhostSource(GhostSource::engine());
    vm.setGhostStepIndex(1);
    sequence.clear();
    QSignalSpy ghost(&vm, &GameViewModel::ghostStateChanged);
    vm.goToEnd(); // d4 has no move after it
    EXPECT_EQ(f.doc->currentNode(), f.d4);
    EXPECT_EQ(sequence.count(), 0);
    EXPECT_EQ(ghost.count(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 1);
}

TEST_F(Navigation, GoToEndFollowsTheRememberedChildUnlessItIsAPreview) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.goToNode(f.c4);
    vm.goToStart();
    vm.goToEnd();
    EXPECT_EQ(f.doc->currentNode(), f.c4);
    vm.goToStart();
    const auto preview = f.doc->addEphemeralLine({"Nf3"}, f.doc->root());
    ASSERT_TRUE(preview);
    // Makes the preview the remembered child of the root. goToEnd must pass over it and fall back
    // to the first child, or a temporary line would become the destination.
    vm.rememberPath(preview);
    f.doc->goTo(f.doc->root());
    ASSERT_TRUE(f.doc->ephemeralRootNode());
    vm.goToEnd();
    EXPECT_EQ(f.doc->currentNode(), f.end); // the first child's line
}

TEST_F(Navigation, HoveredVariationIsClearedOnlyByItsNode) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.setHoveredVariation(f.d4, true);
    // A leave for c4 must not wipe the hover on d4, whichever order enter and leave arrive in.
    vm.setHoveredVariation(f.c4, false);
    EXPECT_EQ(vm.hoveredVariationNode(), f.d4);
    vm.setHoveredVariation(f.d4, false);
    EXPECT_FALSE(vm.hoveredVariationNode());
}

TEST_F(Navigation, DeletionAsksFromFiveMoves) {
    auto doc = std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
    const auto first = play(*doc, {"e4"});
    play(*doc, {"e5", "Nf3", "Nc6", "Bb5"});
    GameViewModel vm(*doc);
    vm.goToNode(first);
    vm.requestDeleteMove();
    ASSERT_TRUE(vm.pendingDeletion());
    EXPECT_EQ(vm.pendingDeletion()->node, first);
    EXPECT_EQ(vm.pendingDeletion()->kind, GameViewModel::PendingDeletion::Kind::node);
    // The count takes in the node itself: e4 plus the four moves after it. Five is enough to wait
    // for a confirmation, and the document stays whole until then.
    EXPECT_EQ(vm.pendingDeletion()->count, 5);
    vm.cancelPendingDeletion();
    EXPECT_FALSE(vm.pendingDeletion());
    EXPECT_EQ(doc->mainLine().size(), 5u);

    vm.goToNode(first->children().front());
    vm.requestDeleteMove(); // four moves: at once
    EXPECT_FALSE(vm.pendingDeletion());
    EXPECT_EQ(doc->mainLine().size(), 1u);
    // The entry stays though the move after e4 is gone, so code that reads this map must cope with
    // ids that no longer resolve.
    EXPECT_TRUE(vm.preferredChildID().contains(first->id())); // never pruned
    vm.goToStart();
    vm.goForward();
    EXPECT_EQ(doc->currentNode(), first);

    vm.goToStart();
    vm.requestDeleteMove(); // at the root: nothing
    EXPECT_FALSE(vm.pendingDeletion());
}

TEST_F(Navigation, VariationDeletion) {
    Fork f;
    GameViewModel vm(*f.doc);
    vm.goToNode(f.d4);
    play(*f.doc, {"d5", "c4", "e6", "Nc3"});
    vm.goToNode(f.doc->currentNode());
    vm.requestDeleteVariation();
    ASSERT_TRUE(vm.pendingDeletion());
    // Asked from Nc3, yet the target is d4, where the variation leaves the main line: d4 plus four
    // moves makes 5.
    EXPECT_EQ(vm.pendingDeletion()->node, f.d4);
    EXPECT_EQ(vm.pendingDeletion()->count, 5);
    vm.confirmPendingDeletion();
    EXPECT_FALSE(vm.pendingDeletion());
    EXPECT_EQ(f.doc->root()->children().size(), 2u);
    vm.goToNode(f.e4);
    vm.requestDeleteVariation(); // main line: nothing
    EXPECT_EQ(f.doc->root()->children().size(), 2u);
}

TEST_F(Navigation, GhostCursorOnNavigationAndMoves) {
    Fork f;
    GameViewModel vm(*f.doc);
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());
    vm.goToNode(f.e4);
    EXPECT_EQ(vm.ghostLineIndex(), -1);
    vm.exitGhostMode();
    EXPECT_FALSE(vm.ghostMode());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    vm.goToNode(f.d4); // outside ghost mode the cursor stays
    EXPECT_EQ(vm.ghostLineIndex(), 0);

    vm.setGhostZone(QString("tree"));
    EXPECT_EQ(vm.ghostPreferredZone(), "tree");
    // While this flag is set, a zone change moves the current zone only and leaves the preferred
    // one at "tree".
    vm.traverseeDeZoneAbsente = true;
    vm.setGhostZone(QString("engine"));
    vm.traverseeDeZoneAbsente = false;
    EXPECT_EQ(vm.ghostZone(), "engine");
    EXPECT_EQ(vm.ghostPreferredZone(), "tree");
}

TEST(GhostSource, EqualityHashAndZoneKeys) {
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2a3b-0000-4000-8000-00000000abcd}"));
    const QUrl url = QUrl::fromLocalFile("/tmp/études/a.pgn");
    QSet<GhostSource> set{GhostSource::study(url),
                          GhostSource::study(QUrl::fromLocalFile("/tmp/études/a.pgn")),
                          GhostSource::folder(id), GhostSource::collection(id)};
    // The two study sources hold equal URLs and collapse into one; folder and collection share an
    // id but differ by kind, so 3 remain.
    EXPECT_EQ(set.size(), 3);
    EXPECT_NE(GhostSource::folder(id), GhostSource::collection(id));
    EXPECT_EQ(GhostSource::study(url).zoneKey(), "study:/tmp/études/a.pgn");
    EXPECT_EQ(GhostSource::folder(id).zoneKey(), "folder:6F1C2A3B-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(GhostSource::collection(id).zoneKey(), "collection:6F1C2A3B-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(GhostSource::review().zoneKey(), "review");
    EXPECT_EQ(GhostSource::tree().zoneKey(), "tree");
    EXPECT_EQ(GhostSource::book().zoneKey(), "book");
}

} // namespace
} // namespace corvane
