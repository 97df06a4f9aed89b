#include "core/engine/StockfishProcess.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

using stockfish::EngineCommand;

StockfishProcess::StockfishProcess(int multiPVCap) : multiPVCap_(multiPVCap), engine_(false) {}

StockfishProcess::~StockfishProcess() {
    actor_.shutdown();
    engine_.shutdown();
}

void StockfishProcess::start() {
    onActor([this] {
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

void StockfishProcess::sendNow(const EngineCommand& command) {
    if (observer_)
        observer_(command);
    engine_.send(command);
}

void StockfishProcess::send(const EngineCommand& command) {
    onActor([this, command] { sendNow(command); });
}

void StockfishProcess::sendDetached(const EngineCommand& command) {
    actor_.post([this, command] { sendNow(command); });
}

void StockfishProcess::setMultiPV(int count) {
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
    if (searchmoves && !searchmoves->empty())
        params.searchmoves = *searchmoves;
    if (depth)
        params.depth = *depth;
    send(EngineCommand::go(params));
}

void StockfishProcess::sendStop() {
    send(EngineCommand::stop());
}

bool StockfishProcess::waitUntilReady(int timeoutMs, std::stop_token token) {
    std::mutex mutex;
    std::condition_variable_any wake;
    for (int elapsed = 0;; elapsed += 20) {
        if (engine_.isReady() || elapsed >= timeoutMs)
            return engine_.isReady();
        std::unique_lock lock(mutex);
        wake.wait_for(lock, token, std::chrono::milliseconds(20), [] { return false; });
    }
}

void StockfishProcess::setCommandObserver(CommandObserver observer) {
    onActor([this, observer = std::move(observer)]() mutable { observer_ = std::move(observer); });
}

} // namespace corvane
