#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <compare>
#include <optional>

namespace corvane {

// Five fixed bands of an opponent's rating; ordered as declared.
enum class EloBracket { under1400, b1400_1699, b1700_1999, b2000_2399, over2400 };

namespace EloBrackets {

inline constexpr std::array<EloBracket, 5> allCases = {EloBracket::under1400, EloBracket::b1400_1699,
                                                       EloBracket::b1700_1999, EloBracket::b2000_2399,
                                                       EloBracket::over2400};

EloBracket forRating(qint64 rating);
// The label, also the parsed form.
QString rawValue(EloBracket bracket);
// Exact text only: no trimming, no other dash or sign.
std::optional<EloBracket> fromRawValue(const QString& raw);

} // namespace EloBrackets

inline size_t qHash(EloBracket bracket, size_t seed = 0) {
    return qHash(EloBrackets::rawValue(bracket), seed);
}

} // namespace corvane
