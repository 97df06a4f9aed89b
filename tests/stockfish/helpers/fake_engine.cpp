// A scripted stand-in for the chess engine, for the cases the real one will
// not play: it answers "uci" and "isready", obeys or ignores "quit" and
// SIGTERM, stops reading, and writes raw bytes on command.
//
// FAKE_ENGINE: comma-separated behaviours: ignore-quit, ignore-term,
//   stop-reading (after the first "readyok"), silent (answers nothing but
//   "quit"), chatter (after the first "readyok", writes "info depth 1 nodes
//   <its pid>" without pause until it ends).
// FAKE_ENGINE_LOG: file that gets "<monotonic ns> <line>" for every line read
//   and "<ns> signal TERM" for every SIGTERM.
// Commands besides UCI: "raw <hex>" writes those bytes, "flood <n>" writes n
//   bytes of 'x'; both return once the reader has emptied the pipe. "exit" ends.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

int logFD = -1;

std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool has(const char* behaviour) {
    const char* modes = std::getenv("FAKE_ENGINE");
    return modes && std::strstr(modes, behaviour);
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            std::_Exit(3);
    }
}

void logLine(std::int64_t at, const std::string& text) {
    if (logFD >= 0)
        writeAll(logFD, std::to_string(at) + " " + text + "\n");
}

void say(const std::string& line) {
    writeAll(STDOUT_FILENO, line + "\n");
}

// Returns once the reader has taken every byte, plus a margin in ms, so that
// the next output lands in a read of its own.
void waitUntilDrained(int marginMs) {
    for (int i = 0; i < 2000; ++i) {
        int pending = 0;
        if (ioctl(STDOUT_FILENO, FIONREAD, &pending) != 0 || pending == 0)
            break;
        usleep(5000);
    }
    usleep(useconds_t(marginMs) * 1000);
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

int main() {
    if (const char* path = std::getenv("FAKE_ENGINE_LOG"))
        logFD = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // SIGTERM is read from a descriptor rather than handled: no async handler,
    // and the same behaviour under sanitizers.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int signals = signalfd(-1, &term, SFD_CLOEXEC);

    bool reading = true;
    bool chattering = false;
    const std::string chatter = "info depth 1 nodes " + std::to_string(getpid()) + "\n";
    std::string pending;
    char buffer[4096];
    for (;;) {
        if (chattering) {
            std::string burst;
            for (int i = 0; i < 64; ++i)
                burst += chatter;
            writeAll(STDOUT_FILENO, burst);
        }
        pollfd fds[2] = {{signals, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, chattering ? 0 : -1) < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        if (fds[0].revents) {
            signalfd_siginfo info{};
            if (read(signals, &info, sizeof info) > 0) {
                logLine(nowNs(), "signal TERM");
                if (!has("ignore-term"))
                    return 0;
            }
        }
        if (!fds[1].revents)
            continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        pending.append(buffer, std::size_t(n));
        for (std::size_t feed; reading && (feed = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, feed);
            pending.erase(0, feed + 1);
            logLine(nowNs(), line);
            if (has("silent") && line != "quit")
                continue;
            if (line == "uci") {
                say("id name Fake Engine");
                say("id author Corvane tests");
                say("option name Hash type spin default 16 min 1 max 33554432");
                say("uciok");
            } else if (line == "isready") {
                say("readyok");
                reading = !has("stop-reading");
                chattering = has("chatter");
            } else if (line == "quit") {
                if (!has("ignore-quit"))
                    return 0;
            } else if (line.rfind("go", 0) == 0) {
                say("bestmove e2e4");
            } else if (line.rfind("raw ", 0) == 0) {
                writeAll(STDOUT_FILENO, fromHex(line.substr(4)));
                waitUntilDrained(100);
            } else if (line.rfind("flood ", 0) == 0) {
                writeAll(STDOUT_FILENO, std::string(std::stoul(line.substr(6)), 'x'));
                waitUntilDrained(1000);
            } else if (line == "exit") {
                return 0;
            }
        }
    }
}
