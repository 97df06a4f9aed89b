/*
 * Fills printf-style templates from typed arguments. One left-to-right pass copies plain text and,
 * at a percent sign, parses flags, width and precision into a Spec; the conversion letter then
 * picks the floating, integer or text path, and padding comes last. Arguments are taken in order,
 * one for each conversion. The number helpers build unsigned digits first and add the sign
 * afterwards. No state is kept between calls.
 */
#include "core/statistics/StatsFormat.h"

#include "core/util/CountText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvane::StatsFormat {

namespace {

struct Spec {
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool left = false;
    bool grouped = false;
    int width = 0;
    // Minus one means that no precision was written, which differs from "%.f", where it is 0.
    int precision = -1;
};

QString padded(QString text, const Spec& spec) {
    if (text.size() >= spec.width)
        return text;
    const qsizetype missing = spec.width - text.size();
    // Left alignment is tested before zero fill, so a template with both flags is padded with
    // spaces on the right.
    if (spec.left)
        return text + QString(missing, QLatin1Char(' '));
    if (spec.zero) {
        // Zeros go after a leading sign: "%05d" with -42 lacks two places and gives "-0042", where
        // inserting at 0 would give "00-42".
        const qsizetype at =
            (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+' || text[0] == u' ')) ? 1 : 0;
        return text.insert(at, QString(missing, QLatin1Char('0')));
    }
    return QString(missing, QLatin1Char(' ')) + text;
}

QString signed_(QString digits, bool negative, const Spec& spec) {
    // The minus wins over both flags, and plus wins over space.
    if (negative)
        return QLatin1Char('-') + digits;
    if (spec.plus)
        return QLatin1Char('+') + digits;
    if (spec.space)
        return QLatin1Char(' ') + digits;
    return digits;
}

QString fixed(double value, const Spec& spec) {
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    if (std::isnan(value))
        return signed_(QStringLiteral("nan"), std::signbit(value), spec);
    if (std::isinf(value))
        return signed_(QStringLiteral("inf"), value < 0, spec);
    char buffer[400];
    // Only the magnitude is printed here. The sign comes from signbit, so -0.04 with one decimal
    // gives "-0.0", and a negative zero keeps its minus, which a comparison with 0 would lose.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, precision);
    const QString digits = QString::fromLatin1(buffer, result.ptr - buffer);
    return signed_(digits, std::signbit(value), spec);
}

QString integer(qint64 value, const Spec& spec) {
    // The smallest qint64 has no positive counterpart and negating it would overflow, so it takes
    // the ungrouped path below.
    if (spec.grouped && value > std::numeric_limits<qint64>::min())
        return signed_(groupedNumber(value < 0 ? -value : value), value < 0, spec);
    // Unsigned subtraction wraps, so -5 gives 5 and the smallest qint64 gives 9223372036854775808.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return signed_(QString::number(magnitude), value < 0, spec);
}

QString text(const Arg& arg) {
    if (const auto* s = std::get_if<QString>(&arg))
        return *s;
    if (const auto* i = std::get_if<qint64>(&arg))
        return QString::number(*i);
    // The default Spec means six decimals: 0.5 becomes "0.500000".
    return fixed(std::get<double>(arg), Spec{});
}

} // namespace

QString format(const QString& format, std::initializer_list<Arg> args) {
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A percent sign that ends the template is copied as it stands.
        if (c != u'%' || i + 1 >= n) {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (format[j] == u'%') {
            out.append(u'%');
            i = j;
            continue;
        }
        Spec spec;
        // A zero counts as a flag only before the width starts: in "%10d" the 1 ends this loop,
        // and the 0 is then read as a width digit.
        for (; j < n; ++j) {
            const QChar f = format[j];
            if (f == u'+')
                spec.plus = true;
            else if (f == u' ')
                spec.space = true;
            else if (f == u'0')
                spec.zero = true;
            else if (f == u'-')
                spec.left = true;
            else if (f == u'\'')
                spec.grouped = true;
            else
                break;
        }
        while (j < n && format[j].isDigit())
            spec.width = spec.width * 10 + format[j++].digitValue();
        if (j < n && format[j] == u'.') {
            // A point without digits means precision 0. Integer conversions do not use the
            // precision.
            spec.precision = 0;
            ++j;
            while (j < n && format[j].isDigit())
                spec.precision = spec.precision * 10 + format[j++].digitValue();
        }
        // Length modifiers are skipped, since the type held by the argument already settles its
        // size.
        while (j < n && (format[j] == u'l' || format[j] == u'h' || format[j] == u'z'))
            ++j;
        // The template ended before a conversion letter, so the unfinished text is copied from its
        // percent sign: "%.1" stays "%.1".
        if (j >= n) {
            out.append(format.mid(i));
            break;
        }
        const QChar conversion = format[j];
        // Moved on before the argument check, so a conversion left without an argument is still
        // consumed, not printed as text.
        i = j;
        if (next == args.end())
            continue;
        const Arg& arg = *next++;
        QString piece;
        if (conversion == u'f' || conversion == u'F') {
            double value = 0;
            if (const auto* d = std::get_if<double>(&arg))
                value = *d;
            else if (const auto* k = std::get_if<qint64>(&arg))
                value = double(*k);
            piece = fixed(value, spec);
        } else if (conversion == u'd' || conversion == u'i' || conversion == u'u') {
            // A double is cut toward zero, 2.9 becoming 2, and a string counts as 0.
            qint64 value = 0;
            if (const auto* k = std::get_if<qint64>(&arg))
                value = *k;
            else if (const auto* d = std::get_if<double>(&arg))
                value = qint64(*d);
            piece = integer(value, spec);
        } else {
            piece = text(arg);
        }
        out.append(padded(piece, spec));
    }
    return out;
}

} // namespace corvane::StatsFormat
