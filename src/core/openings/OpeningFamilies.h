#pragma once

#include "core/library/OpeningIdentity.h"

#include <QString>

namespace corvane {

// A family is derived from the opening name alone: the text before its first
// colon ("Sicilian Defense: Najdorf Variation" is "Sicilian Defense").
namespace OpeningFamilies {

OpeningFamily family(const QString& openingName);

// Lower case, no diacritics, runs of letters and digits joined by "-":
// "King's Indian Defense" gives "king-s-indian-defense".
QString slug(const QString& text);
// Lower case without diacritics, everything else kept: the form slug() cuts into runs.
QString fold(const QString& text);

} // namespace OpeningFamilies

} // namespace corvane
