/*
 * Pins exact material numbers on hand-made boards: exchanges on one square, captures, balance,
 * threats and sacrifices. Two small helpers turn FEN text and square names into boards and
 * squares. Both tests rest on the same piece values, pawn 100, knight 320, rook 500 and queen 900,
 * so changing one shifts many expectations at once.
 */
#include "core/positions/Material.h"

#include "chess/Position.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// An unreadable FEN is reported with its text and replaced by the standard position, so the test
// runs on instead of dereferencing nothing.
chess::Position at(const char* fen) {
    const auto position = chess::Position::fromFen(fen);
    EXPECT_TRUE(position) << fen;
    return position.value_or(chess::Position::standard());
}

// Dereferences without a check, so the name has to be a real square.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

TEST(Material, StaticExchange) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        chess::Color capturing;
        double value;
    };
    using chess::Color;
    // The first capture is scored even when it loses: the lone rook wins 320 and is retaken for
    // 500, hence -180. With a second rook behind it, retaking would cost the defender its own
    // rook, so the gain stays 320.
    const Case cases[] = {
        {"undefended knight, pawn takes", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "d5", Color::white, 320},
        {"knight defended by a pawn", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "d5", Color::white, 220},
        {"pawn defended by a pawn, queen alone", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d5", Color::white,
         -800},
        // The rear rook joins after the front one took: rook, then rook again,
        // against one defending rook.
        {"doubled rooks on the file", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d5", Color::white, 320},
        {"single rook against a defender", "3rk3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d5", Color::white, -180},
        {"pinned only attacker", "4k3/4r3/8/3p4/8/4N3/8/4K3 w - - 0 1", "d5", Color::white, 0},
        {"king takes an undefended piece", "8/8/8/8/8/5k2/3n4/4K3 w - - 0 1", "d2", Color::white, 320},
        {"king may not take a defended piece", "8/8/8/8/8/2b2k2/3n4/4K3 w - - 0 1", "d2", Color::white, 0},
        {"square holding a king", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1", "e8", Color::white, 0},
        {"empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e4", Color::white, 0},
        {"own piece", "4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", "d5", Color::white, 0},
        {"side to move does not matter", "4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", "d5", Color::white, 320},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Material::staticExchange(sq(c.square), at(c.fen), c.capturing), c.value) << c.what;
}

TEST(Material, CaptureValueBalanceAndThreats) {
    const auto start = chess::Position::standard();
    EXPECT_EQ(Material::balance(start, chess::Color::white), 0);
    // Both sides together, 3200 each: 900 + 2 × 500 + 2 × 320, and 330 for each bishop.
    EXPECT_EQ(Material::nonPawnMaterial(start), 6400);
    EXPECT_EQ(Material::maxThreat(start, chess::Color::white), 0);

    // White's e5 pawn may take d6 en passant.
    const auto enPassant = at("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // The target square is empty; the 100 is the pawn on d5, which en passant removes.
    EXPECT_EQ(Material::captureValue(chess::Move(sq("e5"), sq("d6")), enPassant), 100);
    EXPECT_EQ(Material::captureValue(chess::Move(sq("e5"), sq("e6")), enPassant), 0);
    EXPECT_EQ(Material::balance(enPassant, chess::Color::black), 0);

    const auto rookUp = at("4k3/8/8/3n4/4P3/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(Material::captureValue(chess::Move(sq("e4"), sq("d5")), rookUp), 320);
    EXPECT_EQ(Material::balance(rookUp, chess::Color::white), 100 + 500 - 320);
    EXPECT_EQ(Material::maxThreat(rookUp, chess::Color::white), 320);
    // The d4 pawn attacks both c5 and e5: the result is the best single gain, not the sum.
    EXPECT_EQ(Material::maxThreat(at("4k3/8/8/2p1p3/3P4/8/8/4K3 b - - 0 1"), chess::Color::white), 100);
    // The only enemy piece besides the king loses material to take: the threat is negative.
    EXPECT_EQ(Material::maxThreat(at("8/8/4k3/3p4/8/8/8/3QK3 w - - 0 1"), chess::Color::white), -800);

    // Nxd5 into a pawn defence: the opponent wins the knight back, the move took a pawn.
    const auto before = at("4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1");
    const chess::Move take(sq("c3"), sq("d5"));
    EXPECT_EQ(Material::sacrifice(take, before, before.after(take)), 320 - 100);
}

} // namespace
} // namespace corvane
