#pragma once

#include "concurrency/MainThread.h"
#include "core/onlineservices/LoopbackOnlineClients.h"

#include <QCoreApplication>

namespace corvane::test {

// The online clients as the application builds them, every host pointed at
// one loopback server, with the link resolver installed and its answers
// coming back through Qt's event loop. Build it after the scoped settings.
struct LinkServer : LoopbackLinkClients {
    LinkServer() {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        pointHostsAtServer();
        resolver.install();
    }
    ~LinkServer() {
        resolver.uninstall();
        resolver.shutdown();
        importer.shutdown();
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
};

} // namespace corvane::test
