#include "core/studies/StudyTreeAnalysis.h"

#include "core/model/MoveNode.h"

namespace corvane {

std::optional<StudyMoveVerdict> StudyTreeAnalysis::moveVerdict(const MoveNode& node) const {
    const auto it = moveVerdicts.constFind(node.id());
    if (it == moveVerdicts.constEnd())
        return std::nullopt;
    return *it;
}

MoveLossLookup StudyTreeAnalysis::lossLookup() const {
    return [this](const MoveNode& node) -> std::optional<double> {
        if (const auto verdict = moveVerdict(node))
            return verdict->loss;
        return std::nullopt;
    };
}

} // namespace corvane
