/*
 * Sorts a rating into one of five bands and turns bands into label text and back. Parsing compares
 * against rawValue, so labels are written in one place only.
 */
#include "core/statistics/EloBracket.h"

namespace corvane::EloBrackets {

// Each test relies on the earlier ones having failed: 1699 gives b1400_1699, 1700 the next band,
// and 2400 itself over2400. Zero and negative ratings land in under1400.
EloBracket forRating(qint64 rating) {
    if (rating < 1400)
        return EloBracket::under1400;
    if (rating <= 1699)
        return EloBracket::b1400_1699;
    if (rating < 2000)
        return EloBracket::b1700_1999;
    if (rating < 2400)
        return EloBracket::b2000_2399;
    return EloBracket::over2400;
}

QString rawValue(EloBracket bracket) {
    switch (bracket) {
    case EloBracket::under1400:
        return QStringLiteral("<1400");
    case EloBracket::b1400_1699:
        return QStringLiteral("1400-1699");
    case EloBracket::b1700_1999:
        return QStringLiteral("1700-1999");
    case EloBracket::b2000_2399:
        return QStringLiteral("2000-2399");
    case EloBracket::over2400:
        return QStringLiteral("\u22652400");
    }
    return {};
}

// Searches allCases, so a band left out of that array could not be parsed.
std::optional<EloBracket> fromRawValue(const QString& raw) {
    for (const EloBracket bracket : allCases)
        if (rawValue(bracket) == raw)
            return bracket;
    return std::nullopt;
}

} // namespace corvane::EloBrackets
