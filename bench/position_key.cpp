// Position keys: the Polyglot hash from the library's bitboards, and the
// canonical key (hash and four-field FEN) from a position and from FEN text.
#include "chess/Polyglot.h"
#include "chess/Position.h"
#include "core/positions/PositionKey.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace corvane;

namespace {

// A well-known move generation test position, with both sides still able to castle either way. The
// benchmarks dereference its parsed result directly, so it must stay a valid FEN.
const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void zobristOfAPosition(benchmark::State& state) {
    const chess::Position standard = chess::Position::standard();
    const chess::Position middle = *chess::Position::fromFen(kiwipete);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PositionKey::zobrist(standard));
        benchmark::DoNotOptimize(PositionKey::zobrist(middle));
    }
    // Each iteration makes two keys, so the rate reported is per key and not per pair.
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(zobristOfAPosition);

// The position is parsed before the loop, so only making the key is timed.
void canonicalOfAPosition(benchmark::State& state) {
    const chess::Position middle = *chess::Position::fromFen(kiwipete);
    for (auto _ : state)
        benchmark::DoNotOptimize(PositionKey::canonical(middle));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(canonicalOfAPosition);

// Same position as canonicalOfAPosition, but handed over as text; the gap between the two is the
// cost of starting from a FEN.
void canonicalOfFenText(benchmark::State& state) {
    const QString fen = QString::fromLatin1(kiwipete);
    for (auto _ : state)
        benchmark::DoNotOptimize(PositionKey::canonical(fen));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(canonicalOfFenText);

} // namespace

BENCHMARK_MAIN();
