// A live job of depth 40 with 3 lines, read by a reader that takes 1 s per
// update and gives up after 60 s: prints this process's peak resident memory
// and how many updates waited unread.
#include "core/engine/EngineDriver.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace corvane;

namespace {

// Returns the number after the first line that starts with field: stol skips the blanks and stops
// at the unit, so "VmHWM:   51200 kB" gives 51200. The result is -1 if the file cannot be read or
// no line matches.
long statusKB(const std::string& path, const char* field) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    EngineDriver driver(std::make_unique<StockfishProcess>(20), nullptr, 16, std::chrono::seconds(60));
    driver.ensureStarted();
    // VmHWM is a peak that does not fall when memory is freed. Reading it after the engine has
    // started and before the job leaves the start-up cost out of the growth printed at the end.
    const long before = statusKB("/proc/self/status", "VmHWM:");

    auto stream = driver.submit(EngineJob{QUuid::createUuid(), EngineJobPriority::currentPV,
                                          chess::Position::standard(), 3, 40, std::nullopt});
    const auto start = std::chrono::steady_clock::now();
    int read = 0, lastDepth = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        // The short wait lets the loop check the time limit and the end of the stream even while
        // no update arrives.
        auto update = stream.receiveFor(std::chrono::milliseconds(200));
        if (!update) {
            // An empty result can be a mere timeout, so only a finished stream ends the loop
            // early.
            if (stream.isFinished())
                break;
            continue;
        }
        ++read;
        lastDepth = update->depth;
        // Holds the reader to about one update per second, so faster ones have to wait.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Counts the backlog by draining it, which must happen before the stream is dropped.
    int unread = 0;
    while (stream.tryReceive())
        ++unread;
    // The engine is a process of its own with its own status file, which exists only while that
    // process does.
    const long enginePeak =
        statusKB("/proc/" + std::to_string(driver.processStatus().first) + "/status", "VmHWM:");
    stream.drop();
    const long after = statusKB("/proc/self/status", "VmHWM:");
    std::printf("live job depth 40, MultiPV 3, reader 1 s per update, stopped after %d s\n", seconds);
    std::printf("updates read %d (last depth %d), waiting unread %d\n", read, lastDepth, unread);
    std::printf("peak resident memory of this process: %ld kB before the job, %ld kB after (+%ld kB)\n",
                before, after, after - before);
    std::printf("engine process peak (16 MB hash): %ld kB\n", enginePeak);
    return 0;
}
