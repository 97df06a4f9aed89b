/*
 * Fetches the current ratings of the active accounts and publishes them as one sorted list. A
 * refresh gives each account a task on one of several background lanes; the task downloads and
 * decodes the profile, then posts its outcome to the UI thread, where the last one to arrive
 * triggers finish. The published state and the tally of a run are touched on the UI thread without
 * a lock, so refresh must be called there. A generation number marks the newest refresh, and
 * answers to an older one are dropped.
 */
#include "core/onlineservices/EloRecap.h"

#include "concurrency/MainThread.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane {

namespace {

using Key = EloRecap::TimeClassKey;

// Lichess correspondence and Chess.com daily games share one key, so both services fill the same
// column. Categories not listed in these tables are ignored.
const std::pair<const char*, Key> lichessPerfs[] = {
    {"bullet", Key::bullet},       {"blitz", Key::blitz},          {"rapid", Key::rapid},
    {"classical", Key::classical}, {"correspondence", Key::daily},
};
const std::pair<const char*, Key> chessComBuckets[] = {
    {"chess_bullet", Key::bullet},
    {"chess_blitz", Key::blitz},
    {"chess_rapid", Key::rapid},
    {"chess_daily", Key::daily},
};

QString unreadable() {
    return QStringLiteral("La réponse du service est illisible.");
}

// JSON numbers are doubles: 1500.0 passes, 1500.5 does not. The range is checked before the cast
// because converting an out-of-range double to int is undefined behaviour.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

} // namespace

// The tally of one refresh, shared by its tasks. Lanes only carry the pointer; the counters and
// lists change on the UI thread.
struct EloRecap::Run {
    quint64 generation = 0;
    QSet<QString> keys;
    qsizetype expected = 0;
    qsizetype received = 0;
    QList<AccountRating> ratings;
    std::optional<QString> firstError;
};

QString EloRecap::AccountRating::id() const {
    return accountKey(platform, username);
}

EloRecap::EloRecap(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    for (auto& lane : lanes_)
        lane = std::make_unique<SerialExecutor>("eloRecap");
}

EloRecap::~EloRecap() {
    // Stops the transfers and joins the lanes before the services go.
    for (auto& lane : lanes_)
        lane->shutdown();
}

// The name is kept as typed, so "lichess|Bob" and "lichess|bob" are two accounts here, even where
// the service treats them as one.
QString EloRecap::accountKey(OnlinePlatform platform, const QString& username) {
    return rawValue(platform) + QLatin1Char('|') + username;
}

std::optional<QUrl> EloRecap::profileURL(OnlinePlatform platform, const QString& username,
                                         const Settings& settings) {
    // An empty name would leave the path without its player.
    if (username.isEmpty())
        return std::nullopt;
    // The name is percent-encoded so that it stays a single path segment: "a/b" becomes "a%2Fb".
    const bool lichess = platform == OnlinePlatform::lichess;
    // Chess.com knows its players by their lower-cased names.
    const QString segment =
        QString::fromLatin1(QUrl::toPercentEncoding(lichess ? username : username.toLower()));
    const QUrl url =
        lichess ? encodedServiceURL(baseURL(OnlineHost::lichessSite, settings),
                                    QStringLiteral("/api/user/") + segment)
                : encodedServiceURL(baseURL(OnlineHost::chessComAPI, settings),
                                    QStringLiteral("/pub/player/") + segment + QStringLiteral("/stats"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Returns the ratings, or a text for the user. Missing entries are skipped and may leave an
// account with no rating at all, which is still a success; an entry of the wrong type fails the
// whole answer.
std::variant<EloRecap::AccountRating, QString>
EloRecap::decode(OnlinePlatform platform, const QString& username, const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unreadable();
    AccountRating rating{platform, username, {}};
    const QJsonObject root = document.object();
    if (platform == OnlinePlatform::lichess) {
        const QJsonValue perfs = root.value(QLatin1String("perfs"));
        if (perfs.isUndefined() || perfs.isNull())
            return rating;
        if (!perfs.isObject())
            return unreadable();
        const QJsonObject table = perfs.toObject();
        for (const auto& [name, key] : lichessPerfs) {
            const QJsonValue perf = table.value(QLatin1String(name));
            // Only an absent category is skipped; a null one is not an object and fails below.
            if (perf.isUndefined())
                continue;
            if (!perf.isObject())
                return unreadable();
            const QJsonValue value = perf.toObject().value(QLatin1String("rating"));
            if (value.isUndefined() || value.isNull())
                continue;
            const auto current = wholeNumber(value);
            if (!current)
                return unreadable();
            rating.byTimeClass[key] = {*current};
        }
        return rating;
    }
    for (const auto& [name, key] : chessComBuckets) {
        const QJsonValue bucket = root.value(QLatin1String(name));
        if (bucket.isUndefined() || bucket.isNull())
            continue;
        if (!bucket.isObject())
            return unreadable();
        // Chess.com nests one level deeper: {"chess_blitz": {"last": {"rating": 1500}}} gives
        // blitz 1500.
        const QJsonValue last = bucket.toObject().value(QLatin1String("last"));
        if (last.isUndefined() || last.isNull())
            continue;
        if (!last.isObject())
            return unreadable();
        // The rating of a "last" entry is required.
        const auto current = wholeNumber(last.toObject().value(QLatin1String("rating")));
        if (!current)
            return unreadable();
        rating.byTimeClass[key] = {*current};
    }
    return rating;
}

// Runs on a lane thread, so it reads services_ and leaves the published state alone.
std::variant<EloRecap::AccountRating, QString> EloRecap::fetch(const OnlineAccount& account,
                                                               std::stop_token token) const {
    const auto url = services_.settings ? profileURL(account.platform, account.username, *services_.settings)
                                        : std::nullopt;
    if (!url)
        return QStringLiteral("URL invalide");
    HttpRequest request;
    request.url = *url;
    request.headers = {{"User-Agent", "Corvane"}};
    request.timeout = services_.timeout;
    request.totalTimeout = services_.timeout;
    request.maxBodyBytes = maxBodyBytes;
    // The status is not looked at: an error object reads as an account without ratings.
    const HttpResponse response = services_.network->fetch(std::move(request), token);
    // Checked before the body, which means nothing after a failed transfer. The transfer's own
    // text is preferred to the general description.
    if (response.failure != NetworkFailure::none)
        return response.errorText.isEmpty() ? describeNetworkFailure(response.failure) : response.errorText;
    // The size is judged by the transfer's flag, by the announced length and by the bytes
    // received; one of them is enough to refuse the answer.
    if (response.tooLarge || response.expectedLength > maxBodyBytes || response.body.size() > maxBodyBytes)
        return QStringLiteral("La réponse du service est trop volumineuse.");
    return decode(account.platform, account.username, response.body);
}

void EloRecap::refresh(bool force) {
    const QList<OnlineAccount> accounts =
        services_.activeAccounts ? services_.activeAccounts() : QList<OnlineAccount>();
    // Without accounts the list is emptied at once. No answer of an older run will reach finish
    // after the generation moves on, so the fetching flag has to be lowered here.
    if (accounts.isEmpty()) {
        // Whatever runs was asked for accounts that are gone.
        ++generation_;
        ratings_.clear();
        emit ratingsChanged();
        if (!lastFetchedAccountIDs_.isEmpty()) {
            lastFetchedAccountIDs_.clear();
            emit lastFetchedAccountIDsChanged();
        }
        setFetching(false);
        return;
    }
    // A set, so the same accounts listed in another order still match the last fetch.
    QSet<QString> keys;
    for (const OnlineAccount& account : accounts)
        keys.insert(accountKey(account.platform, account.username));
    const Clock& clock = services_.clock ? *services_.clock : Clock::system();
    // The published ratings are reused only while they are younger than ttl, not empty, and
    // fetched for exactly these accounts; adding or removing one starts a new fetch at once.
    if (!force && lastFetchedAt_ && clock.now() - *lastFetchedAt_ < ttl && !ratings_.isEmpty() &&
        lastFetchedAccountIDs_ == keys)
        return;

    setFetching(true);
    auto run = std::make_shared<Run>();
    // Taking a new number retires the run in progress: its tasks may go on, but their answers fail
    // the generation check.
    run->generation = ++generation_;
    run->keys = keys;
    // Counted from the list rather than the key set: two identical accounts make one key but still
    // send two answers.
    run->expected = accounts.size();
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // Turning on across refreshes, so that a newer one does not queue behind a slow older one.
        SerialExecutor& lane = *lanes_[nextLane_++ % lanes_.size()];
        // Nobody waits for the future: the answer comes back through the UI thread.
        (void)lane.submit(
            [this, self = QPointer<EloRecap>(this), run, account = accounts[i]](std::stop_token token) {
                // The account was copied into the task because the list is gone once refresh
                // returns.
                auto outcome = fetch(account, token);
                postToMainThread([self, run, outcome = std::move(outcome)] {
                    // The object may have been deleted while the answer was queued; the guarded
                    // pointer is then null.
                    if (!self || run->generation != self->generation_)
                        return;
                    // With three accounts and one failure, the run ends with two ratings and one
                    // error. Later errors are dropped.
                    if (const auto* rating = std::get_if<AccountRating>(&outcome))
                        run->ratings.append(*rating);
                    else if (!run->firstError)
                        run->firstError = std::get<QString>(outcome);
                    // Failures count too, otherwise a single one would keep the run from ever
                    // finishing.
                    if (++run->received == run->expected)
                        self->finish(run);
                });
            });
    }
}

// One rating is enough for the run to count as a success. When no account answers properly, the
// earlier ratings, date and keys stay and only the error changes.
void EloRecap::finish(const std::shared_ptr<Run>& run) {
    QList<AccountRating> sorted = run->ratings;
    // Answers arrive in any order, so sorting keeps the list steady between refreshes. Chess.com
    // comes before Lichess, and names compare by character code: "Zed" precedes "anna".
    std::stable_sort(sorted.begin(), sorted.end(), [](const AccountRating& a, const AccountRating& b) {
        const QString pa = rawValue(a.platform), pb = rawValue(b.platform);
        if (pa != pb)
            return pa < pb;
        return a.username < b.username;
    });
    if (!sorted.isEmpty()) {
        ratings_ = std::move(sorted);
        emit ratingsChanged();
        // Set only on success, so a refresh that failed entirely doesn't restart the ttl.
        lastFetchedAt_ = (services_.clock ? *services_.clock : Clock::system()).now();
        emit lastFetchedAtChanged();
        // These keys include accounts whose own fetch failed; after a partial success they wait
        // for the ttl or a forced refresh like the others.
        if (lastFetchedAccountIDs_ != run->keys) {
            lastFetchedAccountIDs_ = run->keys;
            emit lastFetchedAccountIDsChanged();
        }
        if (lastError_) {
            lastError_.reset();
            emit lastErrorChanged();
        }
    } else if (lastError_ != run->firstError) {
        lastError_ = run->firstError;
        emit lastErrorChanged();
    }
    setFetching(false);
    // Sent last, so listeners find the ratings, the error and the fetching flag already settled.
    emit refreshEnded();
}

// A refresh that overtakes another finds the flag already raised and emits nothing.
void EloRecap::setFetching(bool fetching) {
    if (fetching == isFetching_)
        return;
    isFetching_ = fetching;
    emit isFetchingChanged();
}

} // namespace corvane
