/*
 * Talks to the Lichess site, opening explorer and tablebase, and turns their answers into the
 * app's types. Explorer and tablebase lookups try the disk cache first; on a miss, and for
 * exports, a method checks that the app is online, waits for a paced slot and passes its request
 * to send(). send() sets the limits and records a 429 answer, which delays later slots for all
 * hosts. The slots, the rate-limit block and the tablebase failure count are shared between
 * threads under mutex_. Methods block their caller, so they belong on worker threads.
 */
#include "core/onlineservices/LichessService.h"

#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/OnlineImportError.h"
#include "core/positions/PositionKey.h"
#include "core/settings/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <set>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lichessLog, "corvane.online.lichess")

SharedInstance<LichessService>& sharedSlot() {
    static SharedInstance<LichessService> slot;
    return slot;
}

// Keeps a fraction of a second as far as the clock's tick allows.
Clock::Instant::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Clock::Instant::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

LichessService::SessionTimeouts LichessService::timeouts(Session session) {
    using namespace std::chrono_literals;
    if (session == Session::study)
        return {20s, 120s};
    return {5s, 10s};
}

LichessService::LichessService()
    : LichessService(Services{.network = &NetworkThread::shared(),
                              .clock = &Clock::system(),
                              .settings = &Settings::shared(),
                              .cache = &LichessCache::shared()}) {}

// The services are plain pointers that this object does not own, so they have to outlive it. The
// network and the clock are used without a null test; the settings and the cache may be null and
// have fallbacks.
LichessService::LichessService(Services services) : services_(services) {}

LichessService& LichessService::shared() {
    return sharedSlot().getOr([] { return new LichessService; });
}

LichessService* LichessService::installedShared() {
    return sharedSlot().installed();
}

void LichessService::installShared(LichessService* instance) {
    sharedSlot().install(instance);
}

Hook<std::optional<QString>()>& LichessService::accessTokenProvider() {
    static Hook<std::optional<QString>()> hook;
    return hook;
}

Hook<bool(std::stop_token)>& LichessService::onlineCheck() {
    static Hook<bool(std::stop_token)> hook;
    return hook;
}

// None when no provider is installed.
std::optional<QString> LichessService::accessToken() {
    return accessTokenProvider().callOr(std::optional<QString>());
}

// Without an installed check the app counts as online, so requests are tried and fail by
// themselves.
bool LichessService::isOnline(std::stop_token token) {
    return onlineCheck().callOr(true, token);
}

LichessCache& LichessService::cache() const {
    return services_.cache ? *services_.cache : LichessCache::shared();
}

// Reserves the next free slot of a lane, then sleeps until it comes. With an interval of 1 s and
// an idle lane, three calls at 0 s get the slots 0, 1 and 2 s, and `next` ends at 3 s. `next` has
// to be a member guarded by mutex_. Nothing is returned about a stop, and a slot once taken is not
// given back.
void LichessService::waitForSlot(Clock::Instant& next, std::chrono::milliseconds interval,
                                 std::stop_token token) {
    Clock& clock = *services_.clock;
    Clock::Instant now;
    Clock::Instant slot;
    {
        // Reserved before sleeping, so that callers behind this one take the following slots.
        std::lock_guard lock(mutex_);
        now = clock.now();
        slot = std::max(next, now);
        // The block is common to both lanes, so a 429 from one host also holds back the others.
        slot = std::max(slot, blockedUntil_);
        next = slot + interval;
    }
    // The sleep is outside the lock, so other threads can reserve slots and record failures
    // meanwhile.
    if (slot > now)
        clock.sleepUntil(slot, token);
}

void LichessService::waitForRequestSlot(std::stop_token token) {
    waitForSlot(nextRequestSlot_, minInterval, token);
}

// A lane of its own: tablebase calls do not use up the slots of the site and the explorer.
void LichessService::waitForTablebaseSlot(std::stop_token token) {
    waitForSlot(nextTablebaseSlot_, tablebaseMinInterval, token);
}

void LichessService::noteRateLimit(const HttpResponse& response) {
    if (response.status != 429)
        return;
    // An answer with no usable delay gets the default one. The block applies to slots reserved
    // from now on.
    const double seconds = retryAfterSeconds(response).value_or(defaultRateLimitSeconds);
    std::lock_guard lock(mutex_);
    // Plain assignment: the latest answer says when the host takes requests again.
    blockedUntil_ = services_.clock->now() + toDuration(seconds);
    qCInfo(lichessLog) << "rate limited for" << seconds << "s";
}

// Counts failures in a row and opens the circuit once they reach the threshold.
void LichessService::noteTablebaseFailure() {
    std::lock_guard lock(mutex_);
    ++tablebaseFailures_;
    // The count is not cleared when the circuit opens. After the cooldown a single failure is
    // therefore enough to open it again, while one success starts the count from zero.
    if (tablebaseFailures_ >= tablebaseCircuitThreshold) {
        tablebaseCircuitUntil_ = services_.clock->now() + tablebaseCircuitCooldown;
        qCInfo(lichessLog) << "tablebase circuit open after" << tablebaseFailures_ << "failures";
    }
}

// The end of the cooldown is left as it is: a late success from a request sent before the circuit
// opened does not close it.
void LichessService::resetTablebaseFailures() {
    std::lock_guard lock(mutex_);
    tablebaseFailures_ = 0;
}

// The circuit closes by time alone; no call has to close it.
bool LichessService::isTablebaseCircuitOpen() const {
    std::lock_guard lock(mutex_);
    return services_.clock->now() < tablebaseCircuitUntil_;
}

Clock::Instant LichessService::blockedUntil() const {
    std::lock_guard lock(mutex_);
    return blockedUntil_;
}

Clock::Instant LichessService::tablebaseCircuitUntil() const {
    std::lock_guard lock(mutex_);
    return tablebaseCircuitUntil_;
}

int LichessService::tablebaseFailures() const {
    std::lock_guard lock(mutex_);
    return tablebaseFailures_;
}

// Callers test this before parsing, because an answer over the cap may hold a cut body. A body of
// exactly maxBodyBytes is accepted.
bool LichessService::acceptsBodySize(const HttpResponse& response) {
    if (response.expectedLength > maxBodyBytes)
        return false;
    return !response.tooLarge && response.body.size() <= maxBodyBytes;
}

QString LichessService::errorMessage(NetworkFailure failure) {
    switch (failure) {
    case NetworkFailure::timedOut:
        return QStringLiteral("Lichess n'a pas répondu à temps.");
    case NetworkFailure::notConnected:
        return QStringLiteral("Pas de connexion réseau.");
    case NetworkFailure::connectionLost:
        return QStringLiteral("La connexion réseau a été perdue.");
    case NetworkFailure::dnsFailure:
    case NetworkFailure::cannotConnect:
        return QStringLiteral("Lichess est injoignable.");
    default:
        return QStringLiteral("Échec de la requête Lichess.");
    }
}

// Without settings the host's default address is used.
QUrl LichessService::hostURL(OnlineHost host, const QString& path, const QString& query) const {
    const QUrl base = services_.settings ? baseURL(host, *services_.settings) : defaultBaseURL(host);
    QUrl url = serviceURL(base, path);
    // Callers pass the query already percent-encoded; strict mode takes it as such and does not
    // repair a stray percent sign.
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The one way out to the network for all requests here. It neither waits for a slot nor checks the
// connection: callers do both first. The response comes back whatever its outcome, so they also
// have to test the failure, the status and the body size.
HttpResponse LichessService::send(const Request& request, std::stop_token token) {
    HttpRequest http;
    http.url = request.url;
    if (!request.accept.isEmpty())
        http.headers.emplace_back("Accept", request.accept);
    // An empty token means an anonymous request with no Authorization header at all.
    if (!request.token.isEmpty())
        http.headers.emplace_back("Authorization", "Bearer " + request.token.toUtf8());
    const SessionTimeouts limits = timeouts(request.session);
    http.timeout = limits.transfer;
    http.totalTimeout = limits.total;
    http.maxBodyBytes = maxBodyBytes;
    HttpResponse response = services_.network->fetch(std::move(http), token);
    // The path only: the token and the headers stay out of every log.
    if (response.failure != NetworkFailure::none)
        qCInfo(lichessLog) << "GET" << request.url.path() << "failed:" << response.errorText;
    else
        qCDebug(lichessLog) << "GET" << request.url.path() << "->" << response.status;
    // Done for each response, so callers that merely return none on a 429 still slow down the next
    // requests.
    noteRateLimit(response);
    return response;
}

// None means that nothing was sent, which is not counted as a failure.
std::optional<HttpResponse> LichessService::sendTablebase(const QUrl& url, std::stop_token token) {
    if (isTablebaseCircuitOpen()) {
        qCDebug(lichessLog) << "tablebase circuit open: not sent";
        return std::nullopt;
    }
    // Waiting after the circuit test spares callers a slot for a request that would not be sent.
    waitForTablebaseSlot(token);
    Request request;
    request.url = url;
    HttpResponse response = send(request, token);
    // What counts is whether the host is working, not whether the position was found: a 404 resets
    // the count, while a 429, a 503 or a missing status adds to it.
    const bool failed = response.failure != NetworkFailure::none || response.status == 0 ||
                        response.status > 499 || response.status == 429;
    if (failed)
        noteTablebaseFailure();
    else
        resetTablebaseFailures();
    return response;
}

// Spaces become "%20" and the slashes between ranks stay: "8/8/8/8/8/8/8/K1k5 w - - 0 1" gives
// "8/8/8/8/8/8/8/K1k5%20w%20-%20-%200%201".
QString LichessService::encodedFEN(const QString& fen) {
    return QString::fromLatin1(QUrl::toPercentEncoding(fen, "/"));
}

// The move number does not change a tablebase result, so it is set to 1 and "... w - - 12 57"
// shares its entry with "... w - - 12 1". The half-move clock stays in the key because it bears on
// the fifty-move rule. A text without exactly six fields is its own key.
QString LichessService::tablebaseCacheKey(const QString& fen) {
    QStringList fields = fen.split(QLatin1Char(' '));
    if (fields.size() != 6)
        return fen;
    fields[5] = QStringLiteral("1");
    return fields.join(QLatin1Char(' '));
}

// A cached position is answered offline and with the circuit open. Each failure gives none and is
// not saved, so the next call asks again.
std::optional<TablebaseResult> LichessService::tablebase(const QString& fen, std::stop_token token) {
    const QString key = tablebaseCacheKey(fen);
    if (auto cached = cache().load<TablebaseResult>(LichessCache::Category::tablebases, key))
        return cached;
    if (!isOnline(token))
        return std::nullopt;
    // The FEN as given, not the key: the half-move clock and counters are the caller's.
    const QUrl url = hostURL(OnlineHost::lichessTablebase, QStringLiteral("/standard"),
                             QStringLiteral("fen=") + encodedFEN(fen));
    const auto response = sendTablebase(url, token);
    if (!response || response->failure != NetworkFailure::none || response->status != 200 ||
        !acceptsBodySize(*response))
        return std::nullopt;
    // A body that is not JSON yields a null document, which the object test refuses as well.
    const QJsonDocument document = QJsonDocument::fromJson(response->body);
    if (!document.isObject())
        return std::nullopt;
    const auto answer = SyzygyResponse::fromJson(document.object());
    if (!answer)
        return std::nullopt;
    TablebaseResult result;
    result.category = answer->category;
    result.dtz = answer->dtz;
    result.dtm = answer->dtm;
    // The first move listed is taken as the best, so this relies on the service's order. With no
    // moves listed, bestMove keeps its default.
    if (!answer->moves.empty())
        result.bestMove = answer->moves.front().uci;
    cache().save(result, LichessCache::Category::tablebases, key);
    return result;
}

namespace {

bool isASCIIAlphanumeric(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// One invalid byte refuses the whole text, so no PGN with replacement characters gets through.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<OpeningExplorerResponse> decodeExplorer(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return OpeningExplorerResponse::fromJson(document.object());
}

} // namespace

// Ids go straight into a request path, and this test keeps slashes, dots and percent signs out of
// it. A longer game id has to be cut to 8 characters beforehand, as gamelinks::lichessGameID does.
bool LichessService::isGameOrStudyID(const QString& id) {
    return id.size() == 8 && std::all_of(id.begin(), id.end(), isASCIIAlphanumeric);
}

// For callers that need no reason: a network failure, a status other than 200 and an oversized
// body all give none.
std::optional<QByteArray> LichessService::fetchBody(const QUrl& url, const QByteArray& accept,
                                                    const QString& token, std::stop_token stop) {
    Request request;
    request.url = url;
    request.accept = accept;
    request.token = token;
    const HttpResponse response = send(request, stop);
    if (response.failure != NetworkFailure::none || response.status != 200 || !acceptsBodySize(response))
        return std::nullopt;
    return response.body;
}

std::optional<QString> LichessService::gamePGN(const QString& id, bool clocks, std::stop_token token) {
    if (!isGameOrStudyID(id))
        return std::nullopt;
    const QUrl url = hostURL(
        OnlineHost::lichessSite, QStringLiteral("/game/export/") + id + QStringLiteral(".pgn"),
        QStringLiteral("moves=true&clocks=") + (clocks ? QStringLiteral("true") : QStringLiteral("false")) +
            QStringLiteral("&evals=false"));
    if (!isOnline(token))
        return std::nullopt;
    // The wait comes after the id and connection tests, so a call that cannot succeed takes no
    // slot.
    waitForRequestSlot(token);
    // No token is sent: the empty argument makes the request anonymous.
    const auto body = fetchBody(url, "application/x-chess-pgn", {}, token);
    return body ? utf8Text(*body) : std::nullopt;
}

// Asks for the game's JSON without its moves, as just the status and the winner are read.
std::optional<LichessService::Export> LichessService::gameResult(const QString& id, std::stop_token token) {
    if (!isGameOrStudyID(id))
        return std::nullopt;
    const QUrl url = hostURL(OnlineHost::lichessSite, QStringLiteral("/game/export/") + id,
                             QStringLiteral("moves=false&clocks=false&evals=false"));
    if (!isOnline(token))
        return std::nullopt;
    waitForRequestSlot(token);
    const auto body = fetchBody(url, "application/json", {}, token);
    if (!body)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Export result;
    // Both fields need the same type, since the loop runs over one braced list of pairs.
    for (auto [key, field] : {std::pair{QStringLiteral("status"), &result.status},
                              std::pair{QStringLiteral("winner"), &result.winner}}) {
        // An absent value is normal, as a drawn game has no winner: the field keeps its default. A
        // value of another type refuses the whole answer.
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    return result;
}

// Unlike gamePGN, this reports why it failed, so each exit has its own result.
LichessService::StudyFetch LichessService::studyPGN(const QString& id, const std::optional<QString>& token,
                                                    std::stop_token stop) {
    if (!isGameOrStudyID(id))
        return StudyFetch::failed(QStringLiteral("adresse d'étude invalide"));
    const QUrl url =
        hostURL(OnlineHost::lichessSite, QStringLiteral("/api/study/") + id + QStringLiteral(".pgn"),
                QStringLiteral("variations=true"));
    if (!isOnline(stop))
        return StudyFetch::failed(QStringLiteral("pas de connexion réseau"));
    waitForRequestSlot(stop);
    Request request;
    request.url = url;
    request.accept = "application/x-chess-pgn";
    // A non-empty token from the caller wins over the stored one. With neither, the request goes
    // out anonymously.
    request.token = token && !token->isEmpty() ? *token : accessToken().value_or(QString());
    request.session = Session::study;
    const HttpResponse response = send(request, stop);
    if (response.failure != NetworkFailure::none)
        return StudyFetch::failed(errorMessage(response.failure));
    switch (response.status) {
    case 0:
        return StudyFetch::failed(QStringLiteral("réponse invalide"));
    case 200: {
        // The size is tested for a 200 alone, so an oversized error page is still reported by its
        // status.
        if (!acceptsBodySize(response))
            return StudyFetch::failed(QStringLiteral("étude trop volumineuse"));
        auto text = utf8Text(response.body);
        if (!text)
            return StudyFetch::failed(QStringLiteral("PGN illisible (encodage)"));
        return StudyFetch::pgn(std::move(*text));
    }
    case 401:
    case 403:
        // Passing on whether a token was sent lets the caller tell a refused token from a missing
        // one.
        return StudyFetch::unauthorized(!request.token.isEmpty());
    case 404:
        return StudyFetch::notFound();
    // send() has already recorded the delay; this just tells the caller.
    case 429:
        return StudyFetch::rateLimited();
    default:
        return StudyFetch::failed(QStringLiteral("HTTP ") + QString::number(response.status));
    }
}

// The database's raw text doubles as the path. The lichess one is asked for 4 top and 4 recent
// games, the other for 15 top games.
std::optional<QUrl> LichessService::explorerURL(const QString& fen, LichessExplorerDB db) const {
    QString query = QStringLiteral("fen=") + encodedFEN(fen) + QStringLiteral("&moves=15");
    query += db == LichessExplorerDB::lichess ? QStringLiteral("&topGames=4&recentGames=4")
                                              : QStringLiteral("&topGames=15");
    return hostURL(OnlineHost::lichessExplorer, QLatin1Char('/') + rawText(db), query);
}

// Joins the answer's two game lists to its moves. None means that no game reached the position.
std::optional<ExplorerPositionStats> LichessService::positionStats(const OpeningExplorerResponse& answer) {
    // The position's own total: 5 white wins, 3 draws and 2 black wins make 10. It is not a sum
    // over the listed moves, which the request limits to 15.
    const std::int64_t total = answer.white + answer.draws + answer.black;
    if (total < 1)
        return std::nullopt;
    std::map<QString, std::vector<ExplorerGameRef>> gamesByMove;
    std::set<QString> seen;
    for (const auto* list : {&answer.topGames, &answer.recentGames}) {
        if (!*list)
            continue;
        // A game that is in both lists is kept once, from the top games, which are read first.
        // Games whose move is not among the answer's moves are left out below.
        for (const ExplorerGameRef& game : **list)
            if (seen.insert(game.id).second)
                gamesByMove[game.uci].push_back(game);
    }
    ExplorerPositionStats stats;
    stats.totalGames = total;
    for (const auto& move : answer.moves) {
        ExplorerMoveStat stat{.uci = move.uci,
                              .san = move.san,
                              .whiteWins = move.white,
                              .draws = move.draws,
                              .blackWins = move.black,
                              .games = {}};
        if (auto it = gamesByMove.find(move.uci); it != gamesByMove.end())
            stat.games = it->second;
        stats.moves.push_back(std::move(stat));
    }
    // Most played first; moves with equal totals keep the service's order.
    std::stable_sort(
        stats.moves.begin(), stats.moves.end(),
        [](const ExplorerMoveStat& a, const ExplorerMoveStat& b) { return a.total() > b.total(); });
    return stats;
}

// The cache comes before the token test, so a position already seen needs neither a token nor a
// connection.
ExplorerResult LichessService::explorer(const QString& fen, LichessExplorerDB db, std::stop_token stop) {
    // The database is part of the key because the same position has different figures in each. The
    // key uses the canonical form, while the request sends the FEN as given.
    const QString key = rawText(db) + QLatin1Char('_') + PositionKey::canonical(fen).fen4;
    if (auto cached = cache().load<ExplorerPositionStats>(LichessCache::Category::openings, key))
        return ExplorerResult::success(std::move(*cached));
    const QString token = accessToken().value_or(QString());
    if (token.isEmpty())
        return ExplorerResult::needsToken();
    if (!isOnline(stop))
        return ExplorerResult::failed();
    waitForRequestSlot(stop);
    const auto url = explorerURL(fen, db);
    if (!url)
        return ExplorerResult::failed();
    Request request;
    request.url = *url;
    request.accept = "application/json";
    request.token = token;
    const HttpResponse response = send(request, stop);
    if (response.failure != NetworkFailure::none || response.status == 0)
        return ExplorerResult::failed();
    // A token was sent, so a 401 means it was refused, and the user is asked for one just as when
    // none is stored.
    if (response.status == 401)
        return ExplorerResult::needsToken();
    if (response.status != 200 || !acceptsBodySize(response))
        return ExplorerResult::failed();
    const auto answer = decodeExplorer(response.body);
    if (!answer)
        return ExplorerResult::failed();
    auto stats = positionStats(*answer);
    // Not saved, so a position without games is asked for again next time.
    if (!stats)
        return ExplorerResult::notFound();
    // Saved before the move on the next line empties `stats`.
    cache().save(*stats, LichessCache::Category::openings, key);
    return ExplorerResult::success(std::move(*stats));
}

std::optional<OpeningStats> LichessService::mastersMoveStats(const QString& fen, const QString& uci,
                                                             std::stop_token stop) {
    // The move comes last, while explorer's key starts with the database. This keeps the two kinds
    // of record apart in the category they share.
    const QString key = PositionKey::canonical(fen).fen4 + QLatin1Char('_') + uci;
    if (auto cached = cache().load<OpeningStats>(LichessCache::Category::openings, key))
        return cached;
    const QString token = accessToken().value_or(QString());
    if (token.isEmpty() || !isOnline(stop))
        return std::nullopt;
    waitForRequestSlot(stop);
    const QUrl url =
        hostURL(OnlineHost::lichessExplorer, QStringLiteral("/masters"),
                QStringLiteral("fen=") + encodedFEN(fen) + QStringLiteral("&topGames=0&recentGames=0"));
    const auto body = fetchBody(url, "application/json", token, stop);
    if (!body)
        return std::nullopt;
    auto answer = decodeExplorer(*body);
    if (!answer)
        return std::nullopt;
    const std::int64_t total = answer->white + answer->draws + answer->black;
    // Also keeps the division for the frequency below from dividing by zero.
    if (total < 1)
        return std::nullopt;
    auto count = [](const OpeningExplorerResponse::ExplorerMove& m) { return m.white + m.draws + m.black; };
    // The rank is a place in this order, so it has to be sorted before the search. The stable sort
    // gives equal counts the same rank from one call to the next.
    std::stable_sort(answer->moves.begin(), answer->moves.end(),
                     [&](const auto& a, const auto& b) { return count(a) > count(b); });
    for (std::size_t i = 0; i < answer->moves.size(); ++i) {
        const auto& move = answer->moves[i];
        if (move.uci != uci)
            continue;
        // A move at index 2 with 12 wins for White, 10 draws and 8 for Black, out of 200 games,
        // gets rank 3 and a frequency of 30 / 200 * 100 = 15. Without the casts the integer
        // division would give 0.
        OpeningStats stats{.totalGames = total,
                           .whiteWins = move.white,
                           .draws = move.draws,
                           .blackWins = move.black,
                           .moveRank = std::int64_t(i) + 1,
                           .moveFrequency = double(count(move)) / double(total) * 100.0};
        cache().save(stats, LichessCache::Category::openings, key);
        return stats;
    }
    // The move is not in the answer; nothing is saved, so asking again sends a new request.
    return std::nullopt;
}

// Ids here have 4 to 64 characters and may hold "-" and "_", so isGameOrStudyID does not fit. As
// there, nothing that could change the path gets through.
std::optional<QUrl> LichessService::mastersPGNURL(const QString& id) const {
    const bool valid = id.size() >= 4 && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](QChar c) {
                           return isASCIIAlphanumeric(c) || c == QLatin1Char('-') || c == QLatin1Char('_');
                       });
    if (!valid)
        return std::nullopt;
    return hostURL(OnlineHost::lichessExplorer, QStringLiteral("/masters/pgn/") + id);
}

// Asks each database in turn and merges what they find. A stop outranks everything, then games, a
// wanted token, a failure and last an empty result.
OnlinePositionGames LichessService::positionGames(const QString& fen, std::stop_token token) {
    using Kind = OnlinePositionGames::Kind;
    if (token.stop_requested())
        return {Kind::cancelled, {}};
    std::vector<OnlineGameHit> hits;
    bool tokenWanted = false;
    bool requestFailed = false;
    for (LichessExplorerDB db : OnlinePositionSearch::databases) {
        // Tested between requests, because a stopped request would otherwise come back as an
        // ordinary failure.
        if (token.stop_requested())
            return {Kind::cancelled, {}};
        const ExplorerResult result = explorer(fen, db, token);
        switch (result.kind) {
        case ExplorerResult::Kind::success: {
            auto found = OnlinePositionSearch::hits(result.stats->moves, db);
            hits.insert(hits.end(), found.begin(), found.end());
            break;
        }
        case ExplorerResult::Kind::needsToken:
            tokenWanted = true;
            break;
        case ExplorerResult::Kind::failed:
            requestFailed = true;
            break;
        // No games in this database is a normal answer and leaves both flags alone.
        case ExplorerResult::Kind::notFound:
            break;
        }
    }
    // Catches a stop during the last request, which the test in the loop no longer sees.
    if (token.stop_requested())
        return {Kind::cancelled, {}};
    // Games from one database are returned even when the other failed or wanted a token.
    if (!hits.empty())
        return {Kind::games, std::move(hits)};
    if (tokenWanted)
        return {Kind::needsToken, {}};
    return {requestFailed ? Kind::failed : Kind::empty, {}};
}

// Lichess games need no token and come without clocks. Any other kind is fetched from the
// explorer's masters PGNs, where no request is sent without a token.
std::optional<QString> LichessService::sourcePGN(const OnlineGamePGNSource& source, std::stop_token token) {
    if (source.kind == OnlineGamePGNSource::Kind::lichessGame)
        return gamePGN(source.id, false, token);
    const auto url = mastersPGNURL(source.id);
    if (!url || !isOnline(token))
        return std::nullopt;
    waitForRequestSlot(token);
    const QString bearer = accessToken().value_or(QString());
    if (bearer.isEmpty())
        return std::nullopt;
    const auto body = fetchBody(*url, "application/x-chess-pgn", bearer, token);
    return body ? utf8Text(*body) : std::nullopt;
}

} // namespace corvane
