#include "core/positions/PositionalSignals.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PositionalSignals, StaticExchange) {
    struct Case {
        const char* fen;
        const char* square;
        int value;
    };
    const Case cases[] = {
        // Pawn defended by a pawn, taken by the queen: the capture is forced.
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d5", -8},
        // Undefended knight attacked by a pawn.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "d5", 3},
        // No attacker; then a rook attacked by a bishop and defended by a pawn,
        // where the defender is behind whether it recaptures or not.
        {"4k3/8/4p3/3r4/8/8/8/4KB2 w - - 0 1", "d5", 0},
        {"4k3/8/4p3/3r4/8/8/6B1/4K3 w - - 0 1", "d5", 5},
        // A pinned attacker does not count.
        {"4k3/4b3/3B4/8/8/8/8/4RK2 b - - 0 1", "d6", 0},
        {"4k3/4b3/3B4/8/8/8/8/5K2 b - - 0 1", "d6", 3},
        // Empty square.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e4", 0},
    };
    for (const Case& c : cases) {
        const auto position = chess::Position::fromFen(c.fen);
        ASSERT_TRUE(position) << c.fen;
        const auto square = chess::parseSquare(c.square);
        EXPECT_EQ(PositionalSignals::staticExchange(*square, *position), c.value) << c.fen;
    }
}

} // namespace
} // namespace corvane
