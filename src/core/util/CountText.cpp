#include "core/util/CountText.h"

namespace corvane {

QString groupedNumber(qint64 value) {
    QString text = QString::number(value);
    const qsizetype digitsStart = value < 0 ? 1 : 0;
    for (qsizetype at = text.size() - 3; at > digitsStart; at -= 3)
        text.insert(at, QChar(0x202F));
    return text;
}

QString countText(qint64 count, QStringView singular, QStringView plural) {
    const bool one = count > -2 && count < 2;
    return groupedNumber(count) + u' ' + (one ? singular : plural).toString();
}

} // namespace corvane
