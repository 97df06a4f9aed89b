// Batch search of the first 40 positions of one real game at depth 12 with
// 3 lines and no cache: prints positions per second and the share of the
// wall time spent outside the engine's own search.
#include "chess/PgnReader.h"
#include "core/engine/EngineDriver.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

struct MainLine : chess::PgnVisitor {
    std::vector<chess::Position> positions;
    void move(const chess::PgnMoveEvent& event) override {
        // Depth 0 is the main line, so moves inside variations are left out. What is stored is the
        // position before each move: a game of 40 plies gives 40 positions, starting with the
        // initial one and without the final one.
        if (event.variationDepth == 0)
            positions.push_back(event.before);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string path =
        argc > 1 ? argv[1] : CORVANE_SHARED_DATA_DIR "/pgn/collections/gnuchess-book-1.02-first10000.pgn";
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "missing %s\n", path.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();

    // The first game of at least 40 plies.
    MainLine game;
    for (std::size_t at = all.find("[Event "); at != std::string::npos;) {
        // Searching from at + 1 steps over the tag that opens the current game.
        const std::size_t next = all.find("[Event ", at + 1);
        MainLine candidate;
        // For the last game next is npos; the unsigned difference is then larger than what
        // remains, and substr cuts it to the end of the text.
        chess::readPgnGame(std::string_view(all).substr(at, next - at), candidate);
        if (candidate.positions.size() >= 40) {
            // A longer game is cut to exactly 40, the number the check and the rates below rely
            // on.
            candidate.positions.resize(40);
            game = std::move(candidate);
            break;
        }
        at = next;
    }
    // Also catches a text with no suitable game at all, since game then keeps its empty list.
    if (game.positions.size() != 40) {
        std::fprintf(stderr, "no game of 40 plies\n");
        return 1;
    }

    EngineDriver driver(std::make_unique<StockfishProcess>(20), nullptr, 128, std::chrono::seconds(60));
    // One lock is held across all 40 searches, each of which is given the token; it is released
    // only after the wall time is taken.
    const auto token = driver.acquireBatchLock();
    std::int64_t engineMs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& position : game.positions) {
        std::int64_t reported = 0;
        driver.batchSearch(position, 12, 3, true, token, [&](const BatchSearchProgress& p) {
            // Each report overwrites the one before, so a search adds only its last reported time
            // to engineMs.
            reported = p.timeMs;
            return true;
        });
        engineMs += reported;
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    driver.releaseBatchLock(token);
    std::printf("40 positions at depth 12, MultiPV 3: %.0f ms wall, %lld ms engine search\n", wallMs,
                static_cast<long long>(engineMs));
    std::printf("positions per second: %.2f\n", 40 * 1000.0 / wallMs);
    // With 10,000 ms of wall time and 9,500 ms reported by the engine, this prints 5.0 %.
    std::printf("share of the time outside the engine's search: %.1f %%\n",
                100.0 * (1.0 - engineMs / wallMs));
    return 0;
}
