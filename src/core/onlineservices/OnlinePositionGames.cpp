/*
 * Flattens the explorer's per-move game lists into one ranked list without repeats, and formats a
 * game's players, result, year and speed as text. Each hit keeps its database beside the game,
 * because the sort key, the hit's id and the kind of PGN source all depend on it.
 */
#include "core/onlineservices/OnlinePositionGames.h"

#include <algorithm>
#include <set>

namespace corvane {

bool OnlineGamePGNSource::isValidGameID(const QString& id) {
    if (id.size() < 4 || id.size() > 64)
        return false;
    // Explicit ASCII ranges, since QChar's own letter and digit tests would let in accented
    // letters and the digits of other scripts.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
               c == QLatin1Char('_');
    });
}

std::optional<QString> OnlineGamePGNSource::webURL(const QString& siteRoot) const {
    if (kind != Kind::lichessGame)
        return std::nullopt;
    // Slashes at the end of the root are dropped first, so a root written with or without one
    // gives the same address.
    QString root = siteRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + QLatin1Char('/') + id;
}

QString OnlineGameHit::id() const {
    return rawText(database) + QLatin1Char('/') + game.id;
}

// The id is checked here, so a hit whose id has the wrong form stays in the list but reports no
// PGN source.
std::optional<OnlineGamePGNSource> OnlineGameHit::pgnSource() const {
    if (!OnlineGamePGNSource::isValidGameID(game.id))
        return std::nullopt;
    return OnlineGamePGNSource{database == LichessExplorerDB::lichess ? OnlineGamePGNSource::Kind::lichessGame
                                                                      : OnlineGamePGNSource::Kind::masters,
                               game.id};
}

std::vector<OnlineGameHit> OnlinePositionSearch::hits(const std::vector<ExplorerMoveStat>& moves,
                                                      LichessExplorerDB database) {
    std::vector<OnlineGameHit> result;
    // One game can be listed under several moves; insert() reports whether the id is new, which
    // keeps the first listing and drops later ones.
    std::set<QString> seen;
    for (const auto& move : moves)
        for (const auto& game : move.games)
            if (seen.insert(game.id).second)
                result.push_back({database, game});
    // A masters game with only one known rating has no average, so it sorts with key 0, behind the
    // rated ones.
    auto key = [database](const OnlineGameHit& hit) -> std::int64_t {
        if (database == LichessExplorerDB::masters)
            return averageRating(hit.game).value_or(0);
        return hit.game.year.value_or(0);
    };
    std::stable_sort(result.begin(), result.end(),
                     [&](const OnlineGameHit& a, const OnlineGameHit& b) { return key(a) > key(b); });
    return result;
}

QString playersLine(const ExplorerGameRef& game) {
    auto side = [](const ExplorerGameRef::Player& player) {
        return player.rating
                   ? player.name + QStringLiteral(" (") + QString::number(*player.rating) + QLatin1Char(')')
                   : player.name;
    };
    return side(game.white) + QStringLiteral(" – ") + side(game.black);
}

QString resultText(const ExplorerGameRef& game) {
    if (game.winner == QStringLiteral("white"))
        return QStringLiteral("1-0");
    if (game.winner == QStringLiteral("black"))
        return QStringLiteral("0-1");
    // Whatever else `winner` holds counts as a draw.
    return QStringLiteral("½-½");
}

std::optional<std::int64_t> averageRating(const ExplorerGameRef& game) {
    if (!game.white.rating || !game.black.rating)
        return std::nullopt;
    // Integer division: 2801 and 2750 give 2775.
    return (*game.white.rating + *game.black.rating) / 2;
}

std::optional<QString> yearText(const ExplorerGameRef& game) {
    if (!game.year)
        return std::nullopt;
    return QString::number(*game.year);
}

std::optional<QString> speedLabel(const ExplorerGameRef& game) {
    if (!game.speed || game.speed->isEmpty())
        return std::nullopt;
    // Only the first letter changes, so capitals further on survive: "ultraBullet" becomes
    // "UltraBullet".
    return game.speed->left(1).toUpper() + game.speed->mid(1);
}

} // namespace corvane
