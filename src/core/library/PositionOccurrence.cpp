#include "core/library/PositionOccurrence.h"

#include "core/library/RecordHashing.h"
#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;

QJsonObject PositionOccurrence::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("gameID"), encode(gameID));
    json.insert(QStringLiteral("ply"), ply);
    json.insert(QStringLiteral("san"), san);
    insertIfPresent(json, QStringLiteral("path"), path);
    return json;
}

PositionOccurrence PositionOccurrence::fromJson(const QJsonValue& value) {
    const QJsonObject json = requireObject(value);
    PositionOccurrence occurrence;
    occurrence.gameID = required<QUuid>(json, QStringLiteral("gameID"));
    occurrence.ply = required<qint64>(json, QStringLiteral("ply"));
    occurrence.san = required<QString>(json, QStringLiteral("san"));
    occurrence.path = optional<QString>(json, QStringLiteral("path"));
    return occurrence;
}

size_t qHash(const PositionOccurrence& occurrence, size_t seed) {
    using RecordHashing::combine;
    seed = combine(seed, occurrence.gameID);
    seed = combine(seed, occurrence.ply);
    seed = combine(seed, occurrence.san);
    return combine(seed, occurrence.path);
}

} // namespace corvane
