#pragma once

#include "chess/Position.h"
#include "core/model/EngineLine.h"

#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

// Scheduling rank of a live engine job: a new job of equal or higher rank
// replaces the running one, a lower one waits.
enum class EngineJobPriority : int {
    background = 0,
    hover = 1,
    currentPV = 2,
    ghost = 3,
    coach = 4,
};

// Any integer but 0 to 4 gives nothing.
std::optional<EngineJobPriority> engineJobPriorityFromRawValue(int raw);

constexpr int rawValue(EngineJobPriority priority) {
    return static_cast<int>(priority);
}

// One engine request that does not take a driver's batch lock. Jobs with the
// same id are the same job to the driver.
struct EngineJob {
    QUuid id;
    EngineJobPriority priority = EngineJobPriority::background;
    chess::Position position;
    int multiPV = 1;
    // None: the job sets no depth limit of its own.
    std::optional<int> maxDepth;
    // UCI moves the search is restricted to; none for all legal moves.
    std::optional<QStringList> searchmoves;
};

// One progress report of a job; the last one has isFinal set.
struct EngineJobUpdate {
    QUuid jobID;
    int depth = 0;
    std::vector<EngineLine> lines; // best first
    bool isFinal = false;

    bool operator==(const EngineJobUpdate&) const = default;
};

} // namespace corvane
