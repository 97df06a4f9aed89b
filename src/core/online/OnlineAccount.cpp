/*
 * Turns linked accounts into compact JSON text and back. Writing appends to one shared byte
 * buffer, so the order of the calls is the order of the keys. Reading is strict: a required value
 * that is missing or a value of the wrong kind rejects the account, and with it the array it came
 * in, while an absent date or flag falls back to a default.
 */
#include "core/online/OnlineAccount.h"

#include "core/util/JsonCoding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace corvane {

namespace {

// Writes the key and its colon but no comma; separators are left to the caller.
void appendKey(QByteArray& out, const char* key) {
    json::appendString(out, QString::fromLatin1(key));
    out += ':';
}

// The comma comes first, so this can't write the first member of an object.
void appendBool(QByteArray& out, const char* key, bool value) {
    out += ',';
    appendKey(out, key);
    out += value ? "true" : "false";
}

// Absent or null reads as the fallback; any other type fails.
std::optional<bool> flag(const QJsonObject& object, const QString& key, bool fallback) {
    // QJsonObject gives an undefined value for a key it doesn't hold, which is how an absent flag
    // is told from a wrong one.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return json::boolValue(value);
}

} // namespace

// Built by hand because QJsonObject sorts its keys and would lose this order.
void OnlineAccount::appendJson(QByteArray& out) const {
    out += '{';
    appendKey(out, "id");
    json::appendString(out, json::uuidText(id));
    out += ',';
    appendKey(out, "platform");
    json::appendString(out, rawValue(platform));
    out += ',';
    appendKey(out, "username");
    json::appendString(out, username);
    appendBool(out, "isActive", isActive);
    out += ',';
    appendKey(out, "addedAt");
    json::appendNumber(out, json::secondsSinceReferenceDate(addedAt));
    appendBool(out, "isPrimary", isPrimary);
    appendBool(out, "isMine", isMine);
    out += '}';
}

std::optional<OnlineAccount> OnlineAccount::fromJson(const QJsonValue& value, const QDateTime& decodedAt) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = json::uuidValue(object.value(QLatin1String("id")));
    const auto platformText = json::stringValue(object.value(QLatin1String("platform")));
    // A platform text that is not one of the raw values ends up empty here, and so fails the check
    // below just like a missing one.
    const auto platform = platformText ? onlinePlatformFromRawValue(*platformText) : std::nullopt;
    const auto username = json::stringValue(object.value(QLatin1String("username")));
    if (!id || !platform || !username)
        return std::nullopt;
    // Stays empty when the record has no date, which lets decodedAt step in further down; a date
    // that can't be read fails instead.
    std::optional<QDateTime> addedAt;
    if (!json::optionalField(object, QStringLiteral("addedAt"), addedAt, json::dateValue))
        return std::nullopt;
    const auto isActive = flag(object, QStringLiteral("isActive"), true);
    const auto isPrimary = flag(object, QStringLiteral("isPrimary"), false);
    const auto isMine = flag(object, QStringLiteral("isMine"), true);
    if (!isActive || !isPrimary || !isMine)
        return std::nullopt;
    // The record holds nothing about isEphemeral, so an account read back is a lasting one.
    return OnlineAccount{.id = *id,
                         .platform = *platform,
                         .username = *username,
                         .isActive = *isActive,
                         .addedAt = addedAt.value_or(decodedAt),
                         .isEphemeral = false,
                         .isPrimary = *isPrimary,
                         .isMine = *isMine};
}

QByteArray encodeOnlineAccounts(const QList<OnlineAccount>& accounts) {
    // An empty list gives "[]", which decodes to an empty list rather than to a failure.
    QByteArray out = "[";
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (i > 0)
            out += ',';
        accounts[i].appendJson(out);
    }
    out += ']';
    return out;
}

std::optional<QList<OnlineAccount>> decodeOnlineAccounts(const QJsonDocument& document,
                                                         const QDateTime& decodedAt) {
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<OnlineAccount> accounts;
    accounts.reserve(array.size());
    for (const QJsonValue& element : array) {
        // The same decodedAt goes to each element, so accounts without a date all get an equal
        // one.
        auto account = OnlineAccount::fromJson(element, decodedAt);
        if (!account)
            return std::nullopt;
        accounts.append(std::move(*account));
    }
    return accounts;
}

} // namespace corvane
