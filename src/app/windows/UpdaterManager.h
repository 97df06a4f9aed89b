#pragma once

#include <QObject>

namespace corvane {

// The software updates behind "Rechercher des mises à jour…". Linux installs
// Corvane through its package manager, and no update feed is configured:
// the updater never allows a search, so the item stays disabled and no
// request ever leaves the machine.
class UpdaterManager : public QObject {
    Q_OBJECT
  public:
    // Created once, at start-up, before any window.
    UpdaterManager();

    // Whether a search asked by the user may start now.
    bool canCheckForUpdates() const { return canCheck_; }
    // Starts a search when one may start; does nothing otherwise.
    void checkForUpdates();

  signals:
    void canCheckForUpdatesChanged(bool canCheck);

  private:
    bool canCheck_ = false;
};

} // namespace corvane
