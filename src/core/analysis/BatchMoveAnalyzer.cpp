/*
 * Turns a played move and the evaluations around it into one record. analyze rejects unusable
 * scores, has classifierInput gather the facts, passes them to ChessComClassifier and fills in
 * percentages, accuracy and lines. Scores reach it from three viewpoints (White, the mover, the
 * side to move), and most of the work is bringing them to the mover's side. analyze does not call
 * isBookMove; its input must already carry that answer.
 */
#include "core/analysis/BatchMoveAnalyzer.h"

#include "core/model/ChessUtilities.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/positions/Material.h"
#include "core/positions/PositionalSignals.h"
#include "core/util/WinPercent.h"

#include <algorithm>
#include <cmath>

namespace corvane::BatchMoveAnalyzer {

namespace {

bool hasUsableScore(std::optional<double> centipawns, std::optional<int> mate) {
    return mate.has_value() || (centipawns && std::isfinite(*centipawns));
}

// The result points into the caller's vector, so it holds only as long as that vector is alive and
// unchanged. Only the first move of a line counts; a played move found deeper in a line is no
// match.
const CachedLine* lineStartingWith(const std::optional<QString>& playedLAN,
                                   const std::vector<CachedLine>& lines) {
    if (!playedLAN)
        return nullptr;
    for (const CachedLine& line : lines) {
        if (!line.movesLAN.isEmpty() && line.movesLAN.first() == *playedLAN)
            return &line;
    }
    return nullptr;
}

double fromMoverSide(double whiteWinPercent, chess::Color mover) {
    return mover == chess::Color::white ? whiteWinPercent : 100 - whiteWinPercent;
}

} // namespace

QString lanText(const chess::Move& move) {
    return ChessUtilities::uciText(move);
}

EvalPOV playedLineScore(const std::optional<QString>& playedLAN, const std::vector<CachedLine>& parentLines,
                        const FastEvalResult& afterEvaluation) {
    if (const CachedLine* line = lineStartingWith(playedLAN, parentLines))
        return EvalPOV{line->evalCentipawns, line->evalMate};
    // The opponent is to move there, so +40 becomes -40 for the mover. A mate of 0 stays 0 when
    // negated; the classifier deals with that case itself.
    return EvalPOV{afterEvaluation.evalCentipawns, afterEvaluation.evalMate}.flipped();
}

// Without a move, the after score comes from the after evaluation, the move counts as outside the
// engine lines, and the capture and sacrifice fields keep their defaults of false and 0.
ClassifierInput classifierInput(const BatchMoveInput& in) {
    const FastEvalResult best = fastEval(in.parentEvaluation);
    std::optional<QString> played;
    if (in.move)
        played = lanText(*in.move);
    const std::vector<CachedLine>& lines = in.parentEvaluation.lines;

    ClassifierInput facts(EvalPOV{best.evalCentipawns, best.evalMate},
                          playedLineScore(played, lines, in.afterEvaluation));
    // Relies on the lines being sorted best first. With a single line secondBest stays empty,
    // which rules out an `excellent` verdict.
    if (lines.size() >= 2)
        facts.secondBest = EvalPOV{lines[1].evalCentipawns, lines[1].evalMate};
    facts.isInEngineLines = lineStartingWith(played, lines) != nullptr;
    facts.isBookMove = in.isBookMove;
    facts.isForced = PositionalSignals::legalMoveCount(in.before, 2) < 2;
    // No legal reply is not enough: without the check it would be stalemate.
    facts.deliversMate = in.after.isCheck() && PositionalSignals::legalMoveCount(in.after, 2) == 0;
    if (in.move) {
        const chess::Move& move = *in.move;
        const auto moving = in.before.pieceAt(move.from);
        // A pawn that changes file captures even when its target square is empty, as in en
        // passant: e5 to d6 takes the pawn on d5.
        facts.isCapture =
            in.before.pieceAt(move.to).has_value() || (moving && moving->kind == chess::PieceKind::pawn &&
                                                       chess::fileOf(move.from) != chess::fileOf(move.to));
        // An empty previousDestination equals no square, so a capture with no known move before it
        // is never a recapture.
        facts.isRecapture = facts.isCapture && in.previousDestination == static_cast<chess::Square>(move.to);
        // What the opponent wins on the landing square, less what was taken, less
        // what the mover could already have won elsewhere.
        const double given = Material::staticExchange(move.to, in.after, chess::opposite(in.mover));
        const double taken = Material::captureValue(move, in.before);
        const double available = Material::maxThreat(in.before, in.mover);
        // The clamp keeps a negative threat value from being added to the sacrifice. With 320
        // given, 100 taken and 50 available the result is 170, above the classifier's default bar
        // of 130.
        facts.netSacrificed = given - taken - std::max(0.0, available);
    }
    facts.nonPawnMaterial = Material::nonPawnMaterial(in.before);
    facts.playerEPTwoPliesAgo = in.playerEarlierExpectedPoints;
    // The same bound as the default inaccuracyMax, so the opponent's move counts as grave from a
    // mistake upwards; a loss of exactly 0.1 does not.
    facts.previousWasGrave = in.previousLoss > 0.1;
    return facts;
}

BatchMoveResult analyze(const BatchMoveInput& in) {
    const FastEvalResult best = fastEval(in.parentEvaluation);
    const FastEvalResult& afterEval = in.afterEvaluation;
    // Must stay ahead of the conversion below, which dereferences the result of fromScore without
    // testing it.
    if (!hasUsableScore(best.evalCentipawns, best.evalMate) ||
        !hasUsableScore(afterEval.evalCentipawns, afterEval.evalMate) || !std::isfinite(in.winPercentBefore))
        throw ClassificationError(ClassificationError::Code::missingEvaluation);

    // The after evaluation is from the side to move there; turned to White's, then the mover's.
    const double afterForSideToMove = *WinPercent::fromScore(afterEval.evalCentipawns, afterEval.evalMate);
    // If Black is to move and stands at 30, White stands at 70. The side is read from the position
    // itself, not inferred from the mover.
    const double whiteAfter =
        in.after.sideToMove() == chess::Color::white ? afterForSideToMove : 100 - afterForSideToMove;

    const ClassifierInput facts = classifierInput(in);
    BatchMoveResult result;
    result.classification = ChessComClassifier::classify(facts);
    // Both percentages are turned before the accuracy is computed from them: with White at 70, a
    // move by Black starts from 30.
    result.winPercentBefore = fromMoverSide(in.winPercentBefore, in.mover);
    result.winPercentAfter = fromMoverSide(whiteAfter, in.mover);
    result.accuracy = WinPercent::moveAccuracy(result.winPercentBefore, result.winPercentAfter);
    // The classifier's mate-in-zero adjustment is not applied to the loss.
    result.epLoss = ChessComClassifier::expectedPointsLoss(facts.before, facts.after);
    result.epBefore = ChessComClassifier::expectedPoints(facts.before, ChessComThresholds().epGradient);
    result.bestMoveLAN = best.bestMoveLAN;
    result.evalCentipawns = afterEval.evalCentipawns;
    result.evalMate = afterEval.evalMate;
    result.depth = afterEval.depth;
    result.bestPVMovesLAN = best.pvMoves;
    result.pvMovesLAN = afterEval.pvMoves;
    for (const CachedLine& line : in.parentEvaluation.lines)
        result.parentMultiPVLines.push_back({line.movesLAN, line.evalCentipawns, line.evalMate});
    return result;
}

bool isBookMove(const std::optional<chess::Move>& move, const chess::Position& before,
                const QStringList& sans, int plyIndex, const PolyglotBook* book, const ECODatabase* table) {
    // plyIndex counts from 0, so index 23 is the last one that can pass.
    if (plyIndex >= bookPlyLimit)
        return false;
    // Either source is enough and either pointer may be null. A move the book does not offer still
    // gets its chance in the opening table; with neither source the answer is false.
    if (book && move) {
        const auto offered = book->moves(before);
        if (std::any_of(offered.begin(), offered.end(),
                        [&](const BookMove& entry) { return entry.matches(*move, before); }))
            return true;
    }
    return table && table->isBookLine(sans);
}

} // namespace corvane::BatchMoveAnalyzer
