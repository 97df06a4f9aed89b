/*
 * Tests the engine process wrapper on its own, without a driver: the exact text of the commands it
 * sends, and how it starts, becomes ready, gives up and stops. An observer set in makeProcess
 * copies each command to log_, while the fake's own log shows what reached the engine.
 */
#include "DriverTestSupport.h"

namespace corvane::test {
namespace {

class StockfishProcessTest : public DriverFixture {
  protected:
    StockfishProcess& makeProcess(int cap = 20) {
        process_ = std::make_unique<StockfishProcess>(cap);
        process_->setCommandObserver([log = log_](const stockfish::EngineCommand& c) { log->add(c); });
        return *process_;
    }
    void TearDown() override {
        if (process_) {
            // The ID is read before reset() destroys the object; the check then shows that
            // destruction left no child process behind.
            const int pid = process_->processID();
            process_.reset();
            EXPECT_FALSE(isChildOfTests(pid));
        }
        DriverFixture::TearDown();
    }
    std::unique_ptr<StockfishProcess> process_;
};

TEST_F(StockfishProcessTest, CommandsCarryTheirCappedValues) {
    auto& process = makeProcess(20);
    // The process is never started here, yet the observer still sees each command. MultiPV is held
    // to the cap, so 50 becomes 20, and Threads is raised to at least 1, so 0 and -3 both become
    // 1. An empty move list adds no searchmoves.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { process.setMultiPV(3); }, "setoption name MultiPV value 3"},
        {[&] { process.setMultiPV(20); }, "setoption name MultiPV value 20"},
        {[&] { process.setMultiPV(50); }, "setoption name MultiPV value 20"},
        {[&] { process.setThreads(0); }, "setoption name Threads value 1"},
        {[&] { process.setThreads(-3); }, "setoption name Threads value 1"},
        {[&] { process.setThreads(4); }, "setoption name Threads value 4"},
        {[&] { process.setHash(512); }, "setoption name Hash value 512"},
        {[&] { process.go(std::nullopt); }, "go"},
        {[&] { process.go(12, std::vector<std::string>{}); }, "go depth 12"},
        {[&] {
             process.go(std::nullopt, std::vector<std::string>{"e2e4", "d2d4"});
         },
         "go searchmoves e2e4 d2d4"},
        {[&] { process.setPosition(std::nullopt); }, "position startpos"},
        {[&] { process.setPosition(std::nullopt, {"e2e4"}); }, "position startpos moves e2e4"},
        {[&] { process.newGame(); }, "ucinewgame"},
    };
    for (const auto& [call, expected] : cases) {
        log_->clear();
        call();
        EXPECT_EQ(log_->texts(), std::vector<std::string>{expected});
    }
}

TEST_F(StockfishProcessTest, StartLaunchesOnceAndReportsReadiness) {
    useFake();
    auto& process = makeProcess();
    EXPECT_EQ(process.processID(), -1);
    process.start();
    ASSERT_TRUE(process.waitUntilReady(std::chrono::seconds(10)));
    const int pid = process.processID();
    EXPECT_GT(pid, 0);
    process.start();
    EXPECT_EQ(process.processID(), pid);
    // No polling is needed: the fake logs a line before it answers it, so uci was on file before
    // the process became ready.
    const auto engineSaw = fakeLog();
    EXPECT_EQ(std::count(engineSaw.begin(), engineSaw.end(), "uci"), 1);
    EXPECT_TRUE(process.isRunning());
    EXPECT_TRUE(process.responses());

    process.stop();
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(process.responses());
    EXPECT_FALSE(isChildOfTests(pid));
}

TEST_F(StockfishProcessTest, WaitGivesUpOnAnEngineThatNeverCompletesItsSetup) {
    useFake("mute");
    auto& process = makeProcess();
    process.start();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(process.waitUntilReady(std::chrono::milliseconds(1000)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    // Nothing here calls stop(): the wait that gave up has ended the process itself.
    EXPECT_FALSE(process.isRunning());
}

} // namespace
} // namespace corvane::test
