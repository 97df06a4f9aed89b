/*
 * Checks that one position gets one key however its FEN is written. Text is first reduced to its
 * four leading fields, then hashed to 64 bits, and both results are compared with fixed values.
 * Text that describes no board still gets a key, built from what was given.
 */
#include "core/positions/PositionKey.h"

#include "chess/Position.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PositionKey, PublishedKeys) {
    struct Case {
        const char* fen;
        const char* hex;
        const char* fen4;
    };
    // The en passant square stays in the short FEN when a pawn can use it. After 1.e4 no black
    // pawn stands beside e4, so e3 becomes "-"; with a white pawn on e5 beside f5, f6 is kept. A
    // null third entry leaves the short FEN unchecked.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "463b96181691fc9c",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "823c9b50fd114196",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "0756b94461c50fb0", nullptr},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "22a48b5a8e47ff78",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6"},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", "3c8123ea7b067637", nullptr},
        {"8/8/8/8/8/8/8/8 w - -", "f8d626aaaf278509", "8/8/8/8/8/8/8/8 w - -"},
    };
    for (const Case& c : cases) {
        const auto key = PositionKey::canonical(QString::fromLatin1(c.fen));
        EXPECT_EQ(PositionKey::hex(key.zobrist), c.hex) << c.fen;
        if (c.fen4) {
            EXPECT_EQ(key.fen4, c.fen4) << c.fen;
        }
    }
}

TEST(PositionKey, CountersAndSpacesDoNotMatter) {
    const auto a = PositionKey::canonical(u"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const auto b = PositionKey::canonical(u"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   w KQkq -  7 42 ");
    EXPECT_EQ(a, b);
    // Equal keys have to hash alike, or lookups in a QHash would miss them.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(PositionKey::canonical(chess::Position::standard()), a);
}

TEST(PositionKey, FallbackForUnusableText) {
    const auto empty = PositionKey::canonical(u"");
    EXPECT_EQ(empty.fen4, "");
    EXPECT_EQ(PositionKey::hex(empty.zobrist), "cbf29ce484222325");

    const auto three = PositionKey::canonical(u"8/8/8/8/8/8/8/8 w -");
    EXPECT_EQ(three.fen4, "8/8/8/8/8/8/8/8 w -");
    // Even with an unusable board, double spaces shrink to one and the counters go.
    const auto nine = PositionKey::canonical(u"9/8/8/8/8/8/8/8  w - - 0 1");
    EXPECT_EQ(nine.fen4, "9/8/8/8/8/8/8/8 w - -");
    EXPECT_NE(nine.zobrist, PositionKey::zobrist(u"8/8/8/8/8/8/8/8 w - -"));
    // Nine ranks, a letter past the h-file, an unknown letter.
    for (const char16_t* bad :
         {u"8/8/8/8/8/8/8/8/8 w - -", u"8/8/8/8/8/8/8/8p w - -", u"x7/8/8/8/8/8/8/8 w - -"})
        EXPECT_EQ(PositionKey::fen4(bad), QString::fromUtf16(bad)) << QString::fromUtf16(bad).toStdString();
    // Short ranks and missing ranks are fine.
    EXPECT_EQ(PositionKey::fen4(u"k/K w - -"), "k/K w - -");
    // Squares left out count as empty, so both texts hash alike, although the line above shows the
    // short one is not padded out.
    EXPECT_EQ(PositionKey::zobrist(u"k/K w - -"), PositionKey::zobrist(u"k7/K7/8/8/8/8/8/8 w - -"));
}

TEST(PositionKey, Hex) {
    EXPECT_EQ(PositionKey::hex(0), "0000000000000000");
    EXPECT_EQ(PositionKey::hex(0x463b96181691fc9cULL), "463b96181691fc9c");
}

} // namespace
} // namespace corvane
