#pragma once

#include "core/analysis/CachedAnalysis.h"
#include "core/model/MoveClassification.h"

#include <array>
#include <map>
#include <optional>
#include <utility>

namespace corvane {

// How many moves of each class each side played; classes with no move are absent.
struct GameClassificationBreakdown {
    std::map<MoveClassification, int> white;
    std::map<MoveClassification, int> black;

    // The order in which reports and views list the classes.
    static constexpr std::array<MoveClassification, 11> displayOrder = {
        MoveClassification::brilliant, MoveClassification::excellent,  MoveClassification::best,
        MoveClassification::great,     MoveClassification::good,       MoveClassification::book,
        MoveClassification::forced,    MoveClassification::inaccuracy, MoveClassification::mistake,
        MoveClassification::missed,    MoveClassification::blunder,
    };

    // The mover of each entry follows `start`, else the record's starting position.
    static GameClassificationBreakdown
    fromCachedAnalysis(const CachedAnalysis& record,
                       const std::optional<DocumentPly::Origin>& start = std::nullopt);

    // (White's count, Black's count).
    std::pair<int, int> count(MoveClassification classification) const;
    bool isEmpty() const { return white.empty() && black.empty(); }

    bool operator==(const GameClassificationBreakdown&) const = default;
};

} // namespace corvane
