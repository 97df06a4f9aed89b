#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::stockfish {

// One spawned child process. Every child is reaped exactly once, by a
// process-wide watcher thread or by isRunning(), and is never signalled after
// its reaping, so a recycled pid is never hit.
class ChildProcess {
  public:
    struct Options {
        int stdinFD = -1;        // becomes the child's standard input
        int stdoutFD = -1;       // becomes the child's standard output
        bool passStderr = false; // else the child's standard error goes to /dev/null
        bool background = false; // batch scheduling class (the utility service class)
    };

    // Starts the program without arguments; errno-style code in error on failure.
    static std::shared_ptr<ChildProcess> spawn(const std::filesystem::path& executable,
                                               const Options& options, int& error);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Reaps the child when it has ended; false once it is gone.
    bool isRunning();
    // Sends sig unless the child has already been reaped.
    void signal(int sig);
    // Waits until the child has been reaped or the deadline passed; true when reaped.
    bool waitForExit(std::chrono::steady_clock::time_point deadline);

    // Called once, on the watcher thread, after the child was reaped. Set it
    // before watch(); clearing it guarantees it will not start afterwards.
    void setTerminationHandler(std::function<void()> handler);
    void clearTerminationHandler();
    // Hands the child to the watcher, which reaps it even when nobody owns it any more.
    static void watch(const std::shared_ptr<ChildProcess>& child);

  private:
    friend class ChildWatcher;
    ChildProcess(pid_t pid, int pidFD) : pid_(pid), pidFD_(pidFD) {}

    // True when reaped, now or earlier. Needs mutex_.
    bool reapLocked();
    // Runs the termination handler when the child has been reaped and it has not run yet.
    bool deliverIfReaped();

    const pid_t pid_;
    const int pidFD_; // -1 where the kernel offers no pidfd
    std::mutex mutex_;
    std::condition_variable reapedChanged_;
    bool reaped_ = false;
    bool delivered_ = false;
    std::function<void()> handler_;
};

} // namespace corvane::stockfish
