#include "app/game/BoardCenterPanel.h"

#include "app/board/BoardTheme.h"
#include "app/board/BoardView.h"
#include "app/board/PieceStyle.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

BoardCenterPanel::BoardCenterPanel(GameSession& session, QWidget* parent, std::function<void()> onReturnToHub)
    : QWidget(parent), session_(session), alive_(&session), board_(new BoardView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (onReturnToHub) {
        auto* home = new QToolButton(this);
        home->setObjectName(QStringLiteral("corvane.board.returnToHub"));
        home->setText(QStringLiteral("Retour à l'accueil"));
        home->setAutoRaise(true);
        home->setFocusPolicy(Qt::NoFocus);
        connect(home, &QToolButton::clicked, this, [fn = std::move(onReturnToHub)] { fn(); });
        layout->addWidget(home, 0, Qt::AlignLeft);
    }
    layout->addWidget(board_, 1);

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
    if (modifiers & Qt::ShiftModifier)
        return AnnotationColor::green;
    if (modifiers & Qt::AltModifier)
        return AnnotationColor::blue;
    if (modifiers & Qt::ControlModifier)
        return AnnotationColor::yellow;
    return AnnotationColor::red;
}

void BoardCenterPanel::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshQueued_)
            refresh();
    });
}

void BoardCenterPanel::refresh() {
    refreshQueued_ = false;
    if (!alive_)
        return;
    board_->setInputs(buildInputs());
}

BoardInputs BoardCenterPanel::buildInputs() {
    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    const MoveNode::Ptr node = doc.currentNode();
    BoardInputs in;
    in.position = doc.currentPosition();
    in.flipped = vm.isBoardFlipped();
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
        in.promotionColor = doc.currentPosition().sideToMove();
    }
    in.userArrows = node->arrows();
    in.userCircles = node->circles();

    in.onSquareTapped = [&vm](chess::Square s) { vm.squareTapped(s); };
    in.onPieceDragStarted = [&vm](chess::Square s) { vm.pieceDragStarted(s); };
    in.onPieceDropped = [&vm](chess::Square from, chess::Square to) { vm.pieceDropped(from, to); };
    in.onPromotionPick = [&vm](chess::PieceKind kind) { vm.completePromotion(kind); };
    in.onPromotionCancel = [&vm] {
        vm.setPendingPromotion(std::nullopt);
        vm.clearSelection();
    };
    in.onAnnotationDrawn = [&doc](chess::Square from, chess::Square to, Qt::KeyboardModifiers modifiers) {
        const AnnotationColor color = annotationColor(modifiers);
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
