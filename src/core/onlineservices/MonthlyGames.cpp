/*
 * Turns a month of downloaded games from Chess.com or Lichess into OnlineGame values, and builds
 * the path or query that asks for that month. The two readers differ in how they fail: a Chess.com
 * body is one JSON document in which a value of the wrong type throws and loses the whole month,
 * while a Lichess body is read line by line and a bad line is merely dropped. Both keep the order
 * of the answer, so a caller who wants the newest games first must run sortNewestFirst on the
 * result. No state is kept between calls.
 */
#include "core/onlineservices/MonthlyGames.h"

#include "core/onlineservices/OnlineImportError.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/util/JsonCoding.h"
#include "core/util/RandomUuid.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// Past this a date cannot be held; such a value gives no date rather than a wrong one.
constexpr double maxEpochSeconds = 8.0e12;

// The range is tested before the conversion because llround has no defined result for a NaN, an
// infinity or a value too large for its type. The isfinite test is needed for NaN, which compares
// false with the limit. Fractions survive to the millisecond: 1700000000.5 becomes 1700000000500.
std::optional<QDateTime> dateFromEpochSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::abs(seconds) > maxEpochSeconds)
        return std::nullopt;
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), QTimeZone::utc());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A decimal integer with nothing around it; none on overflow.
std::optional<qint64> decimalInteger(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // A leading minus is skipped so that the loop sees digits only; a lone "-" leaves no digit and
    // is refused.
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong would also take surrounding spaces and a leading "+".
    // Once this loop has passed, overflow is what can still clear `ok`.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Reads an archive strictly: the first value of the wrong type fails it, named by its place.
class StrictReader {
  public:
    // Does not return, so the readers below can use a value right after their check. The message
    // joins the place and the expectation, as in "games[3].white.rating : nombre entier attendu".
    [[noreturn]] static void fail(const QString& where, const QString& what) {
        throw OnlineImportError::decoding(where + QStringLiteral(" : ") + what);
    }

    // A missing key reads as undefined, so a key left out and one set to null are treated alike.
    static bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

    // Nothing for an absent object, an exception for any other non-object: the caller can take an
    // empty answer as "not given", never as "malformed".
    static std::optional<QJsonObject> object(const QJsonObject& parent, const QString& key,
                                             const QString& where) {
        const QJsonValue value = parent.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isObject())
            fail(where + QLatin1Char('.') + key, QStringLiteral("objet attendu"));
        return value.toObject();
    }

    static std::optional<QString> string(const QJsonObject& parent, const QString& key,
                                         const QString& where) {
        std::optional<QString> out;
        if (!json::optionalString(parent, key, out))
            fail(where + QLatin1Char('.') + key, QStringLiteral("texte attendu"));
        return out;
    }

    static std::optional<int> integer(const QJsonObject& parent, const QString& key, const QString& where) {
        std::optional<int> out;
        if (!json::optionalInt(parent, key, out))
            fail(where + QLatin1Char('.') + key, QStringLiteral("nombre entier attendu"));
        return out;
    }

    static std::optional<double> number(const QJsonObject& parent, const QString& key, const QString& where) {
        std::optional<double> out;
        if (!json::optionalDouble(parent, key, out))
            fail(where + QLatin1Char('.') + key, QStringLiteral("nombre attendu"));
        return out;
    }

    // Returns nothing: the value is checked for its type and then discarded, as no field of
    // OnlineGame is filled from it here.
    static void boolean(const QJsonObject& parent, const QString& key, const QString& where) {
        const QJsonValue value = parent.value(key);
        if (!isAbsent(value) && !value.isBool())
            fail(where + QLatin1Char('.') + key, QStringLiteral("booléen attendu"));
    }
};

// One side of a game as the archive gives it. `result` is that side's own code, such as "win";
// chesscom::result combines the two codes into a score.
struct ChessComPlayer {
    std::optional<QString> username;
    std::optional<int> rating;
    std::optional<QString> result;
};

// An absent player is not an error and leaves the game usable. The key is added to the place
// before the fields are read, so a failure names the nested key. The braces evaluate in order, so
// the first mistyped field is the one reported.
std::optional<ChessComPlayer> readPlayer(const QJsonObject& game, const QString& key, const QString& where) {
    const auto object = StrictReader::object(game, key, where);
    if (!object)
        return std::nullopt;
    const QString place = where + QLatin1Char('.') + key;
    return ChessComPlayer{StrictReader::string(*object, QStringLiteral("username"), place),
                          StrictReader::integer(*object, QStringLiteral("rating"), place),
                          StrictReader::string(*object, QStringLiteral("result"), place)};
}

// An address that does not parse costs the game its link, not its place in the list.
std::optional<QUrl> pageAddress(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Every key is read, so that a mistyped one fails the archive even on a game that is dropped.
std::optional<OnlineGame> readChessComGame(const QJsonObject& game, const QString& where) {
    const auto url = StrictReader::string(game, QStringLiteral("url"), where);
    const auto pgn = StrictReader::string(game, QStringLiteral("pgn"), where);
    const auto timeControl = StrictReader::string(game, QStringLiteral("time_control"), where);
    const auto endTime = StrictReader::number(game, QStringLiteral("end_time"), where);
    StrictReader::boolean(game, QStringLiteral("rated"), where);
    const auto timeClass = StrictReader::string(game, QStringLiteral("time_class"), where);
    const auto rules = StrictReader::string(game, QStringLiteral("rules"), where);
    const auto white = readPlayer(game, QStringLiteral("white"), where);
    const auto black = readPlayer(game, QStringLiteral("black"), where);
    const auto eco = StrictReader::string(game, QStringLiteral("eco"), where);

    // Tested after the reads above, not before, since an early return would let a mistyped key in
    // a dropped game go unnoticed.
    if (!pgn || pgn->isEmpty())
        return std::nullopt;
    // A game that states no rules is kept as ordinary chess; one that names other rules is
    // dropped.
    if (rules && *rules != QLatin1String("chess"))
        return std::nullopt;

    OnlineGame out;
    // Without an address the game has no lasting identity: a new one each download.
    out.id = url ? *url : json::uuidText(randomUuid());
    out.platform = OnlinePlatform::chesscom;
    out.white = white && white->username ? *white->username : QStringLiteral("?");
    out.black = black && black->username ? *black->username : QStringLiteral("?");
    out.whiteElo = white ? white->rating : std::nullopt;
    out.blackElo = black ? black->rating : std::nullopt;
    out.result = chesscom::result(white ? white->result : std::nullopt, black ? black->result : std::nullopt);
    out.timeControl = chesscom::timeControl(timeControl, timeClass);
    out.timeClass = timeClass;
    out.ecoCode = eco ? chesscom::openingLabel(*eco) : std::nullopt;
    out.endDate = endTime ? dateFromEpochSeconds(*endTime) : std::nullopt;
    // The id keeps the raw text even when it is no valid address; then only this field stays
    // empty.
    out.url = url ? pageAddress(*url) : std::nullopt;
    out.pgn = *pgn;
    return out;
}

// Stateless makes a sequence cut short at the end count as an error instead of waiting for more
// bytes. decode() does its work when converted to a QString, so hasError() must be read after that
// assignment.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// "/", "?", "#" and "%" are not in the list and get encoded, so the text cannot open a new
// segment, a query or a fragment: "a/b" gives "a%2Fb". The encoded form is pure ASCII, which makes
// the Latin-1 reading lossless.
QString encodedPathSegment(const QString& text) {
    // Besides the unreserved characters, those a path segment may hold literally.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@"));
}

// Lower-cased so that "Ann" and "ANN" ask for the same path.
QString encodedUserSegment(const QString& username) {
    return encodedPathSegment(username.toLower());
}

// Undated games go last, and the stable sort leaves them, like games of equal date, in their
// incoming order.
void sortNewestFirst(std::vector<OnlineGame>& games) {
    std::stable_sort(games.begin(), games.end(), [](const OnlineGame& a, const OnlineGame& b) {
        // Handles an undated `b` first, which makes the dereference below valid. Two undated games
        // compare false both ways, as a strict weak ordering requires; returning true here would
        // break the sort.
        if (!b.endDate)
            return bool(a.endDate);
        return a.endDate && *a.endDate > *b.endDate;
    });
}

// Whole minutes have no decimals, others have one: 180 gives "3", 90 gives "1.5", 20 gives "0.3".
QString minutesLabel(qint64 seconds) {
    if (seconds % 60 == 0)
        return QString::number(seconds / 60);
    return QString::asprintf("%.1f", double(seconds) / 60.0);
}

// Only white space starts a new word, and the rest of a word is lowered: "ultraBullet" becomes
// "Ultrabullet", not two words.
QString capitalisedWords(const QString& text) {
    QString out = text;
    bool wordStart = true;
    for (QChar& c : out) {
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = c.isSpace();
    }
    return out;
}

namespace chesscom {

// The month is padded to two digits and the year is not: "Ann", 2024, 3 gives
// "/pub/player/ann/games/2024/03". The month's range is not checked here.
QString monthPath(const QString& username, qint64 year, qint64 month) {
    // Joined, not arg()'d: the encoded name holds "%2F"-like sequences.
    return QStringLiteral("/pub/player/") + encodedUserSegment(username) + QStringLiteral("/games/") +
           QString::number(year) + QLatin1Char('/') +
           QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// Throws OnlineImportError unless the body is an object holding a "games" array. An empty array is
// a valid month and gives an empty list. The list can be shorter than the array, since games
// without a PGN or with other rules are left out.
std::vector<OnlineGame> gamesFromArchive(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Not Qt's own text, which is English.
    if (parseError.error != QJsonParseError::NoError)
        StrictReader::fail(QStringLiteral("JSON"), QStringLiteral("texte invalide à la position ") +
                                                       QString::number(parseError.offset));
    if (!document.isObject())
        StrictReader::fail(QStringLiteral("document"), QStringLiteral("objet attendu"));
    const QJsonValue games = document.object().value(QStringLiteral("games"));
    if (StrictReader::isAbsent(games))
        StrictReader::fail(QStringLiteral("games"), QStringLiteral("clé absente"));
    if (!games.isArray())
        StrictReader::fail(QStringLiteral("games"), QStringLiteral("tableau attendu"));

    const QJsonArray array = games.toArray();
    std::vector<OnlineGame> out;
    out.reserve(size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index counts the array's entries, dropped ones included, so a message points at the
        // right place in the body.
        const QString where = QStringLiteral("games[%1]").arg(i);
        if (!array[i].isObject())
            StrictReader::fail(where, QStringLiteral("objet attendu"));
        if (auto game = readChessComGame(array[i].toObject(), where))
            out.push_back(std::move(*game));
    }
    return out;
}

// An absent code compares unequal to any text, so missing sides need no test of their own. Wins
// are looked for first; a draw then needs a drawing code on one side only. Without either, as when
// both sides are missing, the score is "*".
QString result(const std::optional<QString>& whiteCode, const std::optional<QString>& blackCode) {
    if (whiteCode == QLatin1String("win"))
        return QStringLiteral("1-0");
    if (blackCode == QLatin1String("win"))
        return QStringLiteral("0-1");
    static const QStringList drawn{QStringLiteral("agreed"),     QStringLiteral("stalemate"),
                                   QStringLiteral("repetition"), QStringLiteral("insufficient"),
                                   QStringLiteral("50move"),     QStringLiteral("timevsinsufficient")};
    if ((whiteCode && drawn.contains(*whiteCode)) || (blackCode && drawn.contains(*blackCode)))
        return QStringLiteral("1/2-1/2");
    return QStringLiteral("*");
}

// "180+2" gives "3+2", "600" gives "10+0" and "1/86400" gives "Daily". The time class is used only
// when the time control is absent, not when it is unreadable.
std::optional<QString> timeControl(const std::optional<QString>& timeControl,
                                   const std::optional<QString>& timeClass) {
    if (timeControl) {
        if (timeControl->contains(QLatin1Char('/')))
            return QStringLiteral("Daily");
        const QStringList pieces = timeControl->split(QLatin1Char('+'), Qt::SkipEmptyParts);
        const auto base = pieces.isEmpty() ? std::nullopt : decimalInteger(pieces.first());
        // A base that is no integer, such as "-", is shown as it came.
        if (!base)
            return *timeControl;
        // An increment that is missing or unreadable counts as 0, and so does one followed by a
        // further part: "180+2+1" gives "3+0".
        const auto increment = pieces.size() == 2 ? decimalInteger(pieces[1]) : std::nullopt;
        return minutesLabel(*base) + QLatin1Char('+') + QString::number(increment.value_or(0));
    }
    if (timeClass)
        return capitalisedWords(*timeClass);
    return std::nullopt;
}

// Text that does not start with "http" is taken as a label already and returned unchanged. From an
// address, the last path component is used with its hyphens as spaces: a path ending in
// "/Sicilian-Defense/" gives "Sicilian Defense".
std::optional<QString> openingLabel(const QString& eco) {
    if (!eco.startsWith(QLatin1String("http")))
        return eco;
    const QUrl url(eco, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The last component, a trailing "/" ignored.
    QString path = url.path(QUrl::FullyDecoded);
    // The size test stops at a lone "/", whose last component is then the empty text.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Without any "/" lastIndexOf gives -1, so mid starts at 0 and takes the whole path.
    QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return last.replace(QLatin1Char('-'), QLatin1Char(' '));
}

} // namespace chesscom

namespace lichess {

// The first instants of the month and of the next one, in UTC milliseconds: 2024 and 2 give
// 1706745600000 and 1709251200000. Nothing for a month outside 1 to 12 or a year QDate cannot
// hold, such as 0.
std::optional<std::pair<qint64, qint64>> monthRange(qint64 year, qint64 month) {
    // Must come before the casts to int, which would otherwise turn a huge year into a different
    // one. The year kept free at either end leaves room for the step from December into the next
    // year.
    if (month < 1 || month > 12 || year < std::numeric_limits<int>::min() + 1 ||
        year > std::numeric_limits<int>::max() - 1)
        return std::nullopt;
    const QDate start(int(year), int(month), 1);
    if (!start.isValid())
        return std::nullopt;
    const QDate end = start.addMonths(1);
    if (!end.isValid())
        return std::nullopt;
    return std::pair{QDateTime(start, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch(),
                     QDateTime(end, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
}

// `pgnInJson=true` is essential: gameFromLine drops a game without a "pgn" text. `opening=true`
// asks for the names read into ecoCode and ecoName. At most 300 games are requested.
QString monthQuery(qint64 since, qint64 until) {
    return QStringLiteral("since=%1&until=%2&max=300&pgnInJson=true&clocks=true&evals=false&opening=true")
        .arg(since)
        .arg(until);
}

namespace {

// Lines are decoded alone: a wrong type gives none for the line, never an error.
struct SideNames {
    std::optional<QString> name;
    std::optional<int> rating;
    // The level of a computer opponent, which sideName shows only when there is no user name.
    std::optional<int> aiLevel;
};

// The side itself must be an object, null included among the refusals, but its "user" may be
// absent: the name then stays empty and sideName picks a substitute. Nothing returned here makes
// gameFromLine drop the line.
std::optional<SideNames> readSide(const QJsonObject& players, const QString& key) {
    const QJsonValue value = players.value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject side = value.toObject();
    SideNames out;
    const QJsonValue user = side.value(QStringLiteral("user"));
    if (!StrictReader::isAbsent(user)) {
        if (!user.isObject() || !json::optionalString(user.toObject(), QStringLiteral("name"), out.name))
            return std::nullopt;
    }
    if (!json::optionalInt(side, QStringLiteral("rating"), out.rating) ||
        !json::optionalInt(side, QStringLiteral("aiLevel"), out.aiLevel))
        return std::nullopt;
    return out;
}

QString sideName(const SideNames& side) {
    if (side.name)
        return *side.name;
    if (side.aiLevel)
        return QStringLiteral("Stockfish lvl %1").arg(*side.aiLevel);
    return QStringLiteral("?");
}

// An absent or null object reads as an empty one; any other non-object fails the line.
bool optionalObject(const QJsonObject& parent, const QString& key, QJsonObject& out) {
    // `out` is left untouched when the key is absent, so the caller must pass in an empty object.
    const QJsonValue value = parent.value(key);
    if (StrictReader::isAbsent(value))
        return true;
    if (!value.isObject())
        return false;
    out = value.toObject();
    return true;
}

} // namespace

// Nothing for a line that is not a JSON object, lacks "id" or "players", holds a mistyped value
// among those read, or has no PGN. `site` is used only to build the game's page address.
std::optional<OnlineGame> gameFromLine(QByteArrayView line, const QUrl& site) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject game = document.object();

    const auto id = json::requiredString(game, QStringLiteral("id"));
    std::optional<QString> speed, status, winner, pgn;
    std::optional<double> lastMoveAt;
    if (!id || !json::optionalString(game, QStringLiteral("speed"), speed) ||
        !json::optionalDouble(game, QStringLiteral("lastMoveAt"), lastMoveAt) ||
        !json::optionalString(game, QStringLiteral("status"), status) ||
        !json::optionalString(game, QStringLiteral("winner"), winner) ||
        !json::optionalString(game, QStringLiteral("pgn"), pgn))
        return std::nullopt;
    const QJsonValue players = game.value(QStringLiteral("players"));
    if (!players.isObject())
        return std::nullopt;
    const auto white = readSide(players.toObject(), QStringLiteral("white"));
    const auto black = readSide(players.toObject(), QStringLiteral("black"));
    QJsonObject opening, clock;
    std::optional<QString> eco, openingName;
    std::optional<std::int64_t> initial, increment;
    // The order matters: the two optionalObject calls fill `opening` and `clock` before the later
    // terms read from them. When either is absent, its fields are looked up in an empty object and
    // stay empty.
    if (!white || !black || !optionalObject(game, QStringLiteral("opening"), opening) ||
        !optionalObject(game, QStringLiteral("clock"), clock) ||
        !json::optionalString(opening, QStringLiteral("eco"), eco) ||
        !json::optionalString(opening, QStringLiteral("name"), openingName) ||
        !json::optionalInt64(clock, QStringLiteral("initial"), initial) ||
        !json::optionalInt64(clock, QStringLiteral("increment"), increment))
        return std::nullopt;
    if (!pgn || pgn->isEmpty())
        return std::nullopt;

    OnlineGame out;
    out.id = *id;
    out.platform = OnlinePlatform::lichess;
    out.white = sideName(*white);
    out.black = sideName(*black);
    out.whiteElo = white->rating;
    out.blackElo = black->rating;
    out.result = result(winner, status);
    out.timeControl = timeControl(initial, increment, speed);
    out.timeClass = speed;
    out.ecoCode = eco;
    out.ecoName = openingName;
    // "lastMoveAt" counts milliseconds and the helper takes seconds. Dividing as a double keeps
    // the fraction: 1700000000500 passes as 1700000000.5.
    out.endDate = lastMoveAt ? dateFromEpochSeconds(*lastMoveAt / 1000) : std::nullopt;
    // The id as one segment: whatever it holds, the address stays on the site.
    const QUrl page = encodedServiceURL(site, QLatin1Char('/') + encodedPathSegment(*id));
    // An empty id would yield the address of the site's root, so such a game gets no link.
    if (page.isValid() && !id->isEmpty())
        out.url = page;
    out.pgn = *pgn;
    return out;
}

std::vector<OnlineGame> gamesFromBody(const QByteArray& body, const QUrl& site) {
    // Latin-1 reads any bytes, so a body is never refused as text.
    const QString text = utf8Text(body).value_or(QString::fromLatin1(body));
    std::vector<OnlineGame> out;
    // The pieces are views into `text`, which therefore has to outlive the loop. Each is encoded
    // as UTF-8 again, because the JSON parser reads UTF-8 and the body may have come in as
    // Latin-1. A "\r" left at a line's end is white space to that parser.
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto game = gameFromLine(line.toUtf8(), site))
            out.push_back(std::move(*game));
    }
    return out;
}

// The winner decides before the status is looked at. A status other than "draw" or "stalemate"
// with no winner gives "*", even if the game is over.
QString result(const std::optional<QString>& winner, const std::optional<QString>& status) {
    if (winner == QLatin1String("white"))
        return QStringLiteral("1-0");
    if (winner == QLatin1String("black"))
        return QStringLiteral("0-1");
    if (status == QLatin1String("draw") || status == QLatin1String("stalemate"))
        return QStringLiteral("1/2-1/2");
    return QStringLiteral("*");
}

// The clock is used only when both values are there: 180 and 2 give "3+2", 30 and 0 give "0.5+0".
// With just one of them the speed is shown instead, "blitz" as "Blitz".
std::optional<QString> timeControl(std::optional<qint64> initial, std::optional<qint64> increment,
                                   const std::optional<QString>& speed) {
    if (initial && increment)
        return minutesLabel(*initial) + QLatin1Char('+') + QString::number(*increment);
    if (speed)
        return capitalisedWords(*speed);
    return std::nullopt;
}

} // namespace lichess

} // namespace corvane
