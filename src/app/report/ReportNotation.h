#pragma once

#include "core/model/MoveClassification.h"

#include <QString>

#include <array>
#include <optional>

namespace corvane::ReportNotation {

// A move as the pages show it: English letters only when the user chose
// them, read afresh each time.
QString display(const QString& san);

// The classes a report calls critical, worst first.
inline constexpr std::array<MoveClassification, 4> criticalClassificationOrder = {
    MoveClassification::blunder, MoveClassification::missed, MoveClassification::mistake,
    MoveClassification::inaccuracy};

bool isCritical(std::optional<MoveClassification> c);

} // namespace corvane::ReportNotation
