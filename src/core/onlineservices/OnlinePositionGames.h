#pragma once

#include "core/openings/ExplorerRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// Where the PGN of a game listed by the explorer comes from.
struct OnlineGamePGNSource {
    enum class Kind { lichessGame, masters };
    Kind kind = Kind::lichessGame;
    QString id;

    // 4 to 64 ASCII letters, digits, "-" or "_".
    static bool isValidGameID(const QString& id);
    // The game's page on the Lichess site; none for a masters game.
    std::optional<QString> webURL(const QString& siteRoot) const;

    friend bool operator==(const OnlineGamePGNSource&, const OnlineGamePGNSource&) = default;
};

// A game that reached the position, in one explorer database.
struct OnlineGameHit {
    LichessExplorerDB database = LichessExplorerDB::lichess;
    ExplorerGameRef game;

    // "lichess/<id>" or "masters/<id>".
    QString id() const;
    std::optional<OnlineGamePGNSource> pgnSource() const;
    bool hasPGNSource() const { return pgnSource().has_value(); }

    friend bool operator==(const OnlineGameHit&, const OnlineGameHit&) = default;
};

// The outcome of one search of a position's games.
struct OnlinePositionGames {
    enum class Kind { games, empty, needsToken, failed, cancelled };
    Kind kind = Kind::empty;
    // Never empty with `games`.
    std::vector<OnlineGameHit> hits;

    friend bool operator==(const OnlinePositionGames&, const OnlinePositionGames&) = default;
};

namespace OnlinePositionSearch {

// Asked in this order.
inline constexpr LichessExplorerDB databases[] = {LichessExplorerDB::masters, LichessExplorerDB::lichess};

// Each game once, by its first listing, then best first: masters by average
// rating, Lichess by year, a missing value counting as 0, ties kept in order.
std::vector<OnlineGameHit> hits(const std::vector<ExplorerMoveStat>& moves, LichessExplorerDB database);

} // namespace OnlinePositionSearch

// "Name (2700) – Name", the ratings when known.
QString playersLine(const ExplorerGameRef& game);
// "1-0", "0-1", else "½-½".
QString resultText(const ExplorerGameRef& game);
// Both ratings' mean, truncated; none unless both are known.
std::optional<std::int64_t> averageRating(const ExplorerGameRef& game);
std::optional<QString> yearText(const ExplorerGameRef& game);
// "blitz" → "Blitz"; none when absent or empty.
std::optional<QString> speedLabel(const ExplorerGameRef& game);

} // namespace corvane
