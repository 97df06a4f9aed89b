/*
 * Drives a Lichess OAuth flow through authorisation, callback, token exchange and revocation
 * against a loopback HTTP server and a fake keychain, so that both the requests sent and the
 * secret stored can be checked. The fixture points the site setting at that server. A typical test
 * routes an answer for /api/token, starts a flow to get its state, passes a callback URL carrying
 * that state and waits for the result. The state ties these steps together: a callback that
 * doesn't carry the pending one ends in an error without any request. Failures are recognised by
 * their exact French text.
 */
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/FakeKeychain.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::HttpAnswer;
using Result = LichessOAuth::Result;

// A state is present but is not that of the pending flow. These three texts are compared whole, so
// rewording one in the flow means rewording it here.
const QString mismatch = QStringLiteral("Réponse OAuth invalide (state mismatch). Relancez la connexion.");
// The scheme or host is wrong, the state is absent, or there is neither a code nor an error.
const QString malformed = QStringLiteral("Callback Lichess malformée.");
// The exchange answered 200, but without a usable access_token.
const QString unexpectedToken = QStringLiteral("Réponse de token inattendue.");

// Name and value of each item, decoded, in order.
QList<std::pair<QString, QString>> itemsOf(const QUrl& url) {
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}
// Gives the first value when a name is repeated, and an empty string when it is absent.
QString valueOf(const QUrl& url, const QString& name) {
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}
// Splits the raw body by hand and decodes percent escapes in values only. A '+' stays a '+', so a
// space must have been sent as %20 to come back as one: "code=a%20b%2Bc" gives {"code", "a b+c"}.
QList<std::pair<QString, QString>> formOf(const QByteArray& body) {
    QList<std::pair<QString, QString>> pairs;
    for (const QByteArray& part : body.split('&')) {
        const qsizetype equals = part.indexOf('=');
        pairs.append({QString::fromUtf8(part.left(equals)), QUrl::fromPercentEncoding(part.mid(equals + 1))});
    }
    return pairs;
}
// True for an empty string, so callers also check the size.
bool fromAlphabet(const QString& text) {
    for (const QChar c : text) {
        if (!LichessOAuth::alphabet.contains(c))
            return false;
    }
    return true;
}

// The members build on one another in declaration order: the store takes the settings and the
// keychain, and the flow takes the network, the settings and the store. Destruction runs in
// reverse, so the flow goes before what it points to. Keep that order when adding a member.
class LichessOAuthTest : public ::testing::Test {
  protected:
    // Runs after all members are built, so the flow already exists when the setting is written.
    LichessOAuthTest() { pointSiteAt(site.url()); }

    // Can be called in the middle of a test: the flow follows the setting as it stands when a
    // request is made, not as it stood at construction.
    void pointSiteAt(const QUrl& url) {
        settings.setValue(settingsKey(OnlineHost::lichessSite), url.toString());
    }
    // Turns the asynchronous answer into a return value by waiting until the handler has run. On a
    // timeout the expectation fails and a placeholder network error is returned, so the caller
    // never reads an empty optional.
    Result callback(LichessOAuth& flow, const QString& url) {
        std::optional<Result> got;
        flow.handleCallback(QUrl(url), [&got](Result result) { got = std::move(result); });
        EXPECT_TRUE(test::waitUntil([&got] { return got.has_value(); }));
        return got.value_or(Result{
            .token = {}, .error = LichessOAuth::OAuthError(LichessOAuth::OAuthError::Kind::network, "none")});
    }
    Result callback(const QString& url) { return callback(oauth, url); }
    // Starts a flow and returns its state.
    QString start() { return valueOf(oauth.authorizationURL(), "state"); }
    // ASSERT_TRUE needs a void function, and a failure leaves this helper only, not the test that
    // called it.
    void revokeAndWait() {
        bool done = false;
        oauth.revoke([&done] { done = true; });
        ASSERT_TRUE(test::waitUntil([&done] { return done; }));
    }
    // Reads the keychain directly, past the store, to see what was really persisted. No value
    // means that the item is absent, which differs from an empty token.
    std::optional<QString> storedToken() const { return keychain.secret(OnlineAccountsStore::tokenItem); }

    // First member, so it is in place before the others touch the settings and is destroyed after
    // them.
    test::ScopedSettings scope;
    Settings& settings = Settings::shared();
    test::FakeKeychain keychain;
    test::LoopbackHttpServer site;
    NetworkThread network;
    OnlineAccountsStore accounts{settings, OnlineAccountsStore::Services{.keychain = &keychain}};
    LichessOAuth oauth{{.network = network, .settings = settings, .accounts = &accounts}};
};

TEST_F(LichessOAuthTest, TheAuthorisationPageCarriesSevenItemsAndAFreshFlow) {
    const QUrl url = oauth.authorizationURL();
    EXPECT_EQ(url.scheme() + "://" + url.authority() + url.path(), site.url("/oauth").toString());
    const auto items = itemsOf(url);
    // The loop and the checks below index up to 6, so a shorter list has to stop the test here.
    ASSERT_EQ(items.size(), 7);
    const QStringList names{"response_type",         "client_id",      "redirect_uri", "scope",
                            "code_challenge_method", "code_challenge", "state"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(items[i].first, names[i]);
    EXPECT_EQ(items[0].second, "code");
    EXPECT_EQ(items[1].second, "app.corvane.oauth");
    EXPECT_EQ(items[2].second, "com.dova.corvane://oauth/callback");
    EXPECT_EQ(items[3].second, "study:read");
    EXPECT_EQ(items[4].second, "S256");
    const QString challenge = items[5].second;
    const QString state = items[6].second;
    // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits per character that takes 43 characters
    // without padding.
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_TRUE(fromAlphabet(challenge)) << challenge.toStdString();
    EXPECT_EQ(state.size(), 32);
    EXPECT_TRUE(fromAlphabet(state)) << state.toStdString();
    EXPECT_TRUE(oauth.hasPendingFlow());

    // The verifier is only seen on the wire: it must be the one the challenge was made of.
    site.route("POST", "/api/token", {HttpAnswer::withStatus(200, R"({"access_token":"lip_a"})")});
    // The callback comes in under the short scheme although redirect_uri names com.dova.corvane:
    // both schemes are accepted.
    ASSERT_TRUE(callback("corvane://oauth/callback?code=c&state=" + state).ok());
    const auto form = formOf(site.log().at(0).body);
    const auto verifier =
        std::find_if(form.begin(), form.end(), [](auto& p) { return p.first == "code_verifier"; });
    // Must stop the test when the item is missing, since the iterator is dereferenced below.
    ASSERT_NE(verifier, form.end());
    EXPECT_EQ(verifier->second.size(), 64);
    EXPECT_TRUE(fromAlphabet(verifier->second));
    EXPECT_EQ(LichessOAuth::codeChallenge(verifier->second), challenge);
}

TEST_F(LichessOAuthTest, ChallengeRandomStringsAndFormEncoding) {
    // RFC 7636, appendix B.
    EXPECT_EQ(LichessOAuth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    EXPECT_EQ(LichessOAuth::randomURLSafeString(0), "");
    EXPECT_EQ(LichessOAuth::randomURLSafeString(1).size(), 1);
    // Every one of the 64 characters can come out, and nothing else.
    const QString many = LichessOAuth::randomURLSafeString(64 * 200);
    // With 12800 even draws, the chance that a given character never appears is (63/64)^12800,
    // about e^-201, so the count of 64 distinct characters below does not fail by bad luck.
    EXPECT_EQ(many.size(), 64 * 200);
    EXPECT_TRUE(fromAlphabet(many));
    EXPECT_EQ(QSet<QChar>(many.begin(), many.end()).size(), 64);
    EXPECT_NE(LichessOAuth::randomURLSafeString(32), LichessOAuth::randomURLSafeString(32));

    // Only letters, digits and "-._~" stay; names go as they are.
    EXPECT_EQ(LichessOAuth::formURLEncoded({{"code", "a b+c/d=e&f~g-h.i_j"}, {"name", "é:?"}}),
              "code=a%20b%2Bc%2Fd%3De%26f~g-h.i_j&name=%C3%A9%3A%3F");
    // No items give an empty body, without a stray '&' or '='.
    EXPECT_EQ(LichessOAuth::formURLEncoded({}), "");
}

// Scheme, host and the presence of a state come first, then the match with the pending state, and
// then the error or the code. Only a refusal carrying the right state ends the flow; a malformed
// or mismatched URL leaves it pending, so the browser session under way can still finish.
TEST_F(LichessOAuthTest, CallbacksAreCheckedInOrder) {
    struct Case {
        const char* name;
        // "S" stands for the pending state.
        QString url;
        QString expected;
        // Whether the flow survives the callback.
        bool stillPending;
    };
    const Case cases[] = {
        {"refusal, no description", "corvane://oauth/callback?state=S&error=access_denied",
         "Autorisation refusée sur Lichess : access_denied.", false},
        {"refusal with a description, other scheme",
         "com.dova.corvane://oauth/callback?error=access_denied&error_description=Refus%20net&state=S",
         "Autorisation refusée sur Lichess : Refus net.", false},
        {"the first state wins", "corvane://oauth?state=S&state=other&error=e",
         "Autorisation refusée sur Lichess : e.", false},
        {"a later state does not count", "corvane://oauth?state=other&state=S&error=e", mismatch, true},
        {"wrong state", "corvane://oauth?state=nope&code=c", mismatch, true},
        {"empty state", "corvane://oauth?state=&code=c", mismatch, true},
        {"another scheme", "https://oauth/callback?state=S&code=c", malformed, true},
        {"another host", "corvane://login/callback?state=S&code=c", malformed, true},
        {"no state, with a code", "corvane://oauth?code=c", malformed, true},
        {"no state, with an error", "corvane://oauth?error=access_denied", malformed, true},
        {"a state without a value is absent", "corvane://oauth?state&code=c", malformed, true},
        {"no query", "corvane://oauth/callback", malformed, true},
        {"neither code nor error", "corvane://oauth?state=S", malformed, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new flow for each row, because the refusal rows use theirs up.
        const QString state = start();
        QString url = k.url;
        // Only the exact text "state=S" is replaced. Rows with "state=other" or "state=nope"
        // therefore keep a wrong state while a real flow is pending.
        url.replace("state=S", "state=" + state);
        const Result result = callback(url);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.tokenOrError(), k.expected);
        EXPECT_EQ(oauth.hasPendingFlow(), k.stillPending);
    }
    // None of these rows may reach the token exchange.
    EXPECT_TRUE(site.log().empty());
}

TEST_F(LichessOAuthTest, WithoutTheFlowItStartedEveryStateIsAMismatch) {
    // Nothing pending (a restart, another program): not the missing-verifier text.
    EXPECT_EQ(callback("corvane://oauth?state=abc&code=c").tokenOrError(), mismatch);

    // A newer flow replaces the first: the first browser session's answer is refused.
    const QString first = start();
    // Replaces the pending state. The mismatch provoked below with the first state leaves this one
    // pending, which is why it can still be used afterwards.
    const QString second = start();
    EXPECT_NE(first, second);
    EXPECT_EQ(callback("corvane://oauth?code=c&state=" + first).tokenOrError(), mismatch);
    EXPECT_TRUE(site.log().empty());

    // The same successful callback delivered twice.
    site.route("POST", "/api/token", {HttpAnswer::withStatus(200, R"({"access_token":"lip_once"})")});
    const QString twice = "corvane://oauth?code=c&state=" + second;
    EXPECT_EQ(callback(twice).tokenOrError(), "lip_once");
    // The first delivery used the flow up, so the repeat finds nothing pending and sends no second
    // request.
    EXPECT_EQ(callback(twice).tokenOrError(), mismatch);
    EXPECT_EQ(site.log().size(), 1u);
}

TEST_F(LichessOAuthTest, TheExchangePostsTheFormAndStoresTheToken) {
    // The extra expires_in field must not keep the token from being accepted and stored.
    site.route("POST", "/api/token",
               {HttpAnswer::withStatus(200, R"({"access_token":"lip_new","expires_in":1})")});
    const QString state = start();
    // The code is decoded from the URL and encoded again for the form: "a%20b%2Bc" becomes "a
    // b+c", then "a%20b%2Bc" in the body.
    const Result result = callback("corvane://oauth/callback?state=" + state + "&code=a%20b%2Bc");
    ASSERT_TRUE(result.ok()) << result.tokenOrError().toStdString();
    EXPECT_EQ(result.token, "lip_new");
    // Stored by the time the caller hears of it.
    EXPECT_EQ(accounts.lichessToken(), "lip_new");
    EXPECT_EQ(storedToken(), "lip_new");
    EXPECT_FALSE(oauth.hasPendingFlow());

    const auto log = site.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/api/token");
    EXPECT_EQ(log[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Checked on the raw bytes because formOf decodes: an unescaped "://" in redirect_uri would
    // look the same after decoding. The trailing '&' shows that the code ends there.
    EXPECT_TRUE(log[0].body.contains("code=a%20b%2Bc&")) << log[0].body.toStdString();
    EXPECT_TRUE(log[0].body.contains("redirect_uri=com.dova.corvane%3A%2F%2Foauth%2Fcallback"));
    QMap<QString, QString> form;
    for (const auto& [name, value] : formOf(log[0].body))
        form.insert(name, value);
    // QMap returns its keys sorted, so the expected names are in alphabetical order whatever their
    // order in the body.
    EXPECT_EQ(form.keys(), (QStringList{"client_id", "code", "code_verifier", "grant_type", "redirect_uri"}));
    EXPECT_EQ(form["grant_type"], "authorization_code");
    EXPECT_EQ(form["code"], "a b+c");
    EXPECT_EQ(form["client_id"], "app.corvane.oauth");
    EXPECT_EQ(form["redirect_uri"], "com.dova.corvane://oauth/callback");
}

TEST_F(LichessOAuthTest, AFailedExchangeStoresNothing) {
    // An earlier token is in place so that each failure can be shown to leave it alone, both in
    // the store and in the keychain.
    accounts.saveLichessToken("lip_old");
    struct Case {
        const char* name;
        HttpAnswer answer;
        QString expected;
    };
    // For an HTTP error the text is error_description if there is one, else error when it is a
    // string, else the status. A 200 must be a JSON object whose access_token is a non-empty
    // string.
    const Case cases[] = {
        {"refused grant", HttpAnswer::withStatus(400, R"({"error":"invalid_grant"})"),
         "Erreur Lichess : invalid_grant"},
        {"the description first",
         HttpAnswer::withStatus(400, R"({"error":"invalid_grant","error_description":"Code expiré"})"),
         "Erreur Lichess : Code expiré"},
        {"error not a string", HttpAnswer::withStatus(401, R"({"error":7})"), "Erreur Lichess : HTTP 401"},
        {"server failure in plain text", HttpAnswer::withStatus(500, "Internal error"),
         "Erreur Lichess : HTTP 500"},
        {"empty token", HttpAnswer::withStatus(200, R"({"access_token":""})"), unexpectedToken},
        {"token not a string", HttpAnswer::withStatus(200, R"({"access_token":42})"), unexpectedToken},
        {"an array", HttpAnswer::withStatus(200, R"([{"access_token":"lip_x"}])"), unexpectedToken},
        {"not JSON", HttpAnswer::withStatus(200, "access_token=lip_x"), unexpectedToken},
    };
    std::vector<HttpAnswer> answers;
    for (const Case& k : cases)
        answers.push_back(k.answer);
    // The answers are served in row order, one per request, so each row must send exactly one; the
    // count after the loop confirms it.
    site.route("POST", "/api/token", answers);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Result result = callback("corvane://oauth?code=c&state=" + start());
        EXPECT_EQ(result.tokenOrError(), k.expected);
        // A failed exchange needs a new authorisation.
        EXPECT_FALSE(oauth.hasPendingFlow());
        EXPECT_EQ(accounts.lichessToken(), "lip_old");
        EXPECT_EQ(storedToken(), "lip_old");
    }
    EXPECT_EQ(site.log().size(), std::size(cases));
}

TEST_F(LichessOAuthTest, ARefusedConnectionIsANetworkError) {
    pointSiteAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort())));
    const QString text = callback("corvane://oauth?code=c&state=" + start()).tokenOrError();
    EXPECT_TRUE(text.startsWith("Erreur réseau : ")) << text.toStdString();
    // The wording after the prefix comes from the network layer, so it only has to be non-empty.
    EXPECT_GT(text.size(), QString("Erreur réseau : ").size());
    EXPECT_FALSE(storedToken());
}

// A server trickling its answer, or sending far more than a token, ends the exchange.
TEST_F(LichessOAuthTest, TheExchangeHasATotalLimitAndABodyCap) {
    // Leading spaces are valid JSON whitespace, so this body would give a token if it were read to
    // the end. It is the time limit that must end the exchange: 1000 spaces at 50 ms each take 50
    // s against a limit of 300 ms.
    HttpAnswer drip = HttpAnswer::withStatus(200, QByteArray(1000, ' ') + R"({"access_token":"lip_slow"})");
    drip.trickle = std::chrono::milliseconds(50);
    HttpAnswer huge = HttpAnswer::withStatus(200);
    // 1 << 20 is 1048576 bytes, or 1 MiB.
    huge.generatedSize = 1 << 20;
    site.route("POST", "/api/token", {drip, huge});
    // Each case under a limit it cannot meet the other way at any speed: the
    // trickle needs some 50 s, the huge body passes the cap long before a minute.
    LichessOAuth limited{{.network = network,
                          .settings = settings,
                          .accounts = &accounts,
                          .exchangeLimit = std::chrono::milliseconds(300)}};
    LichessOAuth roomy{{.network = network,
                        .settings = settings,
                        .accounts = &accounts,
                        .exchangeLimit = std::chrono::minutes(1)}};
    // Same order as the routed answers: the first flow gets the trickle, the second the huge body.
    const std::pair<LichessOAuth*, QString> expected[] = {
        {&limited, "Erreur réseau : La requête a expiré"},
        {&roomy, "Erreur réseau : Réponse trop volumineuse"}};
    for (const auto& [flow, text] : expected) {
        // The pending state belongs to each LichessOAuth object, so it is taken from the flow
        // under test; start() would give that of the fixture's own flow and end in a mismatch.
        const QString state = valueOf(flow->authorizationURL(), "state");
        EXPECT_EQ(callback(*flow, "corvane://oauth?code=c&state=" + state).tokenOrError(), text);
    }
    EXPECT_FALSE(storedToken());
}

TEST_F(LichessOAuthTest, ANewFlowDuringTheExchangeIsLeftPending) {
    HttpAnswer slow = HttpAnswer::withStatus(200, R"({"access_token":"lip_slow"})");
    // Keeps the exchange open long enough for another flow to start meanwhile.
    slow.delay = std::chrono::milliseconds(300);
    site.route("POST", "/api/token", {slow});
    std::optional<Result> got;
    oauth.handleCallback(QUrl("corvane://oauth?code=c&state=" + start()), [&got](Result r) { got = r; });
    // Once the server has the request, the exchange is under way, so the next start() really falls
    // in the middle of it.
    ASSERT_TRUE(site.waitForRequests(1));
    const QString newer = start();
    ASSERT_TRUE(test::waitUntil([&got] { return got.has_value(); }));
    // The older exchange still delivers its token, and its end must not clear the newer pending
    // flow.
    EXPECT_EQ(got->token, "lip_slow");
    EXPECT_TRUE(oauth.hasPendingFlow());
    // A refusal shows that the pending state is the newer one without needing another token
    // answer.
    EXPECT_EQ(callback("corvane://oauth?error=e&state=" + newer).tokenOrError(),
              "Autorisation refusée sur Lichess : e.");
}

TEST_F(LichessOAuthTest, GoingAwayDuringTheExchangeDropsItsAnswer) {
    HttpAnswer slow = HttpAnswer::withStatus(200, R"({"access_token":"lip_late"})");
    // Far longer than the block below takes, so the answer cannot arrive before the flow is
    // destroyed.
    slow.delay = std::chrono::seconds(5);
    site.route("POST", "/api/token", {slow});
    // Declared outside the block because the handler refers to it and could still be called after
    // the flow is gone.
    bool answered = false;
    {
        LichessOAuth flow({.network = network, .settings = settings, .accounts = &accounts});
        const QString state = valueOf(flow.authorizationURL(), "state");
        flow.handleCallback(QUrl("corvane://oauth?code=c&state=" + state),
                            [&answered](Result) { answered = true; });
        ASSERT_TRUE(site.waitForRequests(1));
    }
    // Delivers anything already queued, so that a late call to the handler would show up here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(storedToken());
}

TEST_F(LichessOAuthTest, RevokingAsksLichessThenClearsTheTokenWhateverTheAnswer) {
    site.route("DELETE", "/api/token", {HttpAnswer::withStatus(500, "down")});
    // Leaves a flow pending for the last check: revoking must not end it.
    start();
    accounts.saveLichessToken("lip_gone");
    ASSERT_EQ(storedToken(), "lip_gone");
    revokeAndWait();
    const auto log = site.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(log[0].path, "/api/token");
    // The request carries the token being revoked, so it has to be read before the store is
    // cleared.
    EXPECT_EQ(log[0].header("Authorization"), QByteArray("Bearer lip_gone"));
    EXPECT_EQ(accounts.lichessToken(), "");
    EXPECT_FALSE(storedToken());

    // No token: nothing is sent, and the store is cleared all the same.
    const int removals = keychain.removals;
    revokeAndWait();
    EXPECT_EQ(site.log().size(), 1u);
    EXPECT_EQ(keychain.removals, removals + 1);

    // Lichess out of reach: the local token still goes.
    accounts.saveLichessToken("lip_offline");
    pointSiteAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackHttpServer::closedPort())));
    revokeAndWait();
    EXPECT_EQ(accounts.lichessToken(), "");
    EXPECT_FALSE(storedToken());
    EXPECT_TRUE(oauth.hasPendingFlow()) << "a flow being authorised is not touched";
}

} // namespace
} // namespace corvane
