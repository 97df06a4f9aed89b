/*
 * Starts engine processes with posix_spawn, signals them and collects their end, with one watcher
 * thread serving them all. A spawned child is given its termination handler and then passed to
 * watch; from there the watcher loop waits for its end and runs the handler. The reaped flag of
 * each child is guarded by that child's mutex, and waitpid and kill are both called with it held,
 * so reaping and signalling cannot overlap.
 */
#include "stockfish/ChildProcess.h"

#include "concurrency/SerialExecutor.h"
#include "stockfish/EngineLog.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

extern char** environ;

namespace corvane::stockfish {

namespace {

// The descriptor becomes readable for poll when the process ends. With -1 the watcher falls back
// to asking at intervals.
int openPidFD(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

// The one thread that notices the end of every engine child and reaps it:
// it waits on each child's pidfd, or polls every 20 ms where there is none.
class ChildWatcher {
  public:
    static ChildWatcher& instance() {
        // Never destroyed: children may still need reaping while the program exits.
        static ChildWatcher* watcher = new ChildWatcher;
        return *watcher;
    }

    void add(std::shared_ptr<ChildProcess> child) {
        {
            std::lock_guard lock(mutex_);
            children_.push_back(std::move(child));
        }
        // The loop may be blocked without a timeout on a list that lacks this child.
        wake();
    }

    void wake() {
        const std::uint64_t one = 1;
        // Adds to the eventfd counter, which makes the loop's poll return. If the counter is full
        // the non-blocking write fails, but the descriptor is readable then anyway.
        [[maybe_unused]] auto written = ::write(wakeFD_, &one, sizeof one);
    }

  private:
    ChildWatcher() : wakeFD_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), executor_("stockfish-reaper") {
        executor_.post([this] { loop(); });
    }

    void loop() {
        for (;;) {
            std::vector<std::shared_ptr<ChildProcess>> children;
            {
                // The lock is held only for the copy, so add() does not wait for the poll. The
                // copy also keeps each child, and with it the pidfd, alive meanwhile.
                std::lock_guard lock(mutex_);
                children = children_;
            }
            std::vector<pollfd> fds{{wakeFD_, POLLIN, 0}};
            // Without an eventfd nothing can interrupt the wait, so the timeout is needed then
            // too.
            bool needsPolling = wakeFD_ < 0;
            for (const auto& child : children) {
                if (child->pidFD_ >= 0)
                    fds.push_back({child->pidFD_, POLLIN, 0});
                else
                    needsPolling = true;
            }
            ::poll(fds.data(), fds.size(), needsPolling ? 20 : -1);
            // Resets the counter; left readable, it would make the next poll return at once.
            std::uint64_t count = 0;
            while (wakeFD_ >= 0 && ::read(wakeFD_, &count, sizeof count) > 0) {
            }
            for (const auto& child : children) {
                // Every child in the copy is asked, whatever poll reported, because isRunning() or
                // signal() may already have reaped one.
                if (!child->deliverIfReaped())
                    continue;
                std::lock_guard lock(mutex_);
                std::erase(children_, child);
            }
        }
    }

    int wakeFD_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<ChildProcess>> children_;
    SerialExecutor executor_;
};

std::shared_ptr<ChildProcess> ChildProcess::spawn(const std::filesystem::path& executable,
                                                  const Options& options, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, options.stdinFD, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.stdoutFD, STDOUT_FILENO);
    if (!options.passStderr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else of ours leaks into the engine, whatever its close-on-exec flag.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // The engine gets default signal handling: we ignore SIGPIPE, it must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t mask;
    // An empty mask, so that signals blocked in the calling thread are not blocked in the engine.
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string path = executable.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error code instead of setting errno.
    error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return nullptr;

    // A refused scheduling class is only logged; the child runs on with the one it has.
    if (options.background) {
        sched_param param{};
        if (::sched_setscheduler(pid, SCHED_BATCH, &param) != 0)
            sfLog("sched_setscheduler(SCHED_BATCH) a échoué sur le pid " + std::to_string(pid) + " — errno " +
                  std::to_string(errno));
    }
    return std::shared_ptr<ChildProcess>(new ChildProcess(pid, openPidFD(pid)));
}

ChildProcess::~ChildProcess() {
    if (pidFD_ >= 0)
        ::close(pidFD_);
}

bool ChildProcess::reapLocked() {
    if (reaped_)
        return true;
    int status = 0;
    pid_t result;
    do {
        // WNOHANG answers 0 while the child still runs, which matches neither case below and
        // leaves the flag false.
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD: somebody else reaped it; either way it is gone.
    if (result == pid_ || (result < 0 && errno == ECHILD)) {
        reaped_ = true;
        reapedChanged_.notify_all();
    }
    return reaped_;
}

bool ChildProcess::isRunning() {
    bool running;
    bool reapedNow;
    {
        std::lock_guard lock(mutex_);
        const bool before = reaped_;
        running = !reapLocked();
        // True only for the call that did the reaping, so repeated calls on a dead child do not
        // wake the watcher again.
        reapedNow = !before && !running;
    }
    if (reapedNow)
        ChildWatcher::instance().wake(); // its termination handler is due
    return running;
}

void ChildProcess::signal(int sig) {
    // Holding the mutex keeps the watcher from reaping between the test and the kill.
    std::lock_guard lock(mutex_);
    // An ended child keeps its pid until it is reaped, so the number cannot have passed to another
    // process at this point.
    if (!reapLocked())
        ::kill(pid_, sig);
}

bool ChildProcess::waitForExit(std::chrono::steady_clock::time_point deadline) {
    // The watcher reaps the child as soon as it ends and wakes this wait.
    std::unique_lock lock(mutex_);
    // The predicate reaps by itself, so a child that has already ended is noticed before any
    // waiting, and once more at the deadline.
    return reapedChanged_.wait_until(lock, deadline, [this] { return reapLocked(); });
}

void ChildProcess::setTerminationHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void ChildProcess::clearTerminationHandler() {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
}

bool ChildProcess::deliverIfReaped() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!reapLocked())
            return false;
        if (delivered_)
            return true;
        // The flag is set and the handler moved out under the lock, so it runs at most once. The
        // call comes after the lock is released, because a handler using this child's methods
        // would otherwise block on the same mutex.
        delivered_ = true;
        handler = std::move(handler_);
        handler_ = nullptr;
    }
    if (handler)
        handler();
    return true;
}

void ChildProcess::watch(const std::shared_ptr<ChildProcess>& child) {
    ChildWatcher::instance().add(child);
}

} // namespace corvane::stockfish
