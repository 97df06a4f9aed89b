#pragma once

#include <QString>

#include <optional>

namespace corvane::EvalFormat {

// The short score text of the evaluation bar and line badges: "+1.3", "-0.4",
// "0.0", "M3", "-M2". A mate distance wins over centipawns; none when both are absent.
std::optional<QString> text(std::optional<double> centipawns, std::optional<int> mate);

// The one-decimal label of a recommended line: the same texts, "-M0" for a
// mate on the board and "0.0" for a line without a score.
QString lineLabel(std::optional<double> centipawns, std::optional<int> mate);

} // namespace corvane::EvalFormat
