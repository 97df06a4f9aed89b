#pragma once

#include <QString>

namespace corvane {

// A count with its noun agreeing in number as French does: 0 and 1 take the
// singular, from 2 on the plural; thousands set apart by a narrow no-break
// space, so a number never breaks across lines.
// countText(1, u"partie analysée", u"parties analysées") is "1 partie analysée".
QString countText(qint64 count, QStringView singular, QStringView plural);
// The number alone as countText writes it: "1\u202F000".
QString groupedNumber(qint64 value);
// A byte count in decimal units with one fraction digit, as French writes
// it: "104,9 Mo", "1,1 Go", "850 octets".
QString dataSizeText(qint64 bytes);

} // namespace corvane
