/*
 * Checks every kind of edit on a game document: adding, deleting and promoting moves, comments,
 * names, glyphs and drawings, and the temporary preview branch. Edits go through the document,
 * which changes the tree, picks the current node, bumps its version counters and pushes an undo
 * step if something really changed. Preview moves and edits made while importing leave no step and
 * do not dirty the document. Nodes are shared pointers, so a test can hold one that has left the
 * tree and see the very same node return on undo or redo.
 */
#include "core/model/GameDocument.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace corvane {
namespace {

using chess::Move;
using test::addLine;

std::unique_ptr<GameDocument> standardDocument() {
    return std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
}

// Builds a move from squares alone, with no check of legality and no promotion piece, so tests can
// hand the document moves it must refuse.
Move uci(const char* text) {
    const QString t = QString::fromLatin1(text);
    return Move(ChessUtilities::squareIndex(QStringView(t).mid(0, 2)),
                ChessUtilities::squareIndex(QStringView(t).mid(2, 2)));
}

chess::Square sq(const char* name) {
    return ChessUtilities::squareIndex(QString::fromLatin1(name));
}

// Returns a copy, so a comparison sees the children as they are at that moment.
std::vector<MoveNode::Ptr> childrenOf(const MoveNode::Ptr& node) {
    return node->children();
}

TEST(GameDocumentEdits, PlayingAMoveTwiceGivesOneChildAndUndoRedoKeepItsPlace) {
    auto doc = standardDocument();
    const auto root = doc->root();
    const auto e4 = doc->addMove(uci("e2e4"), root);
    EXPECT_EQ(doc->currentNode(), e4);
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(doc->undoManager().undoActionName(), "l'ajout du coup");
    EXPECT_EQ(e4->ply(), 1);

    // The same move again selects the child: no node, no step, no structural change.
    doc->goToStart();
    // The counters are read after the jump to the start, so only the repeated move can account for
    // the difference.
    const qint64 tree = doc->treeVersion();
    const qint64 structure = doc->structureVersion();
    EXPECT_EQ(doc->addMove(uci("e2e4"), root), e4);
    EXPECT_EQ(root->children().size(), 1u);
    EXPECT_EQ(doc->undoManager().undoCount(), 1);
    // Selecting a node counts as a tree change but not as a structural one, which lets code that
    // depends on the structure ignore navigation.
    EXPECT_EQ(doc->treeVersion(), tree + 1);
    EXPECT_EQ(doc->structureVersion(), structure);
    EXPECT_EQ(doc->currentNode(), e4);

    // From a node with children a new move becomes the last one.
    const auto d4 = doc->addMove(uci("d2d4"), root);
    EXPECT_EQ(childrenOf(root), (std::vector{e4, d4}));
    EXPECT_EQ(doc->undoManager().undoCount(), 2);

    // Undo removes the node and brings back the node that was current.
    doc->undoManager().undo();
    EXPECT_EQ(childrenOf(root), (std::vector{e4}));
    // The node current before d4 was e4, not d4's parent, so the step has to remember it.
    EXPECT_EQ(doc->currentNode(), e4);
    // The removed node lives on through the shared pointers held by the test and loses only its
    // link to the parent.
    EXPECT_FALSE(d4->parent());
    EXPECT_EQ(doc->undoManager().redoActionName(), "l'ajout du coup");

    // A preview child appended meanwhile: redo still puts the move back at its index.
    doc->addEphemeralLine({"c4"}, root);
    // Before this call the children are e4 and the preview c4. Putting d4 back at index 1 gives
    // e4, d4, c4, whereas appending would change the order of the moves.
    doc->undoManager().redo();
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children()[1], d4);
    EXPECT_EQ(d4->parent(), root);
    EXPECT_EQ(doc->currentNode(), d4);

    // Any number of rounds.
    doc->undoManager().undo();
    doc->undoManager().redo();
    EXPECT_EQ(root->children()[1], d4);
}

TEST(GameDocumentEdits, PromotionPiecesAndRefusedMoves) {
    GameDocument doc(test::positionFromFen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"), GameTags());
    const auto root = doc.root();
    // The promotion piece is part of what makes a move the same, so one pair of squares can have
    // several children, and repeating the queen finds the first.
    const auto queen = doc.addMove(Move(sq("e7"), sq("e8"), chess::PieceKind::queen), root);
    const auto knight = doc.addMove(Move(sq("e7"), sq("e8"), chess::PieceKind::knight), root);
    EXPECT_NE(queen, knight);
    EXPECT_EQ(root->children().size(), 2u);
    EXPECT_EQ(doc.addMove(Move(sq("e7"), sq("e8"), chess::PieceKind::queen), root), queen);

    // Neither an illegal move nor a pawn on the last rank without its piece makes a node.
    const qint64 tree = doc.treeVersion();
    // A refused single move returns the node it started from, so a caller must compare the result
    // with that node to notice. addMoves returns null instead.
    EXPECT_EQ(doc.addMove(uci("e7e6"), root), root);
    EXPECT_EQ(doc.addMove(uci("e7e8"), root), root);
    EXPECT_EQ(root->children().size(), 2u);
    EXPECT_EQ(doc.treeVersion(), tree);

    // In SAN the piece is required too.
    EXPECT_EQ(doc.addMoves({"e8"}, root), nullptr);
    EXPECT_EQ(doc.addMoves({"e8=R"}, root)->move()->promotion, chess::PieceKind::rook);
    // The piece is read without the equals sign too.
    EXPECT_EQ(doc.addMoves({"e8N"}, root)->move()->promotion, chess::PieceKind::knight);
}

TEST(GameDocumentEdits, AddMovesIsOneStepUpToTheFirstBadMove) {
    auto doc = standardDocument();
    const auto root = doc->root();
    // Play stops at the unreadable Zz9, so Nf3 is not tried, but the two good moves before it stay
    // and are returned through their last node.
    const auto last = doc->addMoves({"e4", "e5", "Zz9", "Nf3"}, root);
    ASSERT_TRUE(last);
    EXPECT_EQ(doc->mainLine().size(), 2u);
    EXPECT_EQ(doc->currentNode(), last);
    EXPECT_EQ(last->move(), uci("e7e5"));
    // Both moves share one step, so a single undo takes the whole line away.
    EXPECT_EQ(doc->undoManager().undoCount(), 1);
    EXPECT_EQ(doc->undoManager().undoActionName(), "l'ajout de la variante");

    doc->undoManager().undo();
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(doc->currentNode(), root);
    doc->undoManager().redo();
    EXPECT_EQ(doc->mainLine().size(), 2u);
    EXPECT_EQ(doc->currentNode(), last);

    // Existing moves are followed; only the new ones make the step.
    const auto nf3 = doc->addMoves({"e4", "e5", "Nf3"}, root);
    EXPECT_EQ(nf3->parent(), last);
    EXPECT_EQ(doc->undoManager().undoCount(), 2);
    // The step holds only Nf3, so undoing it must leave e4 and e5, which were there before.
    doc->undoManager().undo();
    EXPECT_TRUE(last->children().empty());

    // Nothing played: no result, no step, the current node stays.
    doc->goTo(last);
    const qint64 tree = doc->treeVersion();
    // No king move to e3 exists from the start. The null result tells the caller that nothing was
    // played, and an empty list is treated alike.
    EXPECT_EQ(doc->addMoves({"Ke3"}, root), nullptr);
    EXPECT_EQ(doc->addMoves({}, root), nullptr);
    EXPECT_EQ(doc->currentNode(), last);
    EXPECT_EQ(doc->treeVersion(), tree);
    EXPECT_EQ(doc->undoManager().undoCount(), 1);

    // SAN reads as the PGN reader reads it: long forms, suffixes and zeros too.
    const MoveNode::Ptr nc6 = doc->addMoves({"e2e4", "Nc6!"}, root);
    ASSERT_TRUE(nc6);
    // Indices 57 and 42 are b8 and c6: 1 + 56 and 2 + 40.
    EXPECT_EQ(*nc6->move(), chess::Move(57, 42));
    EXPECT_EQ(nc6->parent()->move(), chess::Move(12, 28));
}

TEST(GameDocumentEdits, DeleteMoveAndVariation) {
    auto doc = standardDocument();
    const auto root = doc->root();
    // addLine works on the nodes directly and not through the document, so building the tree
    // leaves no undo steps. It returns the last node of the line.
    const auto e4 = addLine(root, {"e2e4"});
    const auto deep = addLine(e4, {"e7e5", "g1f3", "b8c6"});
    const auto sicilian = addLine(e4, {"c7c5"});
    const auto third = addLine(sicilian, {"g1f3", "d7d6"});
    doc->goTo(deep);

    // Deleting three moves above the current node makes the parent current.
    const auto e5 = e4->children()[0];
    doc->deleteMove(e5);
    EXPECT_EQ(doc->currentNode(), e4);
    EXPECT_EQ(childrenOf(e4), (std::vector{sicilian}));
    EXPECT_EQ(doc->undoManager().undoActionName(), "la suppression du coup");
    doc->undoManager().undo();
    // Undo puts e5 back in first place, not at the end. Order matters here, since the first child
    // carries the main line.
    EXPECT_EQ(childrenOf(e4), (std::vector{e5, sicilian}));
    // The current node had been moved up to e4 by the deletion, and undo returns it to the deep
    // node inside the restored part.
    EXPECT_EQ(doc->currentNode(), deep);
    doc->undoManager().redo();
    EXPECT_EQ(childrenOf(e4), (std::vector{sicilian}));
    doc->undoManager().undo();

    // A root or a detached node: nothing.
    const qint64 tree = doc->treeVersion();
    doc->deleteMove(root);
    doc->deleteMove(e5);
    doc->deleteMove(e5);
    doc->undoManager().undo();
    // Of the four calls only the first deletion of e5 and the undo count, giving tree + 2; the
    // root and the detached node are left alone.
    EXPECT_EQ(doc->treeVersion(), tree + 2);
    EXPECT_EQ(e5->parent(), e4);

    // A variation goes from its first move; on the main line nothing happens.
    doc->deleteVariation(deep);
    EXPECT_EQ(doc->treeVersion(), tree + 2);
    // The argument lies two moves inside the Sicilian, yet the cut is made at c5, where the line
    // leaves the main line.
    doc->deleteVariation(third);
    EXPECT_EQ(childrenOf(e4), (std::vector{e5}));
    EXPECT_EQ(doc->undoManager().undoActionName(), "la suppression de la variante");
    doc->undoManager().undo();
    EXPECT_EQ(childrenOf(e4), (std::vector{e5, sicilian}));
}

TEST(GameDocumentEdits, Promotions) {
    auto doc = standardDocument();
    const auto root = doc->root();
    const auto e4 = addLine(root, {"e2e4"});
    const auto d4 = addLine(root, {"d2d4"});
    const auto c4 = addLine(root, {"c2c4"});
    const auto c5 = addLine(c4, {"c7c5"});
    const auto e5 = addLine(c4, {"e7e5"});
    const auto e6 = addLine(c4, {"e7e6"});
    // This line hangs below two children that are not first, c4 under the root and e6 under c4,
    // which gives it the depth of 2 checked below.
    const auto deep = addLine(e6, {"g1f3"});

    const qint64 tree = doc->treeVersion();
    // The first child cannot rise further, so the call changes no version.
    doc->promoteVariation(e4);
    EXPECT_EQ(doc->treeVersion(), tree);
    doc->promoteVariation(c4);
    // Promotion moves a variation up by one place, from third to second, not straight to the
    // front.
    EXPECT_EQ(childrenOf(root), (std::vector{e4, c4, d4}));
    EXPECT_EQ(doc->undoManager().undoActionName(), "la promotion de la variante");
    doc->undoManager().undo();
    EXPECT_EQ(childrenOf(root), (std::vector{e4, d4, c4}));
    doc->undoManager().redo();
    EXPECT_EQ(childrenOf(root), (std::vector{e4, c4, d4}));
    doc->undoManager().undo();

    // Two variations deep to the main line; the siblings passed keep their order.
    EXPECT_EQ(deep->variationDepth(), 2);
    doc->promoteToMainLine(deep);
    EXPECT_TRUE(deep->isOnMainLine());
    EXPECT_EQ(childrenOf(root), (std::vector{c4, e4, d4}));
    EXPECT_EQ(childrenOf(c4), (std::vector{e6, c5, e5}));
    // Two lists were reordered under one step. The earlier promotion had been undone, and the new
    // edit replaced it on the redo side.
    EXPECT_EQ(doc->undoManager().undoCount(), 1);
    EXPECT_EQ(doc->undoManager().undoActionName(), "la promotion en ligne principale");
    doc->undoManager().undo();
    EXPECT_EQ(childrenOf(root), (std::vector{e4, d4, c4}));
    EXPECT_EQ(childrenOf(c4), (std::vector{c5, e5, e6}));
    doc->undoManager().redo();
    EXPECT_TRUE(deep->isOnMainLine());

    const int steps = doc->undoManager().undoCount();
    // The line is already the main line, and the root has no place among siblings, so neither call
    // adds a step.
    doc->promoteToMainLine(deep);
    doc->promoteToMainLine(root);
    EXPECT_EQ(doc->undoManager().undoCount(), steps);
}

TEST(GameDocumentEdits, CommentsNamesAndGlyphs) {
    auto doc = standardDocument();
    const auto e4 = addLine(doc->root(), {"e2e4"});
    auto& undo = doc->undoManager();

    doc->setComment("  Ouverture du roi \n", e4);
    // The text is kept exactly as given, with its spaces and line break; trimming only decides
    // whether it counts as blank.
    EXPECT_EQ(e4->comment(), "  Ouverture du roi \n");
    EXPECT_EQ(undo.undoActionName(), "la modification du commentaire");
    const qint64 structure = doc->structureVersion();
    const qint64 tree = doc->treeVersion();
    doc->setComment("  Ouverture du roi \n", e4);
    // Setting the same text again must not add a step, or the user would have to undo something
    // invisible.
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(doc->treeVersion(), tree);
    doc->setComment(" \t\n", e4);
    // A blank text removes the comment and is named as a removal in the undo menu, just as an
    // empty branch name is below.
    EXPECT_FALSE(e4->comment());
    EXPECT_EQ(undo.undoActionName(), "la suppression du commentaire");
    // Comments do not touch the shape of the tree, so the structure version stays put.
    EXPECT_EQ(doc->structureVersion(), structure);
    doc->setComment(std::nullopt, e4);
    // Clearing a comment that is already gone adds no step, so the count stays at the two real
    // changes.
    EXPECT_EQ(undo.undoCount(), 2);
    undo.undo();
    EXPECT_EQ(e4->comment(), "  Ouverture du roi \n");
    undo.redo();
    EXPECT_FALSE(e4->comment());

    doc->setBranchName("Attaque", e4);
    EXPECT_EQ(e4->name(), "Attaque");
    EXPECT_EQ(undo.undoActionName(), "le renommage de la branche");
    doc->setBranchName("", e4);
    EXPECT_EQ(undo.undoActionName(), "la suppression du nom de branche");
    undo.undo();
    EXPECT_EQ(e4->name(), "Attaque");

    doc->setNAG(NAG::good, e4);
    EXPECT_EQ(undo.undoActionName(), "l'évaluation du coup");
    // This repeat makes no step. That is why two undos are enough further down to clear the glyph
    // and bring the rename back to the top.
    doc->setNAG(NAG::good, e4);
    doc->setNAG(std::nullopt, e4);
    EXPECT_EQ(undo.undoActionName(), "la suppression de l'évaluation");
    undo.undo();
    EXPECT_EQ(e4->nag(), NAG::good);
    undo.undo();
    EXPECT_FALSE(e4->nag());
    EXPECT_EQ(undo.undoActionName(), "le renommage de la branche");
}

TEST(GameDocumentEdits, ArrowsAndSquares) {
    auto doc = standardDocument();
    const auto e4 = addLine(doc->root(), {"e2e4"});
    auto& undo = doc->undoManager();

    doc->toggleArrow(sq("g1"), sq("f3"), AnnotationColor::green, e4);
    doc->toggleArrow(sq("d2"), sq("d4"), AnnotationColor::green, e4);
    // The same squares in the same colour take the arrow away again, leaving only d2 to d4.
    doc->toggleArrow(sq("g1"), sq("f3"), AnnotationColor::green, e4);
    ASSERT_EQ(e4->arrows().size(), 1u);
    EXPECT_EQ(e4->arrows()[0].from(), sq("d2"));
    EXPECT_EQ(undo.undoActionName(), "le dessin de flèche");

    const QUuid id = e4->arrows()[0].id();
    doc->toggleArrow(sq("d2"), sq("d4"), AnnotationColor::red, e4);
    ASSERT_EQ(e4->arrows().size(), 1u);
    // Another colour repaints the arrow in place. Keeping the id means anything that refers to the
    // arrow still finds it, where remove and add would give a new one.
    EXPECT_EQ(e4->arrows()[0].id(), id);
    EXPECT_EQ(e4->arrows()[0].color(), AnnotationColor::red);
    undo.undo();
    EXPECT_EQ(e4->arrows()[0].color(), AnnotationColor::green);
    undo.redo();
    EXPECT_EQ(e4->arrows()[0].color(), AnnotationColor::red);

    doc->toggleSquare(sq("e4"), AnnotationColor::yellow, e4);
    doc->toggleSquare(sq("d5"), AnnotationColor::blue, e4);
    doc->toggleSquare(sq("e4"), AnnotationColor::yellow, e4);
    ASSERT_EQ(e4->circles().size(), 1u);
    EXPECT_EQ(e4->circles()[0].square(), sq("d5"));
    EXPECT_EQ(undo.undoActionName(), "le coloriage de case");

    // Arrows and squares go in one step, so one undo restores both, including the arrow's id.
    doc->clearAnnotations(e4);
    EXPECT_TRUE(e4->arrows().empty());
    EXPECT_TRUE(e4->circles().empty());
    EXPECT_EQ(undo.undoActionName(), "l'effacement des annotations");
    const int steps = undo.undoCount();
    doc->clearAnnotations(e4);
    EXPECT_EQ(undo.undoCount(), steps);
    undo.undo();
    EXPECT_EQ(e4->arrows().size(), 1u);
    EXPECT_EQ(e4->circles().size(), 1u);
    EXPECT_EQ(e4->arrows()[0].id(), id);
}

TEST(GameDocumentEdits, UndoKeepsAtMostOneHundredSteps) {
    auto doc = standardDocument();
    const auto e4 = addLine(doc->root(), {"e2e4"});
    // Each number differs from the one before, so every pass makes a step: 101 steps for a limit
    // of 100.
    for (int i = 1; i <= 101; ++i)
        doc->setComment(QString::number(i), e4);
    EXPECT_EQ(doc->undoManager().undoCount(), 100);
    while (doc->undoManager().canUndo())
        doc->undoManager().undo();
    // The oldest step, from no comment to 1, was dropped. Undoing the other hundred therefore ends
    // at 1 and not at an empty comment.
    EXPECT_EQ(e4->comment(), "1");
}

TEST(GameDocumentEdits, UndoAndRedoDirtyTheDocumentAgain) {
    auto doc = standardDocument();
    const auto e4 = doc->addMove(uci("e2e4"), doc->root());
    doc->markClean();
    const qint64 structure = doc->structureVersion();
    doc->undoManager().undo();
    // The saved state contains the move, so taking it back is a change against the saved game even
    // though nothing new was written.
    EXPECT_TRUE(doc->isDirty());
    EXPECT_GT(doc->structureVersion(), structure);
    doc->markClean();
    doc->undoManager().redo();
    // This time the saved state is the one without the move, so the redo departs from it.
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(doc->currentNode(), e4);
}

TEST(GameDocumentEdits, UndoingBackToTheSavedStateLeavesNothingToSave) {
    auto doc = standardDocument();
    // The spy has to be attached before the first edit to catch the change to dirty.
    QSignalSpy dirty(doc.get(), &GameDocument::dirtyChanged);
    const auto e4 = doc->addMove(uci("e2e4"), doc->root());
    doc->setComment(QStringLiteral("bien"), e4);
    EXPECT_TRUE(doc->isDirty());
    doc->undoManager().undo();
    EXPECT_TRUE(doc->isDirty());
    doc->undoManager().undo();
    EXPECT_FALSE(doc->isDirty()) << "every edit undone";
    // One signal when the first edit dirties the document and one when the last undo cleans it.
    // The comment and its undo change nothing about the state, so they stay silent.
    EXPECT_EQ(dirty.count(), 2);
    doc->undoManager().redo();
    EXPECT_TRUE(doc->isDirty());

    // Saved with the move: undoing it dirties, redoing it is clean again.
    doc->markClean();
    doc->undoManager().undo();
    EXPECT_TRUE(doc->isDirty());
    doc->undoManager().redo();
    EXPECT_FALSE(doc->isDirty());

    // A change without an undo step stays unsaved whatever is undone or redone.
    doc->mutateTags([](GameTags& tags) { tags.white = QStringLiteral("Carlsen"); });
    doc->markChanged(true, false);
    doc->undoManager().undo();
    doc->undoManager().redo();
    EXPECT_TRUE(doc->isDirty());
}

TEST(GameDocumentEdits, ImportingRegistersNoUndoAndStaysClean) {
    const std::vector<std::pair<const char*, std::function<void(GameDocument&, const MoveNode::Ptr&)>>>
        edits = {
            {"addMove", [](GameDocument& d, const MoveNode::Ptr&) { d.addMove(uci("d2d4"), d.root()); }},
            {"addMoves",
             [](GameDocument& d, const MoveNode::Ptr& n) {
                 d.addMoves({"e5", "Nf3"}, n);
             }},
            {"deleteMove", [](GameDocument& d, const MoveNode::Ptr& n) { d.deleteMove(n); }},
            {"promoteToMainLine",
             [](GameDocument& d, const MoveNode::Ptr&) {
                 // The added d4 comes second after e4, so the promotion has something to reorder;
                 // on a first child it would do nothing and the version check would prove nothing.
                 d.addMove(uci("d2d4"), d.root());
                 d.promoteToMainLine(d.root()->children().back());
             }},
            {"setComment", [](GameDocument& d, const MoveNode::Ptr& n) { d.setComment("Bien", n); }},
            {"toggleArrow",
             [](GameDocument& d, const MoveNode::Ptr& n) {
                 d.toggleArrow(sq("e2"), sq("e4"), AnnotationColor::red, n);
             }},
            {"setNAG", [](GameDocument& d, const MoveNode::Ptr& n) { d.setNAG(NAG::blunder, n); }},
            {"keepEphemeral",
             [](GameDocument& d, const MoveNode::Ptr& n) {
                 // Keeping needs a pending preview, so the edit makes one first.
                 d.addEphemeralLine({"c5"}, n);
                 d.keepEphemeral();
             }},
        };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Every edit gets its own document, so a dirty flag or step from one case cannot show up
        // in another.
        auto doc = standardDocument();
        const auto e4 = addLine(doc->root(), {"e2e4"});
        doc->setImporting(true);
        const qint64 tree = doc->treeVersion();
        edit(*doc, e4);
        // Shows that the edit really took place; otherwise a call that did nothing would pass the
        // two checks after it.
        EXPECT_GT(doc->treeVersion(), tree);
        EXPECT_FALSE(doc->isDirty());
        EXPECT_FALSE(doc->undoManager().canUndo());
    }
}

// Four-field FEN after 1.e4 is also reached after 1.Nf3 Nf6 2.Ng1 Ng8 3.e4.
TEST(GameDocumentEdits, PreviewBranch) {
    auto doc = standardDocument();
    const auto root = doc->root();
    const auto e4 = addLine(root, {"e2e4"});
    const auto e5 = addLine(e4, {"e7e5"});
    // The nodes above were added behind the document's back, so it is told of a structural change
    // before the index is counted. The first argument stays false to keep the document clean.
    doc->markChanged(false, true);
    const qint64 indexSize = static_cast<qint64>(doc->positionIndex().size());

    // Along moves that all exist: nothing created, the last one current.
    EXPECT_EQ(doc->addEphemeralLine({"e4", "e5"}, root), nullptr);
    EXPECT_FALSE(doc->ephemeralRootNode());
    EXPECT_EQ(doc->currentNode(), e5);

    // Two existing moves then a new one: the third is the branch and the current node.
    const qint64 tree = doc->treeVersion();
    const auto nf3 = doc->addEphemeralLine({"e4", "e5", "Nf3", "Nc6", "Zz9", "Bb5"}, root);
    ASSERT_TRUE(nf3);
    EXPECT_TRUE(nf3->isEphemeral());
    EXPECT_EQ(nf3->parent(), e5);
    EXPECT_EQ(doc->ephemeralRootNode(), nf3);
    // The branch's first move becomes current, not its last, so the user steps through the preview
    // from where it begins.
    EXPECT_EQ(doc->currentNode(), nf3);
    ASSERT_EQ(nf3->children().size(), 1u);
    const auto nc6 = nf3->children()[0];
    EXPECT_TRUE(nc6->isEphemeral());
    // Zz9 ends the line, so the playable-looking Bb5 after it is not added.
    EXPECT_TRUE(nc6->children().empty());
    EXPECT_FALSE(doc->isDirty());
    EXPECT_FALSE(doc->undoManager().canUndo());
    EXPECT_GT(doc->treeVersion(), tree);
    // The index took the new nodes in.
    EXPECT_EQ(static_cast<qint64>(doc->positionIndex().size()), indexSize + 2);
    EXPECT_EQ(doc->positionIndex().at(positionIndexKey(nc6->position())), nc6);

    // A move played inside the branch is a preview move too; playing a
    // preview move selects it; neither is an undo step.
    const auto bb5 = doc->addMove(uci("f1b5"), nc6);
    EXPECT_TRUE(bb5->isEphemeral());
    // Playing the move by hand does not turn the preview into a real move; only keepEphemeral does
    // that, further down.
    EXPECT_EQ(doc->addMove(uci("g1f3"), e5), nf3);
    EXPECT_TRUE(nf3->isEphemeral());
    EXPECT_FALSE(doc->undoManager().canUndo());
    EXPECT_FALSE(doc->isDirty());

    // A new line only follows ordinary moves: the old branch goes, another comes.
    const auto again = doc->addEphemeralLine({"e4", "e5", "Nf3"}, root);
    // The old branch was dropped before the line was followed, so the same Nf3 gets a new node.
    // References to an earlier preview node must not be reused.
    EXPECT_NE(again, nf3);
    EXPECT_FALSE(nf3->parent());
    EXPECT_EQ(e5->children().size(), 1u);

    // Discarding while inside the branch goes back to where it hung.
    doc->discardEphemeral();
    EXPECT_EQ(doc->currentNode(), e5);
    EXPECT_TRUE(e5->children().empty());
    EXPECT_FALSE(doc->ephemeralRootNode());
    // The entry has to go with the branch, or a lookup would lead to a node outside the tree.
    EXPECT_EQ(doc->positionIndex().count(positionIndexKey(again->position())), 0u);
    const qint64 afterDiscard = doc->treeVersion();
    doc->discardEphemeral();
    // With nothing pending a discard leaves the version alone, so it may be called without asking
    // first.
    EXPECT_EQ(doc->treeVersion(), afterDiscard);

    // Kept: ordinary moves, a dirty document, an undo that deletes the line.
    const auto kept = doc->addEphemeralLine({"Nf3", "Nc6"}, e5);
    doc->keepEphemeral();
    // Keeping clears the mark on the same nodes down the whole line and makes no copies, so
    // pointers taken before stay valid.
    EXPECT_FALSE(kept->isEphemeral());
    EXPECT_FALSE(kept->children()[0]->isEphemeral());
    EXPECT_FALSE(doc->ephemeralRootNode());
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(doc->undoManager().undoActionName(), "l'ajout de la variante");
    doc->undoManager().undo();
    EXPECT_TRUE(e5->children().empty());
    EXPECT_EQ(doc->currentNode(), e5);
    // Redo brings back the same node as an ordinary move; the preview mark must not return with
    // it.
    doc->undoManager().redo();
    EXPECT_EQ(childrenOf(e5), (std::vector{kept}));
    EXPECT_FALSE(kept->isEphemeral());
}

TEST(GameDocumentEdits, AddMovesAndThePendingBranch) {
    auto doc = standardDocument();
    const auto root = doc->root();
    const auto e4 = addLine(root, {"e2e4"});

    // Started inside the branch, the line extends it.
    const auto c5 = doc->addEphemeralLine({"c5"}, e4);
    const auto nf3 = doc->addMoves({"Nf3"}, c5);
    // The mark is inherited from the node the line starts at, so the pending branch keeps its root
    // and still leaves no undo step.
    EXPECT_TRUE(nf3->isEphemeral());
    EXPECT_EQ(doc->ephemeralRootNode(), c5);
    EXPECT_FALSE(doc->undoManager().canUndo());

    // Started outside, the branch is discarded first.
    doc->addMoves({"e5"}, e4);
    EXPECT_FALSE(doc->ephemeralRootNode());
    // The preview c5 is gone before e5 is added. With c5 left in place there would be two
    // children, and e5 would not be first.
    ASSERT_EQ(e4->children().size(), 1u);
    EXPECT_FALSE(e4->children()[0]->isEphemeral());
    EXPECT_EQ(doc->undoManager().undoCount(), 1);
}

TEST(GameDocumentEdits, IndexEntryOfADiscardedBranchStaysAbsentUntilARebuild) {
    auto doc = standardDocument();
    const auto root = doc->root();
    // Two knight trips lead back to the starting setup, so the last e4 reaches the same placement,
    // side to move, castling rights and en passant field as an immediate e4. The move counters
    // differ but are not part of the key.
    const auto late = addLine(root, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4"});
    const auto early = doc->addEphemeralLine({"e4"}, root);
    const QString key = positionIndexKey(early->position());
    ASSERT_EQ(key, positionIndexKey(late->position()));
    // One key holds one node, and here the preview has taken it, although the older node stands on
    // the same position.
    EXPECT_EQ(doc->positionIndex().at(key), early);

    doc->discardEphemeral();
    // Removing the preview's entry does not bring the other node back, so a missing key does not
    // prove that the position is absent from the tree. The structural change below triggers the
    // rebuild that finds it.
    EXPECT_EQ(doc->positionIndex().count(key), 0u);
    doc->markChanged(false, true);
    EXPECT_EQ(doc->positionIndex().at(key), late);
}

TEST(GameDocumentEdits, UndoNeverLeavesTheCurrentNodeOrAPreviewOutsideTheTree) {
    auto doc = standardDocument();
    const auto root = doc->root();

    // The node to go back to left the tree with a discarded preview branch.
    const auto preview = doc->addEphemeralLine({"c4"}, root);
    ASSERT_EQ(doc->currentNode(), preview);
    // The step for d4 is recorded with a current node that will be gone by the time it is undone.
    doc->addMove(uci("d2d4"), root);
    doc->discardEphemeral();
    doc->undoManager().undo();
    // The remembered node no longer belongs to the tree, so undo must settle for the parent of the
    // removed move.
    EXPECT_EQ(doc->currentNode(), root);

    // A move taken back with a preview branch below it takes the branch along
    // for good: redo brings the move back without it.
    const auto e4 = doc->addMoves({"e4"}, root);
    doc->addEphemeralLine({"e5", "Nf3"}, e4);
    // The undone step knows only e4. The preview below it was never a step of its own, so it has
    // to be discarded along with the move.
    doc->undoManager().undo();
    EXPECT_FALSE(doc->ephemeralRootNode());
    EXPECT_TRUE(doc->contains(*doc->currentNode()));
    doc->undoManager().redo();
    EXPECT_TRUE(e4->children().empty());

    // The same for a deletion.
    doc->addEphemeralLine({"e5"}, e4);
    doc->deleteMove(e4);
    EXPECT_FALSE(doc->ephemeralRootNode());
    EXPECT_EQ(doc->currentNode(), root);
    doc->undoManager().undo();
    EXPECT_TRUE(e4->children().empty());
    // The preview reply was current before the deletion. It does not come back, so undo selects
    // e4, the move it hung from.
    EXPECT_EQ(doc->currentNode(), e4);
}

} // namespace
} // namespace corvane
