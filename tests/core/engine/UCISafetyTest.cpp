#include "core/engine/UCISafety.h"

#include "chess/Position.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
const std::string kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR";

TEST(UCISafety, ValidFenIsWhatTheRulesRead) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {kStart + " w KQkq - 0 1", true},
        {kStart, false}, // the placement alone has no side to move
        {"  " + kStart + "  w", true},
        {"4k3/8/8/8/8/8/8/4K3 x yz ?? a b", false}, // every field counts
        {"4k3/8/8/8/8/8/8/4K3 b", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w - - 0 1", false}, // two white kings
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false}, // no black king
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},
        {"4k3/7/8/8/8/8/8/4K3 w - - 0 1", false},         // a rank of seven squares
        {"4k3/8/8/8/8/8/ppppppppp/4K3 w - - 0 1", false}, // a rank of nine
        {"4k3/9/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/08/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", false}, // nine ranks
        {"4k3/8/8/8//8/8/4K3 w - - 0 1", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& [fen, valid] : cases)
        EXPECT_EQ(UCISafety::isValidFEN(fen), valid) << fen;
}

TEST(UCISafety, SanitizeRepairsEnPassantAndCastling) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // After 1. e4: e3 empty, white pawn on e4, e2 empty.
        {kAfterE4 + " b KQkq e3 0 1", kAfterE4 + " b KQkq e3 0 1"},
        {kAfterE4 + " w KQkq e3 0 1", kAfterE4 + " w KQkq - 0 1"},
        {kAfterE4 + " b KQkq e6 0 1", kAfterE4 + " b KQkq - 0 1"},
        {kAfterE4 + " b KQkq d3 0 1", kAfterE4 + " b KQkq - 0 1"},
        {kAfterE4 + " b KQkq e33 0 1", kAfterE4 + " b KQkq e33 0 1"}, // refused: left as it is
        {kAfterE4E5 + " w KQkq e6 0 2", kAfterE4E5 + " w KQkq e6 0 2"},
        // Stale: a knight stands on e7, so no pawn has just left it.
        {"rnbqkb1r/ppppnppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqkb1r/ppppnppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {kStart + " w KQkq - 0 1", kStart + " w KQkq - 0 1"},
        // The white king has left e1.
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b KQkq - 1 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2"},
        // Both kings have moved.
        {"rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w KQkq - 2 3",
         "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 2 3"},
        // Rooks gone from h1 and a8.
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
         "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qk - 0 1"},
        // Letters other than KQkq are refused; castling "-" stays.
        {"4k3/8/8/8/8/8/8/4K3 w KAx - 0 1", "4k3/8/8/8/8/8/8/4K3 w KAx - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        // Three or four fields; more than six keep the rest in the last field.
        {"4k3/8/8/8/8/8/8/R3K2R w KQkq", "4k3/8/8/8/8/8/8/R3K2R w KQ"},
        {"4k3/8/8/8/8/8/8/R3K2R b KQkq e3", "4k3/8/8/8/8/8/8/R3K2R b KQ -"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 extra  text", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 extra  text"},
        // Unreadable placement or fewer than three fields: unchanged.
        {kStart, kStart},
        {kStart + " w", kStart + " w"},
        {"8/8/8 w KQkq e3 0 1", "8/8/8 w KQkq e3 0 1"},
        // A rank too long loses its extra squares on the board only.
        {"4k3/8/8/8/8/8/8/R3K2RR w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K2RR w KQ - 0 1"},
    };
    for (const auto& [fen, expected] : cases)
        EXPECT_EQ(UCISafety::sanitizeFEN(fen), expected) << fen;
}

TEST(UCISafety, EnPassantAgainstTheBoard) {
    // A white pawn on d4 and the kings.
    const std::string board = "4k3/8/8/8/3P4/8/8/4K3";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {board + " b - d3 0 1", board + " b - d3 0 1"},
        {board + " w - d3 0 1", board + " w - - 0 1"},
        {board + " b - e3 0 1", board + " b - - 0 1"},
        {board + " b - d6 0 1", board + " b - - 0 1"},
        // d2 occupied: the pawn cannot have come from there.
        {"4k3/8/8/8/3P4/8/3P4/4K3 b - d3 0 1", "4k3/8/8/8/3P4/8/3P4/4K3 b - - 0 1"},
    };
    for (const auto& [fen, expected] : cases)
        EXPECT_EQ(UCISafety::sanitizeFEN(fen), expected) << fen;
    for (const std::string& bad : {board + " B - d3 0 1", board + " b - D3 0 1", board + " b - i3 0 1"})
        EXPECT_FALSE(UCISafety::isValidFEN(bad)) << bad;
}

TEST(UCISafety, SafeFENOfAPosition) {
    EXPECT_EQ(UCISafety::safeFEN(chess::Position::standard()), kStart + " w KQkq - 0 1");
    const auto afterE4 = chess::Position::fromFen(kAfterE4 + " b KQkq e3 0 1");
    ASSERT_TRUE(afterE4);
    EXPECT_EQ(UCISafety::safeFEN(*afterE4), kAfterE4 + " b KQkq e3 0 1");
    // A board without kings is never handed on.
    EXPECT_FALSE(UCISafety::safeFEN(chess::Position()));
}

} // namespace
} // namespace corvane
