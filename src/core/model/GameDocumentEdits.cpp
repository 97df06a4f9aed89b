/*
 * Carries out the edits of the move tree and of what hangs on its nodes, and makes them undoable.
 * An ordinary edit changes the tree or node, hands the opposite operation to registerUndo and then
 * calls markChanged; that order matters because markChanged relies on the flag registerUndo sets.
 * Undo handlers call edit methods that register their own opposites, which is how redo arises. The
 * handlers hold node pointers, so a detached subtree stays alive while a step can still bring it
 * back. Preview branches hang in the same tree but register no undo and do not dirty the document
 * until they are kept.
 */
#include "core/model/GameDocument.h"

#include "chess/San.h"
#include "core/util/RandomUuid.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane {

namespace {

// Looks the text up when a step is registered, so its label follows the translator installed at
// that moment. Without a translation Qt gives back the French source text, which is therefore both
// lookup key and fallback: changing a literal also detaches it from its translations.
QString actionName(const char* text) {
    return QCoreApplication::translate("GameDocument", text);
}

const char* const addMoveName = "l'ajout du coup";
const char* const deleteMoveName = "la suppression du coup";
const char* const deleteVariationName = "la suppression de la variante";
const char* const promoteVariationName = "la promotion de la variante";
const char* const promoteToMainLineName = "la promotion en ligne principale";
const char* const addLineName = "l'ajout de la variante";

// The rules library's lenient reader: "e8Q", "0-0" and a missing "+" read
// here as everywhere else; a pawn reaching the last rank needs its piece.
std::optional<chess::Move> moveFromSAN(const QString& san, const chess::Position& position) {
    // The position matters as much as the text: the same SAN can mean another move, or none,
    // elsewhere. Callers must therefore pass the position of the node the move is to be played
    // from.
    return chess::parseSan(position, san.toStdString());
}

// A preview node appended below `parent`; no version, no undo.
MoveNode::Ptr makeEphemeralChild(chess::Move move, const MoveNode::Ptr& parent) {
    // The fallback to the parent's position means a child is made in every case, unlike in
    // addMove, which refuses an unplayable move. The caller here has just read the move from SAN
    // against this same position.
    const chess::Position position = parent->position().play(move).value_or(parent->position());
    auto child = MoveNode::makeChild(randomUuid(), move, position, parent, std::nullopt, std::nullopt, true);
    parent->appendChild(child);
    return child;
}

// The first mark on the same squares is removed when of the same colour, else
// recoloured in place; without one a new mark is appended.
template <typename Mark, typename Same, typename Make>
void toggleMark(std::vector<Mark>& marks, Same same, AnnotationColor color, Make make) {
    // With a green mark on e4, toggling green removes it, while toggling red leaves the same entry
    // at its place in the list and changes only its colour. A further red toggle then removes it.
    const auto it = std::find_if(marks.begin(), marks.end(), same);
    if (it == marks.end())
        marks.push_back(make());
    else if (it->color() == color)
        marks.erase(it);
    else
        it->setColor(color);
}

// Only the blank test trims: "  good  " comes back with its spaces, while "   " becomes no value.
// An emptied text field and an absent comment thus compare equal in the setters.
std::optional<QString> unlessBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool GameDocument::matchesMove(const std::optional<chess::Move>& a, chess::Move b) {
    // The promotion piece counts, so e7-e8 becoming a queen and e7-e8 becoming a knight are two
    // separate children of one parent.
    return a && a->from == b.from && a->to == b.to && a->promotion == b.promotion;
}

// Wraps the handler in a group of its own, which nests when the caller has already opened one.
// Adding a line of three new moves gives three inner groups inside one outer group, so they belong
// to a single step.
void GameDocument::registerUndo(UndoManager::Handler handler, const QString& name) {
    if (isImporting_)
        return;
    // Must be set before the caller reaches markChanged, which otherwise takes the change for one
    // that undo cannot reverse and gives up the way back to the saved state.
    stepRegistered_ = true;
    undoManager_.beginUndoGrouping();
    undoManager_.registerUndo(std::move(handler));
    if (!name.isEmpty())
        undoManager_.setActionName(name);
    undoManager_.endUndoGrouping();
}

// Call this after the tree has been changed, since contains judges the tree as it stands:
// detachAddedMove calls it after the removal, restoreDeletedMove after the insertion. The root is
// the last resort, so a current node is set on each path.
void GameDocument::restoreCurrent(const MoveNode::Ptr& node, const MoveNode::Ptr& fallback) {
    // A remembered node may have left the tree meanwhile with a preview branch.
    if (node && contains(*node))
        setCurrentNode(node);
    else if (fallback && contains(*fallback))
        setCurrentNode(fallback);
    else
        setCurrentNode(root_);
}

// Raises no version and emits nothing itself; the calling edit does that through its own
// markChanged. It has to run while the subtree is still whole, because the test follows the
// preview's place below it.
void GameDocument::dropPreviewWithin(const MoveNode& subtree) {
    if (!ephemeralRootNode_ || !isInSubtree(*ephemeralRootNode_, subtree))
        return;
    // Put back later, the removed moves must not bring an orphan preview along.
    if (ephemeralRootNode_.get() != &subtree)
        if (const MoveNode::Ptr parent = ephemeralRootNode_->parent())
            parent->removeChild(ephemeralRootNode_.get());
    ephemeralRootNode_.reset();
}

MoveNode::Ptr GameDocument::addMove(chess::Move move, const MoveNode::Ptr& parent, bool ephemeral,
                                    const std::optional<chess::Position>& position) {
    if (!parent)
        return parent;
    // Replaying a move that exists makes no second child and no undo step, and leaves the
    // structure version alone. Only the node shown changes, so the tree version is raised by
    // itself.
    for (const MoveNode::Ptr& child : parent->children()) {
        if (matchesMove(child->move(), move)) {
            setCurrentNode(child);
            raiseTreeVersion();
            return child;
        }
    }
    // A position supplied by the caller is taken as it is, without playing the move; legality is
    // tested only when none is given.
    const std::optional<chess::Position> after = position ? position : parent->position().play(move);
    if (!after)
        return parent;

    // A child of a preview node is a preview node even if the caller did not ask for it, so an
    // ordinary move never hangs below a provisional one.
    auto child = MoveNode::makeChild(randomUuid(), move, *after, parent, std::nullopt, std::nullopt,
                                     ephemeral || parent->isEphemeral());
    parent->appendChild(child);
    // Remembered before the selection moves, so undo returns to the node that was shown, which
    // need not be the parent.
    const MoveNode::Ptr previous = currentNode_;
    setCurrentNode(child);
    if (!child->isEphemeral())
        registerUndo([this, child, previous] { detachAddedMove(child, previous); }, actionName(addMoveName));
    // Read before markChanged raises the version. Read afterwards, it would not match an index
    // that was up to date until this edit, and the new node could not simply be added to it.
    const qint64 before = structureVersion_;
    markChanged(!child->isEphemeral(), true);
    indexNodesAdded({child}, before);
    return child;
}

// Undo half of addMove. The child's index is taken before the removal, so that redo can put it
// back among its siblings at the same place rather than at the end.
void GameDocument::detachAddedMove(const MoveNode::Ptr& child, const MoveNode::Ptr& current) {
    const MoveNode::Ptr parent = child->parent();
    const int index = parent ? parent->indexOfChild(child.get()) : -1;
    if (index < 0)
        return;
    dropPreviewWithin(*child);
    parent->removeChild(child.get());
    restoreCurrent(current, parent);
    registerUndo(
        [this, child, parent, index] { reattachAddedMove(child, parent, static_cast<std::size_t>(index)); },
        actionName(addMoveName));
    markChanged(true, true);
}

void GameDocument::reattachAddedMove(const MoveNode::Ptr& child, const MoveNode::Ptr& parent,
                                     std::size_t index) {
    // Taken anew on each redo, because the user may have moved to another node since the undo; the
    // next undo then returns there.
    const MoveNode::Ptr previous = currentNode_;
    parent->insertChild(child, index);
    setCurrentNode(child);
    registerUndo([this, child, previous] { detachAddedMove(child, previous); }, actionName(addMoveName));
    markChanged(true, true);
}

MoveNode::Ptr GameDocument::addMoves(const QStringList& sans, const MoveNode::Ptr& start) {
    if (!start)
        return nullptr;
    // A start inside the preview must keep the branch, or the moves would be added to a detached
    // node. The moves played there become preview moves too.
    if (ephemeralRootNode_ && !isInSubtree(*start, *ephemeralRootNode_))
        discardEphemeral();

    const bool grouping = !isImporting_;
    if (grouping)
        undoManager_.beginUndoGrouping();
    MoveNode::Ptr node = start;
    bool played = false;
    for (const QString& san : sans) {
        const std::optional<chess::Move> move = moveFromSAN(san, node->position());
        if (!move)
            break;
        // From the standard position, "e4", "e5", "Ke3" plays two moves, stops at the illegal
        // third and gives the node after e5. addMove returning its own parent is the sign that
        // nothing was played.
        MoveNode::Ptr next = addMove(*move, node);
        if (next == node)
            break;
        node = std::move(next);
        played = true;
    }
    if (played)
        setCurrentNode(node);
    if (grouping) {
        // Set while the outer group is still open and after the moves inside have set their own
        // names, so the step is named as a line and not as a single move.
        undoManager_.setActionName(actionName(addLineName));
        undoManager_.endUndoGrouping();
    }
    return played ? node : nullptr;
}

// Only the part of the line that leaves the existing moves is created. If the tree has 1. e4 e5
// and the line is e4, e5, Nf3 from the root, the first two are followed and Nf3 becomes the
// preview root. From there on each node is new and childless, so the created nodes form one chain.
MoveNode::Ptr GameDocument::addEphemeralLine(const QStringList& sans, const MoveNode::Ptr& start) {
    discardEphemeral();
    // A start inside the branch just discarded has left the tree.
    if (!start || !contains(*start))
        return nullptr;

    MoveNode::Ptr node = start;
    std::vector<MoveNode::Ptr> created;
    for (const QString& san : sans) {
        const std::optional<chess::Move> move = moveFromSAN(san, node->position());
        if (!move)
            break;
        const auto& children = node->children();
        const auto existing = std::find_if(children.begin(), children.end(), [&](const MoveNode::Ptr& child) {
            return !child->isEphemeral() && matchesMove(child->move(), *move);
        });
        if (existing != children.end()) {
            node = *existing;
            continue;
        }
        node = makeEphemeralChild(*move, node);
        created.push_back(node);
    }

    // The line existed already and its end is on show, so there is nothing to announce. When it
    // ends on another node, that node is made current below and null is still returned.
    if (created.empty() && node == currentNode_)
        return nullptr;
    if (!created.empty()) {
        ephemeralRootNode_ = created.front();
        // Shows the first preview move, not the end of the line, so the user can step through the
        // rest.
        setCurrentNode(created.front());
    } else {
        setCurrentNode(node);
    }
    const qint64 before = structureVersion_;
    markChanged(false, true);
    indexNodesAdded(created, before);
    return created.empty() ? nullptr : created.front();
}

void GameDocument::discardEphemeral() {
    if (!ephemeralRootNode_)
        return;
    // The local pointer keeps the branch alive after it leaves the tree, as its positions still
    // have to be taken out of the index. The member is emptied before the selection moves, so code
    // reached from setCurrentNode finds no preview pending.
    const MoveNode::Ptr branch = std::move(ephemeralRootNode_);
    ephemeralRootNode_.reset();
    const MoveNode::Ptr parent = branch->parent();
    if (isInSubtree(*currentNode_, *branch))
        setCurrentNode(parent ? parent : root_);
    if (parent)
        parent->removeChild(branch.get());
    const qint64 before = structureVersion_;
    markChanged(false, true);
    indexSubtreeRemoved(*branch, before);
}

void GameDocument::keepEphemeral() {
    if (!ephemeralRootNode_)
        return;
    const MoveNode::Ptr branch = std::move(ephemeralRootNode_);
    ephemeralRootNode_.reset();
    // An explicit stack visits the whole branch, side lines included. A node left with its preview
    // flag would go on making preview children through addMove.
    std::vector<MoveNode*> pending{branch.get()};
    while (!pending.empty()) {
        MoveNode* node = pending.back();
        pending.pop_back();
        node->setEphemeral(false);
        for (const MoveNode::Ptr& child : node->children())
            pending.push_back(child.get());
    }
    // Undo removes the kept line as a whole; it does not turn it back into a preview.
    registerUndo([this, branch] { deleteMove(branch); }, actionName(addLineName));
    const qint64 before = structureVersion_;
    markChanged(true, true);
    // The index covers preview nodes as well, so keeping them adds no position and moves no node;
    // only the version it is valid for has to follow.
    indexUnchanged(before);
}

void GameDocument::deleteMove(const MoveNode::Ptr& node) {
    const MoveNode::Ptr parent = node ? node->parent() : nullptr;
    // The root has no parent and a detached node is not found among its parent's children; both
    // give -1 and the call does nothing.
    const int index = parent ? parent->indexOfChild(node.get()) : -1;
    if (index < 0)
        return;
    // Saved before the selection is moved out of the doomed subtree, so undo can show the very
    // node that was current, even one deep inside it.
    const MoveNode::Ptr previous = currentNode_;
    if (isInSubtree(*currentNode_, *node))
        setCurrentNode(parent);
    dropPreviewWithin(*node);
    parent->removeChild(node.get());
    registerUndo([this, node, parent, index,
                  previous] { restoreDeletedMove(node, parent, static_cast<std::size_t>(index), previous); },
                 actionName(deleteMoveName));
    // No index upkeep follows, unlike in discardEphemeral: the cached index stays at the older
    // version and is rebuilt when next asked for.
    markChanged(true, true);
}

void GameDocument::restoreDeletedMove(const MoveNode::Ptr& node, const MoveNode::Ptr& parent,
                                      std::size_t index, const MoveNode::Ptr& current) {
    parent->insertChild(node, index);
    restoreCurrent(current, node);
    registerUndo([this, node] { deleteMove(node); }, actionName(deleteMoveName));
    markChanged(true, true);
}

void GameDocument::deleteVariation(const MoveNode::Ptr& node) {
    const MoveNode::Ptr start = node ? node->variationStart() : nullptr;
    if (!start)
        return;
    const bool grouping = !isImporting_;
    if (grouping)
        undoManager_.beginUndoGrouping();
    // deleteMove registers its own step under its own name. The group around it lets the whole be
    // named as the removal of a variation.
    deleteMove(start);
    if (grouping) {
        undoManager_.setActionName(actionName(deleteVariationName));
        undoManager_.endUndoGrouping();
    }
}

// Its own opposite: swapping the same two nodes again restores the order, so undo and redo both
// come through here. The indices are looked up on each call instead of being stored.
void GameDocument::swapSiblings(const MoveNode::Ptr& a, const MoveNode::Ptr& b) {
    const MoveNode::Ptr parent = a->parent();
    if (!parent || parent != b->parent())
        return;
    const int i = parent->indexOfChild(a.get());
    const int j = parent->indexOfChild(b.get());
    if (i < 0 || j < 0)
        return;
    parent->swapChildren(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    registerUndo([this, a, b] { swapSiblings(a, b); });
    markChanged(true, true);
}

void GameDocument::promoteVariation(const MoveNode::Ptr& node) {
    const MoveNode::Ptr parent = node ? node->parent() : nullptr;
    const int index = parent ? parent->indexOfChild(node.get()) : -1;
    // Covers both a node that is not found (-1) and one that is already first (0).
    if (index <= 0)
        return;
    const MoveNode::Ptr passed = parent->children()[static_cast<std::size_t>(index - 1)];
    parent->swapChildren(static_cast<std::size_t>(index), static_cast<std::size_t>(index - 1));
    registerUndo([this, node, passed] { swapSiblings(node, passed); }, actionName(promoteVariationName));
    markChanged(true, true);
}

void GameDocument::promoteToMainLine(const MoveNode::Ptr& node) {
    if (!node || !node->parent() || node->isOnMainLine())
        return;
    const bool grouping = !isImporting_;
    if (grouping)
        undoManager_.beginUndoGrouping();
    // Climbs to the root, since a node is on the main line only if each ancestor is a first child
    // too. For siblings A, B, C with C promoted, the swaps give A, C, B and then C, A, B;
    // exchanging C and A directly would have reversed A and B.
    for (MoveNode::Ptr n = node, parent = n->parent(); parent; n = parent, parent = n->parent()) {
        // Step by step, so the siblings passed keep their order.
        for (int i = parent->indexOfChild(n.get()); i > 0; --i) {
            const MoveNode::Ptr passed = parent->children()[static_cast<std::size_t>(i - 1)];
            parent->swapChildren(static_cast<std::size_t>(i), static_cast<std::size_t>(i - 1));
            registerUndo([this, n, passed] { swapSiblings(n, passed); });
        }
    }
    // One call covers all the swaps above, so views refresh once, although each swap has
    // registered its own step.
    markChanged(true, true);
    if (grouping) {
        undoManager_.setActionName(actionName(promoteToMainLineName));
        undoManager_.endUndoGrouping();
    }
}

void GameDocument::setComment(const std::optional<QString>& text, const MoveNode::Ptr& node) {
    if (!node)
        return;
    std::optional<QString> comment = unlessBlank(text);
    // An unchanged comment leaves no undo step and does not dirty the document.
    if (comment != node->comment())
        applyComment(std::move(comment), node);
}

void GameDocument::applyComment(std::optional<QString> comment, const MoveNode::Ptr& node) {
    std::optional<QString> old = node->comment();
    const char* name = comment ? "la modification du commentaire" : "la suppression du commentaire";
    node->setComment(std::move(comment));
    // Undo goes to applyComment and not setComment, so the old value returns exactly as it was,
    // without the blank test.
    registerUndo([this, old = std::move(old), node] { applyComment(old, node); }, actionName(name));
    markChanged(true, false);
}

void GameDocument::setBranchName(const std::optional<QString>& text, const MoveNode::Ptr& node) {
    if (!node)
        return;
    std::optional<QString> name = unlessBlank(text);
    if (name != node->name())
        applyBranchName(std::move(name), node);
}

// Same pattern as applyComment: the old name is read before it is overwritten and travels in the
// handler, and the change is not structural, so the main line and position index stay valid.
void GameDocument::applyBranchName(std::optional<QString> name, const MoveNode::Ptr& node) {
    std::optional<QString> old = node->name();
    const char* action = name ? "le renommage de la branche" : "la suppression du nom de branche";
    node->setName(std::move(name));
    registerUndo([this, old = std::move(old), node] { applyBranchName(old, node); }, actionName(action));
    markChanged(true, false);
}

void GameDocument::toggleArrow(chess::Square from, chess::Square to, AnnotationColor color,
                               const MoveNode::Ptr& node) {
    if (!node)
        return;
    // Works on a copy, so the node still holds the old arrows when applyAnnotations saves them for
    // undo.
    std::vector<BoardArrow> arrows = node->arrows();
    toggleMark(
        arrows, [&](const BoardArrow& a) { return a.from() == from && a.to() == to; }, color,
        [&] { return BoardArrow(randomUuid(), from, to, color); });
    applyAnnotations(std::move(arrows), node->circles(), node, actionName("le dessin de flèche"));
}

void GameDocument::toggleSquare(chess::Square square, AnnotationColor color, const MoveNode::Ptr& node) {
    if (!node)
        return;
    std::vector<BoardCircle> circles = node->circles();
    toggleMark(
        circles, [&](const BoardCircle& c) { return c.square() == square; }, color,
        [&] { return BoardCircle(randomUuid(), square, color); });
    applyAnnotations(node->arrows(), std::move(circles), node, actionName("le coloriage de case"));
}

void GameDocument::clearAnnotations(const MoveNode::Ptr& node) {
    if (!node || (node->arrows().empty() && node->circles().empty()))
        return;
    applyAnnotations({}, {}, node, actionName("l'effacement des annotations"));
}

// Replaces arrows and circles together, even when only one list changed, so one handler shape
// serves drawing, colouring and clearing. The label is passed along to keep the same name through
// undo and redo.
void GameDocument::applyAnnotations(std::vector<BoardArrow> arrows, std::vector<BoardCircle> circles,
                                    const MoveNode::Ptr& node, const QString& name) {
    std::vector<BoardArrow> oldArrows = node->arrows();
    std::vector<BoardCircle> oldCircles = node->circles();
    node->setArrows(std::move(arrows));
    node->setCircles(std::move(circles));
    registerUndo(
        [this, node, name, oldArrows = std::move(oldArrows), oldCircles = std::move(oldCircles)] {
            applyAnnotations(oldArrows, oldCircles, node, name);
        },
        name);
    markChanged(true, false);
}

void GameDocument::setNAG(std::optional<NAG> nag, const MoveNode::Ptr& node) {
    if (!node || nag == node->nag())
        return;
    const std::optional<NAG> old = node->nag();
    node->setNag(nag);
    // setNAG serves as its own opposite. On undo the node holds the new value, which differs from
    // the old one, so the equality test above lets the call through and redo is registered.
    registerUndo([this, old, node] { setNAG(old, node); },
                 actionName(nag ? "l'évaluation du coup" : "la suppression de l'évaluation"));
    markChanged(true, false);
}

} // namespace corvane
