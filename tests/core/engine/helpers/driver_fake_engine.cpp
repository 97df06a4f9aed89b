// A scripted UCI engine for the driver's tests, for what the real one will
// not do on demand: ignore "stop", never answer "go", search slowly.
//
// DRIVER_FAKE: comma-separated behaviours: hang-go (a search never ends, and
//   "stop" is ignored), ignore-stop (a search runs to its depth whatever
//   "stop" says), mute (answers nothing, so its setup never completes),
//   deaf-once (the first process to read a "position" line reads nothing
//   more, and logs "stdin full" once its input pipe is full; it needs the log).
// DRIVER_FAKE_DELAY_MS: time between two depths of a search (default 0).
// DRIVER_FAKE_LOG: file that gets every line read, one per line.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool has(const char* behaviour) {
    const char* modes = std::getenv("DRIVER_FAKE");
    return modes && std::strstr(modes, behaviour);
}

void say(const std::string& line) {
    std::cout << line << "\n" << std::flush;
}

using Clock = std::chrono::steady_clock;

struct Search {
    int depth = 0;
    int target = 0;
    Clock::time_point next;
};

void emitDepth(int depth) {
    for (int pv = 1; pv <= 3; ++pv) {
        say("info depth " + std::to_string(depth) + " seldepth " + std::to_string(depth + 2) + " multipv " +
            std::to_string(pv) + " score cp " + std::to_string(30 - 10 * pv) + " nodes " +
            std::to_string(1000 * depth) + " nps 100000 time " + std::to_string(depth) + " pv " +
            (pv == 1   ? "e2e4 e7e5"
             : pv == 2 ? "d2d4 d7d5"
                       : "g1f3 g8f6"));
    }
}

} // namespace

int main() {
    std::ofstream log;
    if (const char* path = std::getenv("DRIVER_FAKE_LOG"))
        log.open(path, std::ios::app);
    const int delayMs =
        std::getenv("DRIVER_FAKE_DELAY_MS") ? std::atoi(std::getenv("DRIVER_FAKE_DELAY_MS")) : 0;
    Search current;
    bool searching = false;
    std::string pending;

    for (;;) {
        int timeout = -1;
        if (searching && !has("hang-go")) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(current.next - Clock::now());
            timeout = std::max<int>(0, int(wait.count()));
        }
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&fd, 1, timeout);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            pending.append(buffer, std::size_t(n));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (log.is_open())
                    log << line << std::endl;
                std::istringstream words(line);
                std::string command;
                words >> command;
                if (has("mute") && command != "quit") {
                    continue;
                } else if (command == "uci") {
                    say("id name DriverFake");
                    say("uciok");
                } else if (command == "isready") {
                    say("readyok");
                } else if (command == "quit") {
                    return 0;
                } else if (command == "position" && has("deaf-once")) {
                    const std::string marker = std::string(std::getenv("DRIVER_FAKE_LOG")) + ".deaf";
                    if (std::ifstream(marker).good())
                        continue;
                    std::ofstream{marker};
                    // Reads nothing more; a writer's bytes pile up until the pipe is full.
                    const int capacity = fcntl(STDIN_FILENO, F_GETPIPE_SZ);
                    for (;;) {
                        int queued = 0;
                        ioctl(STDIN_FILENO, FIONREAD, &queued);
                        if (queued + 4096 >= capacity) {
                            log << "stdin full" << std::endl;
                            for (;;)
                                pause();
                        }
                        usleep(10000);
                    }
                } else if (command == "go") {
                    Search s;
                    s.target = 18;
                    for (std::string word; words >> word;)
                        if (word == "depth")
                            words >> s.target;
                    s.next = Clock::now();
                    current = s;
                    searching = true;
                } else if (command == "stop" && searching && !has("hang-go") && !has("ignore-stop")) {
                    say("bestmove e2e4");
                    searching = false;
                }
            }
        }
        if (searching && !has("hang-go") && Clock::now() >= current.next) {
            ++current.depth;
            emitDepth(current.depth);
            if (current.depth >= current.target) {
                say("bestmove e2e4 ponder e7e5");
                searching = false;
            } else {
                current.next = Clock::now() + std::chrono::milliseconds(delayMs);
            }
        }
    }
}
