/*
 * Converts the explorer records to JSON and back. A response or position reads its own counts,
 * then hands its arrays to the shared array helpers with the element type to build. Decoding fills
 * a local record and returns it only once the required fields are read, so a caller gets either a
 * complete record or an empty optional. Game references are the lenient part: a bad player, year
 * or text field costs that field and not the game. Writing leaves out the key of an absent rating,
 * year or game list.
 */
#include "core/openings/ExplorerRecords.h"

#include "core/openings/RecordArrays.h"
#include "core/util/JsonCoding.h"

#include <cmath>

namespace corvane {

namespace {

// Reads the listed integer fields; false as soon as one is missing or mistyped.
bool readIntegers(const QJsonObject& object,
                  std::initializer_list<std::pair<const char*, std::int64_t*>> fields) {
    // Values are stored as they are read, so a failure at the third field leaves the first two
    // already written. Callers must then drop the record they were filling, as the decoders below
    // do.
    for (const auto& [key, out] : fields) {
        const auto value = json::requiredInt64(object, QString::fromLatin1(key));
        if (!value)
            return false;
        *out = *value;
    }
    return true;
}

// The service sends text or nothing; anything else is read as nothing.
std::optional<QString> lenientString(const QJsonObject& object, const QString& key) {
    return json::stringValue(object.value(key));
}

// A whole number as it is, a fractional one cut toward zero; a number that
// fits no 64-bit integer has no sound reading and is absent.
std::optional<std::int64_t> lenientYear(const QJsonValue& value) {
    // A year sent as text, such as "1998", is not converted and counts as absent.
    if (!value.isDouble())
        return std::nullopt;
    // Tried before the double path because a double cannot represent every integer beyond 2^53.
    if (auto whole = json::integerValue<std::int64_t>(value))
        return whole;
    // 1998.7 becomes 1998, and -0.5 becomes 0.
    const double truncated = std::trunc(value.toDouble());
    // Casting a double outside the target's range is undefined behaviour. The bounds sit just
    // inside the 64-bit limits of about 9.22e18, so whatever passes can be cast.
    if (!std::isfinite(truncated) || truncated < -9.2e18 || truncated > 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

// Takes the place of a player that could not be decoded. Written out and read back it is an
// ordinary player named "?", so the substitution leaves no other trace.
ExplorerGameRef::Player unknownPlayer() {
    return ExplorerGameRef::Player{QStringLiteral("?"), std::nullopt};
}

} // namespace

QJsonObject OpeningStats::toJson() const {
    // The casts matter where std::int64_t is long and qint64 is long long: without them the choice
    // among QJsonValue's numeric constructors is ambiguous.
    return QJsonObject{
        {QStringLiteral("totalGames"), qint64(totalGames)}, {QStringLiteral("whiteWins"), qint64(whiteWins)},
        {QStringLiteral("draws"), qint64(draws)},           {QStringLiteral("blackWins"), qint64(blackWins)},
        {QStringLiteral("moveRank"), qint64(moveRank)},     {QStringLiteral("moveFrequency"), moveFrequency},
    };
}

std::optional<OpeningStats> OpeningStats::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    OpeningStats stats;
    if (!readIntegers(object, {{"totalGames", &stats.totalGames},
                               {"whiteWins", &stats.whiteWins},
                               {"draws", &stats.draws},
                               {"blackWins", &stats.blackWins},
                               {"moveRank", &stats.moveRank}}))
        return std::nullopt;
    // Read apart from the counts because readIntegers can only fill 64-bit integers.
    const auto frequency = json::requiredDouble(object, QStringLiteral("moveFrequency"));
    if (!frequency)
        return std::nullopt;
    stats.moveFrequency = *frequency;
    return stats;
}

QJsonObject ExplorerGameRef::Player::toJson() const {
    QJsonObject object{{QStringLiteral("name"), name}};
    if (rating)
        object.insert(QStringLiteral("rating"), qint64(*rating));
    return object;
}

std::optional<ExplorerGameRef::Player> ExplorerGameRef::Player::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Player player;
    const auto name = json::requiredString(object, QStringLiteral("name"));
    // A false result for the rating rejects the whole player, name included. Inside a game
    // reference that player then shows as "?".
    if (!name || !json::optionalInt64(object, QStringLiteral("rating"), player.rating))
        return std::nullopt;
    player.name = *name;
    return player;
}

QJsonObject ExplorerGameRef::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("uci"), uci},
        {QStringLiteral("white"), white.toJson()},
        {QStringLiteral("black"), black.toJson()},
    };
    json::insertIfPresent(object, QStringLiteral("winner"), winner);
    if (year)
        object.insert(QStringLiteral("year"), qint64(*year));
    json::insertIfPresent(object, QStringLiteral("month"), month);
    json::insertIfPresent(object, QStringLiteral("speed"), speed);
    return object;
}

std::optional<ExplorerGameRef> ExplorerGameRef::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = json::requiredString(object, QStringLiteral("id"));
    const auto uci = json::requiredString(object, QStringLiteral("uci"));
    // From here on nothing can reject the game; the remaining fields fall back one by one.
    if (!id || !uci)
        return std::nullopt;
    ExplorerGameRef game;
    game.id = *id;
    game.uci = *uci;
    // A missing key yields an undefined value, which Player::fromJson refuses like any other
    // non-object, so absent and malformed players end the same way.
    game.white = Player::fromJson(object.value(QStringLiteral("white"))).value_or(unknownPlayer());
    game.black = Player::fromJson(object.value(QStringLiteral("black"))).value_or(unknownPlayer());
    // Any text is kept as it stands, without comparison to a list of known winners.
    game.winner = lenientString(object, QStringLiteral("winner"));
    game.year = lenientYear(object.value(QStringLiteral("year")));
    game.month = lenientString(object, QStringLiteral("month"));
    game.speed = lenientString(object, QStringLiteral("speed"));
    return game;
}

QJsonObject OpeningExplorerResponse::ExplorerMove::toJson() const {
    return QJsonObject{
        {QStringLiteral("uci"), uci},
        {QStringLiteral("san"), san},
        {QStringLiteral("white"), qint64(white)},
        {QStringLiteral("draws"), qint64(draws)},
        {QStringLiteral("black"), qint64(black)},
    };
}

std::optional<OpeningExplorerResponse::ExplorerMove>
OpeningExplorerResponse::ExplorerMove::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ExplorerMove move;
    const auto uci = json::requiredString(object, QStringLiteral("uci"));
    const auto san = json::requiredString(object, QStringLiteral("san"));
    // The uci and san tests come first, so the counts are not read when either text is missing.
    if (!uci || !san ||
        !readIntegers(object, {{"white", &move.white}, {"draws", &move.draws}, {"black", &move.black}}))
        return std::nullopt;
    move.uci = *uci;
    move.san = *san;
    return move;
}

QJsonObject OpeningExplorerResponse::toJson() const {
    QJsonObject object{
        {QStringLiteral("white"), qint64(white)},
        {QStringLiteral("draws"), qint64(draws)},
        {QStringLiteral("black"), qint64(black)},
        {QStringLiteral("moves"), records::encodeArray(moves)},
    };
    // An absent list and an empty one are different states, also for operator==: the first writes
    // no key, the second still writes one.
    if (topGames)
        object.insert(QStringLiteral("topGames"), records::encodeArray(*topGames));
    if (recentGames)
        object.insert(QStringLiteral("recentGames"), records::encodeArray(*recentGames));
    return object;
}

std::optional<OpeningExplorerResponse> OpeningExplorerResponse::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    OpeningExplorerResponse response;
    if (!readIntegers(object,
                      {{"white", &response.white}, {"draws", &response.draws}, {"black", &response.black}}))
        return std::nullopt;
    // Unlike the two game lists below, the move list is required, and a response without it is
    // refused.
    auto moves = records::decodeArray<ExplorerMove>(object.value(QStringLiteral("moves")));
    if (!moves)
        return std::nullopt;
    response.moves = std::move(*moves);
    // The lists may be absent, but a false result from either helper discards the whole response,
    // counts and moves included.
    if (!records::decodeOptionalArray(object, QStringLiteral("topGames"), response.topGames) ||
        !records::decodeOptionalArray(object, QStringLiteral("recentGames"), response.recentGames))
        return std::nullopt;
    return response;
}

QString rawText(LichessExplorerDB db) {
    // Every value other than masters is written as "lichess", so a new enumerator needs its own
    // branch here and in lichessExplorerDB.
    return db == LichessExplorerDB::masters ? QStringLiteral("masters") : QStringLiteral("lichess");
}

// The inverse of rawText. The comparison is exact and case-sensitive: "Masters" gives nothing.
std::optional<LichessExplorerDB> lichessExplorerDB(const QString& raw) {
    if (raw == QLatin1String("masters"))
        return LichessExplorerDB::masters;
    if (raw == QLatin1String("lichess"))
        return LichessExplorerDB::lichess;
    return std::nullopt;
}

// The result keys are "whiteWins" and "blackWins", whereas ExplorerMove uses "white" and "black",
// so neither type can decode the other's JSON. The sum from total() is not stored.
QJsonObject ExplorerMoveStat::toJson() const {
    return QJsonObject{
        {QStringLiteral("uci"), uci},
        {QStringLiteral("san"), san},
        {QStringLiteral("whiteWins"), qint64(whiteWins)},
        {QStringLiteral("draws"), qint64(draws)},
        {QStringLiteral("blackWins"), qint64(blackWins)},
        {QStringLiteral("games"), records::encodeArray(games)},
    };
}

std::optional<ExplorerMoveStat> ExplorerMoveStat::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ExplorerMoveStat stat;
    const auto uci = json::requiredString(object, QStringLiteral("uci"));
    const auto san = json::requiredString(object, QStringLiteral("san"));
    if (!uci || !san ||
        !readIntegers(
            object, {{"whiteWins", &stat.whiteWins}, {"draws", &stat.draws}, {"blackWins", &stat.blackWins}}))
        return std::nullopt;
    stat.uci = *uci;
    stat.san = *san;
    // The example games are secondary to the counts, so failing to decode them empties the list
    // and keeps the move.
    stat.games = records::decodeArray<ExplorerGameRef>(object.value(QStringLiteral("games")))
                     .value_or(std::vector<ExplorerGameRef>{});
    return stat;
}

QJsonObject ExplorerPositionStats::toJson() const {
    return QJsonObject{{QStringLiteral("totalGames"), qint64(totalGames)},
                       {QStringLiteral("moves"), records::encodeArray(moves)}};
}

std::optional<ExplorerPositionStats> ExplorerPositionStats::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The total is taken from the JSON and not summed from the moves; the two are not compared.
    const auto total = json::requiredInt64(object, QStringLiteral("totalGames"));
    auto moves = records::decodeArray<ExplorerMoveStat>(object.value(QStringLiteral("moves")));
    if (!total || !moves)
        return std::nullopt;
    // Aggregate initialisation follows declaration order, so totalGames must stay declared before
    // moves.
    return ExplorerPositionStats{*total, std::move(*moves)};
}

} // namespace corvane
