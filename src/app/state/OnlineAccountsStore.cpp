/*
 * Keeps the list of linked accounts in step with the settings, and the Lichess token in step with
 * the keychain. Each edit of the accounts copies the list, changes the copy, passes it to
 * setAccounts, which signals a real change, and then calls save; ephemeral accounts stay in memory
 * only. Stored accounts that do not decode are held back at load and copied to another key before
 * the first write. The token takes a separate path: it is usable at once, while keychain answers
 * arrive through callbacks that a generation counter can mark as stale. A mutex-guarded cell
 * shared by the whole process lets other threads read the token without touching the store.
 */
#include "app/state/OnlineAccountsStore.h"

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsJSON.h"
#include "core/util/Clock.h"
#include "core/util/RandomUuid.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <mutex>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(accountsLog, "corvane.accounts")

using Outcome = Keychain::Outcome;

// The token as the latest store knows it, for the online clients' threads.
struct TokenCell {
    // Held for each read or write of the token, which is set from the store and read from other
    // threads.
    std::mutex mutex;
    QString token;
};

// A function-local static is initialised once even when several threads arrive together. It
// belongs to no store, so it outlives each of them and holds the token published last.
TokenCell& tokenCell() {
    static TokenCell cell;
    return cell;
}

void publishToken(const QString& token) {
    TokenCell& cell = tokenCell();
    std::lock_guard lock(cell.mutex);
    cell.token = token;
}

// Without a keychain, every call is refused at once.
void readSecret(Keychain* keychain, const KeychainItem& item, std::function<void(Outcome, QString)> done) {
    // Without a keychain the callback runs before this function returns, so callers must have
    // their own state ready before they call. The two helpers below behave the same way.
    if (keychain)
        keychain->read(item, std::move(done));
    else
        done(Outcome::refused, {});
}

void writeSecret(Keychain* keychain, const KeychainItem& item, const QString& secret,
                 std::function<void(Outcome)> done) {
    if (keychain)
        keychain->write(item, secret, std::move(done));
    else
        done(Outcome::refused);
}

void removeSecret(Keychain* keychain, const KeychainItem& item, std::function<void(Outcome)> done) {
    if (keychain)
        keychain->remove(item, std::move(done));
    else
        done(Outcome::refused);
}

// The first form of the accounts: one name per service, {"lichess": "alice"}.
// Every value must be a text.
std::optional<QList<std::pair<QString, QString>>> legacyEntries(const QJsonDocument& document) {
    if (!document.isObject())
        return std::nullopt;
    QList<std::pair<QString, QString>> entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a text rejects the whole object, not just its own entry. An empty
        // object is accepted and gives an empty list.
        if (!it.value().isString())
            return std::nullopt;
        entries.append({it.key(), it.value().toString()});
    }
    return entries;
}

} // namespace

// With default services there is no keychain, so the store can only find a token under the legacy
// settings key.
OnlineAccountsStore::OnlineAccountsStore(Settings& settings, QObject* parent)
    : OnlineAccountsStore(settings, Services{}, parent) {}

OnlineAccountsStore::OnlineAccountsStore(Settings& settings, Services services, QObject* parent)
    : QObject(parent), settings_(settings), services_(services) {
    // The clock must be in place before load, which reads the time for the accounts it decodes or
    // migrates.
    if (!services_.clock)
        services_.clock = &Clock::system();
    load();
}

OnlineAccountsStore::~OnlineAccountsStore() = default;

QDateTime OnlineAccountsStore::now() const {
    return services_.clock->wallNow();
}

// Accounts are looked for under the current key first, then under the legacy one. The first list
// that decodes under the current key ends the search, even if it is empty, so accounts the user
// has removed do not come back from the legacy key.
void OnlineAccountsStore::load() {
    loadToken();
    Settings& settings = settings_;
    const QDateTime decodedAt = now();
    if (auto stored = decodedJSON(settings, storageKey, [&](const QJsonDocument& document) {
            return decodeOnlineAccounts(document, decodedAt);
        })) {
        setAccounts(std::move(*stored));
        return;
    }
    if (settings.contains(storageKey)) {
        // One bad element spoils the whole list: keep its bytes for the copy
        // set aside before anything is written over them.
        damagedAccounts_ = settings.value(storageKey).toByteArray();
        qCWarning(accountsLog) << storageKey << "does not decode; the first write sets it aside";
    }
    const auto legacy = decodedJSON(settings, storageKeyLegacy, legacyEntries);
    if (!legacy)
        return;
    QList<OnlineAccount> migrated;
    // Entries are converted one by one: {"lichess": " alice "} gives the name "alice", while an
    // unknown platform or a blank name is skipped without losing the others.
    for (const auto& [platformText, username] : *legacy) {
        const auto platform = onlinePlatformFromRawValue(platformText);
        const QString name = username.trimmed();
        if (!platform || name.isEmpty())
            continue;
        migrated.append({.id = randomUuid(), .platform = *platform, .username = name, .addedAt = decodedAt});
    }
    // With nothing to migrate nothing is written, and any damaged bytes stay under their own key
    // until a later save.
    if (migrated.isEmpty())
        return;
    // Saved at once because the ids were just generated: without the write, the next launch would
    // migrate again and give the same accounts other ids.
    setAccounts(std::move(migrated));
    // The legacy key stays: an older Corvane still reads it.
    save();
}

// The keychain is asked first, and the copy in the settings serves only when it gives no usable
// token. Both cases go through setLichessToken, which does not raise the generation: only a choice
// made by the user does.
void OnlineAccountsStore::loadToken() {
    // A rebuilt store starts from what its keychain says, not from the last one's token.
    publishToken({});
    // Remembered so that a late answer can be recognised. If it is 0 here and the user saves a
    // token before the keychain answers, the counter is 1 by then and the answer is dropped.
    const quint64 generation = tokenGeneration_;
    readSecret(
        services_.keychain, tokenItem,
        [self = QPointer<OnlineAccountsStore>(this), generation](Outcome outcome, const QString& secret) {
            // A token saved meanwhile is newer than this answer.
            if (!self || self->tokenGeneration_ != generation)
                return;
            Settings& settings = self->settings_;
            const QString token = secret.trimmed();
            // A blank secret counts as no token, so it leads to the legacy copy just as a refusal
            // does.
            if (outcome == Outcome::done && !token.isEmpty()) {
                self->setLichessToken(token);
                // The keychain holds the token in use; a copy in the clear goes.
                settings.remove(legacyTokenKey);
                return;
            }
            const QString legacy = settings.string(legacyTokenKey).trimmed();
            if (legacy.isEmpty())
                return;
            // The legacy token is in use before the keychain has accepted it. Its copy in the
            // settings goes only once the write is confirmed; removed earlier, the token would be
            // lost after a refusal.
            self->setLichessToken(legacy);
            writeSecret(self->services_.keychain, tokenItem, legacy, [self](Outcome written) {
                if (!self)
                    return;
                if (written == Outcome::done)
                    self->settings_.remove(legacyTokenKey);
                else
                    qCWarning(accountsLog) << "the keychain refused the Lichess token; it stays in"
                                           << legacyTokenKey << "until the next launch";
            });
        });
}

// The damaged bytes must be set aside first, because the write at the end replaces them. Ephemeral
// accounts are filtered out here, so the other methods can save without checking for them.
void OnlineAccountsStore::save() {
    setAsideDamagedAccounts();
    QList<OnlineAccount> kept;
    for (const OnlineAccount& account : accounts_) {
        if (!account.isEphemeral)
            kept.append(account);
    }
    settings_.setValue(storageKey, encodeOnlineAccounts(kept));
}

void OnlineAccountsStore::setAsideDamagedAccounts() {
    if (!damagedAccounts_)
        return;
    // The exchange empties the member, so the bytes of one load are copied once and later saves
    // return at the top.
    const QByteArray bytes = *std::exchange(damagedAccounts_, std::nullopt);
    Settings& settings = settings_;
    // At second 1000 the key ends in ".corrupt-1000". If that one is taken, "-2" is added, then
    // "-3", so an earlier copy is not overwritten.
    const QString base = storageKey + QStringLiteral(".corrupt-") + QString::number(now().toSecsSinceEpoch());
    QString key = base;
    for (int n = 2; settings.contains(key); ++n)
        key = base + QLatin1Char('-') + QString::number(n);
    settings.setValue(key, bytes);
    qCWarning(accountsLog) << storageKey << "did not decode; its bytes are kept under" << key;
    // The journal receives the size of the data, not its content.
    if (services_.journal) {
        DiagnosticJournal::Metrics metrics;
        metrics.total = bytes.size();
        services_.journal->record(DiagnosticJournal::Kind::damagedDataSetAside, std::nullopt, metrics);
    }
}

// The one place where the list is replaced. Listeners are called before the caller's save, so
// during the signal accounts() is already new while the settings still hold the old list. An equal
// list sends no signal.
void OnlineAccountsStore::setAccounts(QList<OnlineAccount> accounts) {
    if (accounts == accounts_)
        return;
    accounts_ = std::move(accounts);
    emit accountsChanged();
}

qsizetype OnlineAccountsStore::indexOf(const QUuid& id) const {
    for (qsizetype i = 0; i < accounts_.size(); ++i) {
        if (accounts_[i].id == id)
            return i;
    }
    return -1;
}

// Looks for the name on the same platform before adding it. With "alice" stored, adding " Alice "
// returns the existing account with its stored spelling; the same name on the other platform is a
// separate account.
OnlineAccount OnlineAccountsStore::addAccount(OnlinePlatform platform, const QString& username) {
    const QString name = username.trimmed();
    const QString lowered = name.toLower();
    for (qsizetype i = 0; i < accounts_.size(); ++i) {
        const OnlineAccount& found = accounts_[i];
        if (found.platform != platform || found.username.toLower() != lowered)
            continue;
        if (found.isEphemeral) {
            // Asked to keep a name held for this launch only: it is kept from now on.
            QList<OnlineAccount> changed = accounts_;
            // Clearing the flag is what lets save keep the account, and it is made active in the
            // same change, so listeners are told once.
            changed[i].isEphemeral = false;
            changed[i].isActive = true;
            setAccounts(std::move(changed));
            save();
        } else if (!found.isActive) {
            setActive(found.id, true);
        }
        // Read again from the list, because setAccounts may have replaced the one that the
        // reference above pointed into.
        return accounts_[i];
    }
    const OnlineAccount added{.id = randomUuid(), .platform = platform, .username = name, .addedAt = now()};
    QList<OnlineAccount> changed = accounts_;
    // Appended last, so firstActiveUsername still prefers the accounts that were there before.
    changed.append(added);
    setAccounts(std::move(changed));
    save();
    return added;
}

// There is no save here, and later saves filter the account out. A following addAccount with the
// same name turns this entry into a kept one, unless an earlier entry already matches.
OnlineAccount OnlineAccountsStore::addEphemeralAccount(OnlinePlatform platform, const QString& username) {
    const OnlineAccount added{.id = randomUuid(),
                              .platform = platform,
                              .username = username.trimmed(),
                              .addedAt = now(),
                              .isEphemeral = true};
    QList<OnlineAccount> changed = accounts_;
    changed.append(added);
    setAccounts(std::move(changed));
    return added;
}

void OnlineAccountsStore::renameAccount(const QUuid& id, const QString& username) {
    const QString name = username.trimmed();
    const qsizetype index = indexOf(id);
    if (name.isEmpty() || index < 0)
        return;
    QList<OnlineAccount> changed = accounts_;
    changed[index].username = name;
    setAccounts(std::move(changed));
    save();
}

// An unknown id leaves the list equal, so no signal is sent although the save still runs.
void OnlineAccountsStore::removeAccount(const QUuid& id) {
    QList<OnlineAccount> changed = accounts_;
    changed.removeIf([&](const OnlineAccount& account) { return account.id == id; });
    setAccounts(std::move(changed));
    save();
}

void OnlineAccountsStore::setActive(const QUuid& id, bool active) {
    const qsizetype index = indexOf(id);
    // An unknown id or an unchanged value stops here, without a signal or a write to the settings.
    if (index < 0 || accounts_[index].isActive == active)
        return;
    QList<OnlineAccount> changed = accounts_;
    changed[index].isActive = active;
    setAccounts(std::move(changed));
    save();
}

// This flag decides whether the name appears in normalizedUsernames, and so which side of the
// board AppState::addSession shows the user for games opened afterwards.
void OnlineAccountsStore::setMine(const QUuid& id, bool mine) {
    const qsizetype index = indexOf(id);
    if (index < 0 || accounts_[index].isMine == mine)
        return;
    QList<OnlineAccount> changed = accounts_;
    changed[index].isMine = mine;
    setAccounts(std::move(changed));
    save();
}

// If A is primary on Lichess and B is chosen there, one pass clears A and sets B, while a primary
// account on Chess.com keeps its flag. Both changes reach listeners as a single signal.
void OnlineAccountsStore::setPrimary(const QUuid& id) {
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const OnlinePlatform platform = accounts_[index].platform;
    QList<OnlineAccount> changed = accounts_;
    bool anyChanged = false;
    for (OnlineAccount& account : changed) {
        const bool primary = account.id == id;
        if (account.platform == platform && account.isPrimary != primary) {
            account.isPrimary = primary;
            anyChanged = true;
        }
    }
    // The account was already the only primary one of its platform, so there is nothing to signal
    // or save.
    if (!anyChanged)
        return;
    setAccounts(std::move(changed));
    save();
}

// Inactive accounts are included: being the user's own and being active are separate flags.
QList<OnlineAccount> OnlineAccountsStore::myAccounts() const {
    QList<OnlineAccount> mine;
    for (const OnlineAccount& account : accounts_) {
        if (account.isMine)
            mine.append(account);
    }
    return mine;
}

QList<OnlineAccount> OnlineAccountsStore::activeAccounts() const {
    QList<OnlineAccount> active;
    for (const OnlineAccount& account : accounts_) {
        if (account.isActive)
            active.append(account);
    }
    return active;
}

// The platform is dropped: "Alice" on Lichess and "alice" on Chess.com give the single entry
// "alice". Callers must lower-case a name before looking it up here.
QSet<QString> OnlineAccountsStore::normalizedUsernames() const {
    QSet<QString> names;
    for (const OnlineAccount& account : accounts_) {
        const QString name = account.username.trimmed().toLower();
        if (account.isMine && !name.isEmpty())
            names.insert(name);
    }
    return names;
}

// Unlike normalizedUsernames, this keeps duplicates, blank names and the stored order.
QStringList OnlineAccountsStore::myUsernames() const {
    QStringList names;
    for (const OnlineAccount& account : accounts_) {
        if (account.isMine)
            names.append(account.username);
    }
    return names;
}

std::optional<QString> OnlineAccountsStore::firstActiveUsername(OnlinePlatform platform) const {
    for (const OnlineAccount& account : accounts_) {
        // Trimming serves only to test for a blank name; the name is returned as stored.
        if (account.platform == platform && account.isActive && !account.username.trimmed().isEmpty())
            return account.username;
    }
    return std::nullopt;
}

QStringList OnlineAccountsStore::activeUsernames(OnlinePlatform platform, bool mineOnly) const {
    QStringList names;
    for (const OnlineAccount& account : accounts_) {
        // With mineOnly an account must be both active and the user's own; without it, being
        // active is enough.
        if (account.platform == platform && account.isActive && (!mineOnly || account.isMine))
            names.append(account.username);
    }
    return names;
}

// Published before the comparison, because the shared cell can differ from this store's own token,
// for instance after another store has published. The signal is sent only when this store's token
// changes.
void OnlineAccountsStore::setLichessToken(const QString& token) {
    publishToken(token);
    if (token == lichessToken_)
        return;
    lichessToken_ = token;
    emit lichessTokenChanged();
}

// Sends no signal of its own; on a refusal, saveLichessToken announces the message separately.
void OnlineAccountsStore::setTokenWarning(const QString& warning) {
    lichessTokenWarning_ = warning;
}

// The new token is in use at once, before the keychain has answered. A refusal does not take it
// back: it only sets the warning and tells listeners.
void OnlineAccountsStore::saveLichessToken(const QString& text) {
    const QString token = text.trimmed();
    // Raised before anything else, so that answers still due for an older token, from loadToken or
    // an earlier save, no longer match.
    const quint64 generation = ++tokenGeneration_;
    setLichessToken(token);
    // The user's new choice replaces any token left in the clear by an older Corvane.
    settings_.remove(legacyTokenKey);
    // Removing the token clears the warning at once and does not wait for the keychain, whose
    // answer is ignored.
    if (token.isEmpty()) {
        setTokenWarning({});
        removeSecret(services_.keychain, tokenItem, [](Outcome) {});
        return;
    }
    writeSecret(services_.keychain, tokenItem, token,
                [self = QPointer<OnlineAccountsStore>(this), generation](Outcome outcome) {
                    // If two saves overlap, the answer to the first is dropped here, so only the
                    // latest token decides the warning.
                    if (!self || self->tokenGeneration_ != generation)
                        return;
                    if (outcome == Outcome::done) {
                        self->setTokenWarning({});
                        return;
                    }
                    qCWarning(accountsLog)
                        << "the keychain refused the Lichess token; kept for this launch only";
                    // Set before the signal, so a listener that reads lichessTokenWarning finds
                    // the message already there.
                    self->setTokenWarning(tokenNotKeptMessage);
                    emit self->lichessTokenNotKept(tokenNotKeptMessage);
                });
}

// Returns a copy made under the lock, so the caller can use it freely while the store publishes
// another token. An empty cell, as before the keychain has answered, gives no token.
std::optional<QString> OnlineAccountsStore::loadLichessToken() {
    TokenCell& cell = tokenCell();
    std::lock_guard lock(cell.mutex);
    if (cell.token.isEmpty())
        return std::nullopt;
    return cell.token;
}

} // namespace corvane
