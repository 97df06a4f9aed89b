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

SmartFolder SmartFolder::fromJson(const QJsonValue& value) {
    const QJsonObject json = requireObject(value);
    SmartFolder folder;
    folder.id = required<QUuid>(json, QStringLiteral("id"));
    folder.name = required<QString>(json, QStringLiteral("name"));
    const auto criteria = json.constFind(QStringLiteral("criteria"));
    if (criteria == json.constEnd())
        throw RecordDecodingError(RecordDecodingError::Kind::keyNotFound, QStringLiteral("criteria"));
    folder.criteria = SmartFolderCriteria::fromJson(*criteria);
    folder.createdAt = required<QDateTime>(json, QStringLiteral("createdAt"));
    return folder;
}

} // namespace corvane
