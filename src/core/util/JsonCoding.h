#pragma once

// The JSON form of the application's stored records: dates as seconds since
// 2001-01-01T00:00:00Z, upper-case UUIDs, absolute URL texts, sets as sorted
// arrays, no nulls written. Reading is strict: a present value of the wrong type
// fails the record. A record's reader gives nothing when the record is bad.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace corvane {

namespace json {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr qint64 referenceDateOffsetSeconds = 978307200;

double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

QString uuidText(const QUuid& id);
QString urlText(const QUrl& url);

// The type checks: the value when it has the type, nothing otherwise.
std::optional<double> doubleValue(const QJsonValue& value);
std::optional<QString> stringValue(const QJsonValue& value);
std::optional<bool> boolValue(const QJsonValue& value);
// An array of strings only.
std::optional<QStringList> stringsValue(const QJsonValue& value);
// A finite number of seconds since the reference date.
std::optional<QDateTime> dateValue(const QJsonValue& value);
// The plain 36-character form only, any case.
std::optional<QUuid> uuidValue(const QJsonValue& value);
std::optional<QUuid> uuidFromText(QStringView text);
// A non-empty text that parses as a URL in strict mode.
std::optional<QUrl> urlValue(const QJsonValue& value);
std::optional<QSet<QString>> stringSetValue(const QJsonValue& value);
std::optional<QSet<QUuid>> uuidSetValue(const QJsonValue& value);

// A number with no fractional part that fits the range, as an integer field demands.
template <typename Int> std::optional<Int> integerValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default for a fractional or out-of-range number.
    const qint64 asInteger = value.toInteger(0);
    if (asInteger != value.toInteger(1))
        return std::nullopt;
    if constexpr (sizeof(Int) < sizeof(qint64)) {
        if (asInteger < std::numeric_limits<Int>::min() || asInteger > std::numeric_limits<Int>::max())
            return std::nullopt;
    }
    return static_cast<Int>(asInteger);
}

// Reading that gives nothing on a missing, null or mistyped value.
std::optional<double> requiredDouble(const QJsonObject& object, const QString& key);
std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key);
std::optional<std::int64_t> requiredInt64(const QJsonObject& object, const QString& key);

// Each returns false on a value of the wrong type; out is left absent when the key is missing or null.
template <typename T, typename Read>
bool optionalField(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read) {
    out.reset();
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = read(value);
    return out.has_value();
}
bool optionalDouble(const QJsonObject& object, const QString& key, std::optional<double>& out);
bool optionalInt(const QJsonObject& object, const QString& key, std::optional<int>& out);
bool optionalInt64(const QJsonObject& object, const QString& key, std::optional<std::int64_t>& out);
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out);

// JSON has no NaN or infinity; a document holding one must not be written.
bool allNumbersFinite(const QJsonValue& value);

QJsonValue encode(const QDateTime& date);
QJsonValue encode(const QUuid& id);
QJsonValue encode(const QUrl& url);
// Sorted, so that equal sets give equal files.
QJsonArray encode(const QSet<QString>& texts);
QJsonArray encode(const QSet<QUuid>& ids);

// Writes the key only when the value is present: stored records never hold null.
template <typename T>
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, qint64>)
        object.insert(key, *value);
    else
        object.insert(key, encode(*value));
}

// Hand-written JSON, for the large files whose QJsonDocument form costs too
// much: a quoted, escaped string; an integer; a number as an integer when it
// is whole, else in its shortest exact form.
void appendString(QByteArray& out, QStringView text);
void appendInteger(QByteArray& out, qint64 value);
void appendNumber(QByteArray& out, double value);

// The elements of a top-level JSON array, each read on its own: a file cut
// short or spoilt in places still gives every element that stands whole, in
// order. `unreadable` counts the elements that could not be read, a cut tail
// as one; anything but an array counts as one and gives none.
struct ArrayElements {
    QList<QJsonValue> elements;
    qsizetype unreadable = 0;
};
ArrayElements readArrayElements(const QByteArray& bytes);

} // namespace json

} // namespace corvane
