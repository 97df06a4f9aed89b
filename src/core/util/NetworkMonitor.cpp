/*
 * Turns the system's reachability reports into one online flag with a change signal. Each report
 * is reduced to a path status and passed to pathUpdated(), which queues the change to the
 * monitor's own thread, where setOnline() drops repeats and emits the signal. Unknown reports stop
 * before that, so the last known state stands.
 */
#include "core/util/NetworkMonitor.h"
#include "concurrency/Hook.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>

namespace corvane {

namespace {

// Unknown says nothing about the path (no backend could tell): no update.
void followReachability(NetworkMonitor& monitor, QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        monitor.pathUpdated(NetworkMonitor::PathStatus::satisfied);
        break;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        monitor.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
        break;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
}

} // namespace

namespace {
SharedInstance<NetworkMonitor>& sharedSlot() {
    static SharedInstance<NetworkMonitor> slot;
    return slot;
}
} // namespace

NetworkMonitor& NetworkMonitor::shared() {
    return sharedSlot().getOr([] {
        auto* m = new NetworkMonitor(QCoreApplication::instance());
        m->followSystem();
        return m;
    });
}

void NetworkMonitor::installShared(NetworkMonitor* instance) {
    sharedSlot().install(instance);
}

void NetworkMonitor::followSystem() {
    // When no backend loads, nothing is connected and the flag keeps its initial true.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* info = QNetworkInformation::instance();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, this,
                         [this](QNetworkInformation::Reachability r) { followReachability(*this, r); });
        // Connecting reports later changes only, so the present state is read once here, after
        // connecting, so that no change falls between the two.
        followReachability(*this, info->reachability());
    }
}

void NetworkMonitor::loadBackends() {
    (void)QNetworkInformation::availableBackends();
}

NetworkMonitor::NetworkMonitor(QObject* parent) : QObject(parent) {}

void NetworkMonitor::pathUpdated(PathStatus status) {
    const bool online = status == PathStatus::satisfied;
    QPointer<NetworkMonitor> self(this);
    // Queued even when the caller is on the monitor's thread, so isOnline() still gives the old
    // value right after this call.
    QMetaObject::invokeMethod(
        this,
        [self, online] {
            if (self)
                self->setOnline(online);
        },
        Qt::QueuedConnection);
}

void NetworkMonitor::setOnline(bool online) {
    if (online == isOnline_)
        return;
    // Stored before the signal, so that a slot calling isOnline() sees the new value.
    isOnline_ = online;
    emit isOnlineChanged(online);
}

} // namespace corvane
