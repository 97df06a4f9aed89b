#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// The saved filter of a smart folder; a default value filters nothing.
struct SmartFolderCriteria {
    QSet<QString> ecoCodes;
    std::optional<QDateTime> dateFrom;
    std::optional<QDateTime> dateTo;
    // "win", "loss", "draw", "ongoing", from the player's side.
    QSet<QString> results;
    QSet<QString> timeClasses;
    std::optional<QString> opponentContains;
    QSet<QUuid> requiredTagIDs;
    bool analyzedOnly = false;
    std::optional<QString> searchText;
    std::optional<QString> playerName;
    // "white" or "black"; anything else means either side.
    std::optional<QString> playerColor;

    // True when nothing would be filtered out; the player's colour alone filters nothing.
    bool isEmpty() const;

    QJsonObject toJson() const;
    // Nothing when the record is not one.
    static std::optional<SmartFolderCriteria> fromJson(const QJsonValue& json);

    bool operator==(const SmartFolderCriteria&) const = default;
};

size_t qHash(const SmartFolderCriteria& criteria, size_t seed = 0);

} // namespace corvane
