/*
 * Stores an opening's code and name as a JSON object and restores the pair only when both strings
 * can be read.
 */
#include "core/openings/ECOEntry.h"

#include "core/util/JsonCoding.h"

namespace corvane {

QJsonObject ECOEntry::toJson() const {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}};
}

std::optional<ECOEntry> ECOEntry::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    auto code = json::requiredString(object, QStringLiteral("code"));
    auto name = json::requiredString(object, QStringLiteral("name"));
    // A value of another type became an empty object above, so this test can wait.
    if (!value.isObject() || !code || !name)
        return std::nullopt;
    return ECOEntry{*code, *name};
}

} // namespace corvane
