/*
 * Checks the nodes of the move tree: their place in main line and variations, the data they carry,
 * and how their memory is managed. Handles share ownership of nodes, and a parent's list of
 * children keeps a subtree alive, while a child does not keep its parent. Many answers, such as
 * depth, ply and SAN, depend on the link to the parent, so they change when a node is detached.
 * The last tests release very long lines and build and free lines on several threads.
 */
#include "core/model/MoveNode.h"

#include "TreeBuilding.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using test::addChild;
using test::addLine;

// The root counts as being on the main line, has no variation start, and includes itself in its
// subtree size.
TEST(MoveNode, Root) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    EXPECT_TRUE(root->isRoot());
    EXPECT_TRUE(root->isOnMainLine());
    EXPECT_EQ(root->variationStart(), nullptr);
    EXPECT_EQ(root->variationDepth(), 0);
    EXPECT_EQ(root->moveNumber(), 1);
    EXPECT_EQ(root->ply(), 0);
    EXPECT_TRUE(root->flags().isEmpty());
    EXPECT_EQ(root->subtreeSize(), 1);
}

// Depth counts the steps on the path from the root that do not take the first child. c5 is one
// such step and nc3 a second, so d6 has depth 2. nf3 is the first child of c5 and stays in the
// variation that c5 starts.
TEST(MoveNode, VariationsAndDepth) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    auto e4 = addChild(root, "e2e4");
    auto e5 = addChild(e4, "e7e5");
    auto c5 = addChild(e4, "c7c5"); // second child of a main-line node
    auto nf3 = addChild(c5, "g1f3");
    auto nc3 = addChild(c5, "b1c3"); // variation inside a variation
    auto d6 = addChild(nc3, "d7d6");

    EXPECT_TRUE(e5->isOnMainLine());
    EXPECT_EQ(e5->variationDepth(), 0);
    EXPECT_FALSE(c5->isOnMainLine());
    EXPECT_EQ(c5->variationStart(), c5);
    EXPECT_EQ(c5->variationDepth(), 1);
    EXPECT_EQ(nf3->variationStart(), c5);
    EXPECT_EQ(nf3->variationDepth(), 1);
    EXPECT_EQ(nc3->variationDepth(), 2);
    EXPECT_EQ(d6->variationStart(), nc3);
    EXPECT_EQ(d6->variationDepth(), 2);
    EXPECT_EQ(d6->ply(), 4);
    EXPECT_EQ(root->subtreeSize(), 7);
    // Counts the node itself and its branches: c5, nf3, nc3 and d6.
    EXPECT_EQ(c5->subtreeSize(), 4);
}

TEST(MoveNode, MoveNumbersComeFromThePosition) {
    // Black to move at full-move 12.
    auto root = MoveNode::makeRoot(test::positionFromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 12"));
    EXPECT_EQ(root->moveNumber(), 12);
    auto first = addChild(root, "e8d8");
    auto second = addChild(first, "e2e4");
    // After Black's move the position already counts 13, so the number of a Black move is one less
    // than its position's counter. White's move leaves the counter as it is.
    EXPECT_EQ(first->moveNumber(), 12);
    EXPECT_EQ(second->moveNumber(), 13);

    // White to move with a counter of 1 after a move never gives 0.
    auto odd = MoveNode::makeRoot(test::positionFromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"));
    EXPECT_EQ(addChild(odd, "e8d8")->moveNumber(), 1);
}

TEST(MoveNode, IdentityIsTheId) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    auto a = addChild(root, "e2e4");
    // Same move, position and parent as a, yet a different node: a null id passed to the factory
    // is replaced by a new one, and equality looks at the id alone. Changing the comment or glyph
    // therefore does not affect it.
    auto b = MoveNode::makeChild(QUuid(), *a->move(), a->position(), root);
    EXPECT_NE(*a, *b);
    a->setComment(QStringLiteral("changed"));
    a->setNag(NAG::good);
    EXPECT_EQ(*a, *a);
    EXPECT_EQ(b->ply(), 1);
    // The link to the parent is set even though the parent does not list the node, so its ply can
    // be computed.
    EXPECT_EQ(b->parent(), root);
    EXPECT_EQ(root->children().size(), 1u); // the factory does not append
}

TEST(MoveNode, DetachedNodeKeepsItsSubtree) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    auto e4 = addChild(root, "e2e4");
    addLine(e4, {"e7e5", "g1f3"});
    // Removal clears the node's parent, which makes it a root of its own; the local handle e4
    // keeps it alive. A second removal finds nothing and returns false.
    EXPECT_TRUE(root->removeChild(e4.get()));
    EXPECT_TRUE(e4->isRoot());
    EXPECT_EQ(e4->subtreeSize(), 3);
    EXPECT_FALSE(root->removeChild(e4.get()));
}

// The tree's release walks nodes it alone owns; a node someone else holds,
// deep in a long line, must keep its own line whole.
TEST(MoveNode, ANodeHeldElsewhereKeepsItsChildrenWhenItsTreeGoes) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    auto e4 = addChild(root, "e2e4");
    auto nf3 = addLine(e4, {"e7e5", "g1f3"});
    addLine(nf3, {"b8c6", "f1c4"});
    addChild(nf3, "g8f6");
    // Drops the last handle on the root. The nodes above nf3 go, but nf3 is held here, so its two
    // branches must survive: nf3, Nc6, Bc4 and Nf6 make four.
    root.reset();
    ASSERT_EQ(nf3->children().size(), 2u);
    EXPECT_EQ(nf3->subtreeSize(), 4);
    EXPECT_EQ(nf3->children()[0]->children().size(), 1u);
}

TEST(MoveNode, SanAndMover) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    // SAN needs a move and the position it was played from; the root has no move.
    EXPECT_EQ(root->san(), std::nullopt);
    auto e4 = addChild(root, "e2e4");
    auto e5 = addChild(e4, "e7e5");
    EXPECT_EQ(e4->san(), QString("e4"));
    EXPECT_TRUE(e4->isWhiteMove());
    EXPECT_FALSE(e5->isWhiteMove());

    auto promotionRoot = MoveNode::makeRoot(test::positionFromFen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"));
    auto promotion = addChild(promotionRoot, "e7e8q");
    EXPECT_EQ(promotion->san(), QString("e8=Q"));

    promotionRoot->removeChild(promotion.get());
    // The move is still stored, but the position before it came from the parent, so no SAN can be
    // written once the node is detached.
    EXPECT_EQ(promotion->san(), std::nullopt);
}

// The move, position and marks a node is given come back whole, each field
// on its own: setting one never clears another, and clearing all of them
// leaves the node as it was.
TEST(MoveNode, KeepsWhatItIsGiven) {
    // A move counter of 70000 does not fit in sixteen bits, so a node that packed it too tightly
    // would return a different position.
    const chess::Position start = test::positionFromFen("8/4P1k1/8/8/8/8/8/4K3 w - - 99 70000");
    auto root = MoveNode::makeRoot(start);
    EXPECT_EQ(root->position(), start); // clocks past sixteen bits
    EXPECT_EQ(root->move(), std::nullopt);
    auto promotion = addChild(root, "e7e8n");
    // Squares are numbered from a1 = 0 along each rank, so e7 is 52 and e8 is 60; further down, 12
    // and 28 are e2 and e4.
    EXPECT_EQ(promotion->move(), chess::Move(52, 60, chess::PieceKind::knight));
    EXPECT_EQ(promotion->position(), start.after(*promotion->move()));
    EXPECT_EQ(promotion->position().fullmoveNumber(), 70000);

    // The root is a temporary that goes at the end of this statement. The node must keep its own
    // move and position without it.
    auto node = addChild(MoveNode::makeRoot(chess::Position::standard()), "e2e4");
    EXPECT_EQ(node->move(), chess::Move(12, 28));
    node->setComment(QStringLiteral("texte"));
    node->setNag(NAG::dubious);
    node->setEphemeral(true);
    node->setName(QStringLiteral("branche"));
    node->setArrows({BoardArrow(QUuid(), 12, 28, AnnotationColor::green)});
    node->setCircles({BoardCircle(QUuid(), 28, AnnotationColor::red)});
    node->setClockSecondsRemaining(59.9);
    node->setFlags(MoveNodeFlags::offRepertoire);
    // Cleared only after the other fields are set, so that a clear touching its neighbours shows
    // up in the checks below.
    node->setComment(std::nullopt);
    EXPECT_EQ(node->comment(), std::nullopt);
    EXPECT_EQ(node->nag(), NAG::dubious);
    EXPECT_TRUE(node->isEphemeral());
    EXPECT_EQ(node->name(), QStringLiteral("branche"));
    EXPECT_EQ(node->arrows().size(), 1u);
    EXPECT_EQ(node->circles().size(), 1u);
    // Compared exactly, so the clock must be kept at full double precision; 59.9 stored as a float
    // would not come back equal.
    EXPECT_EQ(node->clockSecondsRemaining(), 59.9);
    EXPECT_EQ(node->flags(), MoveNodeFlags::offRepertoire);
    EXPECT_EQ(node->move(), chess::Move(12, 28));
    node->setName(std::nullopt);
    node->setArrows({});
    node->setCircles({});
    node->setClockSecondsRemaining(std::nullopt);
    node->setNag(std::nullopt);
    node->setEphemeral(false);
    EXPECT_EQ(node->name(), std::nullopt);
    EXPECT_TRUE(node->arrows().empty());
    EXPECT_EQ(node->clockSecondsRemaining(), std::nullopt);
    EXPECT_EQ(node->nag(), std::nullopt);
    EXPECT_FALSE(node->isEphemeral());
    // With the optional data gone, the position must still be the one after e2e4.
    EXPECT_EQ(node->position(), chess::Position::standard().after(chess::Move(12, 28)));
}

// Works on raw bits: offRepertoire is 1, and bits without a name are kept, so joining it with 0x2
// gives 3. An empty set is both a subset of and disjoint from another set.
TEST(MoveNodeFlags, SetOperations) {
    const MoveNodeFlags twice{MoveNodeFlags::offRepertoire, MoveNodeFlags::offRepertoire};
    EXPECT_EQ(twice, MoveNodeFlags::offRepertoire);
    EXPECT_EQ(twice.rawValue(), 1);
    MoveNodeFlags f;
    EXPECT_TRUE(f.isEmpty());
    EXPECT_TRUE(f.isSubset(MoveNodeFlags::offRepertoire));
    EXPECT_TRUE(f.isDisjoint(MoveNodeFlags::offRepertoire));
    f.insert(MoveNodeFlags::offRepertoire);
    EXPECT_TRUE(f.contains(MoveNodeFlags::offRepertoire));
    EXPECT_TRUE(f.isSuperset(MoveNodeFlags{}));
    EXPECT_TRUE((f ^ MoveNodeFlags::offRepertoire).isEmpty());
    EXPECT_EQ(f & MoveNodeFlags(0x3), MoveNodeFlags::offRepertoire);
    EXPECT_EQ((f | MoveNodeFlags(0x2)).rawValue(), 3);
    f.remove(MoveNodeFlags::offRepertoire);
    EXPECT_TRUE(f.isEmpty());
}

TEST(MoveNode, LongLineIsReleasedWithoutRecursion) {
    auto root = MoveNode::makeRoot(chess::Position::standard());
    MoveNode::Ptr node = root;
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // The knights go out and back, four moves to a cycle, so the line can grow to 100000 moves.
    // Freeing one node from inside another's destructor would nest a call per node and could
    // exhaust the stack.
    for (int i = 0; i < 100000; ++i)
        node = addChild(node, shuffle[i % 4]);
    EXPECT_EQ(root->subtreeSize(), 100001);
    // Must go before the root: while the last node is held here, the release below would not free
    // the whole line.
    node.reset();
    root.reset();
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// Lines of nodes built on threads that then end, freed on another thread and
// built again while others live: no two live nodes ever share memory, and
// every node keeps its own ply and id.
TEST(MoveNodeMemory, NodesMadeAndFreedOnDifferentThreadsNeverOverlap) {
    // A line has 701 nodes with its root, so a round of four threads makes 2804.
    constexpr int linesPerRound = 4, lineLength = 700;
    const chess::Position start = chess::Position::standard();
    // Knights out and back, so the line can go on as long as wanted.
    const chess::Move knights[4] = {chess::Move(6, 21), chess::Move(62, 45), chess::Move(21, 6),
                                    chess::Move(45, 62)};
    // Each thread builds one line and stores its root in its own slot of built, so no lock is
    // needed. The slots are read only after the joins, and the threads have ended before the nodes
    // are checked or freed.
    auto buildLines = [&](std::vector<MoveNode::Ptr>& roots) {
        std::vector<std::thread> threads;
        std::vector<MoveNode::Ptr> built(linesPerRound);
        for (int t = 0; t < linesPerRound; ++t)
            threads.emplace_back([&, t] {
                MoveNode::Ptr root = MoveNode::makeRoot(start);
                MoveNode::Ptr node = root;
                for (int ply = 1; ply <= lineLength; ++ply) {
                    const chess::Position position = node->position();
                    const chess::Move move = knights[(ply - 1) % 4];
                    // A null id asks for a new one, so this also tests that ids made on several
                    // threads at once differ.
                    MoveNode::Ptr child = MoveNode::makeChild(QUuid(), move, position.after(move), node);
                    node->appendChild(child);
                    node = child;
                }
                built[std::size_t(t)] = root;
            });
        for (std::thread& thread : threads)
            thread.join();
        roots.insert(roots.end(), built.begin(), built.end());
    };
    // Walks each line along its first children and collects addresses and ids in sets. A shared
    // address or repeated id makes a set smaller than the number of nodes visited, which is 8 ×
    // 701 = 5608 for eight lines.
    auto checkLive = [&](const std::vector<MoveNode::Ptr>& roots) {
        std::set<const MoveNode*> nodes;
        QSet<QUuid> ids;
        for (const MoveNode::Ptr& root : roots) {
            int ply = 0;
            for (const MoveNode* node = root.get();; node = node->children().front().get()) {
                // Nodes are compared with their step in the walk, so one overwritten by another
                // line's data is likely to show here.
                EXPECT_EQ(node->ply(), ply++);
                nodes.insert(node);
                ids.insert(node->id());
                if (node->children().empty())
                    break;
            }
        }
        EXPECT_EQ(nodes.size(), roots.size() * (lineLength + 1));
        EXPECT_EQ(std::size_t(ids.size()), roots.size() * (lineLength + 1));
    };
    std::vector<MoveNode::Ptr> roots;
    buildLines(roots);
    buildLines(roots);
    checkLive(roots);
    // Half freed here, on a thread that never made a node of them.
    roots.erase(roots.begin(), roots.begin() + linesPerRound);
    // Builds again right after a release, while the second round's lines are still alive: memory
    // may be reused, but not memory a live node holds.
    buildLines(roots);
    checkLive(roots);
    // Frees the four oldest lines on a thread that made none of them. It is joined at once,
    // because roots is shared without a lock and the next line uses it again.
    std::thread([&roots] { roots.erase(roots.begin(), roots.begin() + linesPerRound); }).join();
    buildLines(roots);
    checkLive(roots);
}

} // namespace
} // namespace corvane
