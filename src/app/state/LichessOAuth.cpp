/*
 * Runs the Lichess sign-in from the authorisation page to a stored token, and later its
 * revocation. authorizationURL keeps a fresh verifier and state, which handleCallback checks and
 * consumes before exchangeCode posts the code with that verifier. Requests run on the requests_
 * executor and each outcome is queued back to the UI thread, where the token is saved or cleared
 * before the caller's function runs. The pending values have no lock, so the flow must be driven
 * from the UI thread. Failures travel inside a Result instead of being thrown.
 */
#include "app/state/LichessOAuth.h"

#include "app/state/OnlineAccountsStore.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <map>

namespace corvane {

namespace {

using Kind = LichessOAuth::OAuthError::Kind;
using Result = LichessOAuth::Result;

Result failure(Kind kind, QString message = {}) {
    return Result{.token = {}, .error = LichessOAuth::OAuthError(kind, std::move(message))};
}

bool isCallbackScheme(const QString& scheme) {
    return scheme == u"com.dova.corvane" || scheme == u"corvane";
}

// Read from the raw query so that "name" (no value, dropped) differs from
// "name=" (an empty value, kept); the first of repeated names wins.
std::map<QString, QString> callbackItems(const QUrl& url) {
    std::map<QString, QString> items;
    if (!url.isValid() || !url.hasQuery())
        return items;
    // The split happens on the still encoded text, so an escaped separator stays inside its value:
    // state=a%26b gives one item whose value is a&b.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& part : query.split('&')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            continue;
        items.try_emplace(QUrl::fromPercentEncoding(part.left(equals)),
                          QUrl::fromPercentEncoding(part.mid(equals + 1)));
    }
    return items;
}

std::optional<QString> stringMember(const QJsonDocument& document, const QString& name) {
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(name);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Transport problems are ruled out first, since the body means nothing without a complete answer.
// A 200 then needs a non-empty access_token; other statuses report error_description, then error,
// then the bare status. A 400 with {"error":"invalid_grant"} gives lichessError with
// invalid_grant, while a 503 with an HTML page parses to a null document and gives HTTP 503.
Result tokenFromAnswer(const HttpResponse& response) {
    if (response.failure != NetworkFailure::none)
        return failure(Kind::network, response.errorText);
    if (response.status == 0)
        return failure(Kind::network, QStringLiteral("Réponse HTTP invalide"));
    if (response.tooLarge)
        return failure(Kind::network, QStringLiteral("Réponse trop volumineuse"));
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (response.status == 200) {
        const std::optional<QString> token = stringMember(document, QStringLiteral("access_token"));
        if (!token || token->isEmpty())
            return failure(Kind::tokenDecoding);
        return Result{.token = *token, .error = std::nullopt};
    }
    if (auto description = stringMember(document, QStringLiteral("error_description")))
        return failure(Kind::lichessError, *description);
    if (auto error = stringMember(document, QStringLiteral("error")))
        return failure(Kind::lichessError, *error);
    return failure(Kind::lichessError, QStringLiteral("HTTP ") + QString::number(response.status));
}

} // namespace

// The first three kinds include message in their text; the others have a fixed sentence and ignore
// it.
QString LichessOAuth::OAuthError::errorDescription() const {
    switch (kind) {
    case Kind::userCancelled:
        return QStringLiteral("Autorisation refusée sur Lichess : ") + message + QLatin1Char('.');
    case Kind::lichessError:
        return QStringLiteral("Erreur Lichess : ") + message;
    case Kind::network:
        return QStringLiteral("Erreur réseau : ") + message;
    case Kind::missingVerifier:
        return QStringLiteral("Aucune connexion OAuth en cours — relance « Connecter mon compte Lichess ».");
    case Kind::stateMismatch:
        return QStringLiteral("Réponse OAuth invalide (state mismatch). Relancez la connexion.");
    case Kind::malformedCallback:
        return QStringLiteral("Callback Lichess malformée.");
    case Kind::tokenDecoding:
        return QStringLiteral("Réponse de token inattendue.");
    }
    return {};
}

LichessOAuth::LichessOAuth(Services services, QObject* parent) : QObject(parent), services_(services) {}

// The worker is joined while the members are still alive. A fetch may be running until then, so
// the network thread must outlive this object.
LichessOAuth::~LichessOAuth() {
    requests_.shutdown();
}

QUrl LichessOAuth::authHost() const {
    QUrl base = baseURL(OnlineHost::lichessSite, services_.settings);
    return serviceURL(base, {});
}

QString LichessOAuth::randomURLSafeString(qsizetype length) {
    if (length <= 0)
        return {};
    // Only the system's secure source: a predictable verifier or state would
    // let another program finish the flow.
    std::vector<quint32> words(size_t((length + 3) / 4));
    // The byte count is rounded up to whole 32-bit words: a length of 10 draws (10 + 3) / 4 = 3
    // words, or 12 bytes, of which 10 are used.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
    QString text;
    text.reserve(length);
    // 256 is a multiple of 64, so each character of the alphabet comes from exactly four byte
    // values and none is favoured. Byte 200 gives 200 % 64 = 8, the letter I. An alphabet of
    // another length would need a different reduction.
    for (qsizetype i = 0; i < length; ++i)
        text.append(alphabet.at(bytes[i] % 64));
    return text;
}

QString LichessOAuth::codeChallenge(const QString& verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Names are appended unescaped, so they must already be plain form names. A value such as a b&c
// becomes a%20b%26c, which keeps it from splitting the body.
QByteArray LichessOAuth::formURLEncoded(const std::vector<std::pair<QString, QString>>& pairs) {
    QByteArray body;
    for (const auto& [name, value] : pairs) {
        if (!body.isEmpty())
            body += '&';
        // Percent-encoding keeps exactly the unreserved characters: letters, digits and "-._~".
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Calling this again overwrites both pending values, so a callback from an earlier page then fails
// with stateMismatch. Only the hash of the verifier goes into the URL; exchangeCode sends the
// verifier itself later.
QUrl LichessOAuth::authorizationURL() {
    const QString verifier = randomURLSafeString(64);
    const QString state = randomURLSafeString(32);
    pendingVerifier_ = verifier;
    pendingState_ = state;

    QUrl url = serviceURL(authHost(), QStringLiteral("/oauth"));
    QUrlQuery query;
    query.setQueryItems({
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("scope"), scopes.join(QLatin1Char(' '))},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("code_challenge"), codeChallenge(verifier)},
        {QStringLiteral("state"), state},
    });
    url.setQuery(query);
    return url;
}

// The state is compared before error or code is looked at, so a URL from outside the flow changes
// nothing and the real callback can still complete it. A URL with the right state but neither item
// is malformed and also leaves the flow pending.
void LichessOAuth::handleCallback(const QUrl& url, Done done) {
    if (!isCallbackScheme(url.scheme()) || url.host() != u"oauth")
        return answer(std::move(done), failure(Kind::malformedCallback));
    const std::map<QString, QString> items = callbackItems(url);
    const auto item = [&items](const char* name) -> std::optional<QString> {
        const auto it = items.find(QString::fromLatin1(name));
        return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const std::optional<QString> state = item("state");
    if (!state)
        return answer(std::move(done), failure(Kind::malformedCallback));
    // Any program can open our scheme: only the state of the flow we started counts.
    if (!pendingState_ || *state != *pendingState_)
        return answer(std::move(done), failure(Kind::stateMismatch));
    if (const std::optional<QString> error = item("error")) {
        pendingState_.reset();
        pendingVerifier_.reset();
        return answer(std::move(done),
                      failure(Kind::userCancelled, item("error_description").value_or(*error)));
    }
    if (const std::optional<QString> code = item("code")) {
        if (!pendingVerifier_)
            return answer(std::move(done), failure(Kind::missingVerifier));
        // Both pending values are cleared before the request starts, so one verifier serves one
        // exchange. Opening the same URL again finds no state and gets stateMismatch, and a failed
        // exchange needs a new authorizationURL.
        const QString verifier = *std::exchange(pendingVerifier_, std::nullopt);
        pendingState_.reset();
        return exchangeCode(*code, verifier, std::move(done));
    }
    answer(std::move(done), failure(Kind::malformedCallback));
}

void LichessOAuth::exchangeCode(const QString& code, const QString& verifier, Done done) {
    const QUrl endpoint = serviceURL(tokenHost(), QStringLiteral("/api/token"));
    if (!endpoint.isValid())
        return answer(std::move(done), failure(Kind::network, QStringLiteral("URL invalide")));
    HttpRequest request;
    request.url = endpoint;
    request.method = "POST";
    request.timeout = std::chrono::seconds(60);
    request.totalTimeout = services_.exchangeLimit;
    // A token answer is a few hundred bytes.
    request.maxBodyBytes = 64 * 1024;
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // redirect_uri must equal the one sent to the authorisation page, and the server hashes
    // code_verifier to compare it with the earlier code_challenge, so changing either one here
    // alone makes the exchange fail.
    request.body = formURLEncoded({
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
    });
    NetworkThread* network = &services_.network;
    QPointer<LichessOAuth> self(this);
    requests_.submit(
        [self, network, request = std::move(request), done = std::move(done)](std::stop_token stop) mutable {
            Result result = tokenFromAnswer(network->fetch(std::move(request), stop));
            // `self` is read on the UI thread only; the destructor joins this thread first.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, result = std::move(result), done = std::move(done)] {
                    if (!self)
                        return;
                    // Saving comes first so that done can already count on the stored token;
                    // without an accounts store the token reaches done alone.
                    if (result.ok() && self->services_.accounts)
                        self->services_.accounts->saveLichessToken(result.token);
                    if (done)
                        done(result);
                },
                Qt::QueuedConnection);
        });
}

void LichessOAuth::revoke(std::function<void()> done) {
    QPointer<LichessOAuth> self(this);
    // Both paths below end in this step on the UI thread. If this object is gone by then, neither
    // the clearing nor done happens.
    auto clear = [self, done = std::move(done)] {
        if (!self)
            return;
        if (self->services_.accounts)
            self->services_.accounts->saveLichessToken(QString());
        if (done)
            done();
    };
    const std::optional<QString> token = OnlineAccountsStore::loadLichessToken();
    const QUrl endpoint = serviceURL(tokenHost(), QStringLiteral("/api/token"));
    // With nothing to revoke no request is made, but the clearing is still queued, so done does
    // not run before revoke returns.
    if (!token || token->isEmpty() || !endpoint.isValid()) {
        QMetaObject::invokeMethod(this, std::move(clear), Qt::QueuedConnection);
        return;
    }
    HttpRequest request;
    request.url = endpoint;
    request.method = "DELETE";
    request.timeout = std::chrono::seconds(5);
    request.totalTimeout = std::chrono::seconds(5);
    request.headers.emplace_back("Authorization", "Bearer " + token->toUtf8());
    NetworkThread* network = &services_.network;
    requests_.submit(
        [network, request = std::move(request), clear = std::move(clear)](std::stop_token stop) mutable {
            // The answer does not matter: the token goes locally in every case.
            network->fetch(std::move(request), stop);
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(clear), Qt::QueuedConnection);
        });
}

// With this as the context object, Qt drops the queued call if the object is destroyed first.
// Queuing also keeps done from running inside handleCallback, so callers see the same later answer
// for early failures as for a finished exchange.
void LichessOAuth::answer(Done done, Result result) {
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), result = std::move(result)] {
            if (done)
                done(result);
        },
        Qt::QueuedConnection);
}

} // namespace corvane
