#include "core/util/NetworkMonitor.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

TEST(NetworkMonitor, StartsOnlineAndAnnouncesEachChangeOnce) {
    NetworkMonitor monitor;
    EXPECT_TRUE(monitor.isOnline());
    QSignalSpy changes(&monitor, &NetworkMonitor::isOnlineChanged);
    using S = NetworkMonitor::PathStatus;
    // Updates arrive from the system's thread; they are applied on the monitor's.
    std::thread([&monitor] {
        for (S status : {S::satisfied, S::satisfied, S::unsatisfied, S::requiresConnection, S::satisfied})
            monitor.pathUpdated(status);
    }).join();
    EXPECT_TRUE(monitor.isOnline());
    EXPECT_EQ(changes.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.count(), 2);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    EXPECT_TRUE(monitor.isOnline());

    // A path that first needs a connection is offline.
    monitor.pathUpdated(S::requiresConnection);
    QCoreApplication::processEvents();
    EXPECT_FALSE(monitor.isOnline());
}

} // namespace
} // namespace corvane
