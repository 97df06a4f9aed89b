#pragma once

#include "core/model/MoveListRowModel.h"

#include <QHash>
#include <QUuid>

#include <optional>

namespace corvane {

class MoveNode;

// The study analysis's verdict on one move.
struct StudyMoveVerdict {
    // Loss of the move; the move list compares losses with a margin of 1.
    double loss = 0.0;

    friend bool operator==(const StudyMoveVerdict&, const StudyMoveVerdict&) = default;
};

// The result of analysing a study's tree.
struct StudyTreeAnalysis {
    QHash<QUuid, StudyMoveVerdict> moveVerdicts;

    // The verdict stored under the node's id, if any.
    std::optional<StudyMoveVerdict> moveVerdict(const MoveNode& node) const;
    // The verdicts' losses for the move list; valid while this analysis lives.
    MoveLossLookup lossLookup() const;
};

} // namespace corvane
