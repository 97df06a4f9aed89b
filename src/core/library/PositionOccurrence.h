#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// One entry of a position index: the move played from the keyed position in one game.
struct PositionOccurrence {
    QUuid gameID;
    qint64 ply = 0;
    QString san;
    // Variation path from the game's root; absent on the main line.
    std::optional<QString> path;

    bool isMainLine() const { return !path.has_value(); }

    QJsonObject toJson() const;
    // Nothing when the record is not one.
    static std::optional<PositionOccurrence> fromJson(const QJsonValue& json);

    bool operator==(const PositionOccurrence&) const = default;
};

size_t qHash(const PositionOccurrence& occurrence, size_t seed = 0);

} // namespace corvane
