#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One principal variation of the engine. Scores are from the side to move of the
// line's starting position; a mate distance is positive when that side mates.
struct EngineLine {
    QStringList moves{};
    std::optional<double> evalCentipawns{};
    std::optional<int> evalMate{};

    // Mate wins over centipawns; 50 when the line has no score.
    double winPercent() const;
    // Always reads from White's side: pass whether White moves first in the line.
    QString evalText(bool whiteToMove) const;
    QString plainEvalText() const;

    // Absent scores are left out; "moves" is required when decoding.
    QJsonObject toJson() const;
    static std::optional<EngineLine> fromJson(const QJsonValue& value);

    bool operator==(const EngineLine&) const = default;
};

} // namespace corvane
