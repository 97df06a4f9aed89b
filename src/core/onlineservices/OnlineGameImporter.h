#pragma once

#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"
#include "core/online/OnlineGame.h"
#include "core/online/OnlinePlatform.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/online/YearMonth.h"
#include "core/onlineservices/OnlineImportError.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/util/Clock.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class NetworkThread;
class Settings;

// Downloads the games of Chess.com and Lichess accounts month by month. Every
// request is paced, retried, size-capped and reports the service's rate limit.
// The blocking operations run on a worker thread and throw OnlineImportError.
class OnlineGameImporter {
  public:
    // Spacing between the starts of two requests.
    static constexpr std::chrono::milliseconds minInterval{400};
    // 50 MiB: answers are held whole in memory.
    static constexpr qint64 maxBodyBytes = 52'428'800;

    struct Services {
        NetworkThread* network = nullptr;
        Clock* clock = nullptr;
        // Where 429s are published; on the UI thread.
        QPointer<OnlineRateLimitStatus> rateLimits;
        // Where the hosts' addresses are read.
        Settings* settings = nullptr;
        QString userAgent = corvaneUserAgent();
        std::chrono::milliseconds requestTimeout{30000};
        // However bytes trickle in, a download ends past this long, its
        // retries and waits included; a wait that would end past it ends the
        // download at once.
        std::chrono::milliseconds totalTimeout{300000};
    };

    // With the process-wide network thread, clock, rate-limit status and settings.
    OnlineGameImporter();
    explicit OnlineGameImporter(Services services);
    ~OnlineGameImporter();
    OnlineGameImporter(const OnlineGameImporter&) = delete;
    OnlineGameImporter& operator=(const OnlineGameImporter&) = delete;

    // The application object installs its own; nullptr goes back to the one made on first use.
    static OnlineGameImporter& shared();
    static void installShared(OnlineGameImporter* instance);

    // Whether the machine is online; asked once before each download. Without
    // one installed, it is. The token stops a check that waits for the UI thread.
    static Hook<bool(std::stop_token)>& onlineCheck();

    const QString& userAgent() const { return services_.userAgent; }

    // The account's games of `month`, newest first.
    std::vector<OnlineGame> fetchGames(OnlinePlatform platform, const QString& username, YearMonth month,
                                       std::stop_token token = {});
    // The body of a 200 answer to a GET of `url`, after up to `maxRetries`
    // repeats of a retryable failure. `platform` is the service whose rate
    // limit the answers report.
    QByteArray fetchData(const QUrl& url, OnlinePlatform platform, const QString& accept, int maxRetries,
                         std::stop_token token = {});
    // Reserves the next request slot, then waits for it; a stopped token ends the wait.
    void waitForRequestSlot(std::stop_token token = {});

    // The downloads of one month of each service.
    std::vector<OnlineGame> fetchChessComMonth(const QString& username, qint64 year, qint64 month,
                                               std::stop_token token);
    std::vector<OnlineGame> fetchLichessMonth(const QString& username, qint64 year, qint64 month,
                                              std::stop_token token);

    // White, Black and Date of a Chess.com game, as its page's callback gives them.
    struct ChessComCallbackHeaders {
        QString white;
        QString black;
        QString date;
        bool operator==(const ChessComCallbackHeaders&) const = default;
    };
    // `kind` is "live" or "daily", `id` the game's number. Never throws: none on any failure.
    std::optional<ChessComCallbackHeaders> fetchChessComHeaders(const QString& kind, const QString& id,
                                                                std::stop_token token = {});
    // The PGN text of the Chess.com game whose page address is `link`: its
    // players' archive of its month is searched. Never throws.
    std::optional<QString> chessComPGN(const QString& link, std::stop_token token = {});

    // The address of `path` on a service's host, from the settings.
    QUrl hostURL(OnlineHost host, const QString& path) const;
    // The same with a path already percent-encoded, and a query kept as written.
    QUrl encodedHostURL(OnlineHost host, const QString& encodedPath, const QString& query = {}) const;

    // fetchGames on the importer's own thread; `done` runs on the UI thread.
    struct GamesResult {
        std::vector<OnlineGame> games;
        std::optional<OnlineImportError> error;
    };
    void fetchGames(OnlinePlatform platform, const QString& username, YearMonth month,
                    std::function<void(GamesResult)> done);

    // Stops the downloads under way (their transfers are aborted) and joins. Idempotent.
    void shutdown();

  private:
    void sleepFor(std::chrono::duration<double> delay, std::stop_token token);
    void publish(std::function<void(OnlineRateLimitStatus&)> change);

    Services services_;
    std::mutex slotMutex_;
    // The earliest start of the next request; only moves forward.
    Clock::Instant nextRequestSlot_ = Clock::Instant::min();
    SerialExecutor executor_{"online-importer"};
};

// Back-off of attempt `attempt` (from 0): 2, 4, 8, 16 s, then 30 s at most.
std::chrono::seconds backoffDelay(int attempt);

} // namespace corvane
