/*
 * Drives one UCI engine process at a time: launches it, goes through the opening exchange, passes
 * commands in and parsed responses out, and shuts it down. Each parsed line goes to the response
 * stream and then to the tasks executor, where uciok is answered with isready and readyok with the
 * initial options. Only then do ordinary commands pass. The flags are reached through onConfig, on
 * the configuration executor. A launch number ties lines, writes and exits to their process, so
 * leftovers of an earlier one do not disturb the next.
 */
#include "stockfish/Engine.h"

#include "concurrency/SerialExecutor.h"
#include "stockfish/EngineExecutableLocator.h"
#include "stockfish/EngineLog.h"
#include "stockfish/EngineProcessTransport.h"
#include "stockfish/EngineThermal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::stockfish {

namespace {

// Guards the name below, which all engines of the program share: the last one announced by any of
// them.
std::mutex lastNameMutex;
std::string lastEngineName = "Stockfish";

using Clock = std::chrono::steady_clock;
using Sender = Channel<EngineResponse>::Sender;

// Limits of the three waits in shutdown(), after quit, SIGTERM and SIGKILL: two seconds in total.
// The destructor uses the first for its writes.
constexpr auto quitGrace = std::chrono::milliseconds(1000);
constexpr auto termGrace = std::chrono::milliseconds(500);
constexpr auto killGrace = std::chrono::milliseconds(500);

// The state of the configuration actor; touched only on its executor.
struct Configuration {
    // Set on readyok, before the options go out. It may outlast the process for a moment, so
    // Impl::isRunning() asks the transport as well.
    bool isRunning = false;
    bool loggingEnabled = false;
    // Set once the three initial options have been written; waitUntilReady() waits for it.
    bool initialSetupComplete = false;
    std::shared_ptr<Engine::ResponseStream> asyncStream;
    Sender streamContinuation;
    // The launch whose responses the stream carries; 0 while it carries none yet.
    std::uint64_t streamOwner = 0;

    // Does nothing while a stream exists, so one handed out before the first start is the one that
    // launch fills.
    void makeStream() {
        if (asyncStream)
            return;
        auto channel = Channel<EngineResponse>::make();
        streamContinuation = std::move(channel.sender);
        asyncStream = std::make_shared<Engine::ResponseStream>(std::move(channel.receiver));
    }
    void finishStream() {
        streamContinuation.close();
        streamContinuation = Sender();
        // Drops only our reference; a reader holding the shared pointer keeps the object.
        asyncStream.reset();
        streamOwner = 0;
    }
};

// A future that is already complete, so waiting on a refused command returns at once.
std::future<void> readyFuture() {
    std::promise<void> done;
    done.set_value();
    return done.get_future();
}

} // namespace

// Shared ownership lets the transport callbacks and queued jobs hold weak references and do
// nothing once the engine is gone.
struct Engine::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(bool loggingEnabled) { config.loggingEnabled = loggingEnabled; }

    SerialExecutor configActor{"engine-config"};
    Configuration config;
    EngineProcessTransport transport;
    SerialExecutor commandQueue{"stockfish-command-queue"};
    SerialExecutor logQueue{"stockfish-log-queue"};
    // Runs the opening-exchange steps and exit clean-ups, off the read queue.
    SerialExecutor tasks{"stockfish-tasks"};

    std::mutex continuationLock;
    // A copy of the stream's sender for the reading path, so that delivering a line needs no round
    // trip to the configuration executor. It and its owner are guarded by continuationLock.
    Sender continuation;
    std::uint64_t continuationOwner = 0;
    // Counts launches. The first start makes it 1, which leaves 0 to mean "no launch".
    std::atomic<std::uint64_t> generation{0};

    // Woken when the initial setup completes.
    std::mutex readyMutex;
    // The _any variant is the one that can wait with a stop token.
    std::condition_variable_any readyChanged;

    // Runs f on the configuration executor and blocks for its result, so callers on different
    // threads see and change the flags one at a time.
    template <class F> auto onConfig(F f) {
        return configActor.submit([this, f = std::move(f)]() mutable { return f(config); }).get();
    }

    void log(const std::string& message) {
        // The global switch comes first and spares the round trip when it is off.
        if (!sfIOLogEnabled() || !onConfig([](Configuration& c) { return c.loggingEnabled; }))
            return;
        logQueue.submit([message] { sfLog(message); }).wait();
    }

    bool isRunning() {
        return onConfig([](Configuration& c) { return c.isRunning; }) && transport.isAlive();
    }

    // The checks of send(); the write itself is queued and its completion returned.
    std::future<void> sendAsync(const EngineCommand& command) {
        // These two make up the opening exchange and must go out before the running flag can be
        // set.
        const bool exempt = command.is<EngineCommand::Uci>() || command.is<EngineCommand::IsReady>();
        if (!exempt && !isRunning()) {
            log("Engine is not running, call start() first.");
            return readyFuture();
        }
        // A line break inside would reach the engine as two commands.
        if (command.containsLineBreak()) {
            log("Commande UCI rejetée : saut de ligne interne");
            return readyFuture();
        }
        std::string text = command.uciText();
        log(text);
        return writeLines({std::move(text)});
    }

    // Lines queued for one process are dropped once another has been started:
    // behind a write to an engine that stopped reading, a shutdown's "quit"
    // may come out only after the next start.
    std::future<void> writeLines(std::vector<std::string> lines) {
        // The launch number is taken when the lines are queued and compared again before each one
        // is written.
        return commandQueue.submit([this, lines = std::move(lines), launch = generation.load()] {
            for (const auto& line : lines) {
                if (generation != launch)
                    return;
                transport.sendLine(line);
            }
        });
    }

    void start(std::optional<int> threads, int multiPV);
    void handleLine(const std::string& line, std::optional<int> threads, int multiPV, std::uint64_t launch);
    void handleResponse(const EngineResponse& response, std::optional<int> threads, int multiPV,
                        std::uint64_t launch);
    void applyInitialOptions(int threads, int multiPV, std::uint64_t launch);
    void handleExit(std::uint64_t launch);
    void shutdown();
    void teardown();
    bool waitForExit(Clock::time_point deadline);
};

void Engine::Impl::start(std::optional<int> threads, int multiPV) {
    if (transport.isAlive()) {
        log("Engine already running, ignoring start()");
        return;
    }
    transport.shutdown();

    // A stream still tied to a dead process is that process's: end it and give
    // this launch its own, so that the old process's clean-up cannot end ours.
    const std::uint64_t launch = ++generation;
    Sender sender = onConfig([launch](Configuration& c) {
        if (c.asyncStream && c.streamOwner != 0)
            c.finishStream();
        c.makeStream();
        c.streamOwner = launch;
        c.isRunning = false;
        c.initialSetupComplete = false;
        return c.streamContinuation;
    });
    {
        // Installed before the launch, so that the first line the process prints already finds its
        // sender.
        std::lock_guard lock(continuationLock);
        continuation = std::move(sender);
        continuationOwner = launch;
    }

    const auto executable = EngineExecutableLocator::locate();
    if (!executable) {
        sfError(EngineExecutableLocator::notFoundMessage());
        // Finishes the stream made above, so a failed start leaves no owner and no flag behind.
        teardown();
        return;
    }
    const bool background = EngineThermal::isBackground();
    std::weak_ptr<Impl> weak = weak_from_this();
    const bool launched = transport.launch(
        *executable, background,
        [weak, threads, multiPV, launch](const std::string& line) {
            if (auto self = weak.lock())
                self->handleLine(line, threads, multiPV, launch);
        },
        [weak, launch] {
            if (auto self = weak.lock())
                self->handleExit(launch);
        });
    if (!launched) {
        teardown();
        return;
    }
    // Waits for the write, not for the answer: uciok comes back through handleLine, so start() can
    // return before the engine is ready.
    sendAsync(EngineCommand::uci()).wait();
}

void Engine::Impl::handleLine(const std::string& line, std::optional<int> threads, int multiPV,
                              std::uint64_t launch) {
    auto response = EngineResponse::fromRawValue(line);
    if (!response)
        return;
    // Copied under the lock and used outside it, so that sending does not hold up a start or
    // teardown. For a line of another launch it stays empty, which keeps that line out of the
    // current stream.
    Sender sender;
    {
        std::lock_guard lock(continuationLock);
        if (continuationOwner == launch)
            sender = continuation;
    }
    sender.send(*response);

    std::weak_ptr<Impl> weak = weak_from_this();
    // handleResponse waits for writes and log lines, which would hold up the reading if done here.
    // The executor is serial, so responses keep their order.
    tasks.post([weak, response = std::move(*response), threads, multiPV, launch] {
        if (auto self = weak.lock())
            self->handleResponse(response, threads, multiPV, launch);
    });
}

void Engine::Impl::handleResponse(const EngineResponse& response, std::optional<int> threads, int multiPV,
                                  std::uint64_t launch) {
    if (generation != launch)
        return; // an answer of an earlier process
    log(response.rawValue());
    if (const auto* id = response.get<EngineResponse::ID>();
        id && id->kind == EngineResponse::ID::Kind::name && !id->text.empty()) {
        std::lock_guard lock(lastNameMutex);
        lastEngineName = id->text;
    }
    // From here on only the opening exchange is handled. A later readyok answers a caller's own
    // isready and must not start the setup again.
    if (isRunning())
        return;
    if (response.is<EngineResponse::ReadyOk>()) {
        const int processors = static_cast<int>(std::thread::hardware_concurrency());
        // With 8 processors the count is 7, and applyInitialOptions then sends 6.
        // hardware_concurrency() may return 0, in which case the count is 1.
        const int count = threads ? *threads : std::max(processors - 1, 1);
        applyInitialOptions(count, multiPV, launch);
        return;
    }
    if (response.is<EngineResponse::UciOk>())
        sendAsync(EngineCommand::isready()).wait();
}

void Engine::Impl::applyInitialOptions(int threads, int multiPV, std::uint64_t launch) {
    // The check and the change are one job on the executor, so a new start cannot slip in between.
    const bool proceed = onConfig([launch](Configuration& c) {
        if (c.initialSetupComplete || c.streamOwner != launch)
            return false;
        c.isRunning = true; // before the options, so that send() lets them through
        return true;
    });
    if (!proceed)
        return;
    // The lower bound matters for a count of 1, which would otherwise ask for 0 threads.
    sendAsync(EngineCommand::setoption("Threads", std::to_string(std::max(threads - 1, 1)))).wait();
    sendAsync(EngineCommand::setoption("MultiPV", std::to_string(multiPV))).wait();
    sendAsync(EngineCommand::setoption("Hash", "128")).wait();
    onConfig([launch](Configuration& c) {
        // Checked again, because another start may have taken over while the options were being
        // written.
        if (c.streamOwner == launch)
            c.initialSetupComplete = true;
    });
    // Taking the mutex orders this wake-up after a waiter's last look at the flag.
    { std::lock_guard lock(readyMutex); }
    readyChanged.notify_all();
}

// Drops the sender at once but clears the flags through the tasks executor, behind the responses
// already queued there, so these are handled first.
void Engine::Impl::handleExit(std::uint64_t launch) {
    {
        std::lock_guard lock(continuationLock);
        if (continuationOwner == launch)
            continuation = Sender();
    }
    // Tied to this launch: a process started since keeps its stream and flags.
    std::weak_ptr<Impl> weak = weak_from_this();
    tasks.post([weak, launch] {
        if (auto self = weak.lock()) {
            self->onConfig([launch](Configuration& c) {
                if (c.streamOwner != launch)
                    return;
                c.finishStream();
                c.isRunning = false;
                c.initialSetupComplete = false;
            });
        }
    });
}

bool Engine::Impl::waitForExit(Clock::time_point deadline) {
    return transport.waitForProcessExit(deadline);
}

// Goes from quit to SIGTERM to SIGKILL, each step only when the wait before it ran out. Every path
// ends in teardown().
void Engine::Impl::shutdown() {
    if (!transport.isAlive()) {
        teardown();
        return;
    }
    // The grace period also bounds the writes: an engine that stopped reading
    // cannot hold off the signals.
    const auto deadline = Clock::now() + quitGrace;
    std::future<void> written;
    if (isRunning()) {
        sendAsync(EngineCommand::stop());
        // Only this future is kept: the queue is serial, so once quit is written, stop has been
        // too.
        written = sendAsync(EngineCommand::quit());
    } else {
        // sendAsync() would refuse both while the running flag is off, so they are queued
        // directly.
        written = writeLines({"stop", "quit"}); // the opening exchange is not over
    }
    written.wait_until(deadline);

    // The same deadline as for the writes: time spent on them shortens this wait instead of adding
    // to the total.
    if (!waitForExit(deadline)) {
        log("Stockfish n'a pas honoré `quit` — SIGTERM");
        transport.terminateProcess();
        if (!waitForExit(Clock::now() + termGrace)) {
            log("Stockfish survit au SIGTERM — SIGKILL");
            transport.killProcess();
            waitForExit(Clock::now() + killGrace); // lets it be reaped before we return
        }
    }
    teardown();
}

// Also serves failed launches and processes already dead. It sets the stream's owner to 0, so a
// clean-up that handleExit has queued for the old launch finds no match and does nothing.
void Engine::Impl::teardown() {
    transport.shutdown();
    {
        std::lock_guard lock(continuationLock);
        continuation = Sender();
        continuationOwner = 0;
    }
    onConfig([](Configuration& c) {
        c.finishStream();
        c.isRunning = false;
        c.initialSetupComplete = false;
    });
}

Engine::Engine(bool loggingEnabled) : impl_(std::make_shared<Impl>(loggingEnabled)) {
    impl_->config.makeStream(); // no other thread knows the engine yet
}

Engine::~Engine() {
    // Gives the writes up to quitGrace, then signals a process that still runs, without the
    // stepwise waits of shutdown().
    if (impl_->transport.isAlive())
        impl_->writeLines({"stop", "quit"}).wait_for(quitGrace);
    if (impl_->transport.isProcessRunning())
        impl_->transport.terminateProcess();
    impl_->transport.close();
    {
        std::lock_guard lock(impl_->continuationLock);
        impl_->continuation = Sender();
    }
    impl_->onConfig([](Configuration& c) {
        c.finishStream();
        c.isRunning = false;
        c.initialSetupComplete = false;
    });
    // A line's job holds the state while it runs: joined here, none outlives
    // the engine nor ends it on a worker thread after we return.
    impl_->tasks.shutdown();
    // These two stop after the tasks executor, because its jobs queue writes and log lines here
    // and wait for them.
    impl_->commandQueue.shutdown();
    impl_->logQueue.shutdown();
}

void Engine::start(std::optional<int> threads, int multiPV) {
    impl_->start(threads, multiPV);
}

void Engine::send(const EngineCommand& command) {
    // Blocks until the line is written, dropped or refused; queue() hands the future to the caller
    // instead.
    impl_->sendAsync(command).wait();
}

std::future<void> Engine::queue(const EngineCommand& command) {
    return impl_->sendAsync(command);
}

void Engine::shutdown() {
    impl_->shutdown();
}

bool Engine::isRunning() const {
    return impl_->isRunning();
}

bool Engine::isReady() const {
    return impl_->onConfig([](Configuration& c) { return c.initialSetupComplete; });
}

bool Engine::waitUntilReady(std::chrono::milliseconds timeout, std::stop_token token) const {
    std::unique_lock lock(impl_->readyMutex);
    // The predicate asks the configuration executor while holding readyMutex. That cannot lock up
    // with applyInitialOptions, which takes the mutex only after its own job there has finished.
    impl_->readyChanged.wait_for(lock, token, timeout, [this] { return isReady(); });
    // Asked once more, so that a timeout or stop request still reports the current state.
    return isReady();
}

std::shared_ptr<Engine::ResponseStream> Engine::responses() const {
    // Null after the process has ended or been shut down, until the next start makes a new stream.
    return impl_->onConfig([](Configuration& c) { return c.asyncStream; });
}

std::int32_t Engine::processIdentifier() const {
    return impl_->transport.childPID();
}

std::string Engine::lastName() {
    // A copy is returned, since another engine may replace the name as soon as the lock is
    // released.
    std::lock_guard lock(lastNameMutex);
    return lastEngineName;
}

bool Engine::loggingEnabled() const {
    return impl_->onConfig([](Configuration& c) { return c.loggingEnabled; });
}

void Engine::setLoggingEnabled(bool enabled) {
    impl_->onConfig([enabled](Configuration& c) { c.loggingEnabled = enabled; });
}

} // namespace corvane::stockfish
