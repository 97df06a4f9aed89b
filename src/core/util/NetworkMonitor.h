#pragma once

#include <QObject>

namespace corvane {

// Whether the machine has a usable network path now. Starts online, so that
// nothing is refused before the system has said anything. Read on the UI thread.
class NetworkMonitor : public QObject {
    Q_OBJECT
  public:
    enum class PathStatus { satisfied, unsatisfied, requiresConnection };

    // Made on first use; follows the system's reachability when Qt has a backend for it.
    static NetworkMonitor& shared();
    // Follows the system's reachability from now on, when Qt has a backend for it.
    void followSystem();
    // Loads Qt's reachability plugins ahead of followSystem(), from any thread,
    // so that the thread that follows does not wait for them.
    static void loadBackends();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(NetworkMonitor* instance);

    explicit NetworkMonitor(QObject* parent = nullptr);

    bool isOnline() const { return isOnline_; }

    // A path update, from any thread; only a satisfied path is online. The
    // change is applied later on the monitor's thread and announced once.
    void pathUpdated(PathStatus status);

  signals:
    void isOnlineChanged(bool online);

  private:
    void setOnline(bool online);

    bool isOnline_ = true;
};

} // namespace corvane
