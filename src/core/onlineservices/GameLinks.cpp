/*
 * Reads game links pasted by the user and fetches the PGN they point to. The gamelinks helpers are
 * pure text functions: they cut a link into path pieces and pick out a game number, an id, a month
 * or a valid PGN body. GameLinkResolver tries Lichess, then Chess.com, then a generic https GET,
 * and reports each failure as a GameURLError. resolve() queues that blocking work on the
 * resolver's executor and posts the outcome to the main thread. The hook set by install() captures
 * the resolver, so it has to go before the resolver does.
 */
#include "core/onlineservices/GameLinks.h"

#include "concurrency/MainThread.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace corvane {

namespace gamelinks {

namespace {

bool isASCIIDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isASCIIAlphanumeric(QChar c) {
    return isASCIIDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The empty check matters because all_of is true for an empty range.
bool allASCIIDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isASCIIDigit);
}

// The site's own name; sub-domains hold it too.
const QString lichessHost = QStringLiteral("lichess.org");

} // namespace

QStringList linkPieces(const QString& text) {
    QString head = text;
    const qsizetype question = head.indexOf(QLatin1Char('?'));
    if (question >= 0)
        head.truncate(question);
    const qsizetype hash = head.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        head.truncate(hash);
    return head.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Searching from the end finds the number in "chess.com/game/live/123456" whatever words come
// before it.
std::optional<QString> chessComGameID(const QString& link) {
    const QStringList pieces = linkPieces(link);
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        // ASCII only: other scripts' digits would reach the request.
        if (allASCIIDigits(*it))
            return *it;
    }
    return std::nullopt;
}

QStringList chessComKinds(const QString& link) {
    if (linkPieces(link).contains(QStringLiteral("daily")))
        return {QStringLiteral("daily"), QStringLiteral("live")};
    return {QStringLiteral("live"), QStringLiteral("daily")};
}

std::optional<YearMonth> archiveMonth(const QString& date) {
    const QStringList pieces = date.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    auto number = [](const QString& piece) -> std::optional<qint64> {
        const bool negative = piece.startsWith(QLatin1Char('-'));
        // A lone "-" leaves an empty rest and is refused here; a number too long for 64 bits
        // passes and is refused by `ok` below.
        if (!allASCIIDigits(negative ? piece.mid(1) : piece))
            return std::nullopt;
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    const auto year = number(pieces[0]);
    const auto month = number(pieces[1]);
    if (!year || !month)
        return std::nullopt;
    return YearMonth{*year, *month};
}

std::optional<QString> pgnOfGame(const std::vector<OnlineGame>& games, const QString& gameID) {
    for (const OnlineGame& game : games) {
        // Parsing the id as a URL drops any query, so the whole last path piece is compared, not a
        // suffix of the text.
        const QStringList pieces = QUrl(game.id).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && pieces.last() == gameID)
            return game.pgn;
    }
    return std::nullopt;
}

std::optional<QString> lichessGameID(const QString& link) {
    const QStringList pieces = linkPieces(link);
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        // Short trailing pieces such as "black" are stepped over. A longer piece decides the
        // result: "abcdefghWXYZ" gives "abcdefgh", and one with a dash in its first 8 characters
        // gives none, with no search further left.
        if (it->size() < 8 || it->contains(lichessHost))
            continue;
        const QString id = it->left(8);
        if (std::all_of(id.begin(), id.end(), isASCIIAlphanumeric))
            return id;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> acceptedPGN(int status, qint64 expectedLength, bool tooLarge, const QByteArray& body) {
    // The announced length, the transfer's own flag and the bytes received are each tested, as an
    // answer may announce no length.
    if (status != 200 || expectedLength > maxGenericBodyBytes || tooLarge ||
        body.size() > maxGenericBodyBytes)
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end an error instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; storing it as a QString is what runs the decoding, so
    // hasError() has to be read after this line.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    if (!text.contains(QLatin1String("[Event")) && !text.contains(QLatin1String("1.")))
        return std::nullopt;
    return text;
}

} // namespace gamelinks

GameLinkResolver::GameLinkResolver(Services services) : services_(services) {}

GameLinkResolver::~GameLinkResolver() {
    // Unhooked first, so no new link reaches this object while the shutdown waits for the running
    // one.
    uninstall();
    shutdown();
}

void GameLinkResolver::install() {
    GameURLResolver::implementation().install(
        [this](const QString& text, GameURLResolver::Completion done) { resolve(text, std::move(done)); });
    installed_ = true;
}

void GameLinkResolver::uninstall() {
    // A resolver that was not installed leaves the hook alone, so destroying it does not remove
    // another one's.
    if (installed_)
        GameURLResolver::implementation().reset();
    installed_ = false;
}

void GameLinkResolver::shutdown() {
    executor_.shutdown();
}

void GameLinkResolver::resolve(const QString& text, GameURLResolver::Completion done) {
    // Nobody waits for the future: the outcome goes to `done`. The token stops at shutdown.
    (void)executor_.submit([this, text, done = std::move(done)](std::stop_token token) {
        GameURLResolver::Outcome outcome = resolveNow(text, token);
        // The posted call holds copies of `done` and the outcome, not `this`, so it can still run
        // once the resolver is gone.
        postToMainThread([done, outcome = std::move(outcome)] { done(outcome); });
    });
}

GameURLResolver::Outcome GameLinkResolver::resolveNow(const QString& input, std::stop_token token) {
    using Outcome = GameURLResolver::Outcome;
    const auto failure = [](GameURLError error) { return Outcome{std::nullopt, error}; };
    const QString text = input.trimmed();
    if (text.isEmpty())
        return failure(GameURLError::empty);
    const QString lower = text.toLower();
    // The lower-case copy serves the host tests alone; ids keep their case because `text` is what
    // is passed on. The test covers the whole text, so "lichess.org/abcdefgh" without a scheme
    // matches too.
    if (lower.contains(QStringLiteral("lichess.org"))) {
        const auto id = gamelinks::lichessGameID(text);
        if (!id || !services_.lichess)
            return failure(GameURLError::notFound);
        if (auto pgn = services_.lichess->gamePGN(*id, false, token))
            return Outcome{std::move(pgn), std::nullopt};
        return failure(GameURLError::notFound);
    }
    if (lower.contains(QStringLiteral("chess.com"))) {
        if (services_.importer) {
            if (auto pgn = services_.importer->chessComPGN(text, token))
                return Outcome{std::move(pgn), std::nullopt};
        }
        // A failed lookup on a known site ends here and is not retried as a plain GET.
        return failure(GameURLError::notFound);
    }
    return resolveGeneric(text, token);
}

GameURLResolver::Outcome GameLinkResolver::resolveGeneric(const QString& text, std::stop_token token) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {std::nullopt, GameURLError::malformed};
    // "example.com/game.pgn" is a valid relative URL with an empty scheme, so it ends here and not
    // as malformed.
    if (url.scheme().toLower() != QLatin1String("https"))
        return {std::nullopt, GameURLError::insecureScheme};
    if (!services_.network || url.host().isEmpty())
        return {std::nullopt, GameURLError::notFound};
    // A plain GET: no token nor any header of ours goes to a host we do not know.
    HttpRequest request;
    request.url = url;
    request.timeout = services_.genericTimeout;
    request.totalTimeout = services_.genericTotalTimeout;
    request.maxBodyBytes = gamelinks::maxGenericBodyBytes;
    const HttpResponse response = services_.network->fetch(std::move(request), token);
    if (response.failure != NetworkFailure::none)
        return {std::nullopt, GameURLError::notFound};
    if (auto pgn = gamelinks::acceptedPGN(response.status, response.expectedLength, response.tooLarge,
                                          response.body))
        return {std::move(pgn), std::nullopt};
    return {std::nullopt, GameURLError::notFound};
}

} // namespace corvane
