/*
 * Gives engine tests a fixture that builds an EngineDriver on a real or fake engine, logs the
 * commands sent to it and checks that no engine process is left behind. A test picks the engine
 * through environment variables, then calls makeDriver, whose command observer feeds the shared
 * log. Tests poll that log and the driver's state with eventually, because the driver works
 * alongside them. TearDown destroys the driver first and only then lets the hook and the
 * environment go back.
 */
#pragma once

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/engine/EngineDriver.h"
#include "core/engine/StockfishProcess.h"
#include "stockfish/EngineCommand.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

inline std::string driverFakeEnginePath() {
    return (std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "helpers" / "driver_fake_engine").string();
}

inline constexpr const char* realStockfishPath = "/usr/games/stockfish";
inline constexpr int testHashMB = 16;

// Environment variables for one test, put back afterwards.
class EnvGuard {
  public:
    ~EnvGuard() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Only the first call for a name records the old value, so setting a variable twice in one
    // test still restores what was there before the test. Passing nullopt removes the variable.
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            // The text is copied at once, because a later setenv may invalidate the pointer getenv
            // returned.
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

  private:
    // A nullopt entry means the variable did not exist, which differs from one that was set to an
    // empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

// The UCI texts a driver handed to its engine, in order.
class CommandLog {
  public:
    void add(const stockfish::EngineCommand& command) {
        std::lock_guard lock(mutex_);
        texts_.push_back(command.uciText());
    }
    // Returns a copy, so iterators into it stay valid while the driver goes on logging.
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    // Matches by prefix: count("go") includes "go depth 6", so a caller who needs one exact
    // command must spell it out far enough.
    int count(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        return int(std::count_if(texts_.begin(), texts_.end(),
                                 [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        texts_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The predicate runs at least once, even with a zero timeout, and is tried before the deadline is
// looked at. The timeout cannot interrupt a predicate that blocks.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True while pid is a child of this process, running or a zombie.
inline bool isChildOfTests(int pid) {
    if (pid <= 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // The second field is the program name in parentheses and may itself hold spaces or brackets,
    // so parsing starts after the last ")". From "12 (my app) S 7 ..." the rest is " S 7 ...",
    // which gives state S and parent 7.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    // A zombie keeps its stat entry, so an engine that ended but was not waited for still counts.
    // A pid reused by an unrelated process has another parent and does not.
    return parent == ::getpid();
}

// Without threads, all events of the kind count. The journal is shared by the whole process, so
// events of earlier tests may be included.
inline int journalCount(DiagnosticJournal::Kind kind, std::optional<std::int64_t> threads = std::nullopt) {
    int n = 0;
    for (const auto& event : DiagnosticJournal::shared().snapshot().events)
        if (event.kind == kind && (!threads || event.metrics.threads == threads))
            ++n;
    return n;
}

// A driver on a chosen engine, with its commands logged; every engine
// process it started is gone when the test ends.
class DriverFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, because the shared journal is configured once per process and its folder must
        // outlive the single test that happened to come first.
        static TempDir journalFolder;
        static bool configured = false;
        if (!configured) {
            DiagnosticJournal::shared().configure(journalFolder.path(), DiagnosticJournal::Role::macApp, 0);
            configured = true;
        }
        quietAnalysisHook.install([] { return false; });
    }
    void TearDown() override {
        // The driver goes before the hook is reset, so it never runs without the fixed answer
        // installed in SetUp.
        destroyDriver();
        quietAnalysisHook.reset();
    }

    void useStockfish() { env_.set("CORVANE_STOCKFISH_PATH", std::string(realStockfishPath)); }
    void useFake(const std::string& behaviours = {}, int delayMs = 0) {
        env_.set("CORVANE_STOCKFISH_PATH", driverFakeEnginePath());
        env_.set("DRIVER_FAKE", behaviours);
        env_.set("DRIVER_FAKE_DELAY_MS", std::to_string(delayMs));
        env_.set("DRIVER_FAKE_LOG", fakeLogPath());
    }
    std::string fakeLogPath() const { return dir_.filePath("fake.log").toStdString(); }
    // Reads the file afresh on each call, so it can be polled; while the file does not exist the
    // result is empty.
    std::vector<std::string> fakeLog() const {
        std::vector<std::string> lines;
        std::ifstream in(fakeLogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    EngineDriver& makeDriver(std::shared_ptr<EvaluationCaching> cache = nullptr,
                             std::chrono::milliseconds timeout = std::chrono::seconds(60),
                             EngineDriverTimings timings = {}) {
        auto process = std::make_unique<StockfishProcess>(20);
        // The lambda holds its own reference to the log, so the log lives as long as the observer
        // does. It is installed before the driver takes the process over, so the first command is
        // logged too.
        process->setCommandObserver([log = log_](const stockfish::EngineCommand& c) { log->add(c); });
        driver_ = std::make_unique<EngineDriver>(std::move(process), std::move(cache), testHashMB, timeout,
                                                 timings);
        return *driver_;
    }

    void destroyDriver() {
        if (!driver_)
            return;
        // The pid has to be read while the driver still exists. Pids of engines that were replaced
        // earlier are checked as well, but only if the test put them into pids_.
        const int pid = driver_->processStatus().first;
        if (pid > 0)
            pids_.push_back(pid);
        driver_.reset();
        for (int p : pids_)
            EXPECT_FALSE(isChildOfTests(p)) << "engine process " << p << " left behind";
    }
    // Call this before a step that may end or replace the engine; destroyDriver itself sees only
    // the one that is current at the end.
    void notePID() {
        if (driver_) {
            const int pid = driver_->processStatus().first;
            if (pid > 0)
                pids_.push_back(pid);
        }
    }

    // Members are destroyed in reverse order, so the folder goes last, after the driver and the
    // environment that refer to files in it.
    TempDir dir_;
    EnvGuard env_;
    std::shared_ptr<CommandLog> log_ = std::make_shared<CommandLog>();
    std::unique_ptr<EngineDriver> driver_;
    std::vector<int> pids_;
};

} // namespace corvane::test
