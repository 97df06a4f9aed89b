/*
 * Checks the helpers that turn UCI text into moves, moves into UCI or SAN text, and lists of moves
 * into positions or material counts. Single moves are tested against a position, and an illegal
 * one gives an empty optional. The helpers that walk a list stop at the first entry they cannot
 * play and keep what they had reached. Material is counted from the side that moves first in the
 * line.
 */
#include "core/model/ChessUtilities.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace ChessUtilities;

const chess::Position promotionPosition = test::positionFromFen("7k/4P3/8/8/8/8/8/4K3 w - - 0 1");

TEST(ChessUtilities, MoveFromUCI) {
    const auto queen = moveFromUCI(u"e7e8q", promotionPosition);
    ASSERT_TRUE(queen);
    EXPECT_EQ(queen->promotion, chess::PieceKind::queen);
    // An upper-case piece letter is not read as a promotion, yet a move still comes back, so a
    // result may lack the piece a pawn on e7 needs.
    const auto upper = moveFromUCI(u"e7e8Q", promotionPosition);
    ASSERT_TRUE(upper);
    EXPECT_FALSE(upper->promotion);
    EXPECT_FALSE(moveFromUCI(u"e2e", chess::Position::standard()));
    // Well-formed text is not enough: the pawn cannot reach e5 in one move, so the position
    // decides too.
    EXPECT_FALSE(moveFromUCI(u"e2e5", chess::Position::standard()));
    EXPECT_FALSE(moveFromUCI(u"z2e4", chess::Position::standard()));
    EXPECT_EQ(moveFromUCI(u"g1f3", chess::Position::standard()), chess::Move(6, 21));
}

TEST(ChessUtilities, TextForms) {
    EXPECT_EQ(uciText(chess::Move(52, 60, chess::PieceKind::knight)), "e7e8n");
    EXPECT_EQ(uciText(chess::Move(12, 28)), "e2e4");
    EXPECT_EQ(sanText(chess::Move(6, 21), chess::Position::standard()), "Nf3");
    EXPECT_FALSE(sanText(chess::Move(6, 22), chess::Position::standard()));

    const auto after = positionAfterMove(chess::Move(52, 60, chess::PieceKind::rook), promotionPosition);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pieceAt(60)->kind, chess::PieceKind::rook);
    EXPECT_FALSE(positionAfterMove(chess::Move(12, 36), chess::Position::standard()));
}

TEST(ChessUtilities, SanLineStopsAtTheFirstBadMove) {
    EXPECT_EQ(sanLine({"e2e4", "e7e5", "g1f3"}, chess::Position::standard()),
              (QStringList{"e4", "e5", "Nf3"}));
    EXPECT_EQ(sanLine({"e2e4", "e2e4", "g1f3"}, chess::Position::standard()), QStringList{"e4"});
    EXPECT_EQ(sanLine({"xx", "e2e4"}, chess::Position::standard()), QStringList());
    // The SAN is made from each position in turn, so the queen's check along the eighth rank
    // appears as a plus sign.
    EXPECT_EQ(sanLine({"e7e8q", "h8g7"}, promotionPosition), (QStringList{"e8=Q+", "Kg7"}));
}

TEST(ChessUtilities, PositionAfterPly) {
    // This list holds SAN, unlike the UCI lists above, and the ply is a zero-based index: 0 means
    // after e4. Index 10 runs past the end, but play already stops at Zz9, so Nc6 is not reached.
    const QStringList line = {"e4", "e5", "Nf3", "Zz9", "Nc6"};
    auto first = positionAfterPly(line, 0, chess::Position::standard());
    EXPECT_EQ(first.position, *chess::Position::standard().play(chess::Move(12, 28)));
    EXPECT_EQ(first.lastMove, std::make_pair(12, 28));

    auto stopped = positionAfterPly(line, 10, chess::Position::standard());
    EXPECT_EQ(stopped.position.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    EXPECT_EQ(stopped.lastMove, std::make_pair(6, 21));

    auto none = positionAfterPly(line, -1, chess::Position::standard());
    EXPECT_EQ(none.position, chess::Position::standard());
    EXPECT_FALSE(none.lastMove);
}

// White takes a knight, Black then takes the queen.
const chess::Position tradePosition = test::positionFromFen("3qk3/8/8/3n4/8/8/3Q4/4K3 w - - 0 1");
const QStringList tradeLine = {"d2d5", "d8d5"};

TEST(ChessUtilities, MaterialAlongALine) {
    // White wins a knight (+3), then loses the queen (3 - 9 = -6). The last argument limits how
    // many plies are counted.
    EXPECT_EQ(materialBalance(tradeLine, tradePosition, 1), 3);
    EXPECT_EQ(materialBalance(tradeLine, tradePosition, 2), -6);
    // The deficit is the lowest balance met on the way, given as a positive number, and 0 if the
    // side never falls behind.
    EXPECT_EQ(worstMaterialDeficit(tradeLine, tradePosition, 2), 6);
    EXPECT_EQ(worstMaterialDeficit(tradeLine, tradePosition, 1), 0);
    // The third argument is a minimum gain: Black ends 6 ahead, which meets 2 but not 7.
    EXPECT_TRUE(pvRegainsMaterial(tradeLine, tradePosition, 2, 10));
    EXPECT_FALSE(pvRegainsMaterial(tradeLine, tradePosition, 7, 10));

    // A one-move line cannot put the other side ahead; 0 plies counts nothing.
    EXPECT_FALSE(pvRegainsMaterial({"d2d5"}, tradePosition, 1, 10));
    EXPECT_FALSE(pvRegainsMaterialOnSquare({"d2d5"}, tradePosition, 1, 10));
    EXPECT_EQ(materialBalance(tradeLine, tradePosition, 0), 0);
    EXPECT_EQ(worstMaterialDeficit(tradeLine, tradePosition, 0), 0);
    EXPECT_FALSE(pvRegainsMaterial(tradeLine, tradePosition, 2, 0));
    EXPECT_FALSE(pvRegainsMaterialOnSquare(tradeLine, tradePosition, 2, 0));
    // A line that breaks off keeps what it counted so far.
    EXPECT_EQ(materialBalance({"d2d5", "a1a2", "d8d5"}, tradePosition, 5), 3);
}

TEST(ChessUtilities, RegainsMaterialOnTheSquareOfTheFirstMove) {
    // The queen lands on d5 where a pawn and the queen recapture.
    EXPECT_TRUE(pvRegainsMaterialOnSquare(tradeLine, tradePosition, 2, 10));
    // Recapturing elsewhere does not count.
    const chess::Position elsewhere = test::positionFromFen("3qk3/8/8/3n4/8/8/3Q3P/4K3 w - - 0 1");
    // The first move goes to h3 and the only capture is on e3, so nothing is won back on the first
    // move's square.
    EXPECT_FALSE(pvRegainsMaterialOnSquare({"h2h3", "d5e3", "d2e3"}, elsewhere, 2, 10));
    // Ending the line armed and ahead is enough.
    EXPECT_TRUE(pvRegainsMaterialOnSquare({"d2d5", "d8d5", "e1f2"}, tradePosition, 2, 10));
}

} // namespace
} // namespace corvane
