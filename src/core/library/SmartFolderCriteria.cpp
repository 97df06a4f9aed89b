/*
 * Tests, stores, reads back and hashes the filter of a smart folder. `toJson` and `fromJson` must
 * agree on key names and on which fields are mandatory: the four sets and `analyzedOnly` are
 * written each time, while dates and texts go through `insertIfPresent`. Reading is all or
 * nothing, so a caller gets a complete filter or none.
 */
#include "core/library/SmartFolderCriteria.h"

#include "core/library/RecordHashing.h"
#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;

namespace {

// A present but empty text filters nothing, so it counts as unset. Spaces are not trimmed here: "
// " counts as set.
bool isUnset(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

} // namespace

// Looser than comparing with a default value: criteria whose `searchText` is present but empty, or
// that hold just a `playerColor`, are empty here yet differ from the default under ==.
bool SmartFolderCriteria::isEmpty() const {
    return ecoCodes.isEmpty() && results.isEmpty() && timeClasses.isEmpty() && requiredTagIDs.isEmpty() &&
           !dateFrom && !dateTo && isUnset(opponentContains) && isUnset(searchText) && isUnset(playerName) &&
           !analyzedOnly;
}

QJsonObject SmartFolderCriteria::toJson() const {
    QJsonObject json;
    // Written even when empty, because `fromJson` refuses the record if one of the sets cannot be
    // read.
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

// Returns nothing instead of throwing, unlike the decoders in RecordCoding.
std::optional<SmartFolderCriteria> SmartFolderCriteria::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    auto ecoCodes = stringSetValue(json.value(QStringLiteral("ecoCodes")));
    auto results = stringSetValue(json.value(QStringLiteral("results")));
    auto timeClasses = stringSetValue(json.value(QStringLiteral("timeClasses")));
    auto requiredTagIDs = uuidSetValue(json.value(QStringLiteral("requiredTagIDs")));
    const auto analyzedOnly = boolValue(json.value(QStringLiteral("analyzedOnly")));
    // Tested before the values are dereferenced below; one unreadable mandatory field rejects the
    // whole record.
    if (!ecoCodes || !results || !timeClasses || !requiredTagIDs || !analyzedOnly)
        return std::nullopt;
    SmartFolderCriteria criteria;
    // These helpers fill `criteria` directly and report failure by returning false. A failure part
    // way leaves nothing behind, since `criteria` is local and is dropped.
    if (!optionalField(json, QStringLiteral("dateFrom"), criteria.dateFrom, dateValue) ||
        !optionalField(json, QStringLiteral("dateTo"), criteria.dateTo, dateValue) ||
        !optionalString(json, QStringLiteral("opponentContains"), criteria.opponentContains) ||
        !optionalString(json, QStringLiteral("searchText"), criteria.searchText) ||
        !optionalString(json, QStringLiteral("playerName"), criteria.playerName) ||
        !optionalString(json, QStringLiteral("playerColor"), criteria.playerColor))
        return std::nullopt;
    criteria.ecoCodes = std::move(*ecoCodes);
    criteria.results = std::move(*results);
    criteria.timeClasses = std::move(*timeClasses);
    criteria.requiredTagIDs = std::move(*requiredTagIDs);
    criteria.analyzedOnly = *analyzedOnly;
    return criteria;
}

// Covers the same fields as the defaulted ==, so equal criteria hash alike. Each step feeds its
// result into the next as seed, which makes position count: the same text in `opponentContains` or
// in `searchText` normally gives different hashes. The overloads of `combine` handle absent
// optionals and unordered sets. A field left out of == must be left out here too, or equal values
// could hash differently.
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
