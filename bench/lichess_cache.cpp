// The Lichess answer cache on a warm disk: one hit is a stat, a read and a
// decode of one entry; a miss is the stat alone.
#include "core/onlineservices/LichessCache.h"
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace corvane;

namespace {

// Three benchmarks share one Fixture, which points the cache at a temporary directory and saves
// one explorer answer and one tablebase answer before anything is timed. The two hit benchmarks
// load these under the category and key they were saved with, so keys must stay equal on both
// sides, while miss asks for a key that is not saved.
const QString startFen = QStringLiteral("lichess_rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

// As large as an explorer answer gets: 15 moves, the 8 games spread over them.
ExplorerPositionStats fullPosition() {
    ExplorerPositionStats stats{.totalGames = 0, .moves = {}};
    for (int m = 0; m < 15; ++m) {
        ExplorerMoveStat move;
        move.uci = QStringLiteral("e2e%1").arg(m);
        move.san = QStringLiteral("e%1").arg(m);
        // The count runs from 1,000,000 to 1,000,014, so the moves differ but keep the same number
        // of digits.
        move.whiteWins = 1'000'000 + m;
        move.draws = 800'000;
        move.blackWins = 900'000;
        // Runs once for moves 0 to 7 and not at all for 8 to 14, which makes the 8 games.
        for (int g = 0; g < (m < 8 ? 1 : 0); ++g) {
            ExplorerGameRef game;
            game.id = QStringLiteral("abcd%1efg").arg(m);
            game.uci = move.uci;
            game.white = {QStringLiteral("Magnus Carlsen"), 2860};
            game.black = {QStringLiteral("Hikaru Nakamura"), 2790};
            game.winner = QStringLiteral("white");
            game.year = 2023;
            game.month = QStringLiteral("2023-05");
            game.speed = QStringLiteral("blitz");
            move.games.push_back(game);
        }
        stats.totalGames += move.total();
        stats.moves.push_back(move);
    }
    return stats;
}

struct Fixture {
    Fixture() {
        // Installed before the cache is constructed, which is why `cache` is an optional filled in
        // afterwards. The lambda keeps its own copy of the path.
        LichessCache::rootDirectoryProvider().install(
            [path = dir.path()] { return std::optional<QString>(path); });
        cache.emplace();
        cache->save(fullPosition(), LichessCache::Category::openings, startFen);
        cache->save(TablebaseResult{TablebaseCategory::win, 13, 27, QStringLiteral("e7e8q")},
                    LichessCache::Category::tablebases, QStringLiteral("8/4P3/8/8/8/8/k6K/8 w - - 0 1"));
        // A purge still at work would compete with the first timings.
        cache->waitForPurge();
    }
    // Declared before `cache`, so the directory is removed only after the cache is destroyed.
    QTemporaryDir dir;
    std::optional<LichessCache> cache;
};

Fixture& fixture() {
    // Built by the first benchmark to ask for it, ahead of its timed loop, then reused by the
    // others.
    static Fixture f;
    return f;
}

void explorerHit(benchmark::State& state) {
    LichessCache& cache = *fixture().cache;
    for (auto _ : state) {
        auto stats = cache.load<ExplorerPositionStats>(LichessCache::Category::openings, startFen);
        // Without this check, a failed load would pass for a very fast hit.
        if (!stats)
            state.SkipWithError("the entry did not load");
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(explorerHit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void tablebaseHit(benchmark::State& state) {
    LichessCache& cache = *fixture().cache;
    for (auto _ : state) {
        auto verdict = cache.load<TablebaseResult>(LichessCache::Category::tablebases,
                                                   QStringLiteral("8/4P3/8/8/8/8/k6K/8 w - - 0 1"));
        if (!verdict)
            state.SkipWithError("the entry did not load");
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(tablebaseHit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void miss(benchmark::State& state) {
    LichessCache& cache = *fixture().cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cache.load<TablebaseResult>(LichessCache::Category::tablebases, QStringLiteral("none")));
}
BENCHMARK(miss)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
