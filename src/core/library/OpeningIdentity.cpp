/*
 * Turns an opening's classification and its family into JSON objects and back. Reading is all or
 * nothing: when one required field fails, in the nested family too, the result is nullopt, so a
 * caller never gets a half-filled record.
 */
#include "core/library/OpeningIdentity.h"

#include "core/util/JsonCoding.h"

namespace corvane {

QJsonObject OpeningFamily::toJson() const {
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("name"), name}};
}

std::optional<OpeningFamily> OpeningFamily::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto key = json::requiredString(object, QStringLiteral("key"));
    const auto name = json::requiredString(object, QStringLiteral("name"));
    // toObject() turns a value of another type into an empty object, so the lookups above can run
    // before the type is tested here.
    if (!value.isObject() || !key || !name)
        return std::nullopt;
    return OpeningFamily{*key, *name};
}

QJsonObject OpeningIdentity::toJson() const {
    return QJsonObject{
        {QStringLiteral("ecoCode"), ecoCode},
        {QStringLiteral("name"), name},
        {QStringLiteral("family"), family.toJson()},
    };
}

std::optional<OpeningIdentity> OpeningIdentity::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto ecoCode = json::requiredString(object, QStringLiteral("ecoCode"));
    const auto name = json::requiredString(object, QStringLiteral("name"));
    // A missing family arrives as an undefined value, which is no object, and so refuses the whole
    // identity.
    auto family = OpeningFamily::fromJson(object.value(QStringLiteral("family")));
    if (!value.isObject() || !ecoCode || !name || !family)
        return std::nullopt;
    return OpeningIdentity{*ecoCode, *name, std::move(*family)};
}

} // namespace corvane
