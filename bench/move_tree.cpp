// Cost of building and releasing move trees the way an import does.
#include "chess/Position.h"
#include "core/model/MoveNode.h"

#include <benchmark/benchmark.h>

using namespace corvane;

// Each iteration plays range(0) moves from the starting position, linking every child to its
// parent. The tree is dropped as the iteration ends, so its release is timed too, for 200,000
// nodes in one deep chain.
static void BM_BuildLine(benchmark::State& state) {
    // A knight of each side goes out and back, so the position recurs every four plies and any
    // length stays playable.
    const chess::Move shuffle[] = {{6, 21}, {62, 45}, {21, 6}, {45, 62}};
    const chess::Position start = chess::Position::standard();
    for (auto _ : state) {
        auto root = MoveNode::makeRoot(start);
        MoveNode::Ptr node = root;
        for (int i = 0; i < state.range(0); ++i) {
            const chess::Move m = shuffle[i % 4];
            auto child = MoveNode::makeChild(QUuid(), m, node->position().after(m), node);
            node->appendChild(child);
            node = std::move(child);
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildLine)->Arg(100)->Arg(200000);

BENCHMARK_MAIN();
