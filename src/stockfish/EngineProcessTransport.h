#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::stockfish {

class ChildProcess;

// One engine child process and the pipes to it. Lines go in as text; output is
// cut into lines and handed to a callback on the "stockfish-read-queue"
// thread. Knows nothing of UCI. After shutdown() it can launch again.
class EngineProcessTransport {
  public:
    using LineHandler = std::function<void(const std::string&)>;
    using ExitHandler = std::function<void()>;

    EngineProcessTransport();
    ~EngineProcessTransport(); // detaches like shutdown()
    EngineProcessTransport(const EngineProcessTransport&) = delete;
    EngineProcessTransport& operator=(const EngineProcessTransport&) = delete;

    // False when a process is still attached (even one that ended) or the start failed.
    // The exit callback runs at most once per process, never from shutdown().
    bool launch(const std::filesystem::path& executable, bool background, LineHandler lineHandler,
                ExitHandler exitHandler);

    // Writes line + "\n". Waits while the engine's input is full, until it reads
    // or the transport is detached. Failures are logged, never reported.
    void sendLine(std::string_view line);

    // Detaches everything, asks a still-running child to terminate; the child is
    // reaped in the background. Safe at any time, repeatedly.
    void shutdown();
    // Like shutdown(), then waits until no read job runs: no handler starts
    // afterwards. Never from a handler.
    void close();

    // A process is attached and its end has not been noticed.
    bool isAlive() const;
    // Asks the system; false when none is attached.
    bool isProcessRunning() const;
    // Waits until the attached child has ended, or the deadline; true when none runs.
    bool waitForProcessExit(std::chrono::steady_clock::time_point deadline) const;
    void terminateProcess(); // SIGTERM, when attached and running
    void killProcess();      // SIGKILL, when attached and running

    // The attached child's pid, -1 when none.
    std::int32_t childPID() const;

  private:
    struct Impl;
    std::shared_ptr<ChildProcess> attachedProcess() const;
    std::shared_ptr<Impl> impl_;
};

} // namespace corvane::stockfish
