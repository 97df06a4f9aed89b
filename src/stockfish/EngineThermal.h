#pragma once

#include <cstdint>
#include <set>

namespace corvane::stockfish {

// Registry of the live engine processes, with one switch that moves all of
// them to the lowest scheduling priority when the machine runs hot.
class EngineThermal {
  public:
    EngineThermal() = delete;

    // Sets the flag, then the priority of every registered process.
    static void setBackground(bool on);
    static bool isBackground();

    // Called by the transport right after a launch (pid > 0); lowers the new
    // process at once when background mode is on.
    static void registerPID(std::int32_t pid);
    // Called when the process ended or was detached; its priority is left as is.
    static void unregisterPID(std::int32_t pid);

    // Nice 19 when background, 0 otherwise; a failure is logged through sfLog.
    static void apply(bool background, std::int32_t pid);

    static std::set<std::int32_t> enginePIDs();
};

} // namespace corvane::stockfish
