#include "app/windows/UpdaterManager.h"

namespace corvane {

UpdaterManager::UpdaterManager() = default;

void UpdaterManager::checkForUpdates() {
    // No feed to search: the item that calls this is never enabled.
}

} // namespace corvane
