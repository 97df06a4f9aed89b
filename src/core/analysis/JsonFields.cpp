/*
 * Reads typed fields out of JSON objects without converting between types. The public readers pair
 * a key lookup with a small value reader that gives nothing on a wrong type; the optional ones
 * share optionalField, which tells a missing or null key from a bad value. allNumbersFinite is a
 * separate check that walks a whole value.
 */
#include "core/analysis/JsonFields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::json {
namespace {

std::optional<double> doubleValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> stringValue(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A number with no fractional part that fits the range, as an integer field demands.
template <typename Int>
std::optional<Int> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default for a fractional or out-of-range number.
    const qint64 asInteger = value.toInteger(0);
    // Two different defaults expose the fallback: 3.5 reads as 0 and then 1 and is refused, while
    // a real 0 or 1 reads the same both times.
    if (asInteger != value.toInteger(1))
        return std::nullopt;
    // Matters for types narrower than 64 bits: 3000000000 passes the test above but does not fit a
    // 32-bit int.
    if (asInteger < std::numeric_limits<Int>::min() || asInteger > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(asInteger);
}

// Missing and null leave `out` absent; any other value must read as T.
template <typename T, typename Read>
bool optionalField(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read)
{
    // Cleared first, so a value left from an earlier read cannot survive a missing key or a
    // failure.
    out.reset();
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = read(value);
    return out.has_value();
}

} // namespace

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key)
{
    return doubleValue(object.value(key));
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key)
{
    return stringValue(object.value(key));
}

std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue& item : array) {
        // One item of another type fails the whole list; skipping it would shift the items after
        // it. An empty array is valid and gives an empty list.
        if (!item.isString())
            return std::nullopt;
        result.append(item.toString());
    }
    return result;
}

bool optionalDouble(const QJsonObject& object, const QString& key, std::optional<double>& out)
{
    return optionalField(object, key, out, doubleValue);
}

bool optionalInt(const QJsonObject& object, const QString& key, std::optional<int>& out)
{
    return optionalField(object, key, out, integerValue<int>);
}

bool optionalInt64(const QJsonObject& object, const QString& key, std::optional<std::int64_t>& out)
{
    return optionalField(object, key, out, integerValue<std::int64_t>);
}

bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    return optionalField(object, key, out, stringValue);
}

// Recurses through arrays and objects and stops at the first bad number. Strings, booleans, null
// and empty containers hold no number and pass.
bool allNumbersFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    return true;
}

} // namespace corvane::json
