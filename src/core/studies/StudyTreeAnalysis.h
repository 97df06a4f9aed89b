#pragma once

#include "chess/Piece.h"
#include "chess/Position.h"
#include "core/analysis/ChessComClassifier.h"
#include "core/model/MoveListRowModel.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class MoveNode;

// One position's engine evaluation, from the side to move in that position.
struct StudyPositionEval {
    std::optional<double> cp;
    std::optional<int> mate;
    int depth = 0;

    // "cp" and "mate" left out when absent; "depth" required.
    QJsonObject toJson() const;
    static std::optional<StudyPositionEval> fromJson(const QJsonObject& object);

    friend bool operator==(const StudyPositionEval&, const StudyPositionEval&) = default;
};

// The study analysis's verdict on one move, held by the node the move leads to.
struct StudyMoveVerdict {
    // Win-percentage points the move cost its mover, 0 to 100; the move list
    // compares losses with a margin of 1. First, so that `{loss}` makes a verdict.
    double loss = 0.0;
    QUuid nodeID{};
    chess::Color mover = chess::Color::white;
    bool isStudySide = false;
    // The node's position, for the study colour.
    EvalPOV evalForStudyColor{};
    double winPercentForStudyColor = 50.0;

    friend bool operator==(const StudyMoveVerdict&, const StudyMoveVerdict&) = default;
};

// Where a line ends for the study colour, best first.
enum class StudyLineOutcome { winning, better, equal, worse, losing };

inline constexpr std::array<StudyLineOutcome, 5> allStudyLineOutcomes{
    StudyLineOutcome::winning, StudyLineOutcome::better, StudyLineOutcome::equal, StudyLineOutcome::worse,
    StudyLineOutcome::losing};

// The case name, as stored.
QString rawValue(StudyLineOutcome outcome);
std::optional<StudyLineOutcome> studyLineOutcomeFromRawValue(QStringView text);
// The class of an evaluation expressed for the study colour: a mate wins or
// loses; centipawns split at ±50 and ±150 (each bound belongs to the class above it).
StudyLineOutcome studyLineOutcome(const EvalPOV& evalForStudyColor);

// The verdict on one line, from the root to its leaf.
struct StudyLineVerdict {
    // A loss from here on is a mistake.
    static constexpr double mistakeThreshold = 15.0;

    QUuid leafID{};
    EvalPOV finalEval{}; // for the study colour
    double finalWinPercent = 50.0;
    StudyLineOutcome outcome = StudyLineOutcome::equal;
    double worstOwnLoss = 0.0;
    std::optional<QUuid> worstOwnNodeID{};
    double worstOpponentLoss = 0.0;
    std::optional<QUuid> worstOpponentNodeID{};
    std::int64_t plyCount = 0;

    bool isOwnSideSound() const { return worstOwnLoss < mistakeThreshold; }
    bool punishesOpponent() const { return worstOpponentLoss >= mistakeThreshold; }

    friend bool operator==(const StudyLineVerdict&, const StudyLineVerdict&) = default;
};

// The engine's verdicts on one study tree. Held in memory only.
struct StudyTreeAnalysis {
    chess::Color studyColor = chess::Color::white;
    QHash<QUuid, StudyMoveVerdict> moveVerdicts; // by node id
    QHash<QUuid, StudyLineVerdict> lineVerdicts; // by leaf id
    // The depth the run asked for.
    int depth = 0;
    // Distinct position keys the verdicts found, and those they needed and did not.
    int evaluatedPositions = 0;
    int missingPositions = 0;

    bool isComplete() const { return missingPositions == 0; }
    bool isEmpty() const { return moveVerdicts.isEmpty() && lineVerdicts.isEmpty(); }

    // The verdict stored under the node's id, if any.
    std::optional<StudyMoveVerdict> moveVerdict(const MoveNode& node) const;
    // Only leaves have one.
    std::optional<StudyLineVerdict> lineVerdict(const MoveNode& node) const;
    // The lines in which the study side itself errs: shown to be refuted, not trained.
    QSet<QUuid> condemnedLeafIDs() const;
    // The verdicts' losses for the move list; valid while this analysis lives.
    MoveLossLookup lossLookup() const;
};

// Judges every move and line of a study tree from position evaluations. Pure
// computation over the tree, on the caller's thread (the tree's own).
namespace StudyTreeAnalyzer {

struct PositionToEvaluate {
    // EvaluationCacheKey of the position: canonical key, a space, the half-move clock.
    QString key;
    chess::Position position;
    // How many times the path from the root leaves the main continuation.
    int variationDepth = 0;
    std::int64_t ply = 0;
};

// Must answer the same for the same key throughout one call.
using EvaluationLookup = std::function<std::optional<StudyPositionEval>(const QString& key)>;

// Each distinct key once, at its first node depth first, terminal positions
// left out; then ordered by variation depth and ply, ties in walk order: the
// root, the main line, then the variations level by level.
std::vector<PositionToEvaluate> positionsToEvaluate(const MoveNode& root);

StudyTreeAnalysis analyze(const MoveNode& root, chess::Color studyColor, int depth,
                          const EvaluationLookup& lookup);

// A mated side to move gets mate -1, a stalemated one 0 centipawns, both
// marked finished; none when the side to move has a legal move.
std::optional<EvalPOV> terminalEvaluation(const chess::Position& position);

} // namespace StudyTreeAnalyzer

} // namespace corvane
