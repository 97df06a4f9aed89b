// Cost of reading one engine output line: the engine sends dozens of info
// lines per second per search line, all parsed on the read path.
#include "stockfish/EngineCommand.h"
#include "stockfish/EngineResponse.h"

#include <benchmark/benchmark.h>

using namespace corvane::stockfish;

// These Google Benchmark cases time the text work around an engine: two parse a fixed reply with
// EngineResponse::fromRawValue, and the third renders a position command and checks it for line
// breaks. Each builds its input before the timed loop, so only the calls inside it count.
static void BM_ParseInfoLine(benchmark::State& state) {
    const std::string line = "info depth 24 seldepth 33 multipv 1 score cp 35 wdl 512 400 88 nodes 5678901 "
                             "nps 4000000 hashfull 512 "
                             "tbhits 0 time 1234 pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 "
                             "b7b5 a4b3 d7d6 c2c3 e8g8";
    // DoNotOptimize keeps the unused result alive; without it the compiler could drop work whose
    // outcome nobody reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineResponse::fromRawValue(line));
}
BENCHMARK(BM_ParseInfoLine);

static void BM_ParseBestMove(benchmark::State& state) {
    const std::string line = "bestmove e2e4 ponder e7e5";
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineResponse::fromRawValue(line));
}
BENCHMARK(BM_ParseBestMove);

static void BM_PositionCommandText(benchmark::State& state) {
    EngineCommand::MoveList moves;
    // Even i adds e2e4 and odd i e7e5, 20 of each: realistic text length, not a playable game.
    for (int i = 0; i < 40; ++i)
        moves.push_back(i % 2 ? "e7e5" : "e2e4");
    const auto command = EngineCommand::position(
        EngineCommand::PositionString::fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
        moves);
    for (auto _ : state) {
        benchmark::DoNotOptimize(command.uciText());
        benchmark::DoNotOptimize(command.containsLineBreak());
    }
}
BENCHMARK(BM_PositionCommandText);

BENCHMARK_MAIN();
