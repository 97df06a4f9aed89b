#pragma once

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

#include <chrono>
#include <initializer_list>

namespace corvane::test {

// The game importer as the application builds it, over one loopback server
// and a fake clock, with no online check in the way.
struct LoopbackImporter {
    LoopbackImporter() { OnlineGameImporter::onlineCheck().reset(); }

    // Settings are written here, so call it once the scoped settings exist.
    void pointHostsAtServer(std::initializer_list<OnlineHost> hosts = {
                                OnlineHost::chessComAPI, OnlineHost::chessComSite, OnlineHost::lichessSite}) {
        for (OnlineHost host : hosts)
            Settings::shared().setValue(settingsKey(host), server.url().toString());
    }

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
};

// With the Lichess client, its cache in a folder of its own, and the link
// resolver over both.
struct LoopbackLinkClients : LoopbackImporter {
    LoopbackLinkClients() {
        LichessService::onlineCheck().reset();
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
    }
    ~LoopbackLinkClients() { LichessCache::rootDirectoryProvider().reset(); }
    LoopbackLinkClients(const LoopbackLinkClients&) = delete;
    LoopbackLinkClients& operator=(const LoopbackLinkClients&) = delete;

    TempDir cacheRoot;
    LichessCache cache;
    LichessService lichess{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
    GameLinkResolver resolver{{.network = &network, .importer = &importer, .lichess = &lichess}};
};

} // namespace corvane::test
