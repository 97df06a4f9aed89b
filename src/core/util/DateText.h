#pragma once

#include <QDate>
#include <QString>

namespace corvane {

// The medium date of the user's locale, without time: "14 déc. 2026" in French.
QString mediumDateText(const QDate& date);

} // namespace corvane
