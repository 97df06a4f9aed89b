#include "core/library/SmartFolderCriteria.h"

#include "core/library/RecordHashing.h"
#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;

namespace {

bool isUnset(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

} // namespace

bool SmartFolderCriteria::isEmpty() const {
    return ecoCodes.isEmpty() && results.isEmpty() && timeClasses.isEmpty() && requiredTagIDs.isEmpty() &&
           !dateFrom && !dateTo && isUnset(opponentContains) && isUnset(searchText) && isUnset(playerName) &&
           !analyzedOnly;
}

QJsonObject SmartFolderCriteria::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("ecoCodes"), encode(ecoCodes));
    insertIfPresent(json, QStringLiteral("dateFrom"), dateFrom);
    insertIfPresent(json, QStringLiteral("dateTo"), dateTo);
    json.insert(QStringLiteral("results"), encode(results));
    json.insert(QStringLiteral("timeClasses"), encode(timeClasses));
    insertIfPresent(json, QStringLiteral("opponentContains"), opponentContains);
    json.insert(QStringLiteral("requiredTagIDs"), encode(requiredTagIDs));
    json.insert(QStringLiteral("analyzedOnly"), analyzedOnly);
    insertIfPresent(json, QStringLiteral("searchText"), searchText);
    insertIfPresent(json, QStringLiteral("playerName"), playerName);
    insertIfPresent(json, QStringLiteral("playerColor"), playerColor);
    return json;
}

SmartFolderCriteria SmartFolderCriteria::fromJson(const QJsonValue& value) {
    const QJsonObject json = requireObject(value);
    SmartFolderCriteria criteria;
    criteria.ecoCodes = required<QSet<QString>>(json, QStringLiteral("ecoCodes"));
    criteria.dateFrom = optional<QDateTime>(json, QStringLiteral("dateFrom"));
    criteria.dateTo = optional<QDateTime>(json, QStringLiteral("dateTo"));
    criteria.results = required<QSet<QString>>(json, QStringLiteral("results"));
    criteria.timeClasses = required<QSet<QString>>(json, QStringLiteral("timeClasses"));
    criteria.opponentContains = optional<QString>(json, QStringLiteral("opponentContains"));
    criteria.requiredTagIDs = required<QSet<QUuid>>(json, QStringLiteral("requiredTagIDs"));
    criteria.analyzedOnly = required<bool>(json, QStringLiteral("analyzedOnly"));
    criteria.searchText = optional<QString>(json, QStringLiteral("searchText"));
    criteria.playerName = optional<QString>(json, QStringLiteral("playerName"));
    criteria.playerColor = optional<QString>(json, QStringLiteral("playerColor"));
    return criteria;
}

size_t qHash(const SmartFolderCriteria& criteria, size_t seed) {
    using RecordHashing::combine;
    seed = combine(seed, criteria.ecoCodes);
    seed = combine(seed, criteria.dateFrom);
    seed = combine(seed, criteria.dateTo);
    seed = combine(seed, criteria.results);
    seed = combine(seed, criteria.timeClasses);
    seed = combine(seed, criteria.opponentContains);
    seed = combine(seed, criteria.requiredTagIDs);
    seed = combine(seed, criteria.analyzedOnly);
    seed = combine(seed, criteria.searchText);
    seed = combine(seed, criteria.playerName);
    return combine(seed, criteria.playerColor);
}

} // namespace corvane
