// A scripted stand-in for the chess engine, for the cases the real one will
// not play: it answers "uci" and "isready", obeys or ignores "quit" and
// SIGTERM, stops reading, and writes raw bytes on command.
//
// FAKE_ENGINE: comma-separated behaviours: ignore-quit, ignore-term,
//   stop-reading (after the first "readyok"), silent (never answers).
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
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int logFD = -1;
bool ignoreTerm = false;

std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Only async-signal-safe calls: the record is formatted by hand.
void onTerm(int) {
    char text[48];
    char digits[24];
    int count = 0;
    for (std::int64_t t = nowNs(); t > 0 || count == 0; t /= 10)
        digits[count++] = char('0' + t % 10);
    int length = 0;
    while (count > 0)
        text[length++] = digits[--count];
    for (const char* tail = " signal TERM\n"; *tail; ++tail)
        text[length++] = *tail;
    if (logFD >= 0) {
        [[maybe_unused]] auto written = write(logFD, text, std::size_t(length));
    }
    if (!ignoreTerm)
        _exit(0);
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

void say(const std::string& line) { writeAll(STDOUT_FILENO, line + "\n"); }

// Returns once the reader has taken every byte, plus a margin, so that the
// next output lands in a read of its own.
void waitUntilDrained() {
    for (int i = 0; i < 2000; ++i) {
        int pending = 0;
        if (ioctl(STDOUT_FILENO, FIONREAD, &pending) != 0 || pending == 0)
            break;
        usleep(5000);
    }
    usleep(100000);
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
    ignoreTerm = has("ignore-term");
    struct sigaction action {};
    action.sa_handler = onTerm;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);

    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        pending.append(buffer, std::size_t(n));
        for (std::size_t feed; (feed = pending.find('\n')) != std::string::npos;) {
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
                if (has("stop-reading")) {
                    for (;;)
                        pause();
                }
            } else if (line == "quit") {
                if (!has("ignore-quit"))
                    return 0;
            } else if (line.rfind("go", 0) == 0) {
                say("bestmove e2e4");
            } else if (line.rfind("raw ", 0) == 0) {
                writeAll(STDOUT_FILENO, fromHex(line.substr(4)));
                waitUntilDrained();
            } else if (line.rfind("flood ", 0) == 0) {
                writeAll(STDOUT_FILENO, std::string(std::stoul(line.substr(6)), 'x'));
                waitUntilDrained();
            } else if (line == "exit") {
                return 0;
            }
        }
    }
}
