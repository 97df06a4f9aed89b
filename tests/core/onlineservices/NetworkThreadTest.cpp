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
    EXPECT_TRUE(isTransientNetworkError(NetworkFailure::timedOut));
    EXPECT_FALSE(isTransientNetworkError(NetworkFailure::tlsFailure));
    EXPECT_FALSE(isTransientNetworkError(NetworkFailure::cancelled));
}

TEST(NetworkThread, StoppingAbortsTransfersAndRefusesLaterOnes) {
    test::LoopbackHttpServer server;
    test::HttpAnswer stall = test::HttpAnswer::withStatus(200, "late");
    stall.delay = 60s;
    server.route("GET", "/stall", {stall});
    NetworkThread network;
    SerialExecutor caller;
    auto pending = caller.submit([&] { return network.fetch(get(server.url("/stall"), 60s)); });
    ASSERT_TRUE(server.waitForRequests(1));
    network.stop();
    EXPECT_EQ(pending.get().failure, NetworkFailure::cancelled);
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
    source.request_stop();
    EXPECT_EQ(pending.get().failure, NetworkFailure::cancelled);
}

} // namespace
