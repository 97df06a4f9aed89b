#pragma once

#include "concurrency/Channel.h"
#include "stockfish/EngineCommand.h"
#include "stockfish/EngineResponse.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace corvane::stockfish {

// One Stockfish process at a time, spoken to over UCI: start, the opening
// exchange and initial options, commands, a stream of parsed responses, and a
// staged stop ("stop" and "quit", SIGTERM after 1.0 s, SIGKILL 0.5 s later).
// It can be started again after it stopped or its process died.
//
// The owner calls start() and shutdown() one at a time, waits for isReady(), then
// reads responses() again after every start: each start has a stream of its
// own, which ends when that process ends or is shut down.
class Engine {
  public:
    using ResponseStream = Channel<EngineResponse>::Receiver;

    explicit Engine(bool loggingEnabled = false);
    // Asks a running engine to quit and terminates it without a grace period.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Launches the engine and writes "uci"; returns without waiting for it.
    // Without threads, the thread count is one less than the processor count.
    void start(std::optional<int> threads, int multiPV);
    // Refused (and logged) while not running, except "uci" and "isready", and
    // when its text would hold a line break.
    void send(const EngineCommand& command);
    // Like send(), but returns once the line is queued behind the earlier ones;
    // the future is ready when it has been written or dropped.
    std::future<void> queue(const EngineCommand& command);
    // Always ends with no process, no stream and both flags false.
    void shutdown();

    // The opening exchange reached "readyok" and the process is alive.
    bool isRunning() const;
    // The initial options have been sent.
    bool isReady() const;
    // Waits until isReady() holds, the timeout passed or the token was stopped;
    // answers isReady().
    bool waitUntilReady(std::chrono::milliseconds timeout, std::stop_token token = {}) const;
    // Shared by every reader; null while no engine runs.
    std::shared_ptr<ResponseStream> responses() const;
    // -1 when there is no process.
    std::int32_t processIdentifier() const;

    bool loggingEnabled() const;
    void setLoggingEnabled(bool enabled);

    // The name the last opening exchange of any engine gave in its "id name"
    // line; "Stockfish" before one.
    static std::string lastName();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace corvane::stockfish
