#pragma once

#include "core/model/EngineLine.h"
#include "core/model/MoveClassification.h"

#include <QJsonObject>

#include <optional>
#include <vector>

namespace corvane {

// The stored verdict on one analysed move. Win percentages are the mover's;
// squares are numbered 0–63 from a1 along the ranks.
struct MoveAnnotation {
    MoveClassification classification = MoveClassification::best;
    double winPercentBefore = 50;
    double winPercentAfter = 50;
    std::vector<EngineLine> bestLines;
    double accuracy = 0;
    std::optional<int> bestMoveFromSquare;
    std::optional<int> bestMoveToSquare;
    // Deeper lines for the position after the move, from a later enrichment pass.
    std::optional<std::vector<EngineLine>> enrichedLines;
    std::optional<int> enrichedDepth;

    double winPercentLoss() const { return winPercentBefore - winPercentAfter; }
    const std::vector<EngineLine>& effectiveLines() const {
        return enrichedLines ? *enrichedLines : bestLines;
    }

    // Absent optional fields are left out; the first five keys are required when decoding.
    QJsonObject toJson() const;
    static std::optional<MoveAnnotation> fromJson(const QJsonValue& value);

    bool operator==(const MoveAnnotation&) const = default;
};

} // namespace corvane
