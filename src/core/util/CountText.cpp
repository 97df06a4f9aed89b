/*
 * Builds French display text for counts and byte sizes. Nouns and units follow an ordinary space,
 * while digit groups get a no-break one.
 */
#include "core/util/CountText.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace corvane {

QString groupedNumber(qint64 value) {
    QString text = QString::number(value);
    const qsizetype digitsStart = value < 0 ? 1 : 0;
    // Works from the right, so earlier positions stay valid: 1234567 is split at 4, then at 1.
    // Stopping at digitsStart keeps -123 from becoming a minus sign, a space and 123.
    for (qsizetype at = text.size() - 3; at > digitsStart; at -= 3)
        text.insert(at, QChar(0x202F));
    return text;
}

QString countText(qint64 count, QStringView singular, QStringView plural) {
    const bool one = count > -2 && count < 2;
    return groupedNumber(count) + u' ' + (one ? singular : plural).toString();
}

QString dataSizeText(qint64 bytes) {
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 octet") : QStringLiteral("%1 octets").arg(bytes);
    static constexpr std::array units{"ko", "Mo", "Go", "To"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    // Rounded first, so 999 960 bytes read "1,0 Mo" rather than "1000,0 ko".
    while (unit + 1 < units.size() && std::round(value * 10) / 10 >= 1000) {
        value /= 1000;
        ++unit;
    }
    QLocale french(QLocale::French, QLocale::France);
    // Terabytes are the last unit, so their value can pass 1000.
    french.setNumberOptions(QLocale::OmitGroupSeparator);
    return french.toString(value, 'f', 1) + QChar(u' ') + QLatin1String(units[unit]);
}

} // namespace corvane
