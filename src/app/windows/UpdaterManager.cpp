#include "app/windows/UpdaterManager.h"

namespace corvane {

UpdaterManager& UpdaterManager::shared() {
    // Lives as long as the process, like the menu items bound to it.
    static UpdaterManager* const manager = new UpdaterManager;
    return *manager;
}

UpdaterManager::UpdaterManager() = default;

void UpdaterManager::checkForUpdates() {
    // No feed to search: the item that calls this is never enabled.
}

} // namespace corvane
