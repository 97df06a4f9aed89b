#pragma once

#include "concurrency/SerialExecutor.h"
#include "stockfish/Engine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {

// Owns one engine and gives a driver the few typed operations it needs. Its
// operations run one at a time on its own executor, so commands reach the
// engine in the order their callers issued them. A sender waits for its write
// off that executor: an engine that stops reading holds up its writers, never
// stop().
class StockfishProcess {
  public:
    using ResponseStream = stockfish::Engine::ResponseStream;
    using CommandObserver = std::function<void(const stockfish::EngineCommand&)>;

    explicit StockfishProcess(int multiPVCap = 20);
    ~StockfishProcess();
    StockfishProcess(const StockfishProcess&) = delete;
    StockfishProcess& operator=(const StockfishProcess&) = delete;

    int multiPVCap() const { return multiPVCap_; }

    // Launches the engine when it is not running; does not wait for its setup.
    void start();
    // "stop" and "quit", then signals; the response stream ends.
    void stop();
    bool isRunning();
    // The current launch's stream, or null while no engine runs.
    std::shared_ptr<ResponseStream> responses();
    // -1 without a process; never waits.
    std::int32_t processID() const;

    void send(const stockfish::EngineCommand& command);
    // Queued behind the commands already issued; returns at once.
    void sendDetached(const stockfish::EngineCommand& command);
    void setMultiPV(int count);
    void setHash(int megabytes);
    void setThreads(int count);
    void newGame();
    void setPosition(const std::optional<std::string>& fen, const std::vector<std::string>& moves = {});
    void go(std::optional<int> depth,
            const std::optional<std::vector<std::string>>& searchmoves = std::nullopt);
    void sendStop();

    // Waits for the engine's setup to complete, at most the timeout; a stop
    // request ends the wait at once. Answers whether the setup is complete.
    bool waitUntilReady(std::chrono::milliseconds timeout, std::stop_token token = {});

    // Sees every command handed to the engine, on the process's executor.
    void setCommandObserver(CommandObserver observer);

  private:
    template <class F> auto onActor(F f) { return actor_.submit(std::move(f)).get(); }
    std::future<void> queue(const stockfish::EngineCommand& command);

    const int multiPVCap_;
    stockfish::Engine engine_;
    CommandObserver observer_; // touched only on the actor
    SerialExecutor actor_{"stockfish-process"};
};

} // namespace corvane
