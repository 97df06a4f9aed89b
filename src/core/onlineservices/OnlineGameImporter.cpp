/*
 * Downloads a player's games of one month from Chess.com or Lichess, and finds the PGN of a single
 * Chess.com game from its link. Each request goes through fetchData(), which takes a time slot
 * shared by all callers, sends through the network thread and retries until the attempts or an
 * overall deadline run out. The month fetchers build the address, parse the body and sort the
 * games. Downloads block their caller, except the fetchGames() overload with a callback, which
 * uses the executor and answers on the main thread. The network and clock services must be set;
 * settings and rate limits may be null.
 */
#include "core/onlineservices/OnlineGameImporter.h"

#include "concurrency/MainThread.h"
#include "core/onlineservices/GameLinks.h"
#include "core/onlineservices/MonthlyGames.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvane {

namespace {

SharedInstance<OnlineGameImporter>& sharedSlot() {
    static SharedInstance<OnlineGameImporter> slot;
    return slot;
}

} // namespace

// Doubles from 2 s: attempts 0, 1, 2 and 3 give 2, 4, 8 and 16 s, later ones 30 s. The early
// return also keeps the shift small for a large attempt number.
std::chrono::seconds backoffDelay(int attempt) {
    if (attempt >= 4)
        return std::chrono::seconds(30);
    return std::chrono::seconds(std::min(1 << (attempt + 1), 30));
}

// Services fields not named here keep their declared defaults.
OnlineGameImporter::OnlineGameImporter()
    : OnlineGameImporter(Services{.network = &NetworkThread::shared(),
                                  .clock = &Clock::system(),
                                  .rateLimits = &OnlineRateLimitStatus::shared(),
                                  .settings = &Settings::shared()}) {}

OnlineGameImporter::OnlineGameImporter(Services services) : services_(std::move(services)) {}

// Submitted jobs use this object, so the executor is shut down before the members are destroyed.
OnlineGameImporter::~OnlineGameImporter() {
    shutdown();
}

OnlineGameImporter& OnlineGameImporter::shared() {
    return sharedSlot().getOr([] { return new OnlineGameImporter; });
}

void OnlineGameImporter::installShared(OnlineGameImporter* instance) {
    sharedSlot().install(instance);
}

// One hook for the whole process, not one per importer.
Hook<bool(std::stop_token)>& OnlineGameImporter::onlineCheck() {
    static Hook<bool(std::stop_token)> hook;
    return hook;
}

void OnlineGameImporter::shutdown() {
    executor_.shutdown();
}

// The base address is looked up at each call, so a changed setting applies to the next request.
QUrl OnlineGameImporter::hostURL(OnlineHost host, const QString& path) const {
    const QUrl base = services_.settings ? baseURL(host, *services_.settings) : defaultBaseURL(host);
    return serviceURL(base, path);
}

// The path must already be percent-encoded. Strict mode does not repair a malformed query, so
// callers test isValid() before sending.
QUrl OnlineGameImporter::encodedHostURL(OnlineHost host, const QString& encodedPath,
                                        const QString& query) const {
    QUrl url = encodedServiceURL(
        services_.settings ? baseURL(host, *services_.settings) : defaultBaseURL(host), encodedPath);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

// Spaces out the starts of requests, whatever the platform. Three callers arriving together at
// time 0 start at 0, one interval and two intervals; one arriving after the last slot has passed
// starts at once.
void OnlineGameImporter::waitForRequestSlot(std::stop_token token) {
    Clock& clock = *services_.clock;
    Clock::Instant now;
    Clock::Instant start;
    {
        // Reserved before sleeping, so that callers behind this one take the following slots.
        std::lock_guard lock(slotMutex_);
        now = clock.now();
        start = std::max(nextRequestSlot_, now);
        nextRequestSlot_ = start + minInterval;
    }
    // Sleeps outside the lock, so that others can reserve meanwhile. A stopped token cuts the wait
    // short, but the slot stays taken.
    if (start > now)
        clock.sleepUntil(start, token);
}

// A stopped token ends the wait early without telling the caller, who has to test the token.
void OnlineGameImporter::sleepFor(std::chrono::duration<double> delay, std::stop_token token) {
    Clock& clock = *services_.clock;
    clock.sleepUntil(clock.now() + std::chrono::duration_cast<Clock::Instant::duration>(delay), token);
}

// The job captures the status pointer and not `this`, so it can run after the importer is gone;
// the status object must still exist then.
void OnlineGameImporter::publish(std::function<void(OnlineRateLimitStatus&)> change) {
    // Posted without waiting: the status belongs to the UI thread.
    postToMainThread([status = services_.rateLimits, change = std::move(change)] {
        if (status)
            change(*status);
    });
}

// Returns the body of a 200 answer and throws OnlineImportError for every other outcome.
// `maxRetries` counts the attempts after the first: 3 allows four requests, with waits of 2, 4 and
// 8 s between them when the server names no delay.
QByteArray OnlineGameImporter::fetchData(const QUrl& url, OnlinePlatform platform, const QString& accept,
                                         int maxRetries, std::stop_token token) {
    if (!onlineCheck().callOr(true, token))
        throw OnlineImportError::unreachable(QStringLiteral("Hors-ligne"));
    // The total limit bounds the whole download, its retries and waits
    // included: a server trickling bytes must not hold it one limit per attempt.
    Clock& clock = *services_.clock;
    const Clock::Instant deadline =
        clock.now() + std::chrono::duration_cast<Clock::Instant::duration>(services_.totalTimeout);
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
    };
    // Waits before another attempt; false when the wait would end past the limit.
    const auto backOff = [&](std::chrono::duration<double> delay) {
        // Refuses at once a wait that could not leave time for an attempt: with 5 s left, a delay
        // of 8 s fails without sleeping.
        if (delay >= remaining())
            return false;
        sleepFor(delay, token);
        return true;
    };
    // A cancelled wait ends early and the next attempt still goes: the
    // cancellation then aborts that attempt's transfer.
    for (int attempt = 0;; ++attempt) {
        waitForRequestSlot(token);
        // Measured after the slot wait, which uses up the same time. With a stopped token the
        // attempt goes on even without time left, so that the error says cancelled and not timed
        // out.
        const std::chrono::milliseconds left = remaining();
        if (left <= std::chrono::milliseconds(0) && !token.stop_requested())
            throw OnlineImportError::unreachable(describeNetworkFailure(NetworkFailure::timedOut));
        HttpRequest request;
        request.url = url;
        request.headers = {{"User-Agent", services_.userAgent.toUtf8()}, {"Accept", accept.toUtf8()}};
        request.timeout = services_.requestTimeout;
        // Never zero: that would be no limit at all.
        request.totalTimeout = std::max(left, std::chrono::milliseconds(1));
        request.maxBodyBytes = maxBodyBytes;
        const HttpResponse response = services_.network->fetch(std::move(request), token);
        // The attempt after a cancelled wait is the last, whatever it got.
        if (token.stop_requested())
            throw OnlineImportError::network(describeNetworkFailure(NetworkFailure::cancelled));

        if (response.failure != NetworkFailure::none) {
            // backOff() sleeps, so it stands last and is reached only when a retry is allowed.
            if (isTransientNetworkError(response.failure) && attempt < maxRetries &&
                backOff(backoffDelay(attempt)))
                continue;
            // Unreachable stands for a path that may come back, network for failures that another
            // attempt was not worth.
            throw isTransientNetworkError(response.failure)
                ? OnlineImportError::unreachable(response.errorText)
                : OnlineImportError::network(response.errorText);
        }
        // Some Qt errors map to no failure although no HTTP answer came; the missing status
        // catches them.
        if (response.status == 0)
            throw OnlineImportError::network(QStringLiteral("Réponse invalide"));
        if (response.status == 429) {
            // The server's delay is preferred to our own. The status is marked on each 429, even
            // when a retry follows.
            const double delay = retryAfterSeconds(response).value_or(double(backoffDelay(attempt).count()));
            publish(
                [platform, delay](OnlineRateLimitStatus& status) { status.markLimited(platform, delay); });
            // The delay the server announced is compared by itself, in milliseconds: 120 s asked
            // with 60000 ms left gives up now, whatever `delay` is.
            const auto asked = announcedRetryAfterSeconds(response);
            const bool pastLimit = asked && *asked * 1000 > double(remaining().count());
            if (attempt < maxRetries && !pastLimit && backOff(std::chrono::duration<double>(delay)))
                continue;
            throw OnlineImportError::rateLimited();
        }
        // Never retried, as the answer is taken to be final.
        if (response.status == 404)
            throw OnlineImportError::userNotFound();
        if (response.status == 200) {
            // Bytes read when the reply finishes are not counted against the cap by the worker, so
            // the size is tested again here.
            if (response.tooLarge || response.expectedLength > maxBodyBytes ||
                response.body.size() > maxBodyBytes)
                throw OnlineImportError::network(QStringLiteral("Réponse trop volumineuse"));
            publish([platform](OnlineRateLimitStatus& status) { status.clear(platform); });
            return response.body;
        }
        // Server errors share the transient failures' delays. Once attempts or time run out they
        // fall through to the throw below, as other statuses do at once: a 403 gives "HTTP 403".
        if (response.status >= 500 && response.status <= 599 && attempt < maxRetries &&
            backOff(backoffDelay(attempt)))
            continue;
        throw OnlineImportError::network(QStringLiteral("HTTP ") + QString::number(response.status));
    }
}

std::vector<OnlineGame> OnlineGameImporter::fetchGames(OnlinePlatform platform, const QString& username,
                                                       YearMonth month, std::stop_token token) {
    const QString name = username.trimmed();
    if (name.isEmpty())
        throw OnlineImportError::userNotFound();
    if (platform == OnlinePlatform::lichess)
        return fetchLichessMonth(name, month.year, month.month, token);
    return fetchChessComMonth(name, month.year, month.month, token);
}

std::vector<OnlineGame> OnlineGameImporter::fetchChessComMonth(const QString& username, qint64 year,
                                                               qint64 month, std::stop_token token) {
    const QUrl url = encodedHostURL(OnlineHost::chessComAPI, chesscom::monthPath(username, year, month));
    if (!url.isValid())
        throw OnlineImportError::network(QStringLiteral("Adresse invalide"));
    const QByteArray body =
        fetchData(url, OnlinePlatform::chesscom, QStringLiteral("application/json"), 3, token);
    // One wrongly typed value makes the whole month throw, so an empty list means an archive with
    // no game kept.
    std::vector<OnlineGame> games = chesscom::gamesFromArchive(body);
    sortNewestFirst(games);
    return games;
}

std::vector<OnlineGame> OnlineGameImporter::fetchLichessMonth(const QString& username, qint64 year,
                                                              qint64 month, std::stop_token token) {
    // Checked first, because the query is built from the month's two instants.
    const auto range = lichess::monthRange(year, month);
    if (!range)
        throw OnlineImportError::network(QStringLiteral("Date invalide"));
    // No token: the export of a user's public games needs none.
    const QUrl url = encodedHostURL(OnlineHost::lichessSite,
                                    QStringLiteral("/api/games/user/") + encodedUserSegment(username),
                                    lichess::monthQuery(range->first, range->second));
    if (!url.isValid())
        throw OnlineImportError::network(QStringLiteral("Adresse invalide"));
    const QByteArray body =
        fetchData(url, OnlinePlatform::lichess, QStringLiteral("application/x-ndjson"), 3, token);
    // The site's base address goes along for the links to the games' pages. Unlike the Chess.com
    // archive, a bad line costs only its own game.
    std::vector<OnlineGame> games = lichess::gamesFromBody(body, hostURL(OnlineHost::lichessSite, {}));
    sortNewestFirst(games);
    return games;
}

std::optional<OnlineGameImporter::ChessComCallbackHeaders>
OnlineGameImporter::fetchChessComHeaders(const QString& kind, const QString& id, std::stop_token token) {
    const QUrl url =
        encodedHostURL(OnlineHost::chessComSite, QStringLiteral("/callback/") + encodedPathSegment(kind) +
                                                     QStringLiteral("/game/") + encodedPathSegment(id));
    if (!url.isValid())
        return std::nullopt;
    QByteArray body;
    // Any download error becomes none, so that chessComPGN() can go on to the next kind of game.
    try {
        body = fetchData(url, OnlinePlatform::chesscom, QStringLiteral("application/json"), 3, token);
    } catch (const OnlineImportError&) {
        return std::nullopt;
    }
    // Bad JSON gives a null document, and a missing or mistyped level an empty object, so both end
    // at the test of the three fields below.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject headers = document.object()
                                    .value(QStringLiteral("game"))
                                    .toObject()
                                    .value(QStringLiteral("pgnHeaders"))
                                    .toObject();
    const auto white = json::requiredString(headers, QStringLiteral("White"));
    const auto black = json::requiredString(headers, QStringLiteral("Black"));
    const auto date = json::requiredString(headers, QStringLiteral("Date"));
    if (!white || !black || !date)
        return std::nullopt;
    return ChessComCallbackHeaders{*white, *black, *date};
}

// The link gives only an id, while the PGN is in a player's monthly archive. The game's headers
// supply what is missing: the players to search for and the date that selects the month.
std::optional<QString> OnlineGameImporter::chessComPGN(const QString& link, std::stop_token token) {
    const auto gameID = gamelinks::chessComGameID(link);
    if (!gameID)
        return std::nullopt;
    std::optional<ChessComCallbackHeaders> headers;
    // The link may fit several kinds; they are tried in order and the first with complete headers
    // wins.
    for (const QString& kind : gamelinks::chessComKinds(link)) {
        headers = fetchChessComHeaders(kind, *gameID, token);
        if (headers)
            break;
    }
    if (!headers)
        return std::nullopt;
    const auto month = gamelinks::archiveMonth(headers->date);
    if (!month)
        return std::nullopt;
    // A failed download leaves `games` empty, so White's archive failing does not prevent the
    // search in Black's.
    auto searchArchive = [&](const QString& player) -> std::optional<QString> {
        std::vector<OnlineGame> games;
        try {
            games = fetchChessComMonth(player, month->year, month->month, token);
        } catch (const OnlineImportError&) {
            // A month that cannot be read holds no game.
        }
        return gamelinks::pgnOfGame(games, *gameID);
    };
    // Both players' archives may hold the game, so Black's is downloaded only when White's did not
    // yield it.
    if (!headers->white.isEmpty()) {
        if (auto pgn = searchArchive(headers->white))
            return pgn;
    }
    if (!headers->black.isEmpty())
        return searchArchive(headers->black);
    return std::nullopt;
}

// Returns at once. The four-argument call inside picks the blocking overload, on an executor
// thread.
void OnlineGameImporter::fetchGames(OnlinePlatform platform, const QString& username, YearMonth month,
                                    std::function<void(GamesResult)> done) {
    // Nobody waits for the future: the result goes to `done`.
    (void)executor_.submit([this, platform, username, month, done = std::move(done)](std::stop_token token) {
        GamesResult result;
        try {
            result.games = fetchGames(platform, username, month, token);
        } catch (const OnlineImportError& error) {
            result.error = error;
        }
        // An import error travels in the result, so `done` runs on the main thread for success and
        // failure alike.
        postToMainThread([done, result = std::move(result)] { done(result); });
    });
}

} // namespace corvane
