// perft "<FEN>" <depth>: leaf count of the legal move tree and the time taken,
// bulk-counting the last ply. Compare with an engine's "go perft".
#include "chess/Fen.h"
#include "chess/MoveGen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace corvane::chess;
    if (argc != 3) {
        std::fprintf(stderr, "usage: perft \"<FEN>\" <depth>\n");
        return 2;
    }
    const FenResult parsed = parseFen(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", fenErrorText(parsed.error).c_str());
        return 1;
    }
    const int depth = std::atoi(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = perft(*parsed.position, depth);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("nodes %llu\nseconds %.3f\n", static_cast<unsigned long long>(nodes), elapsed.count());
    return 0;
}
