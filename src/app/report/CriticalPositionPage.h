#pragma once

#include "chess/Position.h"
#include "chess/Square.h"
#include "core/model/MoveClassification.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace corvane {

// One critical move of a report, as its block shows it.
struct CriticalPositionData {
    using SquarePair = std::pair<chess::Square, chess::Square>;

    std::int64_t ply = 0;
    QString moveNumberText;
    MoveClassification classification = MoveClassification::blunder;
    chess::Position positionBefore = chess::Position::standard();
    std::optional<SquarePair> lastMove;
    double winPercentBefore = 50;
    double winPercentAfter = 50;
    std::optional<QString> bestMoveDisplay;
    std::optional<SquarePair> bestMoveSquares;
    QStringList engineLineDisplay;
    QString whoseMove;
    bool isUserMove = false;
    bool userIsBlack = false;
    std::optional<QString> coachNote;
};

// One move's block: header with badge, diagram and legend, then evaluations,
// best move, recommended line and notes.
struct CriticalPositionBlock {
    CriticalPositionData data;

    struct Figure {
        QString caption;
        QString value;
    };
    // Before, after and their difference.
    static std::array<Figure, 3> evaluationFigures(double before, double after);
    // "GAFFE" for a blunder.
    static QString badgeText(MoveClassification c);
    // A note worth printing: more than white space.
    bool showsNote() const;
    QStringList legendItems() const;

    // The height used, drawn from `topLeft` at `width`; nothing is drawn
    // below `maxBottom`.
    double paint(QPainter& painter, const QPointF& topLeft, double width, double maxBottom) const;
};

// Up to two blocks, top to bottom, a divider between consecutive ones.
struct CriticalPositionPage {
    std::vector<CriticalPositionData> blocks;

    // The dividers' vertical positions, for a page drawn in `rect`.
    std::vector<double> dividerTops(const QRectF& rect) const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// The closing page of a report without critical moves.
struct EmptyCriticalsPage {
    static QString title() { return QStringLiteral("Aucune erreur significative détectée"); }
    static QString message() {
        return QStringLiteral("La partie ne contient ni gaffe, ni erreur, ni imprécision.");
    }
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace corvane
