#pragma once

#include "core/online/OnlineGame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// The games of one month as each service's archive gives them, turned into
// OnlineGame values. Pure: the importer sends the requests.

// Percent-encoded as one path segment, "/" and "?" included.
QString encodedPathSegment(const QString& text);
// Lower-cased and percent-encoded as one path segment: "/" is encoded too, so
// that a typed name cannot change the path.
QString encodedUserSegment(const QString& username);

// Newest first; a game without an end date counts as the distant past. Stable.
void sortNewestFirst(std::vector<OnlineGame>& games);

// "10", "1.5", "0.5": whole minutes as an integer, else one decimal.
QString minutesLabel(qint64 seconds);

// The first letter of each word upper case, the rest lower case ("ultraBullet" → "Ultrabullet").
QString capitalisedWords(const QString& text);

namespace chesscom {

// "/pub/player/<name>/games/2024/03".
QString monthPath(const QString& username, qint64 year, qint64 month);

// The archive's games that are kept, in archive order. A document that is not
// an archive, or holds a value of the wrong type anywhere, throws
// OnlineImportError::decoding: no partial list.
std::vector<OnlineGame> gamesFromArchive(const QByteArray& body);

QString result(const std::optional<QString>& whiteCode, const std::optional<QString>& blackCode);
std::optional<QString> timeControl(const std::optional<QString>& timeControl,
                                   const std::optional<QString>& timeClass);
// The label of an opening address's last path component; a plain label as it is.
std::optional<QString> openingLabel(const QString& eco);

} // namespace chesscom

namespace lichess {

// The month's first instant and the next month's, in milliseconds since 1970
// UTC; none when the month is not a calendar month.
std::optional<std::pair<qint64, qint64>> monthRange(qint64 year, qint64 month);

// The query of a month's export, its keys in their fixed order.
QString monthQuery(qint64 since, qint64 until);

// One line of the export, or none when it is not a game with its PGN text.
// `site` is the Lichess site's base address, for the game's page.
std::optional<OnlineGame> gameFromLine(QByteArrayView line, const QUrl& site);

// The body as UTF-8, else as Latin-1; bad lines are skipped alone. Line order.
std::vector<OnlineGame> gamesFromBody(const QByteArray& body, const QUrl& site);

QString result(const std::optional<QString>& winner, const std::optional<QString>& status);
std::optional<QString> timeControl(std::optional<qint64> initial, std::optional<qint64> increment,
                                   const std::optional<QString>& speed);

} // namespace lichess

} // namespace corvane
