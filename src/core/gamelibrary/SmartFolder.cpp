/*
 * Turns a saved filter into a JSON object and back, under the same four keys both ways, and gives
 * nothing for a record with a missing or unreadable part instead of filling in defaults.
 */
#include "core/gamelibrary/SmartFolder.h"

#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;

QJsonObject SmartFolder::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), encode(id));
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("criteria"), criteria.toJson());
    json.insert(QStringLiteral("createdAt"), encode(createdAt));
    return json;
}

std::optional<SmartFolder> SmartFolder::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    // toObject() gives an empty object for a value of another type, hence the check first.
    const QJsonObject json = value.toObject();
    const auto id = uuidValue(json.value(QStringLiteral("id")));
    auto name = requiredString(json, QStringLiteral("name"));
    auto criteria = SmartFolderCriteria::fromJson(json.value(QStringLiteral("criteria")));
    auto createdAt = dateValue(json.value(QStringLiteral("createdAt")));
    // Checked together before a folder is built, so each dereference below finds a value.
    if (!id || !name || !criteria || !createdAt)
        return std::nullopt;
    SmartFolder folder;
    folder.id = *id;
    folder.name = std::move(*name);
    folder.criteria = std::move(*criteria);
    folder.createdAt = std::move(*createdAt);
    return folder;
}

} // namespace corvane
