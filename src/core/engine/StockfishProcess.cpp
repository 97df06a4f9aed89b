/*
 * Drives one engine by turning typed calls into UCI commands and running them through an executor,
 * which also carries starting, stopping and observer changes. The setters, go and sendStop build a
 * command and hand it to send, which queues it there and blocks the caller on the resulting
 * future. Process id reads and readiness waits go straight to the engine.
 */
#include "core/engine/StockfishProcess.h"

#include <algorithm>

namespace corvane {

using stockfish::EngineCommand;

StockfishProcess::StockfishProcess(int multiPVCap) : multiPVCap_(multiPVCap), engine_(false) {}

StockfishProcess::~StockfishProcess() {
    // The executor goes first because its tasks capture this and use engine_.
    actor_.shutdown();
    engine_.shutdown();
}

void StockfishProcess::start() {
    onActor([this] {
        // Check and start share one task, so a repeated start leaves a running engine alone.
        if (!engine_.isRunning())
            engine_.start(std::nullopt, multiPVCap_);
    });
}

void StockfishProcess::stop() {
    onActor([this] { engine_.shutdown(); });
}

bool StockfishProcess::isRunning() {
    return onActor([this] { return engine_.isRunning(); });
}

std::shared_ptr<StockfishProcess::ResponseStream> StockfishProcess::responses() {
    return onActor([this] { return engine_.responses(); });
}

std::int32_t StockfishProcess::processID() const {
    return engine_.processIdentifier();
}

// Called from executor tasks, where observer_ is also replaced; the observer sees a command before
// the engine does.
std::future<void> StockfishProcess::queue(const EngineCommand& command) {
    if (observer_)
        observer_(command);
    return engine_.queue(command);
}

void StockfishProcess::send(const EngineCommand& command) {
    // The wait happens outside the task, so the executor is free while the command completes.
    onActor([this, command] { return queue(command); }).wait();
}

void StockfishProcess::sendDetached(const EngineCommand& command) {
    actor_.post([this, command] { queue(command); });
}

void StockfishProcess::setMultiPV(int count) {
    // With a cap of 3, a request for 5 sends 3; low counts pass unchanged.
    send(EngineCommand::setoption("MultiPV", std::to_string(std::min(count, multiPVCap_))));
}

void StockfishProcess::setHash(int megabytes) {
    send(EngineCommand::setoption("Hash", std::to_string(megabytes)));
}

void StockfishProcess::setThreads(int count) {
    send(EngineCommand::setoption("Threads", std::to_string(std::max(count, 1))));
}

void StockfishProcess::newGame() {
    send(EngineCommand::ucinewgame());
}

void StockfishProcess::setPosition(const std::optional<std::string>& fen,
                                   const std::vector<std::string>& moves) {
    auto where = fen ? EngineCommand::PositionString::fen(*fen) : EngineCommand::PositionString::startpos();
    std::optional<EngineCommand::MoveList> list;
    if (!moves.empty())
        list = moves;
    send(EngineCommand::position(std::move(where), std::move(list)));
}

void StockfishProcess::go(std::optional<int> depth,
                          const std::optional<std::vector<std::string>>& searchmoves) {
    EngineCommand::Go params;
    // An empty list counts as no restriction, just like nullopt.
    if (searchmoves && !searchmoves->empty())
        params.searchmoves = *searchmoves;
    if (depth)
        params.depth = *depth;
    send(EngineCommand::go(params));
}

void StockfishProcess::sendStop() {
    send(EngineCommand::stop());
}

bool StockfishProcess::waitUntilReady(std::chrono::milliseconds timeout, std::stop_token token) {
    // Waits on the caller's thread, so the executor can still pass commands meanwhile.
    return engine_.waitUntilReady(timeout, std::move(token));
}

void StockfishProcess::setCommandObserver(CommandObserver observer) {
    onActor([this, observer = std::move(observer)]() mutable { observer_ = std::move(observer); });
}

} // namespace corvane
