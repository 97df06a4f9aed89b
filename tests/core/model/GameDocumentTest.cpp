/*
 * Checks how GameDocument keeps a move tree, the current place in it, its tags and its caches in
 * step. Tests build branches directly with addChild and addLine, which leave the version counters
 * alone, and then call markChanged to announce the edit. The structure version links the parts:
 * the cached main line and position index stand until it moves on, and the index can be carried
 * over to a new version by the incremental calls. Navigation raises only the tree version, so it
 * leaves those caches valid.
 */
#include "core/model/GameDocument.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane {
namespace {

using test::addChild;
using test::addLine;

// Gives each caller its own tree, so a node from one such document is foreign to another even when
// both have played the same moves.
std::unique_ptr<GameDocument> standardDocument() {
    return std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
}

TEST(GameDocument, NewDocuments) {
    auto doc = GameDocument::newCasualGame();
    EXPECT_TRUE(doc->mainLine().empty());
    EXPECT_FALSE(doc->canGoBack());
    EXPECT_FALSE(doc->canGoForward());
    EXPECT_EQ(doc->treeVersion(), 0);
    EXPECT_EQ(doc->structureVersion(), 0);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->currentNode(), doc->root());
    EXPECT_EQ(doc->title(), "White vs Black");
    EXPECT_EQ(doc->tags().event, "Casual Game");
    EXPECT_EQ(doc->tags().date, QDate::currentDate().toString("yyyy.MM.dd"));
    EXPECT_EQ(doc->tags().result, GameResult::ongoing);
    EXPECT_FALSE(doc->isStudy());

    // An empty name still yields a readable title. A given name is stored in the event tag with
    // its outer spaces; trimming is left to title().
    auto study = GameDocument::newStudy("");
    EXPECT_TRUE(study->isStudy());
    EXPECT_EQ(study->title(), "Untitled Study");
    EXPECT_EQ(study->tags().white, QString::fromUtf8("—"));
    EXPECT_EQ(GameDocument::newStudy(" Sicilienne ")->tags().event, " Sicilienne ");
    EXPECT_NE(GameDocument::newStudy("a")->id(), study->id());
}

// Single steps count only if they move, while goToStart and goToEnd raise the version even when
// the document is already there.
TEST(GameDocument, NavigationRaisesTheTreeVersionOnlyWhenItMay) {
    auto doc = standardDocument();
    auto e4 = addChild(doc->root(), "e2e4");
    auto last = addLine(e4, {"e7e5", "g1f3"});

    // At the root goBack has nowhere to go, so the version stays 0, but goToStart from the same
    // place makes it 1.
    doc->goBack();
    EXPECT_EQ(doc->treeVersion(), 0);
    doc->goToStart();
    EXPECT_EQ(doc->treeVersion(), 1);
    doc->goForward();
    EXPECT_EQ(doc->currentNode(), e4);
    doc->goToEnd();
    EXPECT_EQ(doc->currentNode(), last);
    EXPECT_EQ(doc->treeVersion(), 3);
    // At the last node goForward leaves the version at 3, while the repeated goToEnd below brings
    // it to 4.
    doc->goForward();
    EXPECT_EQ(doc->treeVersion(), 3);
    doc->goToEnd();
    EXPECT_EQ(doc->treeVersion(), 4);
    doc->goBack();
    EXPECT_EQ(doc->currentNode(), last->parent());

    // The foreign node stands for the same move, e2e4, yet goTo refuses it: membership goes by the
    // node itself, not by its move. Neither the place nor the version (5 after the goBack)
    // changes.
    auto other = standardDocument();
    auto foreign = addChild(other->root(), "e2e4");
    doc->goTo(foreign);
    EXPECT_EQ(doc->currentNode(), last->parent());
    EXPECT_EQ(doc->treeVersion(), 5);
    doc->goTo(e4);
    EXPECT_EQ(doc->currentNode(), e4);
    EXPECT_EQ(doc->treeVersion(), 6);
    EXPECT_EQ(doc->structureVersion(), 0);

    // A node cut from the tree no longer belongs to it.
    doc->root()->removeChild(e4.get());
    EXPECT_FALSE(doc->contains(*last));
    // The first argument is the node, the second the top of the subtree, and a node lies in its
    // own subtree. This still works on the cut branch, because its nodes keep their parent links
    // below the cut.
    EXPECT_TRUE(GameDocument::isInSubtree(*last, *e4));
    EXPECT_TRUE(GameDocument::isInSubtree(*e4, *e4));
    EXPECT_FALSE(GameDocument::isInSubtree(*e4, *last));
}

TEST(GameDocument, VersionsDirtinessAndSignals) {
    auto doc = standardDocument();
    QSignalSpy tree(doc.get(), &GameDocument::treeVersionChanged);
    QSignalSpy structure(doc.get(), &GameDocument::structureVersionChanged);
    QSignalSpy dirty(doc.get(), &GameDocument::dirtyChanged);

    // The first flag makes the document dirty, the second raises the structure version. The tree
    // version rises either way.
    doc->markChanged(true, false);
    EXPECT_EQ(doc->treeVersion(), 1);
    EXPECT_EQ(doc->structureVersion(), 0);
    EXPECT_TRUE(doc->isDirty());
    doc->markChanged(true, true);
    EXPECT_EQ(doc->treeVersion(), 2);
    EXPECT_EQ(doc->structureVersion(), 1);
    EXPECT_EQ(tree.count(), 2);
    EXPECT_EQ(structure.count(), 1);
    EXPECT_EQ(dirty.count(), 1);
    // The dirty signal follows the state, not the calls: two edits gave one signal, and two
    // markClean calls add just one more.
    doc->markClean();
    doc->markClean();
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(dirty.count(), 2);

    // Importing: versions rise, nothing is dirty, no one is told.
    doc->setImporting(true);
    doc->markChanged(true, true);
    doc->setImporting(false);
    EXPECT_EQ(doc->structureVersion(), 2);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(tree.count(), 2);

    // Same node or equal tags: stored without a signal.
    QSignalSpy current(doc.get(), &GameDocument::currentNodeChanged);
    QSignalSpy tags(doc.get(), &GameDocument::tagsChanged);
    doc->setCurrentNode(doc->root());
    doc->setTags(doc->tags());
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(tags.count(), 0);
    // mutateTags can't tell that the callback did nothing, so it signals anyway, unlike setTags,
    // which compares first.
    doc->mutateTags([](GameTags&) {});
    EXPECT_EQ(tags.count(), 1);
    // An empty event is stored as the placeholder "?" and read back through event() as empty. The
    // tag calls above leave the version at 3, where the import put it, and the document clean.
    doc->setEvent("");
    EXPECT_EQ(doc->tags().event, "?");
    EXPECT_EQ(doc->event(), "");
    EXPECT_EQ(doc->treeVersion(), 3);
    EXPECT_FALSE(doc->isDirty());
}

// A study restored from a snapshot: the open document takes the file's tree as saved.
TEST(GameDocument, ReplacedContentIsTheSavedStateAndKeepsThePlaceItStillHas) {
    auto doc = standardDocument();
    doc->addMoves({"e4", "c5", "Nf3", "d6"}, doc->root());
    doc->goTo(doc->mainLine()[2]);
    ASSERT_TRUE(doc->isDirty());
    ASSERT_TRUE(doc->undoManager().canUndo());

    const auto restoredFrom = [](std::initializer_list<const char*> sans) {
        auto restored = standardDocument();
        // Each move is added at the current node, so this relies on addMoves stepping onto the
        // node it adds; otherwise the moves would not form one line.
        for (const char* san : sans)
            restored->addMoves({san}, restored->currentNode());
        restored->mutateTags([](GameTags& tags) { tags.event = "Najdorf"; });
        return restored;
    };
    QSignalSpy root(doc.get(), &GameDocument::rootChanged);
    QSignalSpy dirty(doc.get(), &GameDocument::dirtyChanged);
    // Taken before the swap, since the structure version must rise for cached lines and indexes of
    // the old tree to lapse.
    const qint64 structure = doc->structureVersion();
    auto restored = restoredFrom({"e4", "c5", "Nf3", "Nc6"});
    doc->replaceContent(restored->root(), restored->tags());
    EXPECT_EQ(root.count(), 1);
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_FALSE(doc->undoManager().canUndo()) << "no step may reach into the tree that went";
    EXPECT_GT(doc->structureVersion(), structure);
    EXPECT_EQ(doc->tags().event, "Najdorf");
    ASSERT_EQ(doc->mainLine().size(), 4u);
    // The place is found again by its moves, as the old node is not part of the new tree.
    EXPECT_EQ(doc->currentNode(), doc->mainLine()[2]) << "1.e4 c5 2.Nf3 is still there";

    // Where the moves shown are gone, as far as they go.
    doc->goTo(doc->mainLine()[3]);
    // The old path is e4 c5 Nf3 Nc6 and the new tree holds e4 e5. Only e4 matches, so the current
    // node becomes index 0, not the root and not e5.
    restored = restoredFrom({"e4", "e5"});
    doc->replaceContent(restored->root(), restored->tags());
    EXPECT_EQ(doc->currentNode(), doc->mainLine()[0]);
    EXPECT_TRUE(doc->contains(*doc->currentNode()));
}

// A study's title comes from the event, then the file name, then the players. The event is trimmed
// first, so "  ?  " counts as missing, and only the last suffix is dropped from the file name.
TEST(GameDocument, TitleAndStudyFlag) {
    auto doc = standardDocument();
    doc->mutateTags([](GameTags& t) {
        t.white = "Ana";
        t.black = "Bo";
        t.event = "  ?  ";
    });
    doc->setStudy(true);
    EXPECT_EQ(doc->title(), "Ana vs Bo");
    doc->setFileURL(QUrl::fromLocalFile("/tmp/x/My games.v2.pgn"));
    EXPECT_EQ(doc->title(), "My games.v2");
    doc->setEvent(" Najdorf \n");
    EXPECT_EQ(doc->title(), "Najdorf");
    doc->setStudy(false);
    EXPECT_FALSE(doc->tags().other.contains("Type"));
    // The value of the Type tag must match exactly: lower-case "study" does not make the document
    // a study.
    doc->mutateTags([](GameTags& t) { t.other["Type"] = "study"; });
    EXPECT_FALSE(doc->isStudy());
}

// A Link tag that is present decides alone: the ftp case gives no URL although its site is a good
// one. The site is consulted only without a Link, and just http and https are accepted, so "httpx"
// fails too.
TEST(GameDocument, GameURL) {
    struct Case {
        const char* link;
        const char* site;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "?", nullptr},
        {nullptr, "https://lichess.org/abc", "https://lichess.org/abc"},
        {nullptr, "Paris", nullptr},
        {"http://example.org/g/1", "?", "http://example.org/g/1"},
        {"ftp://example.org/g", "https://lichess.org/abc", nullptr},
        {"httpx://example.org/g", "?", nullptr},
    };
    for (const Case& c : cases) {
        auto doc = standardDocument();
        doc->mutateTags([&](GameTags& t) {
            t.site = c.site;
            // A null link leaves the tag out altogether, which is not the same as storing an empty
            // one.
            if (c.link)
                t.other["Link"] = c.link;
        });
        const auto url = doc->gameURL();
        if (c.expected) {
            ASSERT_TRUE(url) << c.site;
            EXPECT_EQ(url->toString(), c.expected);
        } else {
            EXPECT_FALSE(url) << c.site;
        }
    }
}

TEST(GameDocument, MainLineIsCachedPerStructureVersion) {
    auto doc = standardDocument();
    auto e4 = addChild(doc->root(), "e2e4");
    // The second child of the root is a variation. The main line follows first children and leaves
    // out the root, so it has 2 nodes here.
    addChild(doc->root(), "d2d4");
    auto e5 = addChild(e4, "e7e5");
    const auto* first = &doc->mainLine();
    ASSERT_EQ(doc->mainLine().size(), 2u);
    EXPECT_EQ(doc->mainLine()[1], e5);
    addChild(e5, "g1f3");
    // Not yet told of the change: the cached list stands.
    EXPECT_EQ(&doc->mainLine(), first);
    EXPECT_EQ(doc->mainLine().size(), 2u);
    doc->markChanged(true, true);
    EXPECT_EQ(doc->mainLine().size(), 3u);

    // A new tree is never described by the old caches.
    doc->setRoot(MoveNode::makeRoot(chess::Position::standard()));
    EXPECT_TRUE(doc->mainLine().empty());
    // The root's own position is indexed too, hence one entry in a tree without moves.
    EXPECT_EQ(doc->positionIndex().size(), 1u);
}

// Rook and king shuffles that reach one position at plies 3 and 5.
struct SharedPosition {
    std::unique_ptr<GameDocument> doc =
        std::make_unique<GameDocument>(test::positionFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), GameTags());
    MoveNode::Ptr atFive;
    MoveNode::Ptr atThree;

    void addLong() { atFive = addLine(doc->root(), {"a1a3", "e8e7", "a3a2", "e7d8", "a2a1"}); }
    void addShort() { atThree = addLine(doc->root(), {"a1a2", "e8d8", "a2a1"}); }
    // Needs addLong or addShort to have run first, as one of the two nodes must be set. Either
    // gives the same key, because the move counters don't enter into it.
    QString key() const { return positionIndexKey(atThree ? atThree->position() : atFive->position()); }
};

TEST(GameDocument, PositionIndexPrefersTheShallowestNode) {
    SharedPosition s;
    s.addLong();
    s.addShort();
    s.doc->markChanged(true, true);
    // The first 20 characters are exactly the piece placement, which is equal, while the move
    // counters further on differ.
    EXPECT_EQ(s.atThree->position().fen().substr(0, 20), s.atFive->position().fen().substr(0, 20));
    EXPECT_EQ(s.doc->positionIndex().at(s.key()), s.atThree);
    EXPECT_EQ(s.doc->positionIndex().at(positionIndexKey(s.doc->root()->position())), s.doc->root());
    // Nine nodes, root included, give 7 entries: the lines share the position at plies 3 and 5,
    // and also the one before it, at plies 2 and 4.
    EXPECT_EQ(s.doc->positionIndex().size(), 7u);
}

TEST(GameDocument, PositionIndexIncrementalUpkeep) {
    SharedPosition s;
    s.addLong();
    s.doc->markChanged(true, true);
    // Reading the index here also builds it, so the steps below have an index at a known version
    // to update.
    ASSERT_EQ(s.doc->positionIndex().at(s.key()), s.atFive);

    // Added nodes: the entry that was there first stays.
    qint64 before = s.doc->structureVersion();
    s.addShort();
    s.doc->markChanged(true, true);
    std::vector<MoveNode::Ptr> added;
    for (MoveNode::Ptr n = s.atThree; n != s.doc->root(); n = n->parent())
        added.push_back(n);
    s.doc->indexNodesAdded(added, before);
    EXPECT_EQ(s.doc->positionIndex().at(s.key()), s.atFive);

    // Removing the long line takes its entry away without putting the other node in.
    before = s.doc->structureVersion();
    // Holding the pointer keeps the branch alive after removeChild, since indexSubtreeRemoved
    // still has to walk it.
    auto longStart = s.doc->root()->children().front();
    s.doc->root()->removeChild(longStart.get());
    s.doc->markChanged(false, true);
    s.doc->indexSubtreeRemoved(*longStart, before);
    EXPECT_EQ(s.doc->positionIndex().count(s.key()), 0u);

    // A full rebuild finds it again.
    s.doc->markChanged(false, true);
    EXPECT_EQ(s.doc->positionIndex().at(s.key()), s.atThree);

    // Marks only: the index keeps its entries.
    before = s.doc->structureVersion();
    const auto* index = &s.doc->positionIndex();
    s.doc->markChanged(true, true);
    s.doc->indexUnchanged(before);
    EXPECT_EQ(&s.doc->positionIndex(), index);
    EXPECT_EQ(s.doc->positionIndex().at(s.key()), s.atThree);
}

} // namespace
} // namespace corvane
