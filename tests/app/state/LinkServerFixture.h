#pragma once

#include "concurrency/MainThread.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/onlineservices/GameLinks.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

namespace corvane::test {

// The online clients as the application builds them, every host pointed at
// one loopback server, with the link resolver installed and its answers
// coming back through Qt's event loop. Build it after the scoped settings.
struct LinkServer {
    LinkServer() {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        OnlineGameImporter::onlineCheck().reset();
        LichessService::onlineCheck().reset();
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        for (OnlineHost host : {OnlineHost::chessComAPI, OnlineHost::chessComSite, OnlineHost::lichessSite})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        resolver.install();
    }
    ~LinkServer() {
        resolver.uninstall();
        resolver.shutdown();
        importer.shutdown();
        LichessCache::rootDirectoryProvider().reset();
        mainThreadPoster().reset();
    }

    // A Chess.com game found through its page's callback and White's archive of May 2024.
    void serveChessComGame(const QByteArray& number, const QByteArray& pgn) {
        const QByteArray escaped =
            QByteArray(pgn).replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
        server.route(
            "GET", "/callback/live/game/" + number,
            {HttpAnswer::withStatus(
                200, R"({"game":{"pgnHeaders":{"White":"Ann","Black":"Ben","Date":"2024.05.15"}}})")});
        server.route(
            "GET", "/pub/player/ann/games/2024/05",
            {HttpAnswer::withStatus(200, R"({"games":[{"url":"https://www.chess.com/game/live/)" + number +
                                             R"(","pgn":")" + escaped + R"(","end_time":1715760000}]})")});
    }

    TempDir cacheRoot;
    LoopbackHttpServer server;
    FakeClock clock;
    NetworkThread network;
    OnlineRateLimitStatus status{clock};
    OnlineGameImporter importer{{.network = &network,
                                 .clock = &clock,
                                 .rateLimits = &status,
                                 .settings = &Settings::shared(),
                                 .userAgent = corvaneUserAgent(),
                                 .requestTimeout = std::chrono::seconds(10)}};
    LichessCache cache;
    LichessService lichess{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
    GameLinkResolver resolver{{.network = &network, .importer = &importer, .lichess = &lichess}};
};

} // namespace corvane::test
