#pragma once

#include "core/model/MoveClassification.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace corvane {

// The glyph that judges a move; numeric codes are PGN's $1 to $6.
enum class NAG {
    good,
    mistake,
    brilliant,
    blunder,
    interesting,
    dubious,
};

namespace NAGInfo {

inline constexpr std::array<NAG, 6> allCases = {
    NAG::good, NAG::mistake, NAG::brilliant, NAG::blunder, NAG::interesting, NAG::dubious,
};

QString rawValue(NAG n);
std::optional<NAG> fromRawValue(const QString& raw);
QString symbol(NAG n);
int numericCode(NAG n);
std::optional<NAG> fromNumericCode(long long code);
QString label(NAG n);
std::optional<MoveClassification> classification(NAG n);

struct SuffixSplit {
    std::optional<NAG> nag;
    QString text;
};
// Takes one glyph written straight after a move's text ("Nf3!?" -> interesting, "Nf3").
SuffixSplit splitSuffix(const QString& text);

} // namespace NAGInfo

} // namespace corvane
