/*
 * Converts between Qt values and JSON, and writes or salvages JSON text directly. The readers
 * check a value's type and give nothing rather than convert it or use a default; the list and set
 * readers give nothing as soon as one item is refused. The encoders turn dates into seconds from a
 * fixed reference, UUIDs and URLs into text, and sets into sorted arrays. The append functions add
 * JSON text to the end of a byte buffer, and readArrayElements recovers what it can from an array
 * that does not parse as a whole.
 */
#include "core/util/JsonCoding.h"

#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvane {

namespace json {

// The offset is taken off in whole milliseconds, so the only rounding is in the final division.
double secondsSinceReferenceDate(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    // Rounded, not cut: 1.005 * 1000 is 1004.9999999999999 as a double, and truncating would lose
    // a millisecond on the way back.
    const auto ms = qint64(std::llround(seconds * 1000.0)) + referenceDateOffsetSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

namespace {

// A scheme or host every form of a URL writes as it is: lower-case
// letters, digits, '-' and '.'; anything else may need encoding.
bool writtenAsIs(QStringView text) {
    // An empty text passes this test, so urlText checks for emptiness itself.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
    });
}

} // namespace

QString urlText(const QUrl& url) {
    // Game addresses are nearly all scheme, host and path: joined directly
    // they cost half the full formatting, paid once per game whenever the
    // browser merges its lists. The path is asked for in its final form.
    if (url.isValid() && url.port() == -1 && !url.hasQuery() && !url.hasFragment() &&
        url.userInfo().isEmpty()) {
        const QString scheme = url.scheme();
        const QString host = url.host();
        // Host and scheme are checked to need no encoding, but the path may hold spaces or
        // accents, so it is asked for already encoded.
        const QString path = url.path(QUrl::FullyEncoded);
        if (!scheme.isEmpty() && !host.isEmpty() && (path.isEmpty() || path.startsWith(u'/')) &&
            writtenAsIs(scheme) && writtenAsIs(host)) {
            QString text;
            text.reserve(scheme.size() + 3 + host.size() + path.size());
            return text.append(scheme).append(QLatin1StringView("://")).append(host).append(path);
        }
    }
    // The encoded form is ASCII: no round trip through bytes needed.
    return url.toString(QUrl::FullyEncoded);
}

std::optional<double> doubleValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> stringValue(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolValue(const QJsonValue& value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QStringList> stringsValue(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue& item : array) {
        auto text = stringValue(item);
        if (!text)
            return std::nullopt;
        result.append(std::move(*text));
    }
    return result;
}

std::optional<QDateTime> dateValue(const QJsonValue& value) {
    const auto seconds = doubleValue(value);
    // Infinity and NaN have no millisecond count, and llround gives an unspecified result for
    // them.
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return dateFromReferenceSeconds(*seconds);
}

std::optional<QUuid> uuidValue(const QJsonValue& value) {
    const auto text = stringValue(value);
    if (!text)
        return std::nullopt;
    return uuidFromText(*text);
}

std::optional<QUuid> uuidFromText(QStringView text) {
    // 32 digits and four hyphens. The length also refuses the form in braces, which QUuid would
    // accept.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // The null UUID parses as null too; any other text that does is malformed.
    if (id.isNull() && text != QLatin1StringView("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<QUrl> urlValue(const QJsonValue& value) {
    const auto text = stringValue(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

namespace {

// `read` turns one element into an optional item. Duplicates in the array merge, so the set can be
// smaller than the array without this being an error.
template <typename T, typename Read> std::optional<QSet<T>> setValue(const QJsonValue& value, Read read) {
    if (!value.isArray())
        return std::nullopt;
    QSet<T> result;
    for (const QJsonValue& element : value.toArray()) {
        auto item = read(element);
        if (!item)
            return std::nullopt;
        result.insert(std::move(*item));
    }
    return result;
}

} // namespace

std::optional<QSet<QString>> stringSetValue(const QJsonValue& value) {
    return setValue<QString>(value, stringValue);
}

std::optional<QSet<QUuid>> uuidSetValue(const QJsonValue& value) {
    return setValue<QUuid>(value, uuidValue);
}

// A missing key gives an undefined value, which the typed reader refuses just like a value of the
// wrong type; the same holds for the string and list versions below.
std::optional<double> requiredDouble(const QJsonObject& object, const QString& key) {
    return doubleValue(object.value(key));
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    return stringValue(object.value(key));
}

std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key) {
    return stringsValue(object.value(key));
}

std::optional<std::int64_t> requiredInt64(const QJsonObject& object, const QString& key) {
    return integerValue<std::int64_t>(object.value(key));
}

bool optionalDouble(const QJsonObject& object, const QString& key, std::optional<double>& out) {
    return optionalField(object, key, out, doubleValue);
}

bool optionalInt(const QJsonObject& object, const QString& key, std::optional<int>& out) {
    return optionalField(object, key, out, integerValue<int>);
}

bool optionalInt64(const QJsonObject& object, const QString& key, std::optional<std::int64_t>& out) {
    return optionalField(object, key, out, integerValue<std::int64_t>);
}

bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    return optionalField(object, key, out, stringValue);
}

// Walks arrays and objects to their full depth; texts, booleans and nulls pass. QJsonDocument
// would write a non-finite number as null, so the value would be lost without notice.
bool allNumbersFinite(const QJsonValue& value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(),
                           [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    return true;
}

QJsonValue encode(const QDateTime& date) {
    return secondsSinceReferenceDate(date);
}
QJsonValue encode(const QUuid& id) {
    return uuidText(id);
}
QJsonValue encode(const QUrl& url) {
    return urlText(url);
}

QJsonArray encode(const QSet<QString>& texts) {
    // A QSet has no fixed order; sorting gives equal sets the same array, and so the same bytes.
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

QJsonArray encode(const QSet<QUuid>& ids) {
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const auto& id : ids)
        sorted.append(uuidText(id));
    // Sorted as upper-case text, the form that is written, and not by QUuid's own ordering.
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

void appendString(QByteArray& out, QStringView text) {
    // Keys, SANs and paths are short plain ASCII: copied as they are.
    char buffer[80];
    // Two of the 80 bytes are for the quotes, so up to 78 units are tried here.
    if (text.size() <= qsizetype(sizeof buffer) - 2) {
        qsizetype n = 0;
        buffer[n++] = '"';
        bool plain = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') {
                // Nothing has reached `out` yet, so the general path below can start the text
                // afresh.
                plain = false;
                break;
            }
            buffer[n++] = char(u);
        }
        if (plain) {
            buffer[n++] = '"';
            out.append(buffer, n);
            return;
        }
    }
    // The escapes QJsonDocument writes, so that both writers give the same bytes. Written through a
    // pointer into room for the worst case (six bytes a unit), then cut to what was used.
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char* to = out.data() + start;
    *to++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
            *to++ = char(u);
        } else if (u < 0x80) {
            *to++ = '\\';
            switch (u) {
            case u'"':
                *to++ = '"';
                break;
            case u'\\':
                *to++ = '\\';
                break;
            case 0x08:
                *to++ = 'b';
                break;
            case 0x0c:
                *to++ = 'f';
                break;
            case 0x0a:
                *to++ = 'n';
                break;
            case 0x0d:
                *to++ = 'r';
                break;
            case 0x09:
                *to++ = 't';
                break;
            // Only control characters below 0x20 without a short escape come here, so the first
            // two digits are 0: 0x1f gives 1 and f after them.
            default:
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = hex[u >> 4];
                *to++ = hex[u & 0xf];
            }
        } else if (u < 0x800) {
            *to++ = char(0xc0 | (u >> 6));
            *to++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xd800 || u > 0xdfff) {
            *to++ = char(0xe0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3f));
            *to++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xdc00 && p != end && *p >= 0xdc00 && *p <= 0xdfff) {
            // Joins a surrogate pair and consumes its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600, written below as four bytes.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*p++) - 0xdc00);
            *to++ = char(0xf0 | (c >> 18));
            *to++ = char(0x80 | ((c >> 12) & 0x3f));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
            *to++ = char(0x80 | (c & 0x3f));
        } else {
            // A lone surrogate: rare enough to leave its form to QJsonDocument itself.
            out.truncate(start);
            // The whole text is written again, since the part already converted was just cut off.
            // It is wrapped in an array to make a document, and mid() then takes off the two
            // brackets.
            const QByteArray quoted =
                QJsonDocument(QJsonArray{text.toString()}).toJson(QJsonDocument::Compact);
            out.append(quoted.mid(1, quoted.size() - 2));
            return;
        }
    }
    *to++ = '"';
    out.truncate(to - out.constData());
}

void appendInteger(QByteArray& out, qint64 value) {
    // The longest value, the lowest qint64, takes 20 characters with its sign, so to_chars cannot
    // run out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

void appendNumber(QByteArray& out, double value) {
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    // Whole numbers below 2^53 are written without fraction or exponent: 3.0 gives 3, and -0.0
    // gives 0. The others get the shortest digits that read back as the same double.
    if (value == std::trunc(value) && std::abs(value) < exactIntegerLimit)
        appendInteger(out, qint64(value));
    else
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Valid text takes the first path, with one parse. Otherwise the array is cut into elements parsed
// one by one: [1,,{"a":2},{"b" gives the elements 1 and {"a":2} and an unreadable count of 2, for
// the gap and for the unfinished end.
ArrayElements readArrayElements(const QByteArray& bytes) {
    ArrayElements read;
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (whole.isArray())
            for (const QJsonValue& value : whole.array())
                read.elements.append(value);
        else
            read.unreadable = 1;
        return read;
    }
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        at = 3;
    while (at < size && isJsonSpace(bytes[at]))
        ++at;
    if (at == size || bytes[at] != '[') {
        read.unreadable = 1;
        return read;
    }
    ++at;
    // Each element ends at a comma or at the array's bracket outside any string
    // and any bracket of its own; it is then parsed alone.
    while (at < size) {
        while (at < size && isJsonSpace(bytes[at]))
            ++at;
        // Reached for an empty array, after a trailing comma, or when the text stops after a
        // comma; none of these counts as unreadable.
        if (at == size || bytes[at] == ']')
            break;
        const qsizetype start = at;
        int depth = 0;
        bool inString = false;
        bool ended = false;
        for (; at < size; ++at) {
            const char c = bytes[at];
            if (inString) {
                // Skips the escaped character, so \" does not end the string. This may step past
                // the end of the text, which leaves `ended` false.
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                // Kinds of bracket are not matched here: a mismatch, or a stray "}" at depth 0,
                // stays in the element's text for the parser to refuse.
                if (depth > 0)
                    --depth;
                else if (c == ']') {
                    ended = true;
                    break;
                }
            } else if (c == ',' && depth == 0) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            // The text stopped inside an element, so no later start can be found; the whole tail
            // counts as one.
            ++read.unreadable;
            break;
        }
        const QByteArray text = bytes.mid(start, at - start);
        // The brackets make a document of a bare number or text too. The size check refuses the
        // empty text between two commas, which parses as an empty array.
        const QJsonDocument one = QJsonDocument::fromJson('[' + text + ']', &error);
        if (error.error == QJsonParseError::NoError && one.array().size() == 1)
            read.elements.append(one.array().at(0));
        else
            ++read.unreadable;
        // `at` still stands on the character that ended the element; whatever follows the array's
        // own bracket is ignored.
        if (bytes[at] == ']')
            break;
        ++at;
    }
    return read;
}

} // namespace json

} // namespace corvane
