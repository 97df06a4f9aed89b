#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>

#include <compare>

namespace corvane {

// A calendar month of a service's game archives.
struct YearMonth {
    qint64 year = 0;
    // 1 to 12 when made here; any value is kept as given.
    qint64 month = 1;

    // The present month in the local calendar and time zone.
    static YearMonth current();
    YearMonth previous() const;
    // "2025-03"; the year padded to four digits.
    QString id() const;
    // The month name and the year in `locale`, each word capitalised ("Mars 2025").
    QString displayName(const QLocale& locale) const;

    // By year, then month.
    auto operator<=>(const YearMonth&) const = default;
};

inline size_t qHash(const YearMonth& value, size_t seed = 0) {
    return qHashMulti(seed, value.year, value.month);
}

} // namespace corvane
