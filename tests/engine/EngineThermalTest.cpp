/*
 * Checks against real child processes that EngineThermal's background switch moves registered pids
 * to nice 19, and back to 0 where the system permits it. The tests register a child, throw the
 * switch and read the result back from the kernel. The registry and the flag belong to the whole
 * process, so the fixture resets both after each test.
 */
#include "engine/EngineThermal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::engine {
namespace {

// A child that only sleeps, standing in for an engine process.
class SleepingChild {
public:
    SleepingChild()
    {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit ends the forked copy before it can run on into
            // the tests.
            _exit(127);
        }
    }
    ~SleepingChild()
    {
        // A failed fork leaves -1 here, and kill(-1) would signal every process the user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

int niceOf(pid_t pid)
{
    // -1 is a legal nice value as well as the error return; the tests expect 0 or 19, so a failed
    // lookup matches neither.
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
}

// Raising a nice value back to 0 needs privilege on Linux.
bool mayLowerNice()
{
    rlimit limit{};
    // RLIMIT_NICE is counted as 20 minus the nice value, so a limit of 20 reaches nice 0.
    return geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20);
}

class EngineThermalTest : public testing::Test {
protected:
    void TearDown() override
    {
        EngineThermal::setBackground(false);
        for (auto pid : EngineThermal::enginePIDs())
            EngineThermal::unregisterPID(pid);
    }
};

TEST_F(EngineThermalTest, SwitchMovesRegisteredProcessesAndBack)
{
    SleepingChild a;
    SleepingChild b;
    ASSERT_GT(a.pid(), 0);
    ASSERT_GT(b.pid(), 0);
    EngineThermal::registerPID(a.pid());
    EngineThermal::registerPID(b.pid());
    // A child inherits the nice value of the test program, so that must itself run at 0.
    EXPECT_EQ(niceOf(a.pid()), 0);

    EngineThermal::setBackground(true);
    EXPECT_TRUE(EngineThermal::isBackground());
    EXPECT_EQ(niceOf(a.pid()), 19);
    EXPECT_EQ(niceOf(b.pid()), 19);

    EngineThermal::setBackground(false);
    EXPECT_FALSE(EngineThermal::isBackground());
    if (!mayLowerNice())
        GTEST_SKIP() << "no privilege to raise a process's priority again";
    EXPECT_EQ(niceOf(a.pid()), 0);
    EXPECT_EQ(niceOf(b.pid()), 0);
}

TEST_F(EngineThermalTest, SwitchWithNoEngineOnlySetsTheFlagAndLowersTheNextLaunch)
{
    EngineThermal::setBackground(true);
    EXPECT_TRUE(EngineThermal::isBackground());
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());

    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    EngineThermal::registerPID(child.pid());
    EXPECT_EQ(niceOf(child.pid()), 19);
}

TEST_F(EngineThermalTest, UnregisteredProcessIsLeftAlone)
{
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    EngineThermal::registerPID(child.pid());
    EngineThermal::unregisterPID(child.pid());
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());
    EngineThermal::setBackground(true);
    EXPECT_EQ(niceOf(child.pid()), 0);

    // Non-positive pids never enter the registry (setpriority would take 0 as ourselves).
    EngineThermal::registerPID(0);
    EngineThermal::registerPID(-1);
    EXPECT_TRUE(EngineThermal::enginePIDs().empty());
    // Here 0 means the calling process, so this reads the test program's own priority.
    EXPECT_EQ(niceOf(0), 0);
}

TEST_F(EngineThermalTest, DeadProcessDoesNotStopTheSwitch)
{
    SleepingChild alive;
    ASSERT_GT(alive.pid(), 0);
    EngineThermal::registerPID(2147483600); // ended between registration and the switch
    EngineThermal::registerPID(alive.pid());
    EngineThermal::setBackground(true);
    EXPECT_EQ(niceOf(alive.pid()), 19);
}

} // namespace
} // namespace corvane::engine
