#pragma once

#include "core/online/OnlinePlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// A Lichess or Chess.com user name linked to the application.
struct OnlineAccount {
    QUuid id;
    OnlinePlatform platform = OnlinePlatform::lichess;
    // As typed, after trimming.
    QString username;
    // Takes part in online game loading, the welcome footer and the ratings recap.
    bool isActive = true;
    QDateTime addedAt;
    // Held for the current launch only, never written.
    bool isEphemeral = false;
    // The principal account of its platform.
    bool isPrimary = false;
    // False for a followed account: its games load but are not the user's.
    bool isMine = true;

    bool operator==(const OnlineAccount&) const = default;

    // The stored object, keys in this order: "id", "platform", "username",
    // "isActive", "addedAt" (seconds since 2001-01-01 UTC), "isPrimary",
    // "isMine". The ephemeral flag is never written.
    void appendJson(QByteArray& out) const;
    // The three first keys are required; a missing flag reads as its default
    // and a missing date as `decodedAt`. Nothing when a value is wrong.
    static std::optional<OnlineAccount> fromJson(const QJsonValue& value, const QDateTime& decodedAt);
};

// A JSON array of the accounts, in their order, without spaces.
QByteArray encodeOnlineAccounts(const QList<OnlineAccount>& accounts);
// One bad element fails the whole array.
std::optional<QList<OnlineAccount>> decodeOnlineAccounts(const QJsonDocument& document,
                                                         const QDateTime& decodedAt);

} // namespace corvane
