// Reads every game of a PGN file into game documents with the importer's own
// code, without the 2000-game cap, and prints games, plies and seconds, side
// by side with `pgn-extract -s -o /dev/null` on the same file when it is
// installed. Documents are dropped as soon as they are counted, so memory
// stays that of one game. A pass before, from a fresh heap, keeps the games
// of the 2000-game cap and prints the heap they hold per kept move.
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QElapsedTimer>
#include <QUrl>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

using namespace corvane;

namespace {

int64_t moveCount(const MoveNode& root) {
    int64_t count = 0;
    std::vector<const MoveNode*> stack{&root};
    while (!stack.empty()) {
        const MoveNode* node = stack.back();
        stack.pop_back();
        for (const MoveNode::Ptr& child : node->children()) {
            ++count;
            stack.push_back(child.get());
        }
    }
    return count;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs pgn-extract on the file; its wall and processor seconds, or nothing when it cannot run.
bool timePgnExtract(const char* path, double& wall, double& cpu) {
    const char* program =
        access("/usr/games/pgn-extract", X_OK) == 0 ? "/usr/games/pgn-extract" : "pgn-extract";
    const double cpuBefore = childCpuSeconds();
    std::fflush(stdout); // the child must not write our buffered lines again
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(127);
        execlp(program, program, "-s", "-o", "/dev/null", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return false;
    wall = double(timer.nsecsElapsed()) / 1e9;
    cpu = childCpuSeconds() - cpuBefore;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pgn_import FILE\n");
        return 2;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    // The heap the documents of the game cap hold, per move they keep.
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    std::vector<std::shared_ptr<GameDocument>> kept;
    int64_t keptMoves = 0;
    PGNDocumentImporter::importFileEach(url, PGNDocumentImporter::maxGames,
                                        [&](std::shared_ptr<GameDocument> document) {
                                            keptMoves += moveCount(*document->root());
                                            kept.push_back(std::move(document));
                                        });
    const size_t after = mallinfo2().uordblks;
    const double bytesPerMove = keptMoves ? double(after - before) / double(keptMoves) : 0.0;
    const size_t keptGames = kept.size();
    kept.clear();
    int64_t games = 0;
    int64_t plies = 0;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    try {
        PGNDocumentImporter::importFileEach(url, std::numeric_limits<int64_t>::max(),
                                            [&](std::shared_ptr<GameDocument> document) {
                                                ++games;
                                                plies += moveCount(*document->root());
                                            });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pgn_import: %s\n", error.what());
        return 1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("games %lld\nplies %lld\nseconds %.3f\ncpu seconds %.3f\n", static_cast<long long>(games),
                static_cast<long long>(plies), seconds, cpu);

    double extractWall = 0, extractCpu = 0;
    if (timePgnExtract(argv[1], extractWall, extractCpu))
        std::printf(
            "pgn-extract seconds %.3f\npgn-extract cpu seconds %.3f\ntimes as fast as pgn-extract %.2f "
            "(cpu %.2f)\n",
            extractWall, extractCpu, extractWall / seconds, extractCpu / cpu);
    else
        std::printf("pgn-extract not found\n");

    std::printf("kept games %zu\nkept moves %lld\nbytes per kept move %.0f\n", keptGames,
                static_cast<long long>(keptMoves), bytesPerMove);
    return 0;
}
