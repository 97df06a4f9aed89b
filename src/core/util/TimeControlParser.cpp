/*
 * Takes a time control apart by cutting the text at its separators until a single number is left.
 * Both public functions trim spaces and tabs, narrow the text with firstNonEmpty and lastNonEmpty,
 * and hand the rest to readNumber, which accepts a piece only as a whole. Bad input raises no
 * error: the base time is then absent and the increment 0.
 */
#include "core/util/TimeControlParser.h"

#include "core/util/TextTrimming.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

namespace corvane::TimeControlParser {

namespace {

QString firstNonEmpty(const QString& text, QChar separator) {
    // Empty pieces are skipped, so a leading separator does not hide the value. A text made only
    // of separators comes back whole and then fails in readNumber.
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.first();
}

QString lastNonEmpty(const QString& text, QChar separator) {
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.last();
}

// The whole text as a decimal number, independent of the locale: an optional
// sign, then a decimal or hexadecimal ("0x") number, or inf/nan; nothing else.
std::optional<double> readNumber(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return std::nullopt;
    const std::string ascii = text.toStdString();
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    // from_chars reads a minus sign itself, so a second sign is refused here; otherwise "--5"
    // would come out as 5.
    if (first == last || *first == '+' || *first == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars does not take the "0x" prefix, so it is skipped by hand. A bare "0x" stays in the
    // general format and fails on the leftover x.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, format);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> baseSeconds(const std::optional<QString>& timeControl) {
    if (!timeControl)
        return std::nullopt;
    QString text = text::trimSpacesAndTabs(*timeControl);
    if (text.isEmpty())
        return std::nullopt;
    // "40/7200:3600+30" becomes "40/7200:3600", then "7200:3600", then "7200".
    text = firstNonEmpty(text, u'+');
    text = lastNonEmpty(text, u'/');
    text = firstNonEmpty(text, u':');
    const auto seconds = readNumber(text);
    // NaN fails both comparisons and would pass as a valid time without the isfinite test.
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > maxBaseSeconds)
        return std::nullopt;
    return seconds;
}

double increment(const std::optional<QString>& timeControl) {
    if (!timeControl)
        return 0;
    const QString text = text::trimSpacesAndTabs(*timeControl);
    const qsizetype plus = text.indexOf(u'+');
    if (text.isEmpty() || plus < 0)
        return 0;
    const QString stage = firstNonEmpty(text.mid(plus + 1), u':');
    const auto seconds = readNumber(stage);
    // Zero is accepted here, unlike in baseSeconds.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > maxIncrementSeconds)
        return 0;
    return *seconds;
}

} // namespace corvane::TimeControlParser
