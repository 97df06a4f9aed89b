/*
 * Checks the logic behind a column of chess moves: turning a typed note into a change to store,
 * naming positions and openings, and deciding which badges and which variation to show. The
 * fixture plays moves into a session's document, sets the session's view models, then asks the
 * MovesColumn functions what they derive from that shared state. NoteDraft::commit needs no
 * session and is tested on a plain table of strings.
 */
#include "core/session/MovesColumn.h"

#include "chess/San.h"
#include "core/session/GameSession.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(NoteDraft, CommitStoresTheTrimmedTextOnlyWhenItChanges) {
    using Change = std::optional<std::optional<QString>>;
    struct Case {
        QString draft;
        std::optional<QString> comment;
        // The outer optional tells whether to write at all, the inner one what to write. An outer
        // nullopt leaves the stored comment alone, while an empty inner value erases it, as when a
        // blank draft replaces "ancienne".
        Change stored;
    };
    const std::vector<Case> cases = {
        {"\n  note \n", std::nullopt, std::optional<QString>("note")},
        {" \n\t ", QStringLiteral("ancienne"), std::optional<QString>()},
        {" \n ", std::nullopt, std::nullopt},
        {"  même  ", QStringLiteral("\nmême\n"), std::nullopt},
        {"une  note", QStringLiteral("une note"), std::optional<QString>("une  note")},
        {"", QStringLiteral(""), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteDraft::commit(c.draft, c.comment), c.stored) << c.draft.toStdString();
}

class MovesColumnTest : public ::testing::Test {
  protected:
    // Declared first so that it is in place before the session is built and is destroyed after it.
    test::ScopedSettings scoped;
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags())};
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();

    // The SAN must be legal in the current position, since the parse result is dereferenced.
    // Adding a move makes it current, so successive calls extend one line.
    MoveNode::Ptr play(const char* san) {
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
        return doc.currentNode();
    }
};

TEST_F(MovesColumnTest, PositionLabels) {
    const MoveNode::Ptr e4 = play("e4");
    play("e5");
    const MoveNode::Ptr nf3 = play("Nf3");
    EXPECT_EQ(NoteDraft::positionLabel(*doc.root(), NotationStyle::Style::french), "position de départ");
    EXPECT_EQ(NoteDraft::positionLabel(*e4, NotationStyle::Style::french), "après e4");
    EXPECT_EQ(NoteDraft::positionLabel(*nf3, NotationStyle::Style::french), "après Cf3");
    EXPECT_EQ(NoteDraft::positionLabel(*nf3, NotationStyle::Style::english), "après Nf3");
}

TEST_F(MovesColumnTest, OpeningNameFromTheOpeningTagElseTheECO) {
    GameTags tags;
    EXPECT_FALSE(MovesColumn::openingName(tags));
    tags.other.insert(QStringLiteral("ECO"), QStringLiteral("C50"));
    EXPECT_EQ(MovesColumn::openingName(tags), QStringLiteral("C50"));
    tags.other.insert(QStringLiteral("Opening"), QStringLiteral("Partie italienne"));
    EXPECT_EQ(MovesColumn::openingName(tags), QStringLiteral("Partie italienne"));
}

TEST_F(MovesColumnTest, BadgesAndBranchAnnotationsFollowTheModeAndTheSwitch) {
    const MoveNode::Ptr e4 = play("e4");
    MoveAnnotation annotation;
    annotation.classification = MoveClassification::mistake;
    session.analysisVM().setAnnotations({{e4->id(), annotation}});
    struct Case {
        GameMode mode;
        bool badges;
        bool hidden;
    };
    // Live mode hides the badges whatever the switch says; in analysis mode the switch decides.
    // The one annotation set above is returned or withheld accordingly, hence a size of 1 or 0.
    for (const Case& c : {Case{GameMode::analysis, true, false}, Case{GameMode::analysis, false, true},
                          Case{GameMode::live, true, true}, Case{GameMode::live, false, true}}) {
        vm.setMode(c.mode);
        vm.setShowClassificationBadges(c.badges);
        EXPECT_EQ(MovesColumn::hideClassificationBadges(session), c.hidden);
        EXPECT_EQ(MovesColumn::branchAnnotations(session).size(), c.hidden ? 0 : 1);
    }
}

TEST_F(MovesColumnTest, TheDesignatedNodeWinsAndOnlyNodesOfTheDocumentAreHighlighted) {
    const MoveNode::Ptr e4 = play("e4");
    doc.goToStart();
    const MoveNode::Ptr d4 = play("d4");
    EXPECT_FALSE(MovesColumn::highlightedVariationNode(session));
    vm.setHoveredVariation(e4, true);
    EXPECT_EQ(MovesColumn::highlightedVariationNode(session), e4);
    vm.setDesignatedVariation(d4);
    EXPECT_EQ(MovesColumn::highlightedVariationNode(session), d4);

    GameDocument other(chess::Position::standard(), GameTags());
    other.addMoves({"c4"}, other.root());
    // c4 belongs to another document, so it gives no highlight, and the hover set on e4 earlier
    // does not take its place.
    vm.setDesignatedVariation(other.mainLine().front());
    EXPECT_FALSE(MovesColumn::highlightedVariationNode(session));
}

} // namespace
} // namespace corvane
