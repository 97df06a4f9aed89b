#pragma once

#include "concurrency/SerialExecutor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class NetworkThread;
class OnlineAccountsStore;
class Settings;

// Links the user's Lichess account: OAuth 2 with PKCE against the Lichess
// site, the callback on Corvane's own URL schemes, the token exchange and its
// revocation. The flow in progress lives in memory only, on the UI thread; the
// requests run on a thread of their own and answer on the UI thread.
class LichessOAuth : public QObject {
    Q_OBJECT
  public:
    struct Services {
        NetworkThread& network;
        // Where the Lichess site is configured.
        const Settings& settings;
        // Where the token goes; none keeps it nowhere.
        QPointer<OnlineAccountsStore> accounts{};
        // However bytes trickle in, the code's exchange ends past this long.
        std::chrono::milliseconds exchangeLimit{60000};
    };

    class OAuthError {
      public:
        enum class Kind {
            userCancelled,
            lichessError,
            network,
            missingVerifier,
            stateMismatch,
            malformedCallback,
            tokenDecoding,
        };
        OAuthError(Kind kind, QString message = {}) : kind(kind), message(std::move(message)) {}
        // The French text shown to the user.
        QString errorDescription() const;
        friend bool operator==(const OAuthError&, const OAuthError&) = default;

        Kind kind;
        QString message;
    };

    // The access token, or why there is none.
    struct Result {
        QString token;
        std::optional<OAuthError> error;

        bool ok() const { return !error; }
        QString tokenOrError() const { return error ? error->errorDescription() : token; }
    };
    using Done = std::function<void(Result)>;

    static inline const QString clientID = QStringLiteral("app.corvane.oauth");
    static inline const QString redirectURI = QStringLiteral("com.dova.corvane://oauth/callback");
    static inline const QStringList scopes{QStringLiteral("study:read")};
    static inline const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

    explicit LichessOAuth(Services services, QObject* parent = nullptr);
    // Stops the requests in flight and joins their thread; their answers are dropped.
    ~LichessOAuth() override;

    // The configured Lichess site; both the page and the token endpoint live there.
    QUrl authHost() const;
    QUrl tokenHost() const { return authHost(); }

    // The authorisation page of a new flow, which replaces any pending one.
    QUrl authorizationURL();
    // Checks the URL Corvane was opened with and exchanges its code; `done`
    // runs later on the UI thread, the token already stored on success.
    void handleCallback(const QUrl& url, Done done);
    // Trades the code for a token and stores it; `done` as above.
    void exchangeCode(const QString& code, const QString& verifier, Done done);
    // Asks Lichess to forget the stored token, then clears it whatever the
    // answer; `done` runs on the UI thread once it is cleared.
    void revoke(std::function<void()> done = {});

    bool hasPendingFlow() const { return pendingState_.has_value(); }

    // Characters of `alphabet`, from the system's secure generator only.
    static QString randomURLSafeString(qsizetype length);
    // S256: SHA-256 of the verifier, base64url without padding.
    static QString codeChallenge(const QString& verifier);
    // "name=value&…", names as given, values keeping only letters, digits and "-._~".
    static QByteArray formURLEncoded(const std::vector<std::pair<QString, QString>>& pairs);

  private:
    // Later on the UI thread, unless this is gone by then.
    void answer(Done done, Result result);

    Services services_;
    std::optional<QString> pendingVerifier_;
    std::optional<QString> pendingState_;
    SerialExecutor requests_{"lichess-oauth"};
};

} // namespace corvane
