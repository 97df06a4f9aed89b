#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/online/OnlineAccount.h"
#include "core/online/OnlinePlatform.h"
#include "core/util/Clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace corvane {

class NetworkThread;
class Settings;

// The current ratings of the active online accounts, from their services'
// public profiles, kept in memory for the run and fetched again at most every
// 15 minutes while the accounts stay the same. No token is sent, nothing is
// written. UI thread only; the requests run on worker threads, all at once.
class EloRecap : public QObject {
    Q_OBJECT
  public:
    enum class TimeClassKey { bullet, blitz, rapid, classical, daily };
    static constexpr std::array allTimeClasses{TimeClassKey::bullet, TimeClassKey::blitz, TimeClassKey::rapid,
                                               TimeClassKey::classical, TimeClassKey::daily};

    struct TimeClassRating {
        int current = 0;
        bool operator==(const TimeClassRating&) const = default;
    };

    struct AccountRating {
        OnlinePlatform platform = OnlinePlatform::lichess;
        // As stored in the account.
        QString username;
        // Only the time classes the service rates; ordered as the keys.
        std::map<TimeClassKey, TimeClassRating> byTimeClass;

        // "lichess|alice".
        QString id() const;
        bool operator==(const AccountRating&) const = default;
    };

    static constexpr std::chrono::seconds ttl{900};
    static constexpr std::chrono::milliseconds defaultTimeout{10000};
    // 1 MiB: a profile is a few kilobytes.
    static constexpr qint64 maxBodyBytes = 1 << 20;

    struct Services {
        NetworkThread* network = nullptr;
        Clock* clock = nullptr;
        // Where the hosts' addresses are read.
        Settings* settings = nullptr;
        // The active accounts, in stored order; the application gives its store's.
        std::function<QList<OnlineAccount>()> activeAccounts;
        std::chrono::milliseconds timeout = defaultTimeout;
    };

    explicit EloRecap(Services services, QObject* parent = nullptr);
    ~EloRecap() override;

    const QList<AccountRating>& ratings() const { return ratings_; }
    bool isFetching() const { return isFetching_; }
    const std::optional<Clock::Instant>& lastFetchedAt() const { return lastFetchedAt_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const QSet<QString>& lastFetchedAccountIDs() const { return lastFetchedAccountIDs_; }

    // Fetches every active account unless, without `force`, the last
    // productive fetch is under 15 minutes old, gave ratings and asked the
    // same accounts. A newer refresh supersedes a running one, whose results
    // are dropped. Returns at once; the fields change as answers come.
    void refresh(bool force);

    // "chesscom|SomeName": the account as the freshness check compares it.
    static QString accountKey(OnlinePlatform platform, const QString& username);
    // The profile address of the account; the name travels as one encoded
    // path segment. None when no address can be formed.
    static std::optional<QUrl> profileURL(OnlinePlatform platform, const QString& username,
                                          const Settings& settings);
    // The account's ratings read from its service's answer, or the French
    // description of why it does not read.
    static std::variant<AccountRating, QString> decode(OnlinePlatform platform, const QString& username,
                                                       const QByteArray& body);

  signals:
    void ratingsChanged();
    void isFetchingChanged();
    void lastFetchedAtChanged();
    void lastErrorChanged();
    void lastFetchedAccountIDsChanged();
    // A refresh ended, whatever came of it; not sent for a superseded one.
    void refreshEnded();

  private:
    struct Run;
    // One account's ratings or its failure, on a worker thread.
    std::variant<AccountRating, QString> fetch(const OnlineAccount& account, std::stop_token token) const;
    void finish(const std::shared_ptr<Run>& run);
    void setFetching(bool fetching);

    Services services_;
    QList<AccountRating> ratings_;
    bool isFetching_ = false;
    std::optional<Clock::Instant> lastFetchedAt_;
    std::optional<QString> lastError_;
    QSet<QString> lastFetchedAccountIDs_;
    quint64 generation_ = 0;
    // Accounts are spread over these so that their requests overlap.
    std::array<std::unique_ptr<SerialExecutor>, 4> lanes_;
    size_t nextLane_ = 0;
};

} // namespace corvane
