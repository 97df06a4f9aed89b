/*
 * Drives a background switch and its list of process ids against real processes, then reads their
 * nice values back from the kernel. Two helper classes fork the children, one a plain sleeper and
 * one an engine spoken to over pipes, and kill and reap them when the test body ends. The switch
 * and the list are reached through static calls and carry over between tests, so the fixture
 * resets both after each one. Checks that need a nice value lowered again are skipped when the run
 * lacks the privilege.
 */
#include "stockfish/EngineThermal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane::stockfish {
namespace {

// A child that only sleeps, standing in for an engine process.
class SleepingChild {
  public:
    // A failed fork leaves -1 in pid_, which the tests catch with ASSERT_GT before registering the
    // child.
    SleepingChild() {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and buffered output
            // copied from the test process, which exit would run a second time.
            _exit(127);
        }
    }
    ~SleepingChild() {
        // The guard matters: after a failed fork, kill(-1, SIGKILL) would signal every process
        // this user may signal. waitpid then reaps the child so that no zombie keeps its pid.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// Pid 0 means the calling process. Since -1 is both a valid nice value and the error return, errno
// is cleared first so that the two can be told apart.
int niceOf(pid_t pid) {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
}

// Raising a nice value back to 0 needs privilege on Linux.
bool mayLowerNice() {
    rlimit limit{};
    // The kernel lets a process lower its nice value down to 20 minus this limit, so a limit of 20
    // allows nice 0 while 19 stops at 1.
    return geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20);
}

class EngineThermalTest : public testing::Test {
  protected:
    // Runs after the locals of the test body are destroyed, so pids still registered here belong
    // to children already killed and reaped.
    void TearDown() override {
        EngineThermal::setBackground(false);
        for (auto pid : EngineThermal::enginePIDs())
            EngineThermal::unregisterPID(pid);
    }
};

TEST_F(EngineThermalTest, SwitchMovesRegisteredProcessesAndBack) {
    SleepingChild a;
    SleepingChild b;
    ASSERT_GT(a.pid(), 0);
    ASSERT_GT(b.pid(), 0);
    EngineThermal::registerPID(a.pid());
    EngineThermal::registerPID(b.pid());
    // Children start at the nice value of the test run, which may itself be niced.
    EXPECT_EQ(niceOf(a.pid()), niceOf(0));

    EngineThermal::setBackground(true);
    EXPECT_TRUE(EngineThermal::isBackground());
    EXPECT_EQ(niceOf(a.pid()), 19);
    EXPECT_EQ(niceOf(b.pid()), 19);

    EngineThermal::setBackground(false);
    EXPECT_FALSE(EngineThermal::isBackground());
    // The skip returns from the test, so the flag is checked before it and only the nice values
    // that need privilege come after.
    if (!mayLowerNice())
        GTEST_SKIP() << "no privilege to raise a process's priority again";
    // The way back leads to 0, not to the starting value: in a run niced to 5, a child goes from 5
    // to 19 to 0.
    EXPECT_EQ(niceOf(a.pid()), 0);
    EXPECT_EQ(niceOf(b.pid()), 0);
}

// Here the flag is set before the pid is known, so registerPID itself has to apply the lowered
// priority.
TEST_F(EngineThermalTest, SwitchWithNoEngineOnlySetsTheFlagAndLowersTheNextLaunch) {
    EngineThermal::setBackground(true);
    EXPECT_TRUE(EngineThermal::isBackground());
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());

    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    EngineThermal::registerPID(child.pid());
    EXPECT_EQ(niceOf(child.pid()), 19);
}

TEST_F(EngineThermalTest, UnregisteredProcessIsLeftAlone) {
    // Taken as the baseline instead of 0, because the test run may itself be niced.
    const int ours = niceOf(0);
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    EngineThermal::registerPID(child.pid());
    EngineThermal::unregisterPID(child.pid());
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());
    EngineThermal::setBackground(true);
    EXPECT_EQ(niceOf(child.pid()), ours);

    // Non-positive pids never enter the registry (setpriority would take 0 as ourselves).
    EngineThermal::registerPID(0);
    EngineThermal::registerPID(-1);
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());
    // Background mode is still on here, so a registered 0 would have moved the test process itself
    // to 19.
    EXPECT_EQ(niceOf(0), ours);
}

TEST_F(EngineThermalTest, DeadProcessDoesNotStopTheSwitch) {
    SleepingChild alive;
    ASSERT_GT(alive.pid(), 0);
    // Far above the largest pid Linux hands out, so no process has it. It is registered ahead of
    // the live child, whose nice value shows that the switch got past it.
    EngineThermal::registerPID(2147483600); // ended between registration and the switch
    EngineThermal::registerPID(alive.pid());
    EngineThermal::setBackground(true);
    EXPECT_EQ(niceOf(alive.pid()), 19);
}

// The real engine with several search threads: the switch reaches every one of
// them, not only the thread whose id is the process id.
class StockfishChild {
  public:
    // The child reads commands from in and writes replies to out. If a pipe or the fork fails,
    // pid_ stays at or becomes -1 and the test stops at its ASSERT_GT.
    StockfishChild() {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(kStockfish, "stockfish", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop the child's ends. If it kept out[1] open, read would not report end
        // of file after the engine exits, and waitFor would run to its deadline.
        close(in[0]);
        close(out[1]);
        toEngine_ = in[1];
        fromEngine_ = out[0];
    }
    ~StockfishChild() {
        if (toEngine_ >= 0)
            close(toEngine_);
        if (fromEngine_ >= 0)
            close(fromEngine_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    static constexpr const char* kStockfish = "/usr/games/stockfish";

    pid_t pid() const { return pid_; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        // A failed ASSERT returns from send only, not from the calling test, and it needs this
        // function to return void.
        ASSERT_EQ(write(toEngine_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Reads until a line equal to the expected one, with a generous deadline.
    bool waitFor(const std::string& expected) {
        // Without non-blocking reads, a silent engine would hold the loop inside read and the
        // deadline would not be checked.
        fcntl(fromEngine_, F_SETFL, O_NONBLOCK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Local to one call: output read beyond the expected line is dropped on return. Each wait
        // therefore has to follow the command whose answer it expects.
        std::string buffer;
        while (std::chrono::steady_clock::now() < deadline) {
            char chunk[4096];
            const ssize_t n = read(fromEngine_, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                // Searching all text so far finds a line split across two reads. The newlines on
                // both sides demand a whole line, and the second test covers the very first line,
                // which has none before it.
                if (buffer.find("\n" + expected + "\n") != std::string::npos ||
                    buffer.starts_with(expected + "\n"))
                    return true;
            } else if (n == 0) {
                return false;
            } else {
                // Usually just means that no output is waiting yet; any other read error is also
                // retried until the deadline.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
};

// Linux lists each thread as a directory named by its thread id, and getpriority accepts such an
// id. The error_code overloads end the loop instead of throwing if the process disappears.
std::vector<int> threadNices(pid_t pid) {
    std::vector<int> nices;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        nices.push_back(niceOf(std::stoi(it->path().filename().string())));
    return nices;
}

TEST_F(EngineThermalTest, SwitchReachesEveryEngineThread) {
    if (access(StockfishChild::kStockfish, X_OK) != 0)
        GTEST_SKIP() << "no Stockfish at " << StockfishChild::kStockfish;
    StockfishChild engine;
    ASSERT_GT(engine.pid(), 0);
    engine.send("uci");
    ASSERT_TRUE(engine.waitFor("uciok"));
    engine.send("setoption name Threads value 3");
    // Acts as a barrier: readyok comes after the Threads option has been handled, so the search
    // threads exist when they are counted.
    engine.send("isready");
    ASSERT_TRUE(engine.waitFor("readyok"));
    // A lower bound, since the process may hold threads besides the three that search.
    ASSERT_GE(threadNices(engine.pid()).size(), 3u);

    EngineThermal::registerPID(engine.pid());
    EngineThermal::setBackground(true);
    for (int nice : threadNices(engine.pid()))
        EXPECT_EQ(nice, 19);

    EngineThermal::setBackground(false);
    if (!mayLowerNice())
        GTEST_SKIP() << "no privilege to raise a process's priority again";
    for (int nice : threadNices(engine.pid()))
        EXPECT_EQ(nice, 0);
    engine.send("quit");
}

} // namespace
} // namespace corvane::stockfish
