/*
 * Presses keys through the command handler and checks what they do to a small game tree: stepping,
 * jumps, the fork chooser, ghost lines and display toggles. The handler acts on the document and
 * view model of one session, and the tests read these directly afterwards. It also reports whether
 * it consumed the key, which matters where nothing visible changes. Engine lines and text focus
 * come in through callbacks, so a test can change them between presses.
 */
#include "core/session/GameKeyCommands.h"

#include "chess/San.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineProvider.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using KeyResult = GameKeyCommands::KeyResult;

// Relies on addMove making the new move current, so each SAN is parsed in the position the
// previous one reached. The parse result is dereferenced unchecked: every SAN must be legal there.
MoveNode::Ptr play(GameDocument& doc, std::initializer_list<const char*> sans) {
    for (const char* san : sans)
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
    return doc.currentNode();
}

// 1.e4 (1.d4) (1.c4) e5 2.Nf3, at the root.
class GameKeys : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore store;
    // The engine's lines as the test sets them, and no other source.
    std::optional<std::vector<EngineLine>> engineLines;
    // Members are built in declaration order, and this one needs settings above it. The key
    // commands then take the session, and doc and vm are references into it, so reordering would
    // use objects not yet built.
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags()),
                        SessionServices{.settings = &settings}};
    GameKeyCommands keys{session, &store, [this] {
                             GhostLineProvider provider;
                             provider.enrichmentLines = engineLines;
                             return provider;
                         }};
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();
    MoveNode::Ptr e4, e5, nf3, d4, c4;

    void SetUp() override {
        // The order fixes the child indexes at the root: e4 is 0, d4 is 1, c4 is 2. play continues
        // from the current node, so each alternative needs a goToStart before it.
        e4 = play(doc, {"e4"});
        e5 = play(doc, {"e5"});
        nf3 = play(doc, {"Nf3"});
        doc.goToStart();
        d4 = play(doc, {"d4"});
        doc.goToStart();
        c4 = play(doc, {"c4"});
        doc.goToStart();
    }
    KeyResult press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return keys.handleKeyPress(key, modifiers);
    }
};

TEST_F(GameKeys, ArrowsStepThroughTheGame) {
    EXPECT_EQ(press(Qt::Key_Right), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), e4);
    press(Qt::Key_Right);
    EXPECT_EQ(doc.currentNode(), e5);
    EXPECT_EQ(press(Qt::Key_Left), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), e4);
    EXPECT_EQ(vm.lastUndoneMove(), e5->move());
    press(Qt::Key_Left);
    EXPECT_EQ(press(Qt::Key_Left), KeyResult::handled); // at the root: still consumed
    EXPECT_EQ(doc.currentNode(), doc.root());
}

TEST_F(GameKeys, ForkChooser) {
    // With this setting on, → at a node with several children opens the chooser instead of playing
    // the first child.
    settings.setValue(GameKeyCommands::forkPromptKey, true);
    press(Qt::Key_Right);
    ASSERT_TRUE(keys.forkChoice());
    EXPECT_EQ(keys.forkChoice()->selectedIndex, 0);
    EXPECT_EQ(doc.currentNode(), doc.root());
    EXPECT_FALSE(vm.designatedVariationNode());

    press(Qt::Key_Up); // first to last
    EXPECT_EQ(keys.forkChoice()->selectedIndex, 2);
    EXPECT_EQ(vm.designatedVariationNode(), c4);
    press(Qt::Key_Down); // last to first
    EXPECT_EQ(keys.forkChoice()->selectedIndex, 0);
    EXPECT_EQ(vm.designatedVariationNode(), e4);

    press(Qt::Key_Escape);
    EXPECT_FALSE(keys.forkChoice());
    EXPECT_FALSE(vm.designatedVariationNode());
    EXPECT_TRUE(vm.ghostMode()); // Escape went no further

    // A selection past the alternatives (they shrank) goes to the last one.
    keys.setForkChoice(ForkChoiceState{doc.root(), 7});
    // Index 7 is clamped to 2, the last of the three root children, so Return plays c4.
    EXPECT_EQ(press(Qt::Key_Return), KeyResult::handled);
    EXPECT_FALSE(keys.forkChoice());
    EXPECT_EQ(doc.currentNode(), c4);

    // A chooser key after the current node moved away closes it, then acts as usual.
    keys.setForkChoice(ForkChoiceState{doc.root(), 0});
    // The chooser belongs to the root, but c4 is current. The key closes it and then acts as a
    // plain ↓, which wraps from c4, the last alternative, to e4.
    press(Qt::Key_Down);
    EXPECT_FALSE(keys.forkChoice());
    EXPECT_EQ(doc.currentNode(), e4); // ↓ then went on to the next alternative
    // Moving away closes it too.
    vm.goToNode(doc.root());
    press(Qt::Key_Right);
    ASSERT_TRUE(keys.forkChoice());
    vm.goToNode(e4);
    EXPECT_FALSE(keys.forkChoice());
    press(Qt::Key_Left);

    // With a variation designated, → moves on instead of asking.
    vm.setDesignatedVariation(d4);
    press(Qt::Key_Right);
    EXPECT_EQ(doc.currentNode(), d4);
    EXPECT_FALSE(keys.forkChoice());
}

TEST_F(GameKeys, TextFocusAndBindingsDecide) {
    bool typing = true;
    keys.setTextFocusProbe([&typing] { return typing; });
    EXPECT_EQ(press(Qt::Key_Right), KeyResult::ignored);
    EXPECT_EQ(doc.currentNode(), doc.root());
    typing = false;
    // Binding n to the action takes it away from the default →, so the arrow is ignored even
    // without text focus.
    store.setBinding(ShortcutBinding("n", 0), ShortcutAction::navigateNext);
    EXPECT_EQ(press(Qt::Key_Right), KeyResult::ignored);
    press(Qt::Key_N);
    EXPECT_EQ(doc.currentNode(), e4);
}

TEST_F(GameKeys, EscapeLeavesGhostModeThenDropsPreviewThenPremove) {
    doc.goTo(e4);
    // Three things are now there for Escape to undo. Each press removes one, so the order of the
    // checks below is the priority, and a fourth press finds nothing.
    ASSERT_TRUE(doc.addEphemeralLine({"c5", "Nf3"}, e4));
    vm.setPreMove(GameViewModel::PreMove{12, 28, std::nullopt});
    ASSERT_TRUE(vm.ghostMode());

    EXPECT_EQ(press(Qt::Key_Escape), KeyResult::handled);
    EXPECT_FALSE(vm.ghostMode());
    EXPECT_TRUE(doc.ephemeralRootNode());
    press(Qt::Key_Escape);
    EXPECT_FALSE(doc.ephemeralRootNode());
    EXPECT_TRUE(vm.preMove());
    press(Qt::Key_Escape);
    EXPECT_FALSE(vm.preMove());
    EXPECT_EQ(press(Qt::Key_Escape), KeyResult::ignored);
}

TEST_F(GameKeys, ReturnKeepsThePreview) {
    doc.goTo(e4);
    const auto preview = doc.addEphemeralLine({"c5"}, e4);
    ASSERT_TRUE(preview);
    EXPECT_EQ(press(Qt::Key_Return), KeyResult::handled);
    EXPECT_FALSE(doc.ephemeralRootNode());
    // The node obtained before the key press is itself turned into an ordinary move; it is not
    // replaced by a copy.
    EXPECT_FALSE(preview->isEphemeral());
    EXPECT_EQ(press(Qt::Key_Return), KeyResult::ignored); // no ghost line to play
}

TEST_F(GameKeys, BranchPointsHintsAndBadges) {
    doc.goTo(e5);
    // e4 has a single child, so the nearest fork behind e5 is the root with its three. At the root
    // there is nothing further back, and the key is ignored.
    EXPECT_EQ(press(Qt::Key_Left, Qt::AltModifier), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), doc.root());
    EXPECT_EQ(press(Qt::Key_Left, Qt::AltModifier), KeyResult::ignored);
    // Ephemeral children make no branch point.
    doc.goTo(nf3);
    ASSERT_TRUE(doc.addEphemeralLine({"d5"}, e4));
    // Adding a preview makes its first move current, so the test returns to Nf3 before jumping.
    // The jump must pass e4, whose only other child was the preview, and land on the root.
    vm.goToNode(nf3);
    EXPECT_EQ(press(Qt::Key_Left, Qt::AltModifier), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), doc.root());

    const ArrowMode first = vm.arrowMode();
    std::vector<QString> saved;
    for (int i = 0; i < 4; ++i) {
        // Each press saves the new mode at once. Four presses run the whole cycle and end where it
        // began.
        press(Qt::Key_I);
        saved.push_back(settings.string(ArrowModeInfo::settingsKey));
    }
    EXPECT_EQ(vm.arrowMode(), first);
    EXPECT_EQ(saved, (std::vector<QString>{"engine", "study", "none", "auto"}));

    const bool badges = vm.showClassificationBadges();
    press(Qt::Key_B);
    EXPECT_EQ(vm.showClassificationBadges(), !badges);
}

TEST_F(GameKeys, MistakeJumpsAndHoveredLines) {
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    // Annotations are keyed by node id. Only Nf3 has one, so the jump from the root passes over e4
    // and e5.
    session.analysisVM().setAnnotation(nf3->id(), blunder);
    EXPECT_EQ(press(Qt::Key_Right, Qt::ControlModifier), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), nf3);
    EXPECT_EQ(press(Qt::Key_Right, Qt::ControlModifier), KeyResult::handled); // none further
    EXPECT_EQ(doc.currentNode(), nf3);

    EXPECT_EQ(press(Qt::Key_Up, Qt::AltModifier), KeyResult::handled);
    EXPECT_FALSE(keys.hoveredLineIndex());
    // Hovering counts the analysis model's lines, not the fixture's engineLines. With three lines,
    // ↑ from no selection takes the last, index 2, and ↓ then wraps to 0.
    session.analysisVM().setEnrichmentLines(std::vector<EngineLine>(3));
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(keys.hoveredLineIndex(), 2);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(keys.hoveredLineIndex(), 0);
}

TEST_F(GameKeys, ReviewEntryShowsTheBestLineOfAMistake) {
    vm.exitGhostMode();
    doc.goTo(e5);
    MoveAnnotation mistake;
    mistake.classification = MoveClassification::mistake;
    // The line begins with a Black move because it replaces e5: it is read from the position after
    // e4, although e5 is current.
    mistake.bestLines = {EngineLine{{"c5", "Nf3"}, 30, std::nullopt}};
    session.analysisVM().setAnnotation(e5->id(), mistake);
    EXPECT_EQ(press(Qt::Key_Right, Qt::ShiftModifier), KeyResult::handled);
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("review"));
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 0);
}

TEST_F(GameKeys, GhostLinesStepAndPlay) {
    engineLines = std::vector<EngineLine>{EngineLine{{"e4", "e5", "Nf3"}, 20, std::nullopt},
                                          EngineLine{{"d4"}, 10, std::nullopt}};
    // Shift+→ selects the engine's first line and steps into it, stopping at its end.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 2);
    // ↓ moves to the next line of the zone, with no step shown.
    press(Qt::Key_Down);
    EXPECT_EQ(vm.ghostLineIndex(), 1);
    EXPECT_EQ(vm.ghostStepIndex(), -1);
    press(Qt::Key_Up);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(press(Qt::Key_Return), KeyResult::handled);
    EXPECT_EQ(doc.currentNode(), e5); // the existing moves are reused
    EXPECT_EQ(doc.root()->children().size(), 3u);

    // Escape: back to the default line first, then out of ghost mode.
    vm.setGhostSource(GhostSource::engine());
    vm.setGhostStepIndex(1);
    press(Qt::Key_Escape);
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostStepIndex(), -1);
    press(Qt::Key_Escape);
    EXPECT_FALSE(vm.ghostMode());
}

} // namespace
} // namespace corvane
