/*
 * Runs real transfers through NetworkThread against a loopback HTTP server and checks which
 * failure each way of ending is reported as. The blocking fetch returns a response whose failure,
 * status and error text are checked separately, because an HTTP error status still counts as an
 * answer. Where a transfer must be interrupted, it runs on a SerialExecutor, and the test thread
 * waits until the server has the request before it stops anything.
 */
#include "core/onlineservices/NetworkThread.h"
#include "concurrency/SerialExecutor.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

HttpRequest get(const QUrl& url, std::chrono::milliseconds timeout = 10s) {
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    return request;
}

TEST(NetworkThread, TransportFailuresAreMappedOnce) {
    test::LoopbackHttpServer server;
    test::HttpAnswer cut;
    // The connection closes after 1,000 of the 100,000 body bytes, so a transfer that began well
    // must still end as connectionLost, not as a short success.
    cut.generatedSize = 100'000;
    cut.closeAfterBodyBytes = 1000;
    server.route("GET", "/cut", {cut});
    test::HttpAnswer stall = test::HttpAnswer::withStatus(200, "late");
    stall.delay = 5s;
    server.route("GET", "/stall", {stall});

    NetworkThread network;
    struct Case {
        QUrl url;
        NetworkFailure expected;
        QString text;
    };
    // No route exists for /missing, so the server answers 404 and the failure stays none. The
    // example.org row expects a refusal by host, so it passes without an outside network.
    const Case cases[] = {
        {QUrl(QString("http://127.0.0.1:%1/").arg(test::LoopbackHttpServer::closedPort())),
         NetworkFailure::cannotConnect, "Impossible de se connecter au serveur"},
        {server.url("/cut"), NetworkFailure::connectionLost, "La connexion réseau a été perdue"},
        {server.url("/missing"), NetworkFailure::none, ""},
        {QUrl("https://example.org/"), NetworkFailure::refusedHost,
         "Seules les adresses de cette machine sont permises"},
    };
    for (const auto& c : cases) {
        const HttpResponse response = network.fetch(get(c.url));
        EXPECT_EQ(response.failure, c.expected) << c.url.toString().toStdString();
        EXPECT_EQ(response.errorText, c.text) << c.url.toString().toStdString();
    }
    EXPECT_EQ(network.fetch(get(server.url("/missing"))).status, 404) << "a status is no failure";

    const HttpResponse stalled = network.fetch(get(server.url("/stall"), 200ms));
    EXPECT_EQ(stalled.failure, NetworkFailure::timedOut);
    // The whole transfer's limit holds even while the idle one would wait on.
    HttpRequest whole = get(server.url("/stall"), 10s);
    // The answer comes after 5 s, within the 10 s idle limit, so without this total limit the
    // fetch would succeed.
    whole.totalTimeout = 200ms;
    EXPECT_EQ(network.fetch(whole).failure, NetworkFailure::timedOut);
    EXPECT_TRUE(isTransientNetworkError(NetworkFailure::timedOut));
    EXPECT_FALSE(isTransientNetworkError(NetworkFailure::tlsFailure));
    EXPECT_FALSE(isTransientNetworkError(NetworkFailure::cancelled));
}

// HTTPS to a server signed by the test authority: trusted only when the
// thread was given that authority; without it the handshake fails, and such a
// failure is not worth another attempt.
TEST(NetworkThread, TrustsTheAuthorityItIsGivenAndNoOther) {
    test::LoopbackHttpServer server(test::LoopbackHttpServer::Transport::tls);
    server.route("GET", "/ok", {test::HttpAnswer::withStatus(200, "bonjour")});
    ASSERT_EQ(server.url("/ok").scheme(), "https");

    NetworkThread trusting(test::LoopbackHttpServer::trustingTestAuthority());
    const HttpResponse answered = trusting.fetch(get(server.url("/ok")));
    EXPECT_EQ(answered.failure, NetworkFailure::none) << answered.errorText.toStdString();
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, "bonjour");

    // Built without the test authority, so the same server must now be rejected during the
    // handshake; the status stays 0 because no HTTP answer was received.
    NetworkThread system;
    const HttpResponse refused = system.fetch(get(server.url("/ok")));
    EXPECT_EQ(refused.failure, NetworkFailure::tlsFailure);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(server.log().size(), 1u) << "the untrusted client sent no request";
}

TEST(NetworkThread, StoppingAbortsTransfersAndRefusesLaterOnes) {
    test::LoopbackHttpServer server;
    test::HttpAnswer stall = test::HttpAnswer::withStatus(200, "late");
    stall.delay = 60s;
    server.route("GET", "/stall", {stall});
    NetworkThread network;
    SerialExecutor caller;
    auto pending = caller.submit([&] { return network.fetch(get(server.url("/stall"), 60s)); });
    // Stopping before the request arrives would test a transfer that had not started.
    ASSERT_TRUE(server.waitForRequests(1));
    network.stop();
    EXPECT_EQ(pending.get().failure, NetworkFailure::cancelled);
    // A fetch after the stop must return cancelled instead of waiting for a thread that no longer
    // serves it.
    EXPECT_EQ(network.fetch(get(server.url("/stall"))).failure, NetworkFailure::cancelled);
    network.stop();
}

TEST(NetworkThread, AStoppedTokenAbortsTheTransfer) {
    test::LoopbackHttpServer server;
    test::HttpAnswer stall = test::HttpAnswer::withStatus(200, "late");
    stall.delay = 60s;
    server.route("GET", "/stall", {stall});
    NetworkThread network;
    std::stop_source source;
    SerialExecutor caller;
    auto pending =
        caller.submit([&] { return network.fetch(get(server.url("/stall"), 60s), source.get_token()); });
    ASSERT_TRUE(server.waitForRequests(1));
    // The answer is 60 s away, so a prompt cancelled result can only come from the token; the
    // thread itself is not stopped here.
    source.request_stop();
    EXPECT_EQ(pending.get().failure, NetworkFailure::cancelled);
}

} // namespace
