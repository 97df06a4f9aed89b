/*
 * Steps through calendar months and writes them as a padded identifier or as a localised title.
 */
#include "core/online/YearMonth.h"

#include <QDate>
#include <QDateTime>

namespace corvane {

YearMonth YearMonth::current() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month()};
}

YearMonth YearMonth::previous() const {
    // March 2025 gives February 2025; January 2025 gives December 2024.
    if (month - 1 > 0)
        return {year, month - 1};
    return {year - 1, 12};
}

QString YearMonth::id() const {
    // Zero padding makes the text sort by date for years 0 to 9999.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString YearMonth::displayName(const QLocale& locale) const {
    QDate date(int(year), int(month), 1);
    // A month such as 13, or year 0, makes no valid date, so the present month is shown instead.
    if (!date.isValid())
        date = QDate::currentDate();
    // The stand-alone form: some languages inflect the name inside a date.
    QString text = locale.standaloneMonthName(date.month(), QLocale::LongFormat) + u' ' +
                   QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    bool wordStart = true;
    for (QChar& c : text) {
        // Only a letter at the start or right after a space is raised.
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return text;
}

} // namespace corvane
