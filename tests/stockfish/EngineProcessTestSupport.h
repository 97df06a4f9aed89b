#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::stockfish::test {

inline std::filesystem::path fakeEnginePath() {
    return std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "helpers" / "fake_engine";
}

inline constexpr const char* realStockfish = "/usr/games/stockfish";

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Generous: these wait on processes and threads of a possibly loaded machine.
template <class Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// True while pid is a child of this process, running or a zombie not yet reaped.
inline bool isOurChild(int pid) {
    if (pid <= 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    return parent == ::getpid();
}

// What the fake engine wrote to its log: the time it read each line or got a signal.
struct FakeEngineEvent {
    std::int64_t atNs = 0;
    std::string text;
};

inline std::vector<FakeEngineEvent> readFakeEngineLog(const std::string& path) {
    std::vector<FakeEngineEvent> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        events.push_back({std::stoll(line.substr(0, blank)), line.substr(blank + 1)});
    }
    return events;
}

inline std::vector<std::string> fakeEngineLines(const std::string& path) {
    std::vector<std::string> lines;
    for (const auto& event : readFakeEngineLog(path))
        lines.push_back(event.text);
    return lines;
}

} // namespace corvane::stockfish::test
