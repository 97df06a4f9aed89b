/*
 * Judges the moves and lines of a study tree from evaluations supplied by a lookup.
 * positionsToEvaluate lists the distinct positions that need a score; analyze then walks the tree,
 * compares win percentages before and after each move, and stores verdicts for moves and for
 * leaves. Both rely on the same cache key and the same terminal test, so these must stay in step
 * or the listed positions will not match those looked up. Scores are read from the side to move
 * and flipped when another side's view is needed. The records at the top convert evaluations and
 * outcomes to JSON or text and back.
 */
#include "core/studies/StudyTreeAnalysis.h"

#include "core/evaluation/EvaluationCacheKey.h"
#include "core/model/MoveNode.h"
#include "core/positions/PositionalSignals.h"
#include "core/util/JsonCoding.h"
#include "core/util/WinPercent.h"

#include <QJsonValue>

#include <algorithm>

namespace corvane {

// ---------------------------------------------------------------------------
// Records

QJsonObject StudyPositionEval::toJson() const {
    QJsonObject object;
    if (cp)
        object.insert(QStringLiteral("cp"), *cp);
    if (mate)
        object.insert(QStringLiteral("mate"), *mate);
    object.insert(QStringLiteral("depth"), depth);
    return object;
}

// The depth is required, while cp and mate may each be absent, so {"depth": 12} decodes to an
// evaluation without a score. A member that is present but does not convert rejects the whole
// record.
std::optional<StudyPositionEval> StudyPositionEval::fromJson(const QJsonObject& object) {
    StudyPositionEval eval;
    const auto depth = json::integerValue<int>(object.value(QStringLiteral("depth")));
    if (!depth)
        return std::nullopt;
    eval.depth = *depth;
    if (const QJsonValue cp = object.value(QStringLiteral("cp")); !cp.isUndefined()) {
        eval.cp = json::doubleValue(cp);
        if (!eval.cp)
            return std::nullopt;
    }
    if (const QJsonValue mate = object.value(QStringLiteral("mate")); !mate.isUndefined()) {
        eval.mate = json::integerValue<int>(mate);
        if (!eval.mate)
            return std::nullopt;
    }
    return eval;
}

QString rawValue(StudyLineOutcome outcome) {
    switch (outcome) {
    case StudyLineOutcome::winning:
        return QStringLiteral("winning");
    case StudyLineOutcome::better:
        return QStringLiteral("better");
    case StudyLineOutcome::equal:
        return QStringLiteral("equal");
    case StudyLineOutcome::worse:
        return QStringLiteral("worse");
    case StudyLineOutcome::losing:
        return QStringLiteral("losing");
    }
    return {};
}

// Searches through rawValue itself, so the texts are spelled in one place; an unknown text gives
// none.
std::optional<StudyLineOutcome> studyLineOutcomeFromRawValue(QStringView text) {
    for (StudyLineOutcome outcome : allStudyLineOutcomes)
        if (text == rawValue(outcome))
            return outcome;
    return std::nullopt;
}

// A mate outranks centipawns, and without either the line counts as equal. The lower bound of each
// band belongs to it: 150 is winning, 149 better, -50 equal, -51 worse, -150 worse and -151
// losing.
StudyLineOutcome studyLineOutcome(const EvalPOV& eval) {
    if (eval.mate)
        return *eval.mate > 0 ? StudyLineOutcome::winning : StudyLineOutcome::losing;
    if (!eval.cp)
        return StudyLineOutcome::equal;
    const double cp = *eval.cp;
    if (cp >= 150)
        return StudyLineOutcome::winning;
    if (cp >= 50)
        return StudyLineOutcome::better;
    if (cp >= -50)
        return StudyLineOutcome::equal;
    if (cp >= -150)
        return StudyLineOutcome::worse;
    return StudyLineOutcome::losing;
}

// None when the position before or after the move had no evaluation, since analyze stores a
// verdict only with both.
std::optional<StudyMoveVerdict> StudyTreeAnalysis::moveVerdict(const MoveNode& node) const {
    const auto it = moveVerdicts.constFind(node.id());
    if (it == moveVerdicts.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<StudyLineVerdict> StudyTreeAnalysis::lineVerdict(const MoveNode& node) const {
    const auto it = lineVerdicts.constFind(node.id());
    if (it == lineVerdicts.constEnd())
        return std::nullopt;
    return *it;
}

QSet<QUuid> StudyTreeAnalysis::condemnedLeafIDs() const {
    QSet<QUuid> ids;
    // A loss exactly at the threshold condemns the line. Opponent mistakes play no part here.
    for (const StudyLineVerdict& verdict : lineVerdicts)
        if (verdict.worstOwnLoss >= StudyLineVerdict::mistakeThreshold)
            ids.insert(verdict.leafID);
    return ids;
}

MoveLossLookup StudyTreeAnalysis::lossLookup() const {
    // The returned function holds a pointer to this analysis, which must therefore outlive it and
    // stay at the same address.
    return [this](const MoveNode& node) -> std::optional<double> {
        if (const auto verdict = moveVerdict(node))
            return verdict->loss;
        return std::nullopt;
    };
}

// ---------------------------------------------------------------------------
// The analyser

namespace StudyTreeAnalyzer {

namespace {

// Scores are always given from the side to move of the evaluated position.
EvalPOV expressedFor(const EvalPOV& eval, chess::Color from, chess::Color to) {
    return from == to ? eval : eval.flipped();
}

double winPercent(const EvalPOV& eval) {
    // A position without a usable score counts as even, 50 %.
    return WinPercent::fromScore(eval.cp, eval.mate).value_or(50.0);
}

// The worst losses met from the root down to a node; each child gets a copy.
struct PathState {
    // Losses start at 0 and are replaced only by larger ones, so the node ids stay empty on a path
    // without a positive loss.
    double worstOwnLoss = 0.0;
    std::optional<QUuid> worstOwnNodeID;
    double worstOpponentLoss = 0.0;
    std::optional<QUuid> worstOpponentNodeID;
};

// E(position) of the verdict walk, with the keys it found and missed.
class Evaluator {
  public:
    explicit Evaluator(const EvaluationLookup& lookup) : lookup_(lookup) {}

    std::optional<EvalPOV> operator()(const chess::Position& position) {
        // Terminal positions are scored here without the lookup and count as neither evaluated nor
        // missing.
        if (auto terminal = terminalEvaluation(position))
            return terminal;
        const QString key = EvaluationCacheKey::make(position);
        // An empty lookup function makes each non-terminal position count as missing. The sets
        // hold keys, so a position reached twice counts once.
        if (const auto found = lookup_ ? lookup_(key) : std::nullopt) {
            evaluated_.insert(key);
            return EvalPOV{found->cp, found->mate};
        }
        missing_.insert(key);
        return std::nullopt;
    }

    int evaluatedCount() const { return int(evaluated_.size()); }
    int missingCount() const { return int(missing_.size()); }

  private:
    const EvaluationLookup& lookup_;
    QSet<QString> evaluated_;
    QSet<QString> missing_;
};

} // namespace

std::optional<EvalPOV> terminalEvaluation(const chess::Position& position) {
    // Having no legal move is what makes a position terminal; draws by repetition or the
    // fifty-move rule are not considered.
    if (PositionalSignals::legalMoveCount(position, 2) != 0)
        return std::nullopt;
    if (PositionalSignals::isInCheck(position))
        return EvalPOV{std::nullopt, -1, true};
    return EvalPOV{0.0, std::nullopt, true};
}

std::vector<PositionToEvaluate> positionsToEvaluate(const MoveNode& root) {
    std::vector<PositionToEvaluate> list;
    QSet<QString> seen;
    // Depth first, parent before children, children in order; an explicit
    // stack, as a study's main line may be longer than the thread's stack allows.
    std::vector<std::pair<const MoveNode*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [node, variationDepth] = stack.back();
        stack.pop_back();
        chess::Position position = node->position();
        QString key = EvaluationCacheKey::make(position);
        // A repeated key is skipped, so a transposition keeps the variation depth and ply of the
        // node met first.
        if (!seen.contains(key) && !terminalEvaluation(position)) {
            // The key has to enter the set before it is moved into the list below.
            seen.insert(key);
            list.push_back({std::move(key), std::move(position), variationDepth, node->ply()});
        }
        const auto& children = node->children();
        // The first child continues its parent's line at the same depth and the others open a
        // variation one deeper. An alternative inside a first-level variation therefore has depth
        // 2.
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i].get(), i == 0 ? variationDepth : variationDepth + 1);
    }
    // The main line comes first in ply order, then variations by nesting; ties keep the order of
    // the walk. A caller that stops early has thus covered the main line first.
    std::stable_sort(list.begin(), list.end(), [](const PositionToEvaluate& a, const PositionToEvaluate& b) {
        if (a.variationDepth != b.variationDepth)
            return a.variationDepth < b.variationDepth;
        return a.ply < b.ply;
    });
    return list;
}

StudyTreeAnalysis analyze(const MoveNode& root, chess::Color studyColor, int depth,
                          const EvaluationLookup& lookup) {
    StudyTreeAnalysis analysis;
    analysis.studyColor = studyColor;
    analysis.depth = depth;
    Evaluator evaluate(lookup);

    // Each node's evaluation is computed once and handed to its children as
    // their "before"; the lookup answers alike for a key, so this is the same
    // as asking again.
    struct Frame {
        // One node waiting to be judged. The evaluation before the move is seen from
        // parentSideToMove, so the colour has to travel with it.
        const MoveNode* node;
        std::optional<EvalPOV> before;
        chess::Color parentSideToMove;
        PathState path;
    };
    std::vector<Frame> stack;
    const auto pushChildren = [&stack](const MoveNode& node, const std::optional<EvalPOV>& eval,
                                       chess::Color sideToMove, const PathState& path) {
        const auto& children = node.children();
        // Reverse order makes the first child the next one popped. Each child receives its own
        // copy of the path, so losses in one variation do not reach its siblings.
        for (std::size_t i = children.size(); i-- > 0;)
            stack.push_back({children[i].get(), eval, sideToMove, path});
    };
    // A root without moves is not even looked up.
    if (!root.children().empty()) {
        const chess::Position start = root.position();
        pushChildren(root, evaluate(start), start.sideToMove(), PathState{});
    }

    while (!stack.empty()) {
        // Moved out before the pop, because pushing children can reallocate the stack while the
        // node's path is still in use.
        Frame frame = std::move(stack.back());
        stack.pop_back();
        const MoveNode& node = *frame.node;
        const chess::Position position = node.position();
        const chess::Color sideToMove = position.sideToMove();
        // The position is the one after the move, so the player who made it is the side not to
        // move.
        const chess::Color mover = chess::opposite(sideToMove);
        const std::optional<EvalPOV> after = evaluate(position);
        PathState& path = frame.path;

        // Without both evaluations the move gets no verdict and leaves the path's worst losses
        // unchanged; the walk still goes on below it.
        if (frame.before && after) {
            const double before = winPercent(expressedFor(*frame.before, frame.parentSideToMove, mover));
            const double afterForMover = winPercent(expressedFor(*after, sideToMove, mover));
            // Both values are the mover's win percentage: 60 before and 45 after is a loss of 15.
            // A score that rises after the move gives 0, not a negative loss.
            const double loss = std::max(0.0, before - afterForMover);
            const EvalPOV forStudy = expressedFor(*after, sideToMove, studyColor);
            const bool isStudySide = mover == studyColor;
            analysis.moveVerdicts.insert(node.id(), StudyMoveVerdict{loss, node.id(), mover, isStudySide,
                                                                     forStudy, winPercent(forStudy)});
            // A tie keeps the earlier, shallower node.
            if (isStudySide && loss > path.worstOwnLoss) {
                path.worstOwnLoss = loss;
                path.worstOwnNodeID = node.id();
            } else if (!isStudySide && loss > path.worstOpponentLoss) {
                path.worstOpponentLoss = loss;
                path.worstOpponentNodeID = node.id();
            }
        }

        if (!node.children().empty()) {
            // An absent evaluation is passed on as it is, so the direct children of this node get
            // no move verdict either.
            pushChildren(node, after, sideToMove, path);
            continue;
        }
        // A leaf without an evaluation gets no line verdict, so condemnedLeafIDs cannot report it
        // even if its line contains a big mistake.
        if (!after)
            continue;
        // Seen from the studied colour whoever is to move, so winning means winning for the
        // study's side.
        const EvalPOV finalEval = expressedFor(*after, sideToMove, studyColor);
        analysis.lineVerdicts.insert(
            node.id(), StudyLineVerdict{node.id(), finalEval, winPercent(finalEval),
                                        studyLineOutcome(finalEval), path.worstOwnLoss, path.worstOwnNodeID,
                                        path.worstOpponentLoss, path.worstOpponentNodeID, node.ply()});
    }

    // Read after the walk, when both sets are complete. A non-zero missing count means that some
    // verdicts may be absent.
    analysis.evaluatedPositions = evaluate.evaluatedCount();
    analysis.missingPositions = evaluate.missingCount();
    return analysis;
}

} // namespace StudyTreeAnalyzer

} // namespace corvane
