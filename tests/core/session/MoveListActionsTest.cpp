/*
 * Runs the move list's context actions on a small game tree and checks the tree, the current node,
 * the undo step and the messages shown. Saving and toasts go through ports, which the fixture
 * replaces with recorders, so no file is written and a failed save can be simulated. SetUp builds
 * the tree and then clears the undo history and the dirty flag, so whatever a test finds there was
 * caused by the action.
 */
#include "core/session/MoveListActions.h"

#include "chess/San.h"
#include "core/session/GameSession.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Action = MoveListView::ContextAction;

// Plays the moves from wherever the document stands and returns the last one. It relies on addMove
// advancing the current node, so successive calls continue the same line. The SAN must be legal in
// the current position, because the parsed move is dereferenced directly.
MoveNode::Ptr play(GameDocument& doc, std::initializer_list<const char*> sans) {
    for (const char* san : sans)
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
    return doc.currentNode();
}

// The arguments of one toast call, kept so that text, level, icon and duration can be compared.
struct Toasted {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
};

// 1.e4 e5 2.Nf3 (2.Nc3) Nc6 3.d4, with 2...Nc6 3.d4 also after 2.Nc3 Nc6.
class MoveListActionsTest : public ::testing::Test {
  public:
    test::ScopedSettings scoped;
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags())};
    // These references point into the session, so they must be declared after it.
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();
    MoveNode::Ptr e4, e5, nf3, nc6, d4, nc3, varNc6, varD4;
    std::vector<Toasted> toasts;
    std::vector<GameDocument*> saved;
    std::optional<QString> saveError;
    // The lambdas capture the fixture. An empty saveError makes the save succeed; any text in it
    // is returned as the error, after the document has been recorded.
    MoveListActionPorts ports{
        .saveStudy =
            [this](GameDocument& document) {
                saved.push_back(&document);
                return saveError;
            },
        .toast =
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts.push_back({message, level, icon, seconds});
            }};

    // Going back to e5 makes Nc3 its second child, a variation beside Nf3. The case loop below
    // calls this again, and all the node members then point into the new tree.
    void SetUp() override {
        e4 = play(doc, {"e4"});
        e5 = play(doc, {"e5"});
        nf3 = play(doc, {"Nf3"});
        nc6 = play(doc, {"Nc6"});
        d4 = play(doc, {"d4"});
        doc.goTo(e5);
        nc3 = play(doc, {"Nc3"});
        varNc6 = play(doc, {"Nc6"});
        varD4 = play(doc, {"d4"});
        doc.goToStart();
        doc.undoManager().removeAllActions();
        doc.markClean();
    }

    void perform(const MoveNode::Ptr& node, Action action) {
        MoveListActions::performContextAction(session, node, action, ports);
    }
};

TEST_F(MoveListActionsTest, EachActionMovesToTheNodeThenEditsWithItsUndoName) {
    struct Case {
        const char* name;
        // A function rather than a node, because the tree is rebuilt for each case and a stored
        // pointer would belong to an earlier one.
        std::function<MoveNode::Ptr(MoveListActionsTest&)> node;
        Action action;
        QString undoName; // empty: no undo step
        std::function<void(MoveListActionsTest&)> check;
    };
    // Three cases leave no undo step: clearing a glyph that isn't there, promoting a move that is
    // already first, and opening the comment editor, which changes no data.
    const std::vector<Case> cases = {
        {"glyph", [](auto& t) { return t.nf3; }, Action::settingNAG(NAG::mistake), "l'évaluation du coup",
         [](auto& t) { EXPECT_EQ(t.nf3->nag(), NAG::mistake); }},
        {"glyph cleared", [](auto& t) { return t.nf3; }, Action::settingNAG(std::nullopt), "",
         [](auto& t) { EXPECT_FALSE(t.nf3->nag()); }},
        {"promote a first child",
         [](auto& t) { return t.nf3; },
         {Action::promote, {}},
         "",
         [](auto& t) { EXPECT_EQ(t.e5->children().front(), t.nf3); }},
        {"promote",
         [](auto& t) { return t.nc3; },
         {Action::promote, {}},
         "la promotion de la variante",
         [](auto& t) { EXPECT_EQ(t.e5->children().front(), t.nc3); }},
        {"promote to main line",
         [](auto& t) { return t.varD4; },
         {Action::promoteToMainLine, {}},
         "la promotion en ligne principale",
         [](auto& t) { EXPECT_EQ(t.doc.mainLine().back(), t.varD4); }},
        {"delete the current move",
         [](auto& t) { return t.nc6; },
         {Action::deleteNode, {}},
         "la suppression du coup",
         [](auto& t) {
             // The deleted move can't stay current, so its parent Nf3 becomes current.
             EXPECT_EQ(t.doc.currentNode(), t.nf3);
             EXPECT_TRUE(t.nf3->children().empty());
         }},
        {"delete a variation",
         [](auto& t) { return t.varD4; },
         {Action::deleteVariation, {}},
         "la suppression de la variante",
         [](auto& t) {
             // Though called on the last move, this removes the whole branch from Nc3 on: e5 keeps
             // one child and becomes current.
             EXPECT_EQ(t.e5->children().size(), 1u);
             EXPECT_EQ(t.doc.currentNode(), t.e5);
         }},
        {"edit a comment elsewhere",
         [](auto& t) { return t.nc3; },
         {Action::editComment, {}},
         "",
         [](auto& t) {
             EXPECT_EQ(t.doc.currentNode(), t.nc3);
             EXPECT_EQ(t.vm.commentPopoverNode(), t.nc3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case.
        doc.goToStart();
        while (!doc.root()->children().empty())
            doc.deleteMove(doc.root()->children().front());
        // The popover would otherwise still refer to a node of the tree just deleted.
        vm.setCommentPopoverNode(nullptr);
        SetUp();
        // Must come after SetUp, which assigns the nodes of the new tree.
        const MoveNode::Ptr node = c.node(*this);
        perform(node, c.action);
        // After a deletion the node is no longer in the tree, so the two delete cases check the
        // current node themselves.
        if (c.action.kind != Action::deleteNode && c.action.kind != Action::deleteVariation) {
            EXPECT_EQ(doc.currentNode(), node);
        }
        if (c.undoName.isEmpty()) {
            EXPECT_FALSE(doc.undoManager().canUndo());
        } else {
            EXPECT_EQ(doc.undoManager().undoActionName(), c.undoName);
        }
        c.check(*this);
    }
}

TEST_F(MoveListActionsTest, DeleteCommentAndKeepPreview) {
    // Setting the comment here is an edit as well, so the name expected below shows that the
    // deletion is the latest undo step.
    doc.setComment(QStringLiteral("idée"), nf3);
    perform(nf3, {Action::deleteComment, {}});
    EXPECT_FALSE(nf3->comment());
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("la suppression du commentaire"));

    doc.goTo(d4);
    // The returned node is the start of the preview line. Keeping it turns it into an ordinary
    // variation, and the document then has no preview line left.
    const MoveNode::Ptr preview = doc.addEphemeralLine({"exd4", "Nxd4"}, d4);
    ASSERT_TRUE(preview);
    perform(preview, {Action::keepEphemeral, {}});
    EXPECT_FALSE(doc.ephemeralRootNode());
    EXPECT_FALSE(preview->isEphemeral());
    EXPECT_EQ(doc.currentNode(), preview);
}

TEST_F(MoveListActionsTest, PreviewPathHoldsEnglishSANFromTheStart) {
    EXPECT_EQ(MoveListActions::previewPath(*e4), QStringLiteral("e4"));
    // The path follows the node's own ancestors, so a move in a variation gives Nc3 and not the
    // main line's Nf3. The root has no move and gives an empty path.
    EXPECT_EQ(MoveListActions::previewPath(*varD4), QStringLiteral("e4 e5 Nc3 Nc6 d4"));
    EXPECT_EQ(MoveListActions::previewPath(*doc.root()), QString());
}

TEST_F(MoveListActionsTest, StudyPreviewOnAGameWritesTheTagButNoFile) {
    perform(varD4, {Action::setAsStudyPreview, {}});
    EXPECT_EQ(doc.tags().other.value(QStringLiteral("PreviewPath")), QStringLiteral("e4 e5 Nc3 Nc6 d4"));
    // The document becomes dirty without an undo step: choosing a preview is a change to save but
    // not one to undo.
    EXPECT_TRUE(doc.isDirty());
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_TRUE(saved.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, QStringLiteral("Aperçu de l'étude mis à jour"));
    EXPECT_EQ(toasts[0].level, ToastLevel::success);
    EXPECT_EQ(toasts[0].icon, QStringLiteral("photo.on.rectangle"));
    EXPECT_EQ(toasts[0].seconds, 3);
}

TEST_F(MoveListActionsTest, StudyPreviewSavesAStudyButNotAScratchOne) {
    doc.setStudy(true);
    doc.setScratch(true);
    perform(nf3, {Action::setAsStudyPreview, {}});
    EXPECT_TRUE(saved.empty());
    ASSERT_EQ(toasts.size(), 1u);

    // Only the scratch flag changes between the two halves, so it alone decides whether the save
    // port is called. The second action also replaces the path written by the first.
    doc.setScratch(false);
    perform(d4, {Action::setAsStudyPreview, {}});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], &doc);
    EXPECT_EQ(doc.tags().other.value(QStringLiteral("PreviewPath")), QStringLiteral("e4 e5 Nf3 Nc6 d4"));
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].level, ToastLevel::success);
}

TEST_F(MoveListActionsTest, AFailedSaveShowsOnlyItsErrorAndKeepsTheEdit) {
    doc.setStudy(true);
    // Marking the document clean after setStudy ensures that the dirty flag checked at the end
    // comes from the action.
    doc.markClean();
    saveError = QStringLiteral("disque plein");
    perform(nf3, {Action::setAsStudyPreview, {}});
    // A single toast: the error replaces the success message instead of following it. The new path
    // stays in the tags and the document stays dirty, so the change can still be saved later.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, QStringLiteral("Échec de la sauvegarde : disque plein"));
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, QStringLiteral("xmark.octagon.fill"));
    EXPECT_EQ(toasts[0].seconds, 5);
    EXPECT_EQ(doc.tags().other.value(QStringLiteral("PreviewPath")), QStringLiteral("e4 e5 Nf3"));
    EXPECT_TRUE(doc.isDirty());
}

} // namespace
} // namespace corvane
