#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Strict reading of the application's own JSON records: a required key must be
// present with the right type; an optional key may be missing or null, but a
// value of the wrong type fails the whole record.
namespace corvane::json {

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key);
std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key);

// Each returns false on a value of the wrong type; out is left absent when the key is missing or null.
bool optionalDouble(const QJsonObject& object, const QString& key, std::optional<double>& out);
bool optionalInt(const QJsonObject& object, const QString& key, std::optional<int>& out);
bool optionalInt64(const QJsonObject& object, const QString& key, std::optional<std::int64_t>& out);
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out);

// JSON has no NaN or infinity; a document holding one must not be written.
bool allNumbersFinite(const QJsonValue& value);

} // namespace corvane::json
