/*
 * Names a move's quality from the expected points it gives away. Scores go through a logistic
 * curve, the drop from before to after is the loss, and classify tests book and forced moves
 * first, then the special verdicts for moves without loss, then the loss ladder. The threshold set
 * is passed down through all these steps, so one call judges by one scale. classifyByLoss takes
 * the same path without the book, forced, brilliant and excellent rules.
 */
#include "core/analysis/ChessComClassifier.h"

#include <cmath>
#include <limits>

namespace corvane {

const ChessComThresholds ChessComThresholds::standard{};

bool EvalPOV::isUsable() const {
    return mate.has_value() || (cp.has_value() && std::isfinite(*cp));
}

// Mate 0 is its own negative, so a flip cannot show which side was mated; adjustedForMateInZero
// settles that for the score after the move.
EvalPOV EvalPOV::flipped() const {
    EvalPOV other;
    if (cp)
        other.cp = -*cp;
    if (mate)
        other.mate = -*mate;
    other.finished = finished;
    return other;
}

QString ClassificationError::text() const {
    return QStringLiteral("Analyse incomplète : une évaluation moteur est absente ou invalide.");
}

// A plain literal allocates nothing, which suits a noexcept function. Keep its wording equal to
// text().
const char* ClassificationError::what() const noexcept {
    return "Analyse incomplète : une évaluation moteur est absente ou invalide.";
}

namespace ChessComClassifier {
namespace {

// A mate in zero after the move means the opponent is mated: from the mover's
// side it is worth a mate delivered, not a mate suffered.
ClassifierInput adjustedForMateInZero(ClassifierInput input) {
    if (input.after.mate && *input.after.mate == 0) {
        // Any positive mate is worth 0.999, while 0 would be worth 0.001 and make the mating move
        // look like a blunder. The input is a copy, so the caller's facts stay as they were.
        input.after.mate = 1;
        input.deliversMate = true;
    }
    return input;
}

// Without this guard the loss would be NaN, every comparison with it would be false, and the
// ladder would fall through to `great`.
void requireUsable(const EvalPOV& before, const EvalPOV& after) {
    if (!before.isUsable() || !after.isUsable())
        throw ClassificationError(ClassificationError::Code::missingEvaluation);
}

// The loss ladder; `previousWasGrave` turns the three mildest bands into `missed`.
MoveClassification classOfLoss(double loss, bool previousWasGrave, const ChessComThresholds& t) {
    // Upper bounds belong to the milder class. With the defaults, 0.25 is a blunder, 0.15 a
    // mistake, 0.07 an inaccuracy, 0.03 good and 0.01 great.
    if (loss > t.mistakeMax)
        return MoveClassification::blunder;
    if (loss > t.inaccuracyMax)
        return MoveClassification::mistake;
    // Placed after the two severe tests, so a blunder or mistake keeps its name even when the
    // opponent had just erred.
    if (previousWasGrave)
        return MoveClassification::missed;
    if (loss > t.goodMax)
        return MoveClassification::inaccuracy;
    if (loss > t.excellentMax)
        return MoveClassification::good;
    return MoveClassification::great;
}

bool isBrilliantAdjusted(const ClassifierInput& input, const ChessComThresholds& t) {
    // Written so that a sacrifice that is not a number fails.
    if (!input.isCapture || !(input.netSacrificed >= t.sacrifice))
        return false;
    const double e = expectedPoints(input.after, t.epGradient);
    if (!(e >= t.stillSolid))
        return false;
    // With little material left, a sacrifice in an already won position does not count: at 2000
    // material, 0.95 expected points fail and 0.7 pass. Above 2600 there is no upper limit.
    return input.nonPawnMaterial > t.endgameMaterial || e < t.endgameWon;
}

} // namespace

double expectedPoints(const EvalPOV& eval, double gradient) {
    // Mate is tested first and wins over any centipawns. Zero falls on the losing side.
    if (eval.mate)
        return *eval.mate > 0 ? 0.999 : 0.001;
    if (!eval.cp || !std::isfinite(*eval.cp))
        return std::numeric_limits<double>::quiet_NaN();
    // With the default gradient, 0 centipawns give 0.5, +100 about 0.64 and -100 about 0.36.
    return 1.0 / (1.0 + std::exp(-gradient * *eval.cp));
}

double expectedPointsLoss(const EvalPOV& before, const EvalPOV& after, const ChessComThresholds& t) {
    if (!before.isUsable() || !after.isUsable())
        return std::numeric_limits<double>::quiet_NaN();
    const double loss = expectedPoints(before, t.epGradient) - expectedPoints(after, t.epGradient);
    // A played move can score above the best line; that counts as no loss. Falling from +100 to 0
    // costs about 0.14, a mistake on the default ladder.
    return loss < 0 ? 0 : loss;
}

bool isBrilliant(const ClassifierInput& input, const ChessComThresholds& t) {
    return isBrilliantAdjusted(adjustedForMateInZero(input), t);
}

bool isExcellent(const ClassifierInput& input, const ChessComThresholds& t) {
    if (input.isRecapture || !input.secondBest || !input.secondBest->isUsable() || !input.playerEPTwoPliesAgo)
        return false;
    const double best = expectedPoints(input.before, t.epGradient);
    // The best line has to stand out: 0.64 against 0.50 is a gap of 0.14, enough for the default
    // 0.1. The mover must also have been level or worse earlier and be better than level now.
    const double gap = best - expectedPoints(*input.secondBest, t.epGradient);
    // 0.5 is "level" on the expected-points scale, not a tunable threshold.
    return gap >= t.greatGap && *input.playerEPTwoPliesAgo <= 0.5 && best > 0.5;
}

MoveClassification classify(const ClassifierInput& original, const ChessComThresholds& t) {
    requireUsable(original.before, original.after);
    const ClassifierInput input = adjustedForMateInZero(original);
    // Book and forced come before the loss, so such a move keeps its label however much it gives
    // away.
    if (input.isBookMove)
        return MoveClassification::book;
    if (input.isForced)
        return MoveClassification::forced;
    const double loss = expectedPointsLoss(input.before, input.after, t);
    if (loss <= 0) {
        if (!input.isInEngineLines)
            return MoveClassification::great;
        // Order matters: a move that meets both rules is `brilliant`, not `excellent`.
        if (isBrilliantAdjusted(input, t))
            return MoveClassification::brilliant;
        if (isExcellent(input, t))
            return MoveClassification::excellent;
        return MoveClassification::best;
    }
    return classOfLoss(loss, input.previousWasGrave, t);
}

MoveClassification classifyByLoss(const EvalPOV& before, const EvalPOV& after, bool isBestMove,
                                  const ChessComThresholds& t) {
    requireUsable(before, after);
    EvalPOV adjusted = after;
    if (adjusted.mate && *adjusted.mate == 0)
        adjusted.mate = 1;
    const double loss = expectedPointsLoss(before, adjusted, t);
    if (loss <= 0)
        return isBestMove ? MoveClassification::best : MoveClassification::great;
    // The fixed false means this route never returns `missed`.
    return classOfLoss(loss, false, t);
}

} // namespace ChessComClassifier

} // namespace corvane
