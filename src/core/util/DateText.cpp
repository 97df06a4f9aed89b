/*
 * Formats a date using the default QLocale's abbreviated month names.
 */
#include "core/util/DateText.h"

#include <QLocale>

namespace corvane {

QString mediumDateText(const QDate& date) {
    return QLocale().toString(date, QStringLiteral("d MMM yyyy"));
}

} // namespace corvane
