#pragma once

#include <QJsonArray>
#include <QJsonValue>

#include <optional>
#include <vector>

namespace corvane::records {

// A JSON array whose every element decodes; nothing when one does not.
template <typename T> std::optional<std::vector<T>> decodeArray(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    std::vector<T> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        auto decoded = T::fromJson(element);
        if (!decoded)
            return std::nullopt;
        out.push_back(std::move(*decoded));
    }
    return out;
}

template <typename T> QJsonArray encodeArray(const std::vector<T>& values) {
    QJsonArray array;
    for (const T& value : values)
        array.append(value.toJson());
    return array;
}

// Missing or null gives an absent list; any other value must decode.
template <typename T>
bool decodeOptionalArray(const QJsonObject& object, const QString& key, std::optional<std::vector<T>>& out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = decodeArray<T>(value);
    return out.has_value();
}

} // namespace corvane::records
