/*
 * Converts one place in a game to and from JSON and hashes it for Qt's hash containers. The game,
 * ply and SAN are required when reading, while the path is optional; a field that fails makes the
 * whole result nullopt.
 */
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

std::optional<PositionOccurrence> PositionOccurrence::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const auto gameID = uuidValue(json.value(QStringLiteral("gameID")));
    const auto ply = integerValue<qint64>(json.value(QStringLiteral("ply")));
    auto san = requiredString(json, QStringLiteral("san"));
    PositionOccurrence occurrence;
    // The path is read straight into occurrence, which is why that is declared before the test;
    // the other fields are copied in only once all have passed.
    if (!gameID || !ply || !san || !optionalString(json, QStringLiteral("path"), occurrence.path))
        return std::nullopt;
    occurrence.gameID = *gameID;
    occurrence.ply = *ply;
    occurrence.san = std::move(*san);
    return occurrence;
}

size_t qHash(const PositionOccurrence& occurrence, size_t seed) {
    using RecordHashing::combine;
    // Each step's result seeds the next. Equal occurrences must hash alike, so a field mixed in
    // here must also take part in the equality comparison.
    seed = combine(seed, occurrence.gameID);
    seed = combine(seed, occurrence.ply);
    seed = combine(seed, occurrence.san);
    return combine(seed, occurrence.path);
}

} // namespace corvane
