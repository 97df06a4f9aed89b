#pragma once

#include "chess/Move.h"
#include "chess/Piece.h"
#include "chess/Position.h"
#include "chess/SquareSet.h"
#include "core/analysis/EngineSuggestion.h"
#include "core/model/BoardAnnotations.h"
#include "core/model/MoveClassification.h"

#include <QColor>
#include <QUuid>
#include <Qt>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// The arrow of one continuation of the current node.
struct VariationArrow {
    QUuid id;
    chess::Square from = 0;
    chess::Square to = 0;
    QColor tint;
    bool isMain = false;
    friend bool operator==(const VariationArrow&, const VariationArrow&) = default;
};

// Everything the board shows and the callbacks it reports to. The owner
// rebuilds it on every refresh; the board never reads a document itself.
struct BoardInputs {
    chess::Position position = chess::Position::standard();
    bool flipped = false;
    std::optional<chess::Square> lastMoveFrom;
    std::optional<chess::Square> lastMoveTo;
    chess::SquareSet legalMoveTargets;
    std::optional<chess::Square> selectedSquare;
    std::function<void(chess::Square)> onSquareTapped;
    std::function<void(chess::Square)> onPieceDragStarted;
    std::function<void(chess::Square, chess::Square)> onPieceDropped;
    std::optional<MoveClassification> moveClassification;
    std::optional<chess::Square> bestMoveFrom;
    std::optional<chess::Square> bestMoveTo;
    std::vector<EngineSuggestion> engineSuggestions;
    std::optional<int> highlightedSuggestionRank;
    // A preview position shown instead of the real one.
    std::optional<chess::Position> ghostPosition;
    bool hideEngineArrows = false;
    std::optional<chess::Square> reviewArrowFrom;
    std::optional<chess::Square> reviewArrowTo;
    // A faded piece (with its square) where the reviewed move starts.
    std::optional<chess::Piece> reviewArrowOriginGhost;
    std::vector<VariationArrow> variationArrows;
    bool showAllEngineSuggestions = false;
    std::optional<QUuid> highlightedVariationID;
    std::optional<chess::Piece> variationPreviewGhost;
    std::optional<chess::Move> lastUndoneMove;
    qint64 navigationSequence = 0;
    std::optional<chess::Square> checkedKingSquare;
    std::optional<chess::Square> checkmatedKingSquare;
    std::optional<chess::Square> resignedKingSquare;
    std::optional<chess::Square> preMoveFrom;
    std::optional<chess::Square> preMoveTo;
    std::optional<chess::Square> promotionSquare;
    std::optional<chess::Color> promotionColor;
    std::function<void(chess::PieceKind)> onPromotionPick;
    std::function<void()> onPromotionCancel;
    std::vector<BoardArrow> userArrows;
    std::vector<BoardCircle> userCircles;
    std::function<void(chess::Square, chess::Square, Qt::KeyboardModifiers)> onAnnotationDrawn;
    std::function<void()> onClearAnnotations;
    double labelSize = 16;
};

} // namespace corvane
