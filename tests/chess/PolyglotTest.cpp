/*
 * Checks position keys for opening books against known values. The embedded random table is
 * compared with a data file line by line, then keys are computed for positions reached by SAN
 * moves from the standard start, and finally for positions read from FEN, to show which fields
 * count.
 */
#include "chess/Polyglot.h"
#include "chess/San.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace corvane::chess;

namespace {

std::string hex(std::uint64_t key) {
    // Sixteen digits and the terminator; zero padding keeps a key such as 00fdd303c946bdd9 at full
    // width for the text comparison.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(key));
    return buffer;
}

Position afterSan(std::initializer_list<const char*> moves) {
    Position p = Position::standard();
    for (const char* san : moves) {
        const auto m = parseSan(p, san);
        EXPECT_TRUE(m) << san;
        if (!m)
            break;
        p = p.after(*m);
    }
    return p;
}

} // namespace

TEST(Polyglot, EmbeddedTableIsThePublishedFile) {
    std::istringstream in(corvane::test::readFile(corvane::test::testDataPath("polyglot-random64.txt")));
    std::string line;
    std::size_t i = 0;
    while (std::getline(in, line)) {
        ASSERT_LT(i, polyglotRandom64().size());
        EXPECT_EQ(hex(polyglotRandom64()[i]), line) << "entry " << i;
        ++i;
    }
    EXPECT_EQ(i, 781u);
}

// The published test positions of the book format, reached by playing moves,
// so en-passant fields, lost castling rights and king walks all occur.
TEST(Polyglot, PublishedKeys) {
    struct Case {
        std::initializer_list<const char*> moves;
        const char* key;
    };
    const Case cases[] = {
        {{}, "463b96181691fc9c"},
        {{"e4"}, "823c9b50fd114196"},
        {{"e4", "d5"}, "0756b94461c50fb0"},
        {{"e4", "d5", "e5"}, "662fafb965db29d4"},
        {{"e4", "d5", "e5", "f5"}, "22a48b5a8e47ff78"},
        {{"e4", "d5", "e5", "f5", "Ke2"}, "652a607ca3f242c1"},
        {{"e4", "d5", "e5", "f5", "Ke2", "Kf7"}, "00fdd303c946bdd9"},
        {{"a4", "b5", "h4", "b4", "c4"}, "3c8123ea7b067637"},
        {{"a4", "b5", "h4", "b4", "c4", "bxc3", "Ra3"}, "5c3f9b829b279560"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(polyglotKey(afterSan(c.moves))), c.key) << *c.moves.begin();
}

TEST(Polyglot, SameKeyWhateverTheClocks) {
    // No black pawn stands on d4 or f4 to capture on e3, so naming that en-passant square must
    // leave the key unchanged.
    const auto a = Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const auto b = Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 7 40");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(polyglotKey(*a), polyglotKey(*b));
    const auto empty = Position::fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(empty);
    // Only the kings and the side to move.
    const auto& keys = polyglotRandom64();
    // Squares count from a1 = 0 in blocks of 64 per piece: the king on e8 uses entry 640 + 60 =
    // 700, the one on e1 704 + 4 = 708. Entry 780 is mixed in because White is to move.
    EXPECT_EQ(polyglotKey(*empty), keys[64 * 10 + 60] ^ keys[64 * 11 + 4] ^ keys[780]);
}
