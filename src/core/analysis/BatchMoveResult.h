#pragma once

#include "core/model/MoveClassification.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// The record of one analysed main-line move. Win percentages and expected points
// are from the mover's side; the evaluation after the move stays as the engine
// gave it, from the opponent's side. Move texts are UCI ("e2e4", "e7e8q").
struct BatchMoveResult {
    // One engine line of the position before the move, scored from the mover's side.
    struct ParentLine {
        QStringList movesLAN;
        std::optional<double> evalCentipawns;
        std::optional<int> evalMate;
    };

    MoveClassification classification = MoveClassification::best;
    double winPercentBefore = 50;
    double winPercentAfter = 50;
    double accuracy = 0;
    double epLoss = 0;
    double epBefore = 0.5;
    QString bestMoveLAN; // empty when the evaluation had no move
    std::optional<double> evalCentipawns;
    std::optional<int> evalMate; // -1 when the move gave checkmate
    int depth = 0;               // 0 after mate or stalemate, 99 when the tablebase decided
    QStringList bestPVMovesLAN;
    QStringList pvMovesLAN;                     // empty when the position after was not searched
    std::vector<ParentLine> parentMultiPVLines; // best first
};

} // namespace corvane
