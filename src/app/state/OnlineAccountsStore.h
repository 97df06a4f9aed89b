#pragma once

#include "core/online/OnlineAccount.h"
#include "core/settings/Keychain.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class Clock;
class DiagnosticJournal;
class Settings;

// The user's linked Lichess and Chess.com accounts, the one list of them that
// the hub, the games browser, the ratings and the board's side read; and the
// Lichess token, kept in the desktop's keychain only. UI thread, except
// `loadLichessToken`.
class OnlineAccountsStore : public QObject {
    Q_OBJECT
  public:
    struct Services {
        // None: every keychain call is refused.
        Keychain* keychain = nullptr;
        // Told when damaged stored accounts are set aside.
        DiagnosticJournal* journal = nullptr;
        // The system clock when none.
        const Clock* clock = nullptr;
    };

    static inline const QString storageKey = QStringLiteral("tessalt.online.accountsV2");
    static inline const QString storageKeyLegacy = QStringLiteral("tessalt.online.accounts");
    // Read, moved to the keychain and removed; never written.
    static inline const QString legacyTokenKey = QStringLiteral("tessalt.lichess.token");
    static inline const KeychainItem tokenItem{QStringLiteral("com.dova.Corvane.lichess"),
                                               QStringLiteral("oauth-token")};
    // Told when the keychain refuses the token.
    static inline const QString tokenNotKeptMessage =
        QStringLiteral("Le trousseau du système est indisponible : le token Lichess ne sera pas "
                       "conservé après la fermeture de Corvane.");

    // Loads the accounts from `settings` at once and asks the keychain for the token.
    explicit OnlineAccountsStore(Settings& settings, QObject* parent = nullptr);
    OnlineAccountsStore(Settings& settings, Services services, QObject* parent = nullptr);
    ~OnlineAccountsStore() override;

    // In stored order, ephemeral ones included.
    const QList<OnlineAccount>& accounts() const { return accounts_; }

    // The name is trimmed. An account of the platform with the same name in
    // any case is reactivated and returned as it is; otherwise a new one is
    // appended and saved. Callers refuse an empty name.
    OnlineAccount addAccount(OnlinePlatform platform, const QString& username);
    // For this launch only: never saved, no duplicate check.
    OnlineAccount addEphemeralAccount(OnlinePlatform platform, const QString& username);
    // A blank name or an unknown id changes nothing.
    void renameAccount(const QUuid& id, const QString& username);
    // Saves even when no account has the id.
    void removeAccount(const QUuid& id);
    void setActive(const QUuid& id, bool active);
    void setMine(const QUuid& id, bool mine);
    // Makes the account the only primary one of its platform.
    void setPrimary(const QUuid& id);

    QList<OnlineAccount> myAccounts() const;
    QList<OnlineAccount> activeAccounts() const;
    // The names of `myAccounts`, trimmed and lower-cased, blank ones left out:
    // how the user's side of a game is recognised.
    QSet<QString> normalizedUsernames() const;
    // The names of `myAccounts`, as stored.
    QStringList myUsernames() const;
    // The first active account of the platform with a name that is not blank.
    std::optional<QString> firstActiveUsername(OnlinePlatform platform) const;
    QStringList activeUsernames(OnlinePlatform platform, bool mineOnly) const;

    // Empty when there is none (or the keychain has not answered yet).
    const QString& lichessToken() const { return lichessToken_; }
    // Trims the token and keeps it in the keychain; blank removes it. When
    // the keychain refuses, the token is kept for this launch only and
    // `lichessTokenNotKept` tells why; it is never written in the clear.
    void saveLichessToken(const QString& text);
    // While the current token lives only in memory: `tokenNotKeptMessage`.
    const QString& lichessTokenWarning() const { return lichessTokenWarning_; }
    // The token of the latest store, from any thread (the online clients).
    static std::optional<QString> loadLichessToken();

  signals:
    void accountsChanged();
    void lichessTokenChanged();
    // The keychain refused the token; the French message for the user.
    void lichessTokenNotKept(const QString& message);

  private:
    void load();
    void loadToken();
    void save();
    void setAccounts(QList<OnlineAccount> accounts);
    void setLichessToken(const QString& token);
    void setTokenWarning(const QString& warning);
    void setAsideDamagedAccounts();
    // Index of the first account with the id, or -1.
    qsizetype indexOf(const QUuid& id) const;
    QDateTime now() const;

    Settings& settings_;
    Services services_;
    QList<OnlineAccount> accounts_;
    QString lichessToken_;
    QString lichessTokenWarning_;
    // The stored accounts that did not decode, set aside before the first write over them.
    std::optional<QByteArray> damagedAccounts_;
    // Bumped by each change of the token; a keychain answer to an older one is stale.
    quint64 tokenGeneration_ = 0;
};

} // namespace corvane
