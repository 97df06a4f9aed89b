#pragma once

#include "core/evaluation/CachedEvaluation.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One evaluation condensed to what the game analysis reads: the best line, its
// score and the runner-up's score, each from the point of view it was scored in.
struct FastEvalResult {
    QString bestMoveLAN;
    std::optional<double> evalCentipawns;
    std::optional<int> evalMate; // takes precedence over the centipawns
    int depth = 0;
    QStringList pvMoves;
    std::optional<double> secondBestCentipawns;
    std::optional<int> secondBestMate;

    // 50 when the best line has no score.
    double winPercent() const;
    // Absent, not 50, when the second line has no score.
    std::optional<double> secondBestWinPercent() const;
};

// The short form of a multi-line evaluation: the first line's move, scores
// and moves, and the second line's scores when there is one.
FastEvalResult fastEval(const CachedEvaluation& evaluation);

} // namespace corvane
