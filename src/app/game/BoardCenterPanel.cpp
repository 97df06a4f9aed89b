/*
 * Keeps a board widget and the bars around it in step with one game session, and sends the board's
 * gestures back to that session. Most session signals go through scheduleRefresh, which merges
 * those of one event loop turn into one refresh; a navigation calls refresh directly. A refresh
 * rebuilds the complete BoardInputs from the session, then updates the evaluation bar. The two
 * bars below the board take a separate, immediate path through refreshTreeBars. Gestures change
 * the session, not the board, and the result comes back through the signals.
 */
#include "app/game/BoardCenterPanel.h"

#include "app/board/BoardTheme.h"
#include "app/board/BoardView.h"
#include "app/board/PieceStyle.h"
#include "app/game/BranchChoicesBarView.h"
#include "app/game/SiblingsBarView.h"
#include "app/game/VariationBreadcrumbView.h"
#include "app/game/VerticalEvalBarView.h"
#include "core/positions/PositionalSignals.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

BoardCenterPanel::BoardCenterPanel(GameSession& session, QWidget* parent, std::function<void()> onReturnToHub)
    : QWidget(parent), session_(session), alive_(&session), board_(new BoardView(this)),
      evalBar_(new VerticalEvalBarView(this)),
      breadcrumb_(new VariationBreadcrumbView(session.gameVM(), this)),
      siblingsBar_(new SiblingsBarView(session.gameVM(), this)),
      branchBar_(new BranchChoicesBarView(session.gameVM(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty function tests false, and the column then starts with the breadcrumb.
    if (onReturnToHub) {
        auto* home = new QToolButton(this);
        home->setObjectName(QStringLiteral("corvane.board.returnToHub"));
        home->setText(QStringLiteral("Retour à l'accueil"));
        home->setAutoRaise(true);
        // A click must not take the keyboard focus away from the widget that has it.
        home->setFocusPolicy(Qt::NoFocus);
        connect(home, &QToolButton::clicked, this, [fn = std::move(onReturnToHub)] { fn(); });
        layout->addWidget(home, 0, Qt::AlignLeft);
    }
    layout->addWidget(breadcrumb_);
    auto* boardRow = new QHBoxLayout;
    boardRow->setContentsMargins(0, 0, 0, 0);
    boardRow->setSpacing(6);
    boardRow->addWidget(evalBar_);
    // The stretch of 1 gives the board the width that the evaluation bar leaves.
    boardRow->addWidget(board_, 1);
    layout->addLayout(boardRow, 1);
    layout->addWidget(siblingsBar_);
    layout->addWidget(branchBar_);
    siblingsBar_->setShowsTabHint(true);
    // Wide enough for a label such as "+2.5" in its monospaced digits.
    evalBar_->setBarWidth(36);
    // The bars keep this callback, so it holds its own guarded pointer: once the session is
    // destroyed, a late click does nothing.
    const auto goTo = [alive = alive_](const MoveNode::Ptr& node) {
        if (alive)
            alive->gameVM().goToNode(node);
    };
    siblingsBar_->setOnSelect(goTo);
    branchBar_->setOnSelect(goTo);
    // The signals connected below report changes, not the starting state, so the first choice
    // between the two bars is made by hand.
    refreshTreeBars();
    // The same two signals are connected again further down to scheduleRefresh: the bars switch at
    // once, while the board waits for the merged refresh.
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged})
        connect(&session.document(), signal, this, &BoardCenterPanel::refreshTreeBars);
    AnalysisViewModel& analysis = session.analysisVM();
    // The evaluation bar uses the engine lines only while their node id matches the current move,
    // so a change of either can alter what it shows.
    for (auto signal : {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::enrichmentLinesChanged,
                        &AnalysisViewModel::enrichedNodeIDChanged})
        connect(&analysis, signal, this, &BoardCenterPanel::scheduleRefresh);

    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged})
        connect(&doc, signal, this, &BoardCenterPanel::scheduleRefresh);
    for (auto signal : {&GameViewModel::selectionChanged, &GameViewModel::boardFlippedChanged,
                        &GameViewModel::preMoveChanged, &GameViewModel::pendingPromotionChanged,
                        &GameViewModel::showClassificationBadgesChanged, &GameViewModel::modeChanged})
        connect(&vm, signal, this, &BoardCenterPanel::scheduleRefresh);
    // A navigation drives the slide: the board must see it at once, not merged
    // with a later one.
    connect(&vm, &GameViewModel::navigationSequenceChanged, this, &BoardCenterPanel::refresh);
    refresh();
}

// Applies the stored values first, since the signal covers later changes only. Each call adds a
// connection, so one call per panel is enough.
void BoardCenterPanel::followSettings(Settings& settings) {
    board_->setTheme(BoardThemeInfo::stored(settings));
    board_->setPieceStyle(PieceStyleInfo::stored(settings));
    connect(&settings, &Settings::changed, this, [this, &settings](const QString& key) {
        if (key == QLatin1String(BoardThemeInfo::settingsKey))
            board_->setTheme(BoardThemeInfo::stored(settings));
        else if (key == QLatin1String(PieceStyleInfo::settingsKey))
            board_->setPieceStyle(PieceStyleInfo::stored(settings));
    });
}

AnnotationColor BoardCenterPanel::annotationColor(Qt::KeyboardModifiers modifiers) {
    // The first match wins: Shift with Ctrl gives green, not yellow.
    if (modifiers & Qt::ShiftModifier)
        return AnnotationColor::green;
    if (modifiers & Qt::AltModifier)
        return AnnotationColor::blue;
    if (modifiers & Qt::ControlModifier)
        return AnnotationColor::yellow;
    return AnnotationColor::red;
}

// The zero timer fires once control is back in the event loop. If the selection and the board's
// orientation change in the same turn, the first signal queues a refresh and the second returns
// early, so the board is fed once.
void BoardCenterPanel::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // With the panel as context, the timer's call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct refresh in the meantime has cleared the flag, and the queued one is then
        // skipped.
        if (refreshQueued_)
            refresh();
    });
}

void BoardCenterPanel::refresh() {
    // Cleared before the work, so that a change signalled while the board is being fed can queue
    // another refresh.
    refreshQueued_ = false;
    if (!alive_)
        return;
    board_->setInputs(buildInputs());
    refreshEvalBar();
}

void BoardCenterPanel::setTooltips(AppTooltips* tooltips) {
    evalBar_->setTooltips(tooltips);
    breadcrumb_->setTooltips(tooltips);
    siblingsBar_->setTooltips(tooltips);
    branchBar_->setTooltips(tooltips);
}

void BoardCenterPanel::refreshTreeBars() {
    const auto current = session_.document().currentNode();
    // Two or more continuations make a fork. With none or one, the siblings bar takes the place of
    // the choices, so one of the two is hidden at any time.
    const bool fork = BranchChoicesBarView::continuations(*current).size() >= 2;
    branchBar_->setVisible(fork);
    siblingsBar_->setVisible(!fork);
}

// The live engine line of the current position when there is one, else the
// stored analysis of the move that led here; balanced without either.
void BoardCenterPanel::refreshEvalBar() {
    const GameViewModel& vm = session_.gameVM();
    const AnalysisViewModel& analysis = session_.analysisVM();
    const MoveNode::Ptr current = session_.document().currentNode();
    const chess::Position position = current->position();
    const bool whiteToMove = position.sideToMove() == chess::Color::white;
    double winPercent = 50;
    std::optional<QString> text;
    const auto& lines = analysis.enrichmentLines();
    // The id check keeps lines computed for another position from being shown for this one.
    if (lines && !lines->empty() && analysis.enrichedNodeID() == current->id()) {
        // The line's percentage is from the side to move, while the bar is fed White's: 30 with
        // Black to move becomes 70.
        const double own = lines->front().winPercent();
        winPercent = whiteToMove ? own : 100 - own;
        text = lines->front().evalText(whiteToMove);
    } else if (const auto annotation = analysis.annotation(*current)) {
        // The stored value is used as it stands, without the conversion above, and no text goes
        // with it.
        winPercent = annotation->winPercentAfter;
    }
    evalBar_->setFlipped(vm.isBoardFlipped());
    evalBar_->setEvalText(text);
    evalBar_->setDeadPosition(PositionalSignals::deadPosition(position));
    evalBar_->setWinPercent(winPercent);
}

BoardInputs BoardCenterPanel::buildInputs() {
    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    const MoveNode::Ptr node = doc.currentNode();
    BoardInputs in;
    in.position = doc.currentPosition();
    in.flipped = vm.isBoardFlipped();
    // A node without a move leaves both squares unset.
    if (node->move()) {
        in.lastMoveFrom = node->move()->from;
        in.lastMoveTo = node->move()->to;
    }
    in.legalMoveTargets = vm.legalMoveTargets();
    in.selectedSquare = vm.selectedSquare();
    if (vm.showClassificationBadges())
        if (const auto annotation = session_.analysisVM().annotation(*node))
            in.moveClassification = annotation->classification;
    in.lastUndoneMove = vm.lastUndoneMove();
    in.navigationSequence = vm.navigationSequence();
    in.checkedKingSquare = vm.checkedKingSquare();
    in.checkmatedKingSquare = vm.matedKingSquare();
    if (const auto& premove = vm.preMove()) {
        in.preMoveFrom = premove->from;
        in.preMoveTo = premove->to;
    }
    if (const auto& pending = vm.pendingPromotion()) {
        in.promotionSquare = pending->move.to;
        // The promotion is not played yet, so the side to move is still the one whose pawn
        // promotes.
        in.promotionColor = doc.currentPosition().sideToMove();
    }
    in.userArrows = node->arrows();
    in.userCircles = node->circles();

    in.onSquareTapped = [&vm](chess::Square s) { vm.squareTapped(s); };
    in.onPieceDragStarted = [&vm](chess::Square s) { vm.pieceDragStarted(s); };
    in.onPieceDropped = [&vm](chess::Square from, chess::Square to) { vm.pieceDropped(from, to); };
    in.onPromotionPick = [&vm](chess::PieceKind kind) { vm.completePromotion(kind); };
    // Giving up the choice also drops the selection, so the pawn does not stay selected.
    in.onPromotionCancel = [&vm] {
        vm.setPendingPromotion(std::nullopt);
        vm.clearSelection();
    };
    in.onAnnotationDrawn = [&doc](chess::Square from, chess::Square to, Qt::KeyboardModifiers modifiers) {
        const AnnotationColor color = annotationColor(modifiers);
        // A drag that ends where it began marks the square; any other draws an arrow. The current
        // node is read when the gesture ends, not when the inputs were built.
        if (from == to)
            doc.toggleSquare(from, color, doc.currentNode());
        else
            doc.toggleArrow(from, to, color, doc.currentNode());
    };
    in.onClearAnnotations = [&doc] {
        const auto& current = doc.currentNode();
        if (!current->arrows().empty() || !current->circles().empty())
            doc.clearAnnotations(current);
    };
    in.labelSize = 16;
    return in;
}

} // namespace corvane
