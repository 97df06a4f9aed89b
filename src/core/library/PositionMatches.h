#pragma once

#include "core/library/LibraryGame.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One game behind a move of a position query.
struct MoveSource {
    LibraryGame game;
    qint64 ply = 0;
    std::optional<QString> path;

    bool isMainLine() const { return !path.has_value(); }
};

// One move played from the searched position, identified by its SAN.
struct MoveStat {
    QString san;
    QList<MoveSource> sources;
    qint64 whiteWins = 0;
    qint64 draws = 0;
    qint64 blackWins = 0;

    qint64 total() const { return sources.size(); }
};

struct PositionMatches {
    qint64 totalGames = 0;
    QList<MoveStat> moves;

    static const PositionMatches& empty();
};

} // namespace corvane
