#pragma once

#include "core/model/MoveClassification.h"

#include <QHashFunctions>
#include <QString>

#include <exception>
#include <optional>

namespace corvane {

// An evaluation from one side's point of view (the mover's, wherever the
// classifier reads it). A positive mate means this side mates; zero or negative,
// it is mated.
struct EvalPOV {
    std::optional<double> cp;
    std::optional<int> mate;
    // No legal move is left: mated when `mate` is set, stalemated otherwise.
    // The scores stand in for the result when sides are compared.
    bool finished = false;

    bool isUsable() const;
    EvalPOV flipped() const;
    bool operator==(const EvalPOV&) const = default;
};

struct ChessComThresholds {
    double epGradient = 0.0057565;
    double excellentMax = 0.02; // upper bound of the `great` loss band
    double goodMax = 0.05;
    double inaccuracyMax = 0.1;
    double mistakeMax = 0.2;
    double greatGap = 0.1;  // lead of the best line over the second for `excellent`
    double sacrifice = 130; // centipawns given up for `brilliant`
    double stillSolid = 0.5;
    double endgameMaterial = 2600;
    double endgameWon = 0.9;

    static const ChessComThresholds standard;
};

// One move's facts, all from the mover's point of view.
struct ClassifierInput {
    EvalPOV before;
    EvalPOV after;
    std::optional<EvalPOV> secondBest;
    bool isInEngineLines = false;
    bool isBookMove = false;
    bool isForced = false;
    bool deliversMate = false;
    bool isCapture = false;
    bool isRecapture = false;
    double netSacrificed = 0;
    double nonPawnMaterial = 0;
    std::optional<double> playerEPTwoPliesAgo;
    bool previousWasGrave = false;

    ClassifierInput() = default;
    ClassifierInput(EvalPOV before, EvalPOV after) : before(before), after(after) {}
};

class ClassificationError : public std::exception {
  public:
    enum class Code { missingEvaluation };

    explicit ClassificationError(Code code = Code::missingEvaluation) : code_(code) {}
    Code code() const { return code_; }
    QString text() const;
    const char* what() const noexcept override;
    bool operator==(const ClassificationError& other) const { return code_ == other.code_; }

  private:
    Code code_;
};

inline size_t qHash(const ClassificationError& error, size_t seed = 0) {
    return ::qHash(static_cast<int>(error.code()), seed);
}

namespace ChessComClassifier {

// Throws ClassificationError when `before` or `after` is not usable.
MoveClassification classify(const ClassifierInput& input,
                            const ChessComThresholds& thresholds = ChessComThresholds());
// The short rules used to re-judge a single move from two scores: the loss ladder only.
MoveClassification classifyByLoss(const EvalPOV& before, const EvalPOV& after, bool isBestMove,
                                  const ChessComThresholds& thresholds = ChessComThresholds());

// 0.999 or 0.001 for a mate; NaN for an unusable value.
double expectedPoints(const EvalPOV& eval, double gradient);
// Never negative; NaN when either side is unusable.
double expectedPointsLoss(const EvalPOV& before, const EvalPOV& after,
                          const ChessComThresholds& thresholds = ChessComThresholds());

bool isBrilliant(const ClassifierInput& input, const ChessComThresholds& thresholds = ChessComThresholds());
bool isExcellent(const ClassifierInput& input, const ChessComThresholds& thresholds = ChessComThresholds());

} // namespace ChessComClassifier

} // namespace corvane
