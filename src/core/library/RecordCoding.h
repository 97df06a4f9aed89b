#pragma once

// The JSON form shared by the library's stored records: dates as seconds since
// 2001-01-01T00:00:00Z, upper-case UUIDs, absolute URL texts, sets as arrays.
// Decoding errors name the key, so a damaged file can be reported precisely.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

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

namespace RecordCoding {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr qint64 referenceDateOffsetSeconds = 978307200;

double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

QString uuidText(const QUuid& id);
QString urlText(const QUrl& url);

QJsonValue encode(const QDateTime& date);
QJsonValue encode(const QUuid& id);
QJsonValue encode(const QUrl& url);
// Sorted, so that equal sets give equal files.
QJsonArray encode(const QSet<QString>& texts);
QJsonArray encode(const QSet<QUuid>& ids);

// Writes the key only when the value is present: stored records never hold null.
template <typename T> void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, qint64>)
        object.insert(key, *value);
    else
        object.insert(key, encode(*value));
}

// Reading: `required` throws keyNotFound for a missing key and valueNotFound
// for null; `optional` gives nothing for both. A value of the wrong type throws
// typeMismatch (or dataCorrupted for a malformed UUID or URL).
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

} // namespace RecordCoding

} // namespace corvane
