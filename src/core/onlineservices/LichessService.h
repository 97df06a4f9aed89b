#pragma once

#include "concurrency/Hook.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlinePositionGames.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"
#include "core/util/Clock.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>

namespace corvane {

class LichessCache;
class Settings;

// The one client of the three Lichess hosts (site, explorer, tablebase). Its
// requests are paced (one a second, tablebase ones ten a second), all held
// back after a 429 for the answer's Retry-After, the tablebase ones cut off
// for a while after repeated failures, and their answers capped at 10 MiB.
// Operations block their calling worker thread; none throws. Thread-safe:
// several requests may be in flight at once, only their starts are spaced.
class LichessService {
  public:
    static constexpr std::chrono::milliseconds minInterval{1000};
    static constexpr std::chrono::milliseconds tablebaseMinInterval{100};
    static constexpr int tablebaseCircuitThreshold = 3;
    static constexpr std::chrono::seconds tablebaseCircuitCooldown{20};
    // The block after a 429 that says nothing usable of its length.
    static constexpr double defaultRateLimitSeconds = 60;
    // 10 MiB.
    static constexpr qint64 maxBodyBytes = 10'485'760;

    // The study export may be large and slow; everything else is small.
    enum class Session { api, study };
    struct SessionTimeouts {
        // Without a byte moving for this long, the transfer is given up.
        std::chrono::milliseconds transfer;
        std::chrono::milliseconds total;
    };
    static SessionTimeouts timeouts(Session session);

    // The outcome of a study export.
    struct StudyFetch {
        enum class Kind { pgn, failed, notFound, unauthorized, rateLimited };
        Kind kind = Kind::failed;
        // The PGN, or the French message of a failure.
        QString text;
        // Refused although a token went with it, the caller's or the stored one.
        bool tokenRefused = false;

        static StudyFetch pgn(QString text) { return {Kind::pgn, std::move(text)}; }
        static StudyFetch failed(QString message) { return {Kind::failed, std::move(message)}; }
        static StudyFetch notFound() { return {Kind::notFound, {}}; }
        static StudyFetch unauthorized(bool tokenSent) { return {Kind::unauthorized, {}, tokenSent}; }
        static StudyFetch rateLimited() { return {Kind::rateLimited, {}}; }

        friend bool operator==(const StudyFetch&, const StudyFetch&) = default;
    };

    struct Services {
        NetworkThread* network = nullptr;
        Clock* clock = nullptr;
        // Where the hosts' addresses are read.
        Settings* settings = nullptr;
        LichessCache* cache = nullptr;
    };

    // With the process-wide network thread, clock, settings and cache.
    LichessService();
    explicit LichessService(Services services);
    LichessService(const LichessService&) = delete;
    LichessService& operator=(const LichessService&) = delete;

    // The application object installs its own; nullptr goes back to the one made on first use.
    static LichessService& shared();
    static void installShared(LichessService* instance);
    // The instance the application installed, or null (before it, or at quit).
    static LichessService* installedShared();

    // The user's Lichess token; none without one. Read once per request, when needed.
    static Hook<std::optional<QString>()>& accessTokenProvider();
    // Whether the machine is online; online without one installed. The token
    // stops a check that waits for the UI thread.
    static Hook<bool(std::stop_token)>& onlineCheck();
    static std::optional<QString> accessToken();
    static bool isOnline(std::stop_token token = {});

    // Reserves the next slot at once, then waits for it. A stopped token ends
    // the wait early; the slot stays spent.
    void waitForRequestSlot(std::stop_token token = {});
    void waitForTablebaseSlot(std::stop_token token = {});

    // A 429 blocks every paced request for its Retry-After (1 to 300 s, else
    // 60 s), replacing any earlier block, even a longer one.
    void noteRateLimit(const HttpResponse& response);
    // Opens the circuit at the threshold; the count is not reset by opening.
    void noteTablebaseFailure();
    void resetTablebaseFailures();
    bool isTablebaseCircuitOpen() const;

    Clock::Instant blockedUntil() const;
    Clock::Instant tablebaseCircuitUntil() const;
    int tablebaseFailures() const;

    // False past 10 MiB, announced or received.
    static bool acceptsBodySize(const HttpResponse& response);
    // The French text of a transport failure.
    static QString errorMessage(NetworkFailure failure);

    // The address of `path` on one of the hosts, from the settings; `query`
    // is taken as already encoded.
    QUrl hostURL(OnlineHost host, const QString& path, const QString& query = {}) const;

    struct Request {
        QUrl url;
        // Sent as "Accept" when not empty.
        QByteArray accept;
        // Sent as "Authorization: Bearer …" when not empty; never logged.
        QString token;
        Session session = Session::api;
    };
    // Sends the request (its slot already taken) with its session's limits and
    // the cap, and notes a 429. Transport failures come back in the answer.
    HttpResponse send(const Request& request, std::stop_token token = {});
    // A tablebase GET: nothing, without a slot or a byte sent, while the
    // circuit is open; otherwise after its slot, counting a failure for a
    // transport error, a 5xx or a 429, and resetting the count for any other
    // answer.
    std::optional<HttpResponse> sendTablebase(const QUrl& url, std::stop_token token = {});

    // A FEN as a query value: alphanumerics, "-._~" and "/" stay, everything
    // else is percent-encoded (a space as "%20"), so no FEN adds a parameter.
    static QString encodedFEN(const QString& fen);
    // Positions that differ only in the full-move number share one entry.
    static QString tablebaseCacheKey(const QString& fen);

    // The endgame verdict of the position: from the cache, else asked of the
    // tablebase host when online and the circuit is closed. Nothing on any failure.
    std::optional<TablebaseResult> tablebase(const QString& fen, std::stop_token token = {});

    // The status and winner of a finished game, from its JSON export.
    struct Export {
        std::optional<QString> status;
        std::optional<QString> winner;
        friend bool operator==(const Export&, const Export&) = default;
    };

    // A game or study id: 8 ASCII letters or digits. Anything else is never sent.
    static bool isGameOrStudyID(const QString& id);

    // The game's PGN, with or without clocks.
    std::optional<QString> gamePGN(const QString& id, bool clocks, std::stop_token token = {});
    std::optional<Export> gameResult(const QString& id, std::stop_token token = {});
    // With `token` when given and not empty, else the provider's.
    StudyFetch studyPGN(const QString& id, const std::optional<QString>& token = std::nullopt,
                        std::stop_token stop = {});

    // The explorer's statistics of the position in one database: cached, else
    // asked with the user's token.
    ExplorerResult explorer(const QString& fen, LichessExplorerDB db, std::stop_token token = {});
    std::optional<QUrl> explorerURL(const QString& fen, LichessExplorerDB db) const;
    // Games counted once, moves by their number of games, ties in answer order.
    static std::optional<ExplorerPositionStats> positionStats(const OpeningExplorerResponse& answer);
    // How the masters played `uci` in the position: its counts, rank and share.
    std::optional<OpeningStats> mastersMoveStats(const QString& fen, const QString& uci,
                                                 std::stop_token token = {});
    // For an id of 4 to 64 ASCII letters, digits, "-" or "_".
    std::optional<QUrl> mastersPGNURL(const QString& id) const;

    // The games that reached the position, masters first, then Lichess; the
    // databases are asked one after the other, a stopped token checked before each.
    OnlinePositionGames positionGames(const QString& fen, std::stop_token token = {});
    // The PGN of a listed game; a masters game needs the user's token.
    std::optional<QString> sourcePGN(const OnlineGamePGNSource& source, std::stop_token token = {});

    LichessCache& cache() const;
    Clock& clock() const { return *services_.clock; }

  private:
    // Sends a paced GET of `url`, the slot taken; the 200 body within the cap, else nothing.
    std::optional<QByteArray> fetchBody(const QUrl& url, const QByteArray& accept, const QString& token,
                                        std::stop_token stop);
    void waitForSlot(Clock::Instant& next, std::chrono::milliseconds interval, std::stop_token token);

    Services services_;
    mutable std::mutex mutex_;
    Clock::Instant nextRequestSlot_ = Clock::Instant::min();
    Clock::Instant nextTablebaseSlot_ = Clock::Instant::min();
    Clock::Instant blockedUntil_ = Clock::Instant::min();
    Clock::Instant tablebaseCircuitUntil_ = Clock::Instant::min();
    int tablebaseFailures_ = 0;
};

} // namespace corvane
