#pragma once

#include "core/settings/Settings.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>
#include <utility>

namespace corvane {

// The JSON stored as data under the key, read by `decode` (a QJsonDocument to
// an optional value). Nothing when the key is absent, the data is not JSON or
// `decode` refuses it; why is not kept.
template <class Decode>
auto decodedJSON(const Settings& settings, const QString& key, Decode&& decode)
    -> decltype(std::forward<Decode>(decode)(QJsonDocument())) {
    if (!settings.contains(key))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(key).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return std::forward<Decode>(decode)(document);
}

} // namespace corvane
