#pragma once

// The JSON form of the application's stored records: dates as seconds since
// 2001-01-01T00:00:00Z, upper-case UUIDs, absolute URL texts, sets as sorted
// arrays, no nulls written. Reading is strict: a present value of the wrong type
// fails the record. Two forms share one set of type checks: one gives nothing
// (or false) on a bad record, the other throws RecordDecodingError naming the key.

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
#include <stdexcept>
#include <type_traits>

namespace corvane {

class RecordDecodingError : public std::runtime_error {
  public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    RecordDecodingError(Kind kind, QString key);

    Kind kind() const { return kind_; }
    const QString& key() const { return key_; }
    // French text for the user.
    QString userMessage() const;

  private:
    Kind kind_;
    QString key_;
};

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

// Throwing reading: `required` throws keyNotFound for a missing key and
// valueNotFound for null; `optional` gives nothing for both. A value of the
// wrong type throws typeMismatch (or dataCorrupted for a malformed UUID or URL,
// a fractional integer or a date that is not finite).
template <typename T> T required(const QJsonObject& object, const QString& key);
template <typename T> std::optional<T> optional(const QJsonObject& object, const QString& key);

template <typename T> T decode(const QJsonValue& value, const QString& key);
template <> QString decode<QString>(const QJsonValue& value, const QString& key);
template <> qint64 decode<qint64>(const QJsonValue& value, const QString& key);
template <> bool decode<bool>(const QJsonValue& value, const QString& key);
template <> QDateTime decode<QDateTime>(const QJsonValue& value, const QString& key);
template <> QUuid decode<QUuid>(const QJsonValue& value, const QString& key);
template <> QUrl decode<QUrl>(const QJsonValue& value, const QString& key);
template <> QSet<QString> decode<QSet<QString>>(const QJsonValue& value, const QString& key);
template <> QSet<QUuid> decode<QSet<QUuid>>(const QJsonValue& value, const QString& key);

template <typename T> T required(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw RecordDecodingError(RecordDecodingError::Kind::keyNotFound, key);
    if (it->isNull())
        throw RecordDecodingError(RecordDecodingError::Kind::valueNotFound, key);
    return decode<T>(*it, key);
}

template <typename T> std::optional<T> optional(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return decode<T>(*it, key);
}

// The record's top level must be an object.
QJsonObject requireObject(const QJsonValue& value);

} // namespace json

} // namespace corvane
