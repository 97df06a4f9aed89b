#include "stockfish/EngineThermal.h"

#include "stockfish/EngineLog.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>

namespace corvane::stockfish {

namespace {

// Lowest scheduling priority: the nearest Linux has to a background band.
constexpr int backgroundNice = 19;

struct Registry {
    std::mutex lock;
    bool isBackground = false;
    std::set<std::int32_t> enginePIDs;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// On Linux a nice value belongs to one thread, so the engine's running search
// threads are set one by one; threads it starts later inherit the value.
void applyToOtherThreads(std::int32_t pid, int nice) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    for (; !error && tasks != std::filesystem::directory_iterator(); tasks.increment(error)) {
        const std::string name = tasks->path().filename().string();
        std::int32_t tid = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), tid);
        if (parsed.ec != std::errc() || tid == pid)
            continue;
        // A thread may end meanwhile; the process as a whole is what counts.
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    }
}

} // namespace

void EngineThermal::apply(bool background, std::int32_t pid) {
    const int nice = background ? backgroundNice : 0;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice) == 0) {
        applyToOtherThreads(pid, nice);
    } else {
        const int error = errno;
        sfLog("setpriority(PRIO_PROCESS, nice " + std::to_string(nice) + ", " +
              (background ? "true" : "false") + ") a échoué sur le pid " + std::to_string(pid) + " — errno " +
              std::to_string(error));
    }
}

void EngineThermal::setBackground(bool on) {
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

bool EngineThermal::isBackground() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.isBackground;
}

void EngineThermal::registerPID(std::int32_t pid) {
    if (pid <= 0)
        return;
    bool background = false;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.enginePIDs.insert(pid);
        background = r.isBackground;
    }
    if (background)
        apply(true, pid);
}

void EngineThermal::unregisterPID(std::int32_t pid) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.enginePIDs.erase(pid);
}

std::set<std::int32_t> EngineThermal::enginePIDs() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.enginePIDs;
}

} // namespace corvane::stockfish
