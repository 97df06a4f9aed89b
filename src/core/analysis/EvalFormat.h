#pragma once

#include <QString>

#include <optional>

namespace corvane {

namespace chess {
class Position;
}

struct EvalPOV;

namespace EvalFormat {

// The short score text of the evaluation bar and line badges: "+1.3", "-0.4",
// "0.0", "M3", "-M2". A mate distance wins over centipawns; none when both are absent.
std::optional<QString> text(std::optional<double> centipawns, std::optional<int> mate);

// The same for one side's evaluation, but a finished position reads its result.
std::optional<QString> text(const EvalPOV& eval);

// The one-decimal label of a recommended line: the same texts, "-M0" for a
// mate on the board and "0.0" for a line without a score.
QString lineLabel(std::optional<double> centipawns, std::optional<int> mate);

// A position whose side to move has no legal move has a result, not an evaluation.
enum class Finish { checkmate, stalemate };
std::optional<Finish> finishOf(const chess::Position& position);
// "Mat" or "Pat".
QString text(Finish finish);
// White's winning chance the result stands for: all or nothing at a mate, even at a stalemate.
double whiteWinPercent(Finish finish, const chess::Position& position);

} // namespace EvalFormat

} // namespace corvane
