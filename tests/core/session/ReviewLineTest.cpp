/*
 * Checks the recommendation shown when a played move was a mistake: the engine's better line, its
 * evaluation and the points lost. info combines the annotation stored for a node with the view
 * model's ghost cursor; enter and activeStep write and read that cursor, and jumpToMistake moves
 * the document between annotated mistakes. The fixture builds a short game with one variation and
 * stops on the reviewed move, and tests set the annotations they need before asking.
 */
#include "core/session/ReviewLine.h"

#include "chess/San.h"
#include "core/session/GameSession.h"
#include "core/shortcuts/ShortcutsStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

MoveAnnotation annotated(MoveClassification c, std::vector<EngineLine> lines, double before = 60,
                         double after = 40) {
    MoveAnnotation a;
    a.classification = c;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.bestLines = std::move(lines);
    a.accuracy = 50;
    return a;
}

// 1.e4 e5 2.Qh5 (2.Nf3) Nc6, the queen sortie reviewed.
class ReviewLineTest : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags())};
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();
    AnalysisViewModel& analysis = session.analysisVM();
    MoveNode::Ptr e4, e5, qh5, nc6, nf3;
    // Moves, then a score in hundredths of a pawn, then a mate distance; the lines used here carry
    // one of the two or neither.
    const EngineLine best{{"Nf3", "Nc6", "Bb5", "a6"}, 35, std::nullopt};

    MoveNode::Ptr play(const char* san) {
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
        return doc.currentNode();
    }
    void SetUp() override {
        e4 = play("e4");
        e5 = play("e5");
        qh5 = play("Qh5");
        nc6 = play("Nc6");
        // Back to 1...e5 so that Nf3 is added beside Qh5, which was played first and keeps the
        // main line.
        doc.goTo(e5);
        nf3 = play("Nf3");
        doc.goTo(qh5);
    }
    void annotate(const MoveNode::Ptr& node, MoveAnnotation annotation) {
        // Works on a copy of the current map and sets it back whole, so annotations given to other
        // nodes stay; a second call for the same node replaces its annotation.
        auto all = analysis.annotations();
        all.insert(node->id(), std::move(annotation));
        analysis.setAnnotations(all);
    }
};

TEST_F(ReviewLineTest, OnlyMistakesWithALineGetARecommendation) {
    struct Case {
        MoveClassification classification;
        std::vector<EngineLine> lines;
        bool shown;
    };
    const std::vector<Case> cases = {
        {MoveClassification::inaccuracy, {best}, true},
        {MoveClassification::mistake, {best}, true},
        {MoveClassification::missed, {best}, true},
        {MoveClassification::blunder, {best}, true},
        {MoveClassification::forced, {best}, false},
        {MoveClassification::good, {best}, false},
        {MoveClassification::blunder, {}, false},
        {MoveClassification::blunder, {EngineLine{{}, 20, std::nullopt}, best}, false},
    };
    // Only the first line counts: in the last case an empty one hides the recommendation although
    // a usable line follows. A forced or good move gets none even with a usable line.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.classification));
        annotate(qh5, annotated(c.classification, c.lines));
        EXPECT_EQ(ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::english).has_value(), c.shown);
    }
    // A glyph alone brings no line.
    nc6->setNag(NAG::blunder);
    EXPECT_FALSE(ReviewLine::info(analysis, vm, *nc6, NotationStyle::Style::english));
}

TEST_F(ReviewLineTest, MovesInTheShownNotationAndStoredOnesKept) {
    annotate(qh5, annotated(MoveClassification::blunder, {best}, 60, 39.49));
    const auto french = ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::french);
    ASSERT_TRUE(french);
    EXPECT_EQ(french->bestSAN, QStringLiteral("Cf3"));
    EXPECT_EQ(french->continuation, (QStringList{"Cc6", "Fb5", "a6"}));
    // The stored moves stay as given, in English SAN; only bestSAN and the continuation are
    // translated. The continuation leaves out the best move and starts with the reply to it.
    EXPECT_EQ(french->bestLineMoves, best.moves);
    EXPECT_EQ(french->evalText, QStringLiteral("+0.3"));
    // 60 - 39.49 = 20.51. The score of 35, or 0.35 pawn, is printed above as +0.3.
    EXPECT_NEAR(french->drop, 20.51, 1e-9);
    const auto english = ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::english);
    EXPECT_EQ(english->bestSAN, QStringLiteral("Nf3"));
    EXPECT_EQ(english->continuation.front(), QStringLiteral("Nc6"));
}

TEST_F(ReviewLineTest, LineLabels) {
    const std::vector<std::pair<EngineLine, QString>> cases = {
        {{{"Nf3"}, 40, std::nullopt}, "+0.4"}, {{{"Nf3"}, -120, std::nullopt}, "-1.2"},
        {{{"Nf3"}, std::nullopt, 3}, "M3"},    {{{"Nf3"}, std::nullopt, -2}, "-M2"},
        {{{"Nf3"}, std::nullopt, 0}, "-M0"},   {{{"Nf3"}, std::nullopt, std::nullopt}, "0.0"},
    };
    for (const auto& [line, label] : cases) {
        annotate(qh5, annotated(MoveClassification::mistake, {line}));
        // A mate distance above zero reads as M and the number, zero or below as -M and its
        // absolute value. Otherwise the score is divided by 100, so -120 gives -1.2, and with
        // neither the label is 0.0.
        EXPECT_EQ(ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::english)->evalText, label);
    }
}

TEST_F(ReviewLineTest, LossTextAboveHalfAPoint) {
    // The threshold is exclusive: 0.5 gives no text, while 0.51 does, shown with one decimal as
    // 0.5. A negative loss gives none either.
    EXPECT_FALSE(ReviewLine::lossText(0.5));
    EXPECT_FALSE(ReviewLine::lossText(-3));
    EXPECT_EQ(ReviewLine::lossText(0.51), QStringLiteral("perte \u22120.5%"));
    EXPECT_EQ(ReviewLine::lossText(20.51), QStringLiteral("perte \u221220.5%"));
}

TEST_F(ReviewLineTest, EnteringTheLineSelectsLineZeroAtTheStep) {
    annotate(qh5, annotated(MoveClassification::blunder, {best}));
    vm.exitGhostMode();
    // enter counts steps from 1 while the ghost cursor counts from 0. Ghost mode was left just
    // before, so that entering has to switch it on.
    ReviewLine::enter(vm, 1);
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 0);
    auto info = ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::english);
    EXPECT_TRUE(info->isSelectedLine);
    EXPECT_EQ(info->activeStepIndex, 0);

    // The third continuation chip.
    ReviewLine::enter(vm, 2 + 2);
    // Step 1 is the best move itself, so the chip at index i is step i + 2: index 2 gives step 4,
    // stored as 3.
    EXPECT_EQ(vm.ghostStepIndex(), 3);
    EXPECT_EQ(ReviewLine::activeStep(vm), 3);

    // Another source stays; only the line and step change.
    const GhostSource tree = GhostSource::tree();
    vm.setGhostSource(tree);
    vm.setGhostLineIndex(2);
    ReviewLine::enter(vm, 1);
    EXPECT_EQ(vm.ghostSource(), tree);
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 0);

    vm.setGhostLineIndex(1);
    EXPECT_EQ(ReviewLine::activeStep(vm), -1);
    EXPECT_FALSE(ReviewLine::info(analysis, vm, *qh5, NotationStyle::Style::english)->isSelectedLine);
}

TEST_F(ReviewLineTest, HintAndTooltipsShowTheBoundKeys) {
    const auto shown = [](ShortcutAction action) {
        return ShortcutsStore::defaultBindings().at(action).displayString();
    };
    // A null store falls back on the default bindings; the store created below supplies its own.
    EXPECT_EQ(ReviewLine::hint(nullptr),
              shown(ShortcutAction::ghostStepForward) + " dérouler · Échap quitter");
    EXPECT_EQ(ReviewLine::mistakeTooltip(false, nullptr),
              "Faute précédente (" + shown(ShortcutAction::jumpPrevMistake) + ")");
    ShortcutsStore store;
    const ShortcutBinding own(QStringLiteral("n"), Qt::ControlModifier);
    store.setBindings({{ShortcutAction::jumpNextMistake, own}, {ShortcutAction::ghostStepForward, own}});
    EXPECT_EQ(ReviewLine::mistakeTooltip(true, &store), "Faute suivante (" + own.displayString() + ")");
    EXPECT_EQ(ReviewLine::hint(&store), own.displayString() + " dérouler · Échap quitter");
}

TEST_F(ReviewLineTest, MistakeJumpsWalkTheMainLineFromItsEndsOffIt) {
    annotate(e4, annotated(MoveClassification::inaccuracy, {best}));
    annotate(qh5, annotated(MoveClassification::blunder, {best}));
    annotate(nc6, annotated(MoveClassification::best, {best}));
    // nf3 lies off the main line, so the walk starts from an end: forward finds the first mistake,
    // e4, and backward the last, Qh5, passing over Nc6, whose class is best.
    doc.goTo(nf3);
    ReviewLine::jumpToMistake(session, true);
    EXPECT_EQ(doc.currentNode(), e4);
    doc.goTo(nf3);
    ReviewLine::jumpToMistake(session, false);
    EXPECT_EQ(doc.currentNode(), qh5);
    ReviewLine::jumpToMistake(session, true);
    EXPECT_EQ(doc.currentNode(), qh5); // nothing ahead
}

} // namespace
} // namespace corvane
