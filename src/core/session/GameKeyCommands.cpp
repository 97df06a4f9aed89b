/*
 * Turns key presses into actions on the session's models and reports whether each press was used.
 * A press passes through the open fork chooser, the shortcut store, then the fixed meanings of
 * Escape and Return, and stops at the first that handles it. Several actions work on ghost lines,
 * fetched anew through the provider factory, and on the designated variation of the move tree; two
 * sync methods carry a selection from one to the other. A fork choice holds only for the node it
 * was opened on, so moving to another node closes it.
 */
#include "core/session/GameKeyCommands.h"

#include "core/session/GameSession.h"
#include "core/session/GhostLineProvider.h"
#include "core/session/GhostWiring.h"
#include "core/session/ReviewLine.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <algorithm>

namespace corvane {

namespace {

using KeyResult = GameKeyCommands::KeyResult;

int wrap(int value, int count) {
    // In C++ the remainder takes the sign of the dividend, so count is added back: wrap(-1, 3)
    // gives -1, then 2, then 2. The count must be above zero, which callers check first.
    return ((value % count) + count) % count;
}

// The classes for which stepGhost() opens the engine's best line when ghost mode is off.
bool isReviewClass(MoveClassification classification) {
    return classification == MoveClassification::inaccuracy ||
           classification == MoveClassification::mistake || classification == MoveClassification::missed ||
           classification == MoveClassification::blunder;
}

} // namespace

GameKeyCommands::GameKeyCommands(GameSession& session, ShortcutsStore* store, ProviderFactory ghostLines,
                                 QObject* parent)
    : QObject(parent), session_(session), store_(store ? store : session.services().shortcuts.data()),
      ghostLines_(std::move(ghostLines)) {
    if (!ghostLines_)
        ghostLines_ = [&session] { return GhostLineProvider::forSession(session); };
    // Closes the chooser whatever moved the current node, not just a key handled here. Passing
    // this as context drops the connection when the object is destroyed.
    connect(&session.document(), &GameDocument::currentNodeChanged, this, [this] {
        if (forkChoice_ && forkChoice_->anchor != session_.document().currentNode())
            setForkChoice(std::nullopt);
    });
}

GameKeyCommands::~GameKeyCommands() = default;

bool GameKeyCommands::setting(const char* key) const {
    const Settings* settings = session_.services().settings;
    return settings && settings->boolean(QLatin1String(key), false);
}

void GameKeyCommands::setForkChoice(std::optional<ForkChoiceState> choice) {
    // Compares both the anchor and the index, so closing an already closed chooser, which several
    // paths may do, emits nothing.
    if (forkChoice_ == choice)
        return;
    forkChoice_ = std::move(choice);
    emit forkChoiceChanged();
}

void GameKeyCommands::setHoveredLineIndex(std::optional<int> index) {
    if (hoveredLineIndex_ == index)
        return;
    hoveredLineIndex_ = index;
    emit hoveredLineIndexChanged();
}

// Leaves out ephemeral children and yields an empty list for a null node. Fork and tree line
// indexes are positions in this filtered list, not in children(), so the two must not be mixed.
std::vector<MoveNode::Ptr> GameKeyCommands::alternativesOf(const MoveNode::Ptr& node) const {
    std::vector<MoveNode::Ptr> out;
    if (!node)
        return out;
    for (const auto& child : node->children())
        if (!child->isEphemeral())
            out.push_back(child);
    return out;
}

GhostLines GameKeyCommands::lines() const {
    const GameViewModel& vm = session_.gameVM();
    // No lines at all becomes an empty list, so callers need only one emptiness or range test.
    return ghostLines_().combinedLines(vm.ghostSource(), vm.ghostExtraSources()).value_or(GhostLines{});
}

std::optional<QString> GameKeyCommands::activeGhostMove() {
    GameViewModel& vm = session_.gameVM();
    return GhostWiring::activeGhostMove(
        vm, session_.document(), ghostLines_().combinedLines(vm.ghostSource(), vm.ghostExtraSources()));
}

GameKeyCommands::KeyboardContext GameKeyCommands::keyboardContext() const {
    const GameViewModel& vm = session_.gameVM();
    KeyboardContext context;
    // Without a probe, text is taken not to have the focus.
    context.textViewHasFocus = textFocusProbe_ && textFocusProbe_();
    context.forkPromptEnabled = setting(forkPromptKey);
    context.analysisMode = vm.mode() == GameMode::analysis;
    context.forkChooserOpen = forkChoice_.has_value();
    context.hasDesignatedVariation = vm.designatedVariationNode() != nullptr;
    context.ghostMode = vm.ghostMode();
    context.ghostStepIndex = vm.ghostStepIndex();
    context.childCount = static_cast<int>(alternativesOf(session_.document().currentNode()).size());
    return context;
}

KeyResult GameKeyCommands::handleKeyPress(int key, Qt::KeyboardModifiers modifiers) {
    // Only these keys can mean something to the chooser. They reach it before the shortcut store,
    // so an open chooser wins over any binding on them, whatever the modifiers.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Right ||
        key == Qt::Key_Escape) {
        if (handleForkChooserKey(key) == KeyResult::handled)
            return KeyResult::handled;
    }
    // Shortcuts come before the fixed keys, so a binding on Escape or Return takes precedence. An
    // action that reports ignored, such as exitMode outside ghost mode, still lets the press go on
    // to the handlers below.
    if (handleShortcutKey(key, modifiers) == KeyResult::handled)
        return KeyResult::handled;
    if (key == Qt::Key_Escape && handleEscapeKey() == KeyResult::handled)
        return KeyResult::handled;
    if (key == Qt::Key_Return && handleReturnKey() == KeyResult::handled)
        return KeyResult::handled;
    return KeyResult::ignored;
}

KeyResult GameKeyCommands::handleForkChooserKey(int key) {
    if (!forkChoice_)
        return KeyResult::ignored;
    GameViewModel& vm = session_.gameVM();
    const auto alternatives = alternativesOf(forkChoice_->anchor);
    // The tree may have changed since the chooser opened. With fewer than two alternatives left
    // there is nothing to choose, so it closes and leaves the key to the later handlers.
    if (alternatives.size() < 2 || forkChoice_->anchor != session_.document().currentNode()) {
        setForkChoice(std::nullopt);
        return KeyResult::ignored;
    }
    const int n = static_cast<int>(alternatives.size());
    const int s = forkChoice_->selectedIndex;
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Goes round at both ends: with three alternatives, Up from 0 gives 2 and Down from 2
        // gives 0.
        const int next = wrap(key == Qt::Key_Down ? s + 1 : s - 1, n);
        setForkChoice(ForkChoiceState{forkChoice_->anchor, next});
        // The highlighted alternative is also designated in the view model, so the two move
        // together.
        vm.setDesignatedVariation(alternatives[next]);
        return KeyResult::handled;
    }
    case Qt::Key_Return:
    case Qt::Key_Right:
        // Closed before the move, so the node change finds no open choice to clear. The
        // alternatives are a local copy and outlive the reset.
        setForkChoice(std::nullopt);
        // The clamp covers a list that has shrunk since the index was set: index 3 with two
        // alternatives left goes to the last one, 1.
        vm.goToNode(alternatives[std::clamp(s, 0, n - 1)]);
        return KeyResult::handled;
    case Qt::Key_Escape:
        setForkChoice(std::nullopt);
        // Also takes back the designation that Up and Down may have made, so cancelling leaves no
        // variation designated.
        if (vm.designatedVariationNode())
            vm.setDesignatedVariation(nullptr);
        return KeyResult::handled;
    default:
        return KeyResult::ignored;
    }
}

KeyResult GameKeyCommands::handleShortcutKey(int key, Qt::KeyboardModifiers modifiers) {
    const KeyboardContext context = keyboardContext();
    if (!store_)
        return KeyResult::ignored;
    // The store gets the text focus with the key, so its answer can depend on whether the user is
    // typing.
    const auto action = store_->action(key, modifiers, context.textViewHasFocus);
    if (!action)
        return KeyResult::ignored;
    return performShortcut(*action);
}

KeyResult GameKeyCommands::handleEscapeKey() {
    GameDocument& document = session_.document();
    // One press undoes one thing: with both an ephemeral line and a pre-move, the first Escape
    // discards the line and the second clears the pre-move.
    if (document.ephemeralRootNode()) {
        document.discardEphemeral();
        return KeyResult::handled;
    }
    if (session_.gameVM().preMove()) {
        session_.gameVM().setPreMove(std::nullopt);
        return KeyResult::handled;
    }
    return KeyResult::ignored;
}

KeyResult GameKeyCommands::handleReturnKey() {
    GameDocument& document = session_.document();
    // The counterpart of Escape: an ephemeral line is kept rather than discarded, and while there
    // is one, Return does not play a ghost line.
    if (document.ephemeralRootNode()) {
        document.keepEphemeral();
        return KeyResult::handled;
    }
    return session_.gameVM().playGhostLine(lines()) ? KeyResult::handled : KeyResult::ignored;
}

void GameKeyCommands::cycleHoveredLine(int step) {
    const auto& engineLines = session_.analysisVM().enrichmentLinesStorage();
    const int n = engineLines ? static_cast<int>(engineLines->size()) : 0;
    // wrap() divides by this count, so an empty list must stop here.
    if (n == 0)
        return;
    // The first press enters from the side it comes from: with four lines, a step of -1 starts at
    // 3 and a step of 1 at 0. Later presses wrap, which also brings an index left over from a
    // longer list back into range.
    if (!hoveredLineIndex_)
        setHoveredLineIndex(step < 0 ? n - 1 : 0);
    else
        setHoveredLineIndex(wrap(*hoveredLineIndex_ + step, n));
}

// Carries the selected ghost line over to the move tree. An index outside the current lines leaves
// the designation as it is.
void GameKeyCommands::syncDesignatedVariationFromGhostLine() {
    GameViewModel& vm = session_.gameVM();
    const GhostLines all = lines();
    const int index = vm.ghostLineIndex();
    if (index < 0 || index >= static_cast<int>(all.size()))
        return;
    // A tree line stands for a child of the current node: its index among all lines is turned into
    // a position among the tree choices, then used on the filtered alternatives.
    if (all[index].source.kind() == GhostSource::Kind::tree) {
        const auto position = GhostLineProvider::treeChoiceIndex(index, all);
        const auto alternatives = alternativesOf(session_.document().currentNode());
        if (position && *position < static_cast<int>(alternatives.size()))
            vm.setDesignatedVariation(alternatives[*position]);
    } else if (vm.designatedVariationNode()) {
        // A line from another source has no child to point at, so a designation left from a tree
        // line is removed.
        vm.setDesignatedVariation(nullptr);
    }
}

// The opposite direction: finds the ghost line for the designated child and selects it. It does
// nothing outside ghost mode, without a designation, when that child is not an alternative of the
// current node, or when the provider has no line for it.
void GameKeyCommands::syncGhostLineFromDesignatedVariation() {
    GameViewModel& vm = session_.gameVM();
    if (!vm.ghostMode() || !vm.designatedVariationNode())
        return;
    const auto alternatives = alternativesOf(session_.document().currentNode());
    const auto it = std::find(alternatives.begin(), alternatives.end(), vm.designatedVariationNode());
    if (it == alternatives.end())
        return;
    const auto index = ghostLines_().treeLineIndex(static_cast<int>(it - alternatives.begin()),
                                                   vm.ghostSource(), vm.ghostExtraSources());
    if (!index)
        return;
    if (vm.ghostLineIndex() != *index)
        vm.setGhostLineIndex(*index);
    // -1 means that no move of the line is selected; a step kept from the previous line would
    // point into the wrong moves.
    if (vm.ghostStepIndex() != -1)
        vm.setGhostStepIndex(-1);
    vm.setGhostZone(QStringLiteral("tree"));
}

KeyResult GameKeyCommands::performShortcut(ShortcutAction action) {
    GameViewModel& vm = session_.gameVM();
    switch (action) {
    case ShortcutAction::navigatePrevious:
        // The view model's step back resets the ghost cursor, notes the undone
        // move for the board's slide and clears the selection.
        vm.goBack();
        return KeyResult::handled;
    case ShortcutAction::navigateNext:
        return navigateNext();
    case ShortcutAction::jumpPrevMistake:
        return jumpMistake(false);
    case ShortcutAction::jumpNextMistake:
        return jumpMistake(true);
    case ShortcutAction::jumpPrevBranchPoint:
        return jumpPrevBranchPoint();
    case ShortcutAction::ghostStepBack:
        return stepGhost(-1);
    case ShortcutAction::ghostStepForward:
        return stepGhost(1);
    case ShortcutAction::cycleSiblingsNext:
        return cycleSiblings(1);
    case ShortcutAction::cycleSiblingsPrev:
        return cycleSiblings(-1);
    case ShortcutAction::treeSiblingNext:
        return treeSibling(1);
    case ShortcutAction::treeSiblingPrev:
        return treeSibling(-1);
    case ShortcutAction::variationNext:
        return cycleVariationOrLine(1);
    case ShortcutAction::variationPrev:
        return cycleVariationOrLine(-1);
    case ShortcutAction::cycleHoveredLineUp:
        cycleHoveredLine(-1);
        return KeyResult::handled;
    case ShortcutAction::cycleHoveredLineDown:
        cycleHoveredLine(1);
        return KeyResult::handled;
    case ShortcutAction::toggleGhost:
        vm.toggleGhostStep(lines());
        return KeyResult::handled;
    case ShortcutAction::toggleHints: {
        const auto& modes = ArrowModeInfo::allCases;
        const auto it = std::find(modes.begin(), modes.end(), vm.arrowMode());
        // The modulo takes the last mode back to the first.
        const ArrowMode next = modes[(static_cast<std::size_t>(it - modes.begin()) + 1) % modes.size()];
        vm.setArrowMode(next);
        // The mode changes even without settings; it is then just not stored.
        if (Settings* settings = session_.services().settings)
            ArrowModeInfo::save(*settings, next);
        return KeyResult::handled;
    }
    case ShortcutAction::toggleBadges:
        vm.setShowClassificationBadges(!vm.showClassificationBadges());
        return KeyResult::handled;
    case ShortcutAction::exitMode:
        // Ignored rather than handled, so that Escape bound to this action can still discard an
        // ephemeral line or clear a pre-move in handleEscapeKey().
        if (!vm.ghostMode())
            return KeyResult::ignored;
        // Leaving is the second choice: ghost mode ends only when no line could be reselected.
        if (!vm.reselectGhostLine(lines()))
            vm.exitGhostMode();
        return KeyResult::handled;
    }
    return KeyResult::ignored;
}

KeyResult GameKeyCommands::navigateNext() {
    GameViewModel& vm = session_.gameVM();
    const KeyboardContext context = keyboardContext();
    // The chooser opens only where the next move is in doubt: analysis mode, at least two
    // alternatives, and neither a designated variation nor a selected ghost step that already
    // settles it. An open chooser is not opened again.
    if (context.forkPromptEnabled && context.analysisMode && !context.forkChooserOpen &&
        !context.hasDesignatedVariation && !(context.ghostMode && context.ghostStepIndex >= 0) &&
        context.childCount >= 2) {
        // Highlights the first alternative without designating it; that happens once Up or Down is
        // pressed. Right or Return then goes to the highlighted one.
        setForkChoice(ForkChoiceState{session_.document().currentNode(), 0});
        return KeyResult::handled;
    }
    // Tests all children, ephemeral ones included, so a ghost move is played only at a true end of
    // the tree. If no ghost move is active, control falls through to the plain step forward.
    if (session_.document().currentNode()->children().empty() && setting(arrowPlaysLineKey) &&
        context.analysisMode && context.ghostMode) {
        if (const auto move = activeGhostMove()) {
            vm.playSAN(*move);
            return KeyResult::handled;
        }
    }
    vm.goForward();
    // Handled whatever goForward() did, so a press at the end of the line is not passed on.
    return KeyResult::handled;
}

KeyResult GameKeyCommands::jumpMistake(bool forward) {
    ReviewLine::jumpToMistake(session_, forward);
    return KeyResult::handled;
}

KeyResult GameKeyCommands::jumpPrevBranchPoint() {
    // Starts at the parent, so a branch point that is itself the current node is skipped and
    // repeated presses keep climbing. Ephemeral children do not make a branch point.
    for (MoveNode::Ptr node = session_.document().currentNode()->parent(); node; node = node->parent()) {
        if (alternativesOf(node).size() >= 2) {
            session_.gameVM().goToNode(node);
            return KeyResult::handled;
        }
    }
    return KeyResult::ignored;
}

KeyResult GameKeyCommands::stepGhost(int step) {
    GameViewModel& vm = session_.gameVM();
    const MoveNode::Ptr current = session_.document().currentNode();
    // A designation counts only if it is a child of the current node; one left elsewhere in the
    // tree must not choose the line to step through.
    if (const MoveNode::Ptr designated = vm.designatedVariationNode();
        designated && designated->parent() == current) {
        const auto alternatives = alternativesOf(current);
        const auto it = std::find(alternatives.begin(), alternatives.end(), designated);
        if (it != alternatives.end()) {
            if (!vm.ghostMode())
                vm.setGhostSource(vm.ghostSource());
            const auto index = ghostLines_().treeLineIndex(static_cast<int>(it - alternatives.begin()),
                                                           vm.ghostSource(), vm.ghostExtraSources());
            // Stepping has to follow the designated variation, so its line is selected first. The
            // step goes back to -1 so that the walk begins at the start of that line.
            if (index && *index != vm.ghostLineIndex()) {
                vm.setGhostLineIndex(*index);
                vm.setGhostStepIndex(-1);
            }
        }
    }
    // Stepping forward from a poorly rated move, with ghost mode still off, opens the engine's
    // first line at its first move. The step is set to 0 directly and the method returns, since
    // moving it again below would skip that move.
    if (step > 0 && !vm.ghostMode()) {
        const auto annotation = session_.analysisVM().annotation(*current);
        if (annotation && isReviewClass(annotation->classification) && !annotation->bestLines.empty() &&
            !annotation->bestLines.front().moves.isEmpty()) {
            vm.setGhostSource(GhostSource::engine());
            if (vm.ghostLineIndex() != 0)
                vm.setGhostLineIndex(0);
            if (vm.ghostStepIndex() != 0)
                vm.setGhostStepIndex(0);
            vm.setGhostZone(QStringLiteral("review"));
            return KeyResult::handled;
        }
    }
    const GhostLines all = lines();
    if (!vm.ghostMode())
        vm.setGhostSource(vm.ghostSource());
    vm.syncGhostZone(all);
    // The zone is synced and a line ensured before the index is read, as either call may change
    // the selection. The range test then covers the case where there is still no line.
    vm.ensureGhostLine(all);
    const int index = vm.ghostLineIndex();
    if (index < 0 || index >= static_cast<int>(all.size()))
        return KeyResult::ignored;
    // The length of the selected line goes along as the bound for the step.
    vm.moveGhostStep(step, static_cast<int>(all[index].line.moves.size()));
    return KeyResult::handled;
}

KeyResult GameKeyCommands::cycleSiblings(int step) {
    GameViewModel& vm = session_.gameVM();
    // Outside analysis and ghost mode no lines are fetched, and the empty list sends the key to
    // the alternatives below.
    const GhostLines all = (vm.mode() == GameMode::analysis || vm.ghostMode()) ? lines() : GhostLines{};
    if (!all.empty()) {
        // Gone round the zones: the key moves the focus on, so the notes and
        // the other controls of the window can be reached from the board.
        if (vm.ghostZoneCycleEnds(step, all))
            return KeyResult::ignored;
        if (!vm.ghostMode())
            vm.setGhostSource(vm.ghostSource());
        vm.cycleGhostZone(step, all);
        // Runs after the zone change, because it reads the line index that the change may have
        // set.
        syncDesignatedVariationFromGhostLine();
        return KeyResult::handled;
    }
    if (vm.alternatives().size() < 2)
        return KeyResult::ignored;
    if (step < 0)
        vm.previousAlternative();
    else
        vm.nextAlternative();
    return KeyResult::handled;
}

KeyResult GameKeyCommands::treeSibling(int step) {
    GameViewModel& vm = session_.gameVM();
    // Works from the branch anchor, which need not be the current node, and counts all children of
    // its parent, ephemeral ones included.
    const MoveNode::Ptr anchor = vm.branchAnchorNode();
    const MoveNode::Ptr parent = anchor ? anchor->parent() : nullptr;
    if (!parent || parent->children().size() < 2)
        return KeyResult::ignored;
    if (step < 0)
        vm.previousAlternative();
    else
        vm.nextAlternative();
    return KeyResult::handled;
}

KeyResult GameKeyCommands::cycleVariationOrLine(int step) {
    GameViewModel& vm = session_.gameVM();
    // In ghost mode the lines of the zone come first; variations of the tree are tried only if no
    // line could be cycled.
    if (vm.ghostMode()) {
        const GhostLines all = lines();
        if (vm.cycleGhostLineInZone(step, all)) {
            syncDesignatedVariationFromGhostLine();
            return KeyResult::handled;
        }
        // A zone is chosen but holds no selected line: the key is used up here, so it does not
        // change the tree's variation behind the zone.
        if (vm.ghostZone() && vm.ghostLineIndex() < 0)
            return KeyResult::handled;
    }
    if (vm.cycleVariation(step)) {
        // Brings the ghost selection in line with the new variation; outside ghost mode this call
        // returns at once.
        syncGhostLineFromDesignatedVariation();
        return KeyResult::handled;
    }
    return KeyResult::ignored;
}

} // namespace corvane
