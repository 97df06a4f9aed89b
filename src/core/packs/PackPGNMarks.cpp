/*
 * Reads, removes and writes the header lines that tie a PGN text to an item of a pack. Lines are
 * recognised by headerTagName alone, which the reading, stripping and writing paths share, so they
 * agree on what a header is. Writing strips the old marks first and then places a fresh set, so
 * marks do not pile up when a text is written again. Lines are handled as views into a string,
 * which must stay alive until joined has copied them.
 */
#include "core/packs/PackPGNMarks.h"

#include "core/packs/PackContentHash.h"
#include "core/packs/PackText.h"
#include "core/util/JsonCoding.h"
#include "core/util/TextTrimming.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace corvane::PackPGNMarks {

namespace {

QStringView trimmedLine(QStringView line) {
    const auto [begin, end] = text::trimmedBounds(line, packtext::isSpaceCharacter);
    return line.mid(begin, end - begin);
}

// A sign and ASCII digits within 64 bits, nothing else: no blank anywhere.
std::optional<qint64> strictInteger(QStringView text) {
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        ++at;
    if (at == text.size())
        return std::nullopt;
    // The negative side reaches one further, to 9223372036854775808, which has no positive qint64.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tests before multiplying, so value cannot wrap. With 922337203685477580 read so far, a
        // final 7 passes, while an 8 passes only after a minus sign.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Negated while unsigned, because the lowest qint64 has no positive counterpart to negate.
    return negative ? qint64(0 - value) : qint64(value);
}

// The text cut at LF, after CR LF was made LF.
QList<QStringView> linesOf(const QString& text) {
    // The list has at least one line, even for an empty text, and write relies on that when it
    // looks at the front. A final line feed gives an empty last line, so joined restores the text
    // exactly.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            lines.append(QStringView(text).mid(start));
            return lines;
        }
        lines.append(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
}

QString joined(const QList<QStringView>& lines) {
    QString out;
    qsizetype size = lines.size();
    for (const QStringView line : lines)
        size += line.size();
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += lines[i];
    }
    return out;
}

QString withLineFeeds(QStringView text) {
    QString out = text.toString();
    out.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    return out;
}

} // namespace

std::optional<QStringView> headerTagName(QStringView line) {
    const QStringView trimmed = trimmedLine(line);
    if (trimmed.size() < 2 || trimmed.front() != u'[' || trimmed.back() != u']')
        return std::nullopt;
    // [Event "x"] has its first space at 6 and gives the five characters from 1. Without a space,
    // or with one right after the bracket, there is no name.
    const qsizetype space = trimmed.indexOf(u' ');
    if (space <= 1)
        return std::nullopt;
    return trimmed.mid(1, space - 1);
}

bool isMarkLine(QStringView line) {
    const auto name = headerTagName(line);
    // The match is exact, case included.
    return name && std::find(markTags.begin(), markTags.end(), *name) != markTags.end();
}

QHash<QString, QString> headerValues(QStringView pgn) {
    QHash<QString, QString> values;
    const auto take = [&values](QStringView line) {
        const auto name = headerTagName(line);
        if (!name)
            return;
        const QStringView trimmed = trimmedLine(line);
        // The value lies between the first and the last quote, so quotes inside it are kept as
        // they stand. A line with fewer than two quotes is passed over.
        const qsizetype first = trimmed.indexOf(u'"');
        const qsizetype last = trimmed.lastIndexOf(u'"');
        if (first < 0 || last == first)
            return;
        // When a tag comes twice, the later line wins.
        values.insert(name->toString(), trimmed.mid(first + 1, last - first - 1).toString());
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < pgn.size(); ++i) {
        // A CR LF pair does not cut: such a text's header block is one line.
        if (pgn[i] == u'\n' && !(i > 0 && pgn[i - 1] == u'\r')) {
            take(pgn.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last line has no line feed to trigger the cut in the loop.
    take(pgn.mid(start));
    return values;
}

// Both ids are required. A missing or malformed version or revision counts as 1. A missing hash is
// computed from the text itself, which then compares as unmodified.
std::optional<Marks> read(QStringView pgn) {
    const QHash<QString, QString> values = headerValues(pgn);
    const auto uuid = [&values](QLatin1StringView tag) -> std::optional<QUuid> {
        const auto found = values.constFind(QString(tag));
        return found == values.cend() ? std::nullopt : json::uuidFromText(*found);
    };
    const auto integer = [&values](QLatin1StringView tag) -> qint64 {
        const auto found = values.constFind(QString(tag));
        return found == values.cend() ? 1 : strictInteger(*found).value_or(1);
    };
    const auto packID = uuid(packIDTag);
    const auto itemID = uuid(itemIDTag);
    if (!packID || !itemID)
        return std::nullopt;
    const auto hash = values.constFind(QString(contentHashTag));
    return Marks{*packID, *itemID, integer(packVersionTag), integer(revisionTag),
                 hash == values.cend() ? PackContentHash::compute(pgn) : *hash};
}

// Drops mark lines wherever they stand, not only in the header block, and turns CR LF into LF even
// when there are none to drop.
QString strip(QStringView pgn) {
    const QString text = withLineFeeds(pgn);
    QList<QStringView> lines = linesOf(text);
    lines.removeIf([](QStringView line) { return isMarkLine(line); });
    return joined(lines);
}

QString write(const Marks& marks, QStringView pgn) {
    const QString stripped = strip(pgn);
    // Nothing is escaped: the values are ids, numbers and a hex digest.
    const auto markLine = [](QLatin1StringView tag, const QString& value) {
        QString line = QStringLiteral("[");
        line += tag;
        line += QLatin1StringView(" \"");
        line += value;
        line += QLatin1StringView("\"]");
        return line;
    };
    const QString markLines[] = {
        markLine(packIDTag, json::uuidText(marks.packID)),
        markLine(itemIDTag, json::uuidText(marks.itemID)),
        markLine(packVersionTag, QString::number(marks.packVersion)),
        markLine(revisionTag, QString::number(marks.revision)),
        markLine(contentHashTag, marks.contentHash),
    };
    QList<QStringView> lines = linesOf(stripped);
    const auto isHeader = [](QStringView line) { return headerTagName(line).has_value(); };
    const auto firstHeader = std::find_if(lines.cbegin(), lines.cend(), isHeader);
    const bool hasHeader = firstHeader != lines.cend();
    const qsizetype place =
        hasHeader ? std::find_if_not(firstHeader, lines.cend(), isHeader) - lines.cbegin() : 0;
    // A headerless text needs an empty line between the marks and its moves. Strip leaves that
    // line behind, so the next write finds it in front and adds no second one.
    const bool blankAfter = !hasHeader && !lines.front().isEmpty();
    if (blankAfter)
        lines.insert(0, QStringView());
    // Each insertion at the same place pushes the earlier ones down, so going backwards leaves the
    // marks in the order of the array.
    for (auto it = std::rbegin(markLines); it != std::rend(markLines); ++it)
        lines.insert(place, QStringView(*it));
    return joined(lines);
}

} // namespace corvane::PackPGNMarks
