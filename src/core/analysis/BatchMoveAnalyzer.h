#pragma once

#include "chess/Move.h"
#include "chess/Position.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/analysis/ChessComClassifier.h"
#include "core/analysis/FastEvalResult.h"
#include "core/evaluation/CachedEvaluation.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

class ECODatabase;
class PolyglotBook;

// What the analysis of one played move reads.
struct BatchMoveInput {
    std::optional<chess::Move> move; // absent when the game holds no move there
    chess::Color mover = chess::Color::white;
    chess::Position before;
    chess::Position after;
    CachedEvaluation parentEvaluation; // the position before, best line first
    FastEvalResult afterEvaluation;    // from the side to move after the move
    std::optional<chess::Square> previousDestination;
    std::optional<double> playerEarlierExpectedPoints;
    double winPercentBefore = 50; // White's
    double previousLoss = 0;      // expected points the opponent's last move lost
    bool isBookMove = false;
};

// One played move turned into its analysis record.
namespace BatchMoveAnalyzer {

// Only moves at ply index 0 to 23 can be book moves.
inline constexpr int bookPlyLimit = 24;

// Throws ClassificationError when an evaluation has no usable score.
BatchMoveResult analyze(const BatchMoveInput& input);

// The facts the classifier judges the move on, all from the mover's side.
ClassifierInput classifierInput(const BatchMoveInput& input);

// The book's moves for the position (castling in the book's form included),
// else the opening table's named lines through these SAN moves.
bool isBookMove(const std::optional<chess::Move>& move, const chess::Position& before,
                const QStringList& sans, int plyIndex, const PolyglotBook* book, const ECODatabase* table);

// The mover's score after the move: the parent line that begins with the
// played move, from the same search as the best line; otherwise the after
// evaluation turned to the mover's side.
EvalPOV playedLineScore(const std::optional<QString>& playedLAN, const std::vector<CachedLine>& parentLines,
                        const FastEvalResult& afterEvaluation);

QString lanText(const chess::Move& move);

} // namespace BatchMoveAnalyzer

} // namespace corvane
