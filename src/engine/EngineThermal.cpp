/*
 * Keeps a process-wide background flag and the set of engine pids it governs, and turns the flag
 * into a nice value for those processes. Changes to the registry happen under its lock; apply is
 * called only after the lock is released, so system calls and logging do not hold up other
 * callers.
 */
#include "engine/EngineThermal.h"

#include "engine/EngineLog.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/resource.h>

namespace corvane::engine {

namespace {

// Lowest scheduling priority: the nearest Linux has to a background band.
constexpr int backgroundNice = 19;

struct Registry {
    std::mutex lock;
    bool isBackground = false;
    std::set<std::int32_t> enginePIDs;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void EngineThermal::apply(bool background, std::int32_t pid)
{
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), background ? backgroundNice : 0) != 0) {
        // Copied first, since building the log text may overwrite errno.
        const int error = errno;
        sfLog("setpriority(PRIO_PROCESS, nice " + std::to_string(background ? backgroundNice : 0) + ", "
              + (background ? "true" : "false") + ") a échoué sur le pid " + std::to_string(pid) + " — errno "
              + std::to_string(error));
    }
}

void EngineThermal::setBackground(bool on)
{
    std::set<std::int32_t> pids;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.isBackground = on;
        pids = r.enginePIDs;
    }
    for (const std::int32_t pid : pids)
        apply(on, pid);
}

bool EngineThermal::isBackground()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.isBackground;
}

void EngineThermal::registerPID(std::int32_t pid)
{
    // To setpriority, pid 0 means the caller itself, so it must not enter the set.
    if (pid <= 0)
        return;
    bool background = false;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.enginePIDs.insert(pid);
        // Read under the same lock as the insert: a concurrent setBackground either finds this pid
        // in the set or has already stored the flag read here.
        background = r.isBackground;
    }
    if (background)
        apply(true, pid);
}

void EngineThermal::unregisterPID(std::int32_t pid)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.enginePIDs.erase(pid);
}

std::set<std::int32_t> EngineThermal::enginePIDs()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.enginePIDs;
}

} // namespace corvane::engine
