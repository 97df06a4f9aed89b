/*
 * Turns board input and navigation commands into edits and moves of the current node in the
 * document, and signals the state a view has to redraw. Taps and drops go through attemptMove,
 * which either plays the move with addBoardMove or parks it until completePromotion. Navigation
 * resets the ghost cursor, records or clears the last undone move, moves the document, raises the
 * navigation sequence and clears the selection, in that order. A map of remembered children lets
 * forward steps return to the line visited last. Setters store the value before they emit, so a
 * slot reads the new state.
 */
#include "core/session/GameViewModel.h"

#include "chess/Rules.h"
#include "chess/San.h"
#include "core/model/NotationStyle.h"
#include "core/util/AccessibilityAnnouncement.h"

#include <QCoreApplication>

#include <array>

namespace corvane {

namespace {

// Nodes are compared by id, not by pointer. Two null nodes count as the same, so clearing an
// already empty field emits nothing.
bool sameNode(const MoveNode::Ptr& a, const MoveNode::Ptr& b) {
    if (!a || !b)
        return !a && !b;
    return a->id() == b->id();
}

// True for the first and the last rank, squares 0 to 7 and 56 and up, whatever the colour. The
// caller has to know that the piece is a pawn.
bool isBackRank(chess::Square square) {
    return square < 8 || square > 55;
}

std::vector<MoveNode::Ptr> permanentChildren(const MoveNode& node) {
    std::vector<MoveNode::Ptr> out;
    for (const auto& child : node.children())
        if (!child->isEphemeral())
            out.push_back(child);
    return out;
}

// Also the order in which missing pieces are listed. Kings are left out, so missingPieces never
// reports one.
constexpr std::array<chess::PieceKind, 5> capturedOrder = {chess::PieceKind::queen, chess::PieceKind::rook,
                                                           chess::PieceKind::bishop, chess::PieceKind::knight,
                                                           chess::PieceKind::pawn};

} // namespace

// ghostPreferences_ is declared before ghostSource_ and ghostExtraSources_, which are loaded
// through it; moving those fields in the header would break this.
GameViewModel::GameViewModel(GameDocument& document, Settings* settings, QObject* parent)
    : QObject(parent), document_(document), settings_(settings),
      arrowMode_(settings ? ArrowModeInfo::stored(*settings) : ArrowMode::automatic),
      ghostPreferences_(settings), ghostSource_(ghostPreferences_.loadLastSource()),
      ghostExtraSources_(ghostPreferences_.loadExtraSources()) {
    // These three never count as extra sources, so they are taken out of a loaded set as well.
    for (const GhostSource& source : {GhostSource::engine(), GhostSource::review(), GhostSource::tree()})
        ghostExtraSources_.remove(source);
}

// Common path of the setters whose type can be compared: an equal value is dropped in silence,
// otherwise the field changes first and the signal follows.
template <class T> void GameViewModel::assign(T& field, T value, void (GameViewModel::*signal)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*signal)();
}

// Plain members.

void GameViewModel::setBoardFlipped(bool flipped) {
    assign(isBoardFlipped_, flipped, &GameViewModel::boardFlippedChanged);
}

void GameViewModel::setArrowMode(ArrowMode mode) {
    assign(arrowMode_, mode, &GameViewModel::arrowModeChanged);
}

void GameViewModel::setShowClassificationBadges(bool show) {
    assign(showClassificationBadges_, show, &GameViewModel::showClassificationBadgesChanged);
}

void GameViewModel::setViewerColor(std::optional<chess::Color> color) {
    assign(viewerColor_, color, &GameViewModel::viewerColorChanged);
}

void GameViewModel::setMode(GameMode mode) {
    assign(mode_, mode, &GameViewModel::modeChanged);
}

void GameViewModel::setCommentPopoverNode(MoveNode::Ptr node) {
    if (sameNode(commentPopoverNode_, node))
        return;
    commentPopoverNode_ = std::move(node);
    emit commentPopoverNodeChanged();
}

void GameViewModel::setPreMove(std::optional<PreMove> preMove) {
    assign(preMove_, preMove, &GameViewModel::preMoveChanged);
}

// Cannot go through assign: PendingPromotion defines no equality, so each assignment is announced,
// including a second nullopt.
void GameViewModel::setPendingPromotion(std::optional<PendingPromotion> promotion) {
    pendingPromotion_ = std::move(promotion);
    emit pendingPromotionChanged();
}

void GameViewModel::setPendingDeletion(std::optional<PendingDeletion> deletion) {
    assign(pendingDeletion_, std::move(deletion), &GameViewModel::pendingDeletionChanged);
}

void GameViewModel::setLastUndoneMove(std::optional<chess::Move> move) {
    assign(lastUndoneMove_, move, &GameViewModel::lastUndoneMoveChanged);
}

void GameViewModel::setDesignatedVariationNode(MoveNode::Ptr node) {
    if (sameNode(designatedVariationNode_, node))
        return;
    designatedVariationNode_ = std::move(node);
    emit variationNodesChanged();
}

void GameViewModel::setHoveredVariationNode(MoveNode::Ptr node) {
    if (sameNode(hoveredVariationNode_, node))
        return;
    hoveredVariationNode_ = std::move(node);
    emit variationNodesChanged();
}

void GameViewModel::raiseNavigationSequence() {
    // The counter grows at each call, so a navigation that ends on the same node is still noticed.
    ++navigationSequence_;
    emit navigationSequenceChanged();
}

// Ghost cursor.

void GameViewModel::setGhostZone(std::optional<QString> zone) {
    // Both comparisons are made before one shared signal. With traverseeDeZoneAbsente set, going
    // from zone A to B changes ghostZone_ to B and leaves ghostPreferredZone_ at A, so the
    // preference survives the detour.
    const bool changed = ghostZone_ != zone;
    ghostZone_ = zone;
    bool preferredChanged = false;
    if (!traverseeDeZoneAbsente && ghostPreferredZone_ != zone) {
        ghostPreferredZone_ = std::move(zone);
        preferredChanged = true;
    }
    if (changed || preferredChanged)
        emit ghostStateChanged();
}

void GameViewModel::setGhostCursor(int line, int step) {
    if (ghostLineIndex_ == line && ghostStepIndex_ == step)
        return;
    ghostLineIndex_ = line;
    ghostStepIndex_ = step;
    emit ghostStateChanged();
}

void GameViewModel::exitGhostMode() {
    const bool changed = ghostMode_;
    ghostMode_ = false;
    if (changed)
        emit ghostStateChanged();
    setGhostCursor(0, -1);
}

void GameViewModel::resetGhostCursor() {
    if (!ghostMode_)
        return;
    if (ghostSource_.kind() == GhostSource::Kind::review)
        exitGhostMode();
    else
        setGhostCursor(-1, -1);
}

void GameViewModel::clearGhostCursor() {
    if (ghostMode_)
        setGhostCursor(-1, -1);
}

// Selection and moves.

bool GameViewModel::isOwnPiece(const std::optional<chess::Piece>& piece) const {
    if (!piece)
        return false;
    // In analysis both colours can be played, so ownership follows the turn.
    if (mode_ == GameMode::analysis)
        return piece->color == document_.currentPosition().sideToMove();
    // In live play ownership does not depend on the turn, which is what lets the viewer pick up a
    // piece for a premove. Without a viewer colour no piece is owned.
    return viewerColor_ && *viewerColor_ == piece->color;
}

bool GameViewModel::viewerMayMoveNow() const {
    return mode_ == GameMode::analysis ||
           (viewerColor_ && *viewerColor_ == document_.currentPosition().sideToMove());
}

bool GameViewModel::isViewerPiece(const chess::Piece& piece) const {
    return viewerColor_ && *viewerColor_ == piece.color;
}

chess::SquareSet GameViewModel::legalDestinations(chess::Square square) const {
    return chess::Board(document_.currentPosition()).legalDestinations(square);
}

void GameViewModel::select(chess::Square square) {
    const chess::SquareSet targets = legalDestinations(square);
    // The targets are compared too: after the position changes, selecting the same square again
    // must still refresh them.
    if (selectedSquare_ == square && legalMoveTargets_ == targets)
        return;
    selectedSquare_ = square;
    legalMoveTargets_ = targets;
    emit selectionChanged();
}

// Also drops the hovered and designated variations, even when no square was selected. Code that
// needs the designated node must read it before calling this.
void GameViewModel::clearSelection() {
    if (selectedSquare_ || !legalMoveTargets_.empty()) {
        selectedSquare_.reset();
        legalMoveTargets_ = {};
        emit selectionChanged();
    }
    setHoveredVariationNode(nullptr);
    setDesignatedVariationNode(nullptr);
}

// Does not test whether the move is legal. A pawn premove to the far rank is given a queen at
// once, so no choice is left open: white from 52 to 60 passes since 60 > 55, black from 12 to 4
// since 4 < 8.
std::optional<GameViewModel::PreMove> GameViewModel::premoveFor(chess::Square from, chess::Square to) const {
    const auto piece = document_.currentPosition().pieceAt(from);
    std::optional<chess::PieceKind> promotion;
    if (piece && piece->kind == chess::PieceKind::pawn &&
        ((piece->color == chess::Color::white && to > 55) || (piece->color == chess::Color::black && to < 8)))
        promotion = chess::PieceKind::queen;
    return PreMove{from, to, promotion};
}

void GameViewModel::squareTapped(chess::Square t) {
    const chess::Position& position = document_.currentPosition();
    const auto& current = document_.currentNode();

    // At a fork, a tap on a continuation's destination follows it.
    if (!selectedSquare_ && !preMove_ && mode_ == GameMode::analysis) {
        // Preview children are not counted, and a single continuation is no fork. If two
        // continuations end on the same square, the first in child order is followed. A tap that
        // matches none goes on as an ordinary selection.
        const auto children = permanentChildren(*current);
        if (children.size() >= 2) {
            for (const auto& child : children) {
                if (child->move() && child->move()->to == t) {
                    goToNode(child);
                    return;
                }
            }
        }
    }

    const auto tapped = position.pieceAt(t);
    // While a premove waits, a tap cancels it and does nothing else, unless it lands on a piece of
    // the viewer's; that tap goes on to select the piece and the premove stays.
    if (preMove_ && !(tapped && isViewerPiece(*tapped))) {
        setPreMove(std::nullopt);
        clearSelection();
        return;
    }

    if (!selectedSquare_) {
        if (isOwnPiece(tapped))
            select(t);
        return;
    }

    const chess::Square s = *selectedSquare_;
    // Reached in live play when it is not the viewer's turn: the second tap stores a premove
    // instead of playing. A target holding a piece of the viewer's colour falls through and
    // becomes the new selection.
    if (!viewerMayMoveNow()) {
        const auto selected = position.pieceAt(s);
        if (selected && viewerColor_ && selected->color == *viewerColor_ && t != s &&
            (!tapped || tapped->color != *viewerColor_)) {
            setPreMove(premoveFor(s, t));
            clearSelection();
            return;
        }
    } else if (legalDestinations(s).contains(t)) {
        attemptMove(s, t);
        clearSelection();
        return;
    }

    // Tapping the selected square again ends here too: the piece is still owned, so select finds
    // nothing changed and the selection stays.
    if (isOwnPiece(tapped))
        select(t);
    else
        clearSelection();
}

void GameViewModel::pieceDragStarted(chess::Square square) {
    if (isOwnPiece(document_.currentPosition().pieceAt(square)))
        select(square);
}

void GameViewModel::pieceDropped(chess::Square f, chess::Square t) {
    const auto piece = document_.currentPosition().pieceAt(f);
    // The position may have changed since the drag began, so ownership is tested again instead of
    // relying on pieceDragStarted.
    if (!isOwnPiece(piece)) {
        clearSelection();
        return;
    }
    if (viewerMayMoveNow()) {
        attemptMove(f, t);
    } else if (t != f) {
        // A premove onto a piece of the viewer's own colour is refused, as it is for taps.
        const auto target = document_.currentPosition().pieceAt(t);
        if (target && viewerColor_ && target->color == *viewerColor_) {
            clearSelection();
            return;
        }
        setPreMove(premoveFor(f, t));
    }
    clearSelection();
}

void GameViewModel::attemptMove(chess::Square from, chess::Square to) {
    // The board is asked first: an illegal drop must not turn a preview line
    // into game moves.
    chess::Board board(document_.currentPosition());
    const auto move = board.move(from, to);
    if (!move)
        return;
    // A move played on top of a preview makes the previewed line part of the game first, so the
    // new move has a lasting parent.
    if (document_.ephemeralRootNode())
        document_.keepEphemeral();
    // The move was made on the local board only, so the document still shows the pawn on its
    // starting square.
    const auto piece = document_.currentPosition().pieceAt(from);
    if (piece && piece->kind == chess::PieceKind::pawn && isBackRank(to) && !move->promotion) {
        // The document gets no new move yet. The board that already made the move is kept with it,
        // since completePromotion finishes the move on that board.
        setPendingPromotion(PendingPromotion{*move, board});
        return;
    }
    addBoardMove(*move);
}

void GameViewModel::completePromotion(chess::PieceKind kind) {
    if (!pendingPromotion_)
        return;
    // The request is taken out and cleared before the move is played, so slots reacting to the new
    // move no longer find a promotion waiting and a repeated call does nothing.
    PendingPromotion pending = std::move(*pendingPromotion_);
    setPendingPromotion(std::nullopt);
    const auto move = pending.board.completePromotion(kind);
    if (move)
        addBoardMove(*move);
}

// rememberPath and announceMove read the current node, so they have to come after addMove. The
// ghost cursor loses its line, but ghost mode stays on even for a review source, unlike after a
// navigation.
void GameViewModel::addBoardMove(chess::Move move) {
    clearGhostCursor();
    document_.addMove(move, document_.currentNode());
    rememberPath(document_.currentNode());
    raiseNavigationSequence();
    announceMove();
}

bool GameViewModel::playSAN(const QString& san) {
    // The text is parsed against the current position before anything changes, so a rejected one
    // leaves cursor, selection and tree as they were.
    const auto move = chess::parseSan(document_.currentPosition(), san.toStdString());
    if (!move)
        return false;
    resetGhostCursor();
    document_.addMove(*move, document_.currentNode());
    raiseNavigationSequence();
    clearSelection();
    announceMove();
    return true;
}

void GameViewModel::announceMove() {
    const auto& node = document_.currentNode();
    const auto san = node->san();
    // The root has no move to announce.
    if (!node->move() || !san)
        return;
    QString text = storedNotationStyle() == NotationStyle::Style::english ? *san : localizedSAN(*san);
    text += QStringLiteral(", ");
    // The position is the one after the move, so its side to move is the player who answers: e4 by
    // White gives "e4, aux Noirs de jouer" before translation.
    text += document_.currentPosition().sideToMove() == chess::Color::white
                ? QCoreApplication::translate("GameViewModel", "aux Blancs de jouer")
                : QCoreApplication::translate("GameViewModel", "aux Noirs de jouer");
    text = text.trimmed();
    if (!text.isEmpty())
        postAccessibilityAnnouncement(text, false);
}

// Read-only values.

std::optional<chess::Square> GameViewModel::matedKingSquare() const {
    const auto& node = document_.currentNode();
    const chess::Position& position = node->position();
    // A node without a move is skipped, so a game that starts from a mated position marks no king.
    // After a mate the side to move is the one mated.
    if (!node->move() || !chess::isCheckmate(position))
        return std::nullopt;
    return position.kingSquare(position.sideToMove());
}

std::optional<chess::Square> GameViewModel::checkedKingSquare() const {
    const auto& node = document_.currentNode();
    const chess::Position& position = node->position();
    // Mate is excluded, so this and matedKingSquare never both return a square.
    if (!node->move() || !position.isCheck() || chess::isCheckmate(position))
        return std::nullopt;
    return position.kingSquare(position.sideToMove());
}

std::vector<chess::Piece> GameViewModel::capturedPieces(chess::Color color) const {
    return missingPieces(document_.root()->position().pieces(color),
                         document_.currentPosition().pieces(color));
}

// Each kind is matched on its own: pieces still present use up reference pieces, and what remains
// is missing. A surplus is ignored. From a queen and 8 pawns to 2 queens and 7 pawns, the extra
// queen cancels nothing and one pawn is listed, so a promoted pawn shows as gone.
std::vector<chess::Piece> GameViewModel::missingPieces(const std::vector<chess::Piece>& reference,
                                                       const std::vector<chess::Piece>& current) {
    std::vector<chess::Piece> out;
    for (chess::PieceKind kind : capturedOrder) {
        std::ptrdiff_t present = 0;
        for (const auto& piece : current)
            present += piece.kind == kind;
        for (const auto& piece : reference) {
            if (piece.kind != kind)
                continue;
            if (present > 0)
                --present;
            else
                out.push_back(piece);
        }
    }
    return out;
}

int GameViewModel::materialBalance() const {
    // Indexed by chess::index, so the order must follow that function. A white piece worth 5
    // against a black one worth 3 adds up to +2.
    static constexpr std::array<int, 6> values = {1, 3, 3, 5, 9, 0};
    int balance = 0;
    for (const auto& piece : document_.currentPosition().pieces())
        balance += (piece.color == chess::Color::white ? 1 : -1) * values[chess::index(piece.kind)];
    return balance;
}

// Navigation.

void GameViewModel::goToNode(const MoveNode::Ptr& node) {
    if (!node)
        return;
    const auto& preview = document_.ephemeralRootNode();
    // A preview lasts only while navigation stays inside it; going to a node outside its subtree
    // throws it away before the move.
    if (preview && !GameDocument::isInSubtree(*node, *preview))
        document_.discardEphemeral();
    resetGhostCursor();
    setLastUndoneMove(std::nullopt);
    rememberPath(node);
    document_.goTo(node);
    raiseNavigationSequence();
    // Has to stay last: goForward passes designatedVariationNode_ itself by reference, and
    // clearing the selection sets it to null.
    clearSelection();
}

void GameViewModel::goForward() {
    if (!document_.canGoForward())
        return;
    const auto current = document_.currentNode();
    // A highlighted continuation wins over the remembered one, but only if it is a lasting child
    // of the current node; one left over from another position is ignored.
    if (designatedVariationNode_ && !designatedVariationNode_->isEphemeral() &&
        sameNode(designatedVariationNode_->parent(), current)) {
        goToNode(designatedVariationNode_);
        return;
    }
    resetGhostCursor();
    setLastUndoneMove(std::nullopt);
    // The first child is the fallback. The remembered child replaces it only if it is still among
    // the children, so an id whose node was deleted does no harm.
    MoveNode::Ptr next = current->children().front();
    if (const auto it = preferredChildID_.constFind(current->id()); it != preferredChildID_.cend()) {
        for (const auto& child : current->children())
            if (child->id() == *it && !child->isEphemeral())
                next = child;
    }
    document_.goTo(next);
    raiseNavigationSequence();
    clearSelection();
}

void GameViewModel::goBack() {
    const auto current = document_.currentNode();
    if (!document_.canGoBack())
        return;
    resetGhostCursor();
    // Taken from the node being left and set before the document steps back, so it is in place
    // when the navigation is announced.
    setLastUndoneMove(current->move());
    document_.goBack();
    raiseNavigationSequence();
    clearSelection();
}

void GameViewModel::goToEnd() {
    if (!document_.canGoForward())
        return;
    MoveNode::Ptr node = document_.currentNode();
    // Applies the remembered-child rule of goForward at each node until one has no children. The
    // designated variation plays no part here.
    while (!node->children().empty()) {
        MoveNode::Ptr next = node->children().front();
        if (const auto it = preferredChildID_.constFind(node->id()); it != preferredChildID_.cend()) {
            for (const auto& child : node->children())
                if (child->id() == *it && !child->isEphemeral())
                    next = child;
        }
        node = next;
    }
    resetGhostCursor();
    setLastUndoneMove(std::nullopt);
    document_.goTo(node);
    raiseNavigationSequence();
    clearSelection();
}

void GameViewModel::goToStart() {
    if (!document_.canGoBack())
        return;
    resetGhostCursor();
    setLastUndoneMove(std::nullopt);
    // The remembered children are left alone, so goToEnd can follow the same line again.
    document_.goToStart();
    raiseNavigationSequence();
    clearSelection();
}

// Records, for each ancestor, the child that leads to this node: a path root, e4, c5 stores root
// to e4 and e4 to c5. A later path through the same parent overwrites its entry. A null node
// stores nothing.
void GameViewModel::rememberPath(const MoveNode::Ptr& node) {
    for (MoveNode::Ptr n = node; n; n = n->parent()) {
        if (const auto parent = n->parent())
            preferredChildID_.insert(parent->id(), n->id());
    }
}

// Finds the move whose siblings the user can switch between. A current node with siblings is its
// own anchor, even as first child. Otherwise the climb stops at the first ancestor that is not a
// first child and passes over main moves. With e5 and then c5 as replies to e4, Nf3 after c5 gives
// c5, while Nf3 after e5 gives null.
MoveNode::Ptr GameViewModel::branchAnchorNode() const {
    MoveNode::Ptr node = document_.currentNode();
    const auto parent = node->parent();
    if (parent && parent->children().size() > 1)
        return node;
    for (MoveNode::Ptr p = node->parent(); p; node = p, p = p->parent()) {
        if (p->children().front() != node)
            return node;
    }
    return nullptr;
}

// The list includes the anchor itself and any preview among its siblings; it is empty without an
// anchor.
std::vector<MoveNode::Ptr> GameViewModel::alternatives() const {
    const auto anchor = branchAnchorNode();
    const auto parent = anchor ? anchor->parent() : nullptr;
    return parent ? parent->children() : std::vector<MoveNode::Ptr>{};
}

void GameViewModel::previousAlternative() {
    const auto anchor = branchAnchorNode();
    const auto parent = anchor ? anchor->parent() : nullptr;
    if (!parent || parent->children().size() < 2)
        return;
    const int count = static_cast<int>(parent->children().size());
    const int index = parent->indexOfChild(anchor.get());
    // Adding count keeps the remainder from going negative: from index 0 of 3, (0 - 1 + 3) % 3
    // gives 2, the last one.
    goToNode(parent->children()[(index - 1 + count) % count]);
}

void GameViewModel::nextAlternative() {
    const auto anchor = branchAnchorNode();
    const auto parent = anchor ? anchor->parent() : nullptr;
    if (!parent || parent->children().size() < 2)
        return;
    const int count = static_cast<int>(parent->children().size());
    const int index = parent->indexOfChild(anchor.get());
    goToNode(parent->children()[(index + 1) % count]);
}

// At a fork this only highlights a continuation, which goForward then plays. With fewer than two
// lasting continuations it navigates at once to a sibling of the branch anchor, and returns false
// if there is none.
bool GameViewModel::cycleVariation(int step) {
    const auto variations = permanentChildren(*document_.currentNode());
    if (variations.size() < 2) {
        if (alternatives().size() < 2)
            return false;
        if (step < 0)
            previousAlternative();
        else
            nextAlternative();
        return true;
    }
    const int count = static_cast<int>(variations.size());
    // With nothing highlighted yet, the first child is skipped, being the default continuation: of
    // 3, a step forward starts at 1 and a step back at 2.
    int index = step >= 1 ? 1 : count - 1;
    for (int i = 0; i < count; ++i) {
        if (sameNode(variations[i], designatedVariationNode_)) {
            // The remainder of a negative number is negative in C++, hence the second one: from 0
            // with step -1 and 3 variations, -1 + 3 gives 2.
            index = ((i + step) % count + count) % count;
            break;
        }
    }
    setDesignatedVariationNode(variations[index]);
    return true;
}

void GameViewModel::setHoveredVariation(const MoveNode::Ptr& node, bool hovering) {
    if (hovering)
        setHoveredVariationNode(node);
    else if (hoveredVariationNode_ && hoveredVariationNode_ == node)
        setHoveredVariationNode(nullptr);
}

// Deletion.

void GameViewModel::requestDeleteMove() {
    const auto current = document_.currentNode();
    // The root has no parent and cannot be deleted.
    if (!current->parent())
        return;
    const std::int64_t count = current->subtreeSize();
    if (count < 5)
        document_.deleteMove(current);
    else
        setPendingDeletion(PendingDeletion{current, PendingDeletion::Kind::node, count});
}

void GameViewModel::requestDeleteVariation() {
    const auto current = document_.currentNode();
    const auto start = current->variationStart();
    if (!start)
        return;
    // Counted from the start of the variation, not from the current node, so standing on its last
    // move still weighs the whole line. A count of 4 is deleted at once, 5 waits for confirmation.
    const std::int64_t count = start->subtreeSize();
    if (count < 5)
        document_.deleteVariation(current);
    else
        setPendingDeletion(PendingDeletion{start, PendingDeletion::Kind::variation, count});
}

void GameViewModel::confirmPendingDeletion() {
    if (!pendingDeletion_)
        return;
    // A copy holds the node and kind through the deletion, even if a slot it triggers clears the
    // request.
    const PendingDeletion deletion = *pendingDeletion_;
    if (deletion.kind == PendingDeletion::Kind::variation)
        document_.deleteVariation(deletion.node);
    else
        document_.deleteMove(deletion.node);
    setPendingDeletion(std::nullopt);
}

void GameViewModel::cancelPendingDeletion() {
    setPendingDeletion(std::nullopt);
}

} // namespace corvane
