#include "core/onlineservices/LichessService.h"

#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/OnlineImportError.h"
#include "core/settings/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lichessLog, "corvane.online.lichess")

SharedInstance<LichessService>& sharedSlot() {
    static SharedInstance<LichessService> slot;
    return slot;
}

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

LichessService::LichessService(Services services) : services_(services) {}

LichessService& LichessService::shared() {
    return sharedSlot().getOr([] { return new LichessService; });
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

std::optional<QString> LichessService::accessToken() {
    return accessTokenProvider().callOr(std::optional<QString>());
}

bool LichessService::isOnline(std::stop_token token) {
    return onlineCheck().callOr(true, token);
}

LichessCache& LichessService::cache() const {
    return services_.cache ? *services_.cache : LichessCache::shared();
}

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
        slot = std::max(slot, blockedUntil_);
        next = slot + interval;
    }
    if (slot > now)
        clock.sleepUntil(slot, token);
}

void LichessService::waitForRequestSlot(std::stop_token token) {
    waitForSlot(nextRequestSlot_, minInterval, token);
}

void LichessService::waitForTablebaseSlot(std::stop_token token) {
    waitForSlot(nextTablebaseSlot_, tablebaseMinInterval, token);
}

void LichessService::noteRateLimit(const HttpResponse& response) {
    if (response.status != 429)
        return;
    const double seconds = retryAfterSeconds(response).value_or(defaultRateLimitSeconds);
    std::lock_guard lock(mutex_);
    // Plain assignment: the latest answer says when the host takes requests again.
    blockedUntil_ = services_.clock->now() + toDuration(seconds);
    qCInfo(lichessLog) << "rate limited for" << seconds << "s";
}

void LichessService::noteTablebaseFailure() {
    std::lock_guard lock(mutex_);
    ++tablebaseFailures_;
    if (tablebaseFailures_ >= tablebaseCircuitThreshold) {
        tablebaseCircuitUntil_ = services_.clock->now() + tablebaseCircuitCooldown;
        qCInfo(lichessLog) << "tablebase circuit open after" << tablebaseFailures_ << "failures";
    }
}

void LichessService::resetTablebaseFailures() {
    std::lock_guard lock(mutex_);
    tablebaseFailures_ = 0;
}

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
    case NetworkFailure::connectionLost:
        return QStringLiteral("Pas de connexion réseau.");
    case NetworkFailure::dnsFailure:
    case NetworkFailure::cannotConnect:
        return QStringLiteral("Lichess est injoignable.");
    default:
        return QStringLiteral("Échec de la requête Lichess.");
    }
}

QUrl LichessService::hostURL(OnlineHost host, const QString& path, const QString& query) const {
    const QUrl base = services_.settings ? baseURL(host, *services_.settings) : defaultBaseURL(host);
    QUrl url = serviceURL(base, path);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

HttpResponse LichessService::send(const Request& request, std::stop_token token) {
    HttpRequest http;
    http.url = request.url;
    if (!request.accept.isEmpty())
        http.headers.emplace_back("Accept", request.accept);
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
    noteRateLimit(response);
    return response;
}

std::optional<HttpResponse> LichessService::sendTablebase(const QUrl& url, std::stop_token token) {
    if (isTablebaseCircuitOpen()) {
        qCDebug(lichessLog) << "tablebase circuit open: not sent";
        return std::nullopt;
    }
    waitForTablebaseSlot(token);
    Request request;
    request.url = url;
    HttpResponse response = send(request, token);
    const bool failed = response.failure != NetworkFailure::none || response.status == 0 ||
                        response.status > 499 || response.status == 429;
    if (failed)
        noteTablebaseFailure();
    else
        resetTablebaseFailures();
    return response;
}

QString LichessService::encodedFEN(const QString& fen) {
    return QString::fromLatin1(QUrl::toPercentEncoding(fen, "/"));
}

QString LichessService::tablebaseCacheKey(const QString& fen) {
    QStringList fields = fen.split(QLatin1Char(' '));
    if (fields.size() != 6)
        return fen;
    fields[5] = QStringLiteral("1");
    return fields.join(QLatin1Char(' '));
}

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
    if (!answer->moves.empty())
        result.bestMove = answer->moves.front().uci;
    cache().save(result, LichessCache::Category::tablebases, key);
    return result;
}

} // namespace corvane
